#pragma once
// The window part of the search boxes: the popup browser (a grid of the search's list), the
// popup edit and the lookup combo box bound to a key field, and the grid columns that edit
// with them. A chosen row goes into the field and the box moves on (Return or Tab through the
// focus chain).
#include "database/data/hvsFIBSearch.h"
#include "platform/data/kv_datasource.h"

#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QPointer>
#include <QStyledItemDelegate>

namespace kvui {
class TkvGrid;
}

class TfmHvsSearchBrowser : public QFrame {
    Q_OBJECT
public:
    explicit TfmHvsSearchBrowser(TCustomHvsFIBSearch &search, QWidget *parent = nullptr);
    kvui::TkvGrid *Grid() const { return grid_; }
    // Scroll bar, shown columns and border.
    void AdjustWidth();
    // Return or a double click: accepted; Escape: cancelled.
    std::function<void(bool accepted)> OnClose;

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    TCustomHvsFIBSearch &search_;
    TDataSource source_;
    kvui::TkvGrid *grid_;
};

// A popup edit of one key field: shows the display text, takes a typed number or name, and
// opens the browser when several rows match. A text that names no row is said at once (Return,
// leaving the edit for another field of the window): the message, and the edit keeps the text
// and the cursor, the field its key; a post of the record stops with the same message. Only in
// a box that picks the record an editor shows does Tab out of it again let the text go (the
// header's "Neu" is reached by keys): a data field keeps its text until it is put right. An edit
// that outlives its item (a cell editor still open, a window freeing its box before its child
// widgets) edits no more: read-only, no list, nothing to commit.
class TkvSearchPopupEdit : public QLineEdit {
    Q_OBJECT
    // the field it edits, as the data-aware editors name theirs
    Q_PROPERTY(QString DataField READ DataField)
public:
    TkvSearchPopupEdit(ThvsFIBSearchItem &item, TDataSource *source, QWidget *parent = nullptr);
    QString DataField() const { return link_.FieldName; }
    // The field's text again (display or edit text by focus); a typed text stays.
    void Reload();
    // Validates the typed text and writes it (Return, leaving the edit). False when it stays.
    bool Commit();
    // Commit() and, when the text names no row, the message; the edit keeps the cursor.
    bool CommitOrSay();
    // Lets a typed text go unsaid and unwritten: the field's text again.
    void Discard();
    // The box picks the record its window shows (an editor's header), it edits no stored field.
    void SetPicksRecord(bool on) { picksRecord_ = on; }
    // The editor of a grid cell: the grid ends the editing (writing through the delegate), the
    // edit shows the plain key from the start.
    void SetInCell();
    bool InCell() const { return inCell_; }
    // The browser on the whole list (the drop-down button, F4).
    void DropDown();
    QString LastError() const { return error_; }
    TfmHvsSearchBrowser *Browser() const { return browser_; }
    QFrame *Popup() const { return popup_; }
    void ClosePopup(bool accepted);

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;

private:
    void showBrowser(TCustomHvsFIBSearch &s);
    ThvsFIBSearchItem &item_;
    QPointer<QObject> itemAlive_;
    TFieldDataLink link_;
    QFrame *popup_ = nullptr;
    TfmHvsSearchBrowser *browser_ = nullptr;
    QString error_;
    QString refused_; // the text last said to name no row
    bool committing_ = false;
    bool saying_ = false;
    bool inCell_ = false;
    bool picksRecord_ = false;
};

// A lookup combo box of a key field: the list's short names and texts to choose from. The list
// is read again when the search's transaction started anew since it was filled (a key added at
// another workstation appears). Once its item is gone it only shows: no list, no choice.
class TkvSearchLookupCombo : public QComboBox {
    Q_OBJECT
    Q_PROPERTY(QString DataField READ DataField)
public:
    TkvSearchLookupCombo(ThvsFIBSearchItem &item, TDataSource *source, QWidget *parent = nullptr);
    QString DataField() const { return link_.FieldName; }
    void Reload();
    void FillList();
    void showPopup() override;

protected:
    // Return and Tab take a typed text: one that names no entry is said and the cursor stays.
    bool event(QEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;

private:
    bool takeTyped();
    void choose(int index);
    void fillIfStale();
    ThvsFIBSearchItem &item_;
    QPointer<QObject> itemAlive_;
    TFieldDataLink link_;
    bool loading_ = false;
    int filled_ = -1; // the search's generation the list was read in
};

// The grid columns of the box's items edit with the search's popup edit: F4 and Alt+Down open
// the browser on the whole list, a text that several rows match opens it on those (a lookup
// search's list too: its rows are the ones to choose from). A column whose item is gone edits no
// more.
class TkvSearchDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    TkvSearchDelegate(ThvsFIBSearchItem &item, kvui::TkvGrid *grid);
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    // Raises the field's message for a text that names no row, the silent abort while the
    // browser is open to choose among several.
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

private:
    ThvsFIBSearchItem &item_;
    QPointer<QObject> itemAlive_;
    kvui::TkvGrid *grid_;
};

namespace hvsFIBSearchBox_ui {
// Every item's column of the grid gets the search editor (not for read-only searches) and room
// for the longest text the item's list offers; the box moves the focus on after a choice.
void AssignEditors(ThvsCustomFIBSearchBox &box, kvui::TkvGrid *grid);
// An editor for an item: popup edit or lookup combo box by the search.
QWidget *CreateEdit(ThvsFIBSearchItem &item, TDataSource *source, QWidget *parent);
// The key of SendKeyValue sent to the focused window (Shift when not forward).
void InstallSendKey(ThvsCustomFIBSearchBox &box);
} // namespace hvsFIBSearchBox_ui

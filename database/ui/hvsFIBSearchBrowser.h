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
// opens the browser when several rows match.
class TkvSearchPopupEdit : public QLineEdit {
    Q_OBJECT
public:
    TkvSearchPopupEdit(ThvsFIBSearchItem &item, TDataSource *source, QWidget *parent = nullptr);
    // The field's text again (display or edit text by focus).
    void Reload();
    // Validates the typed text and writes it (Return, leaving the edit). False when it stays.
    bool Commit();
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
    void showBrowser();
    ThvsFIBSearchItem &item_;
    TFieldDataLink link_;
    QFrame *popup_ = nullptr;
    TfmHvsSearchBrowser *browser_ = nullptr;
    QString error_;
    bool committing_ = false;
};

// A lookup combo box of a key field: the list's short names and texts to choose from.
class TkvSearchLookupCombo : public QComboBox {
    Q_OBJECT
public:
    TkvSearchLookupCombo(ThvsFIBSearchItem &item, TDataSource *source, QWidget *parent = nullptr);
    void Reload();
    void FillList();

private:
    void choose(int index);
    ThvsFIBSearchItem &item_;
    TFieldDataLink link_;
    bool loading_ = false;
};

// The grid columns of the box's items edit with the search's editor.
class TkvSearchDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    TkvSearchDelegate(ThvsFIBSearchItem &item, QObject *parent = nullptr);
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

private:
    ThvsFIBSearchItem &item_;
};

namespace hvsFIBSearchBox_ui {
// Every item's column of the grid gets the search editor (not for read-only searches); the box
// moves the focus on after a choice.
void AssignEditors(ThvsCustomFIBSearchBox &box, kvui::TkvGrid *grid);
// An editor for an item: popup edit or lookup combo box by the search.
QWidget *CreateEdit(ThvsFIBSearchItem &item, TDataSource *source, QWidget *parent);
// The key of SendKeyValue sent to the focused window (Shift when not forward).
void InstallSendKey(ThvsCustomFIBSearchBox &box);
} // namespace hvsFIBSearchBox_ui

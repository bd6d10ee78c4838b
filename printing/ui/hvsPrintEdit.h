#pragma once
// The layout editor ("Druckliste bearbeiten"): the tree of sections and items, the property
// rows of the chosen item, one button per item class, drag and drop, files, and a live preview
// in which the chosen item is framed in red. Also the entry routines that open the preview and
// the editor for a layout.
#include "printing/hvsPrint.h"
#include "printing/hvsPrintEditTools.h"

#include <QDialog>
#include <QTreeWidget>
#include <memory>

class QAction;
class QPrinter;
class QCheckBox;
class QLineEdit;
class QTabWidget;
class QTableWidget;
class QToolBar;
class QWidget;
class TfrVorschau;
class ThvsPrintEditor;

class TkvPrintTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit TkvPrintTree(ThvsPrintEditor *editor);
protected:
    void startDrag(Qt::DropActions supported) override;
    void dragEnterEvent(QDragEnterEvent *e) override;
    void dragMoveEvent(QDragMoveEvent *e) override;
    void dropEvent(QDropEvent *e) override;
private:
    ThvsPrintEditor *editor_;
};

class ThvsPrintEditor : public QDialog {
    Q_OBJECT
public:
    enum TDropMode { dmNone, dmBefore, dmAfter, dmChild };

    explicit ThvsPrintEditor(QWidget *parent = nullptr);
    ~ThvsPrintEditor() override;
    void SetLayout(ThvsPrint *layout);
    void BuildTree();

    ThvsPrint *Layout() const { return layout_; }
    ThvsPrintItem *SelectedItem() const { return selected_; }
    // The node of an item (the page for the root); null when not shown.
    QTreeWidgetItem *NodeOf(const ThvsPrintItem *item) const;
    ThvsPrintItem *ItemOf(const QTreeWidgetItem *node) const;
    void SelectItem(ThvsPrintItem *item);
    // The button of a registered class, "btn" + class name.
    QAction *ItemAction(const QString &className) const;
    void AddItem(const QString &className);

    // Property rows of the selected node, by caption.
    QStringList PropertyCaptions() const;
    QString PropertyText(const QString &caption) const;
    QStringList PropertyChoices(const QString &caption) const;
    // What committing a typed or chosen text does; raises the input error for a bad value.
    void SetPropertyText(const QString &caption, const QString &text);
    // The value typed into a row and not yet applied is applied to the item the rows show;
    // raises the input error for a bad value (the row keeps it and the focus).
    void PostPendingEdit();
    // The ellipsis button of a row.
    void EditButtonClick(const QString &caption);

    TDropMode DropModeAt(QTreeWidgetItem *dragged, QTreeWidgetItem *target, const QPoint &viewportPos) const;
    bool DropNode(QTreeWidgetItem *dragged, QTreeWidgetItem *target, TDropMode mode);

    // Files; errors are shown, not raised.
    bool OpenFile(const QString &fileName);
    void SaveFileAs(QString fileName);
    QString FileFilter() const;
    QString DefaultExt() const;
    // True when the editor closed.
    bool Discard();

    // One rendering for any number of changes posted before it runs.
    void PostRefresh();
    int RefreshCount() const { return refreshCount_; }
    void ShowFullPreview();

    TfrVorschau *LivePreview() const;
    TfrVorschau *FullPreview() const;

protected:
    void accept() override;
    void reject() override;

private:
    QTabWidget *paMain;
    QWidget *tsEditor, *tsVorschau, *paMitte;
    TkvPrintTree *tvDruck;
    QTableWidget *edEigenschaften;
    QToolBar *tbKomponenten, *ToolBar1, *ToolBar2;
    QCheckBox *cbPaper;
    QAction *acSpeichern, *acVerwerfen, *acDelete, *acRead, *acSave, *acNewReport;
    QAction *acFixedKomponente, *acFloatKomponente, *acGridKomponente;
    void BuildButtons();
    void NodeSelected();
    void ShowValues();
    QString ValueText(ThvsPersistent &obj, const ThvsPrintProperty &p) const;
    QStringList PickList(const ThvsPrintProperty &p) const;
    void UpdateActions();
    QString NodeText(ThvsPrintItem *item) const;
    void AddNodes(QTreeWidgetItem *parent, ThvsPrintItemContainer &c);
    void DoRefresh();
    QByteArray CurrentState();
    void RestoreState(const QByteArray &state);
    void EditRow(int row);
    ThvsPersistent *RowObject() const;
    QLineEdit *PendingRow() const;

    ThvsPrint *layout_ = nullptr;
    ThvsPrintItem *selected_ = nullptr;
    ThvsPrintItem *shown_ = nullptr; // the item whose rows are shown (the page for the root)
    ThvsPrintPropertyList props_;
    QByteArray opening_;
    QString refusedText_;
    bool refreshPending_ = false, refreshing_ = false, closing_ = false;
    int refreshCount_ = 0;
    std::vector<std::pair<QString, QAction *>> itemActions_;
};

namespace hvsPrintEdit {
// = ThvsPrint.ShowEditor: true when closed with OK (OnAfterEditor has run then).
bool ShowEditor(ThvsPrint &layout);
// = ThvsPrint.Preview: into the form's preview frame, or a maximised modal "Vorschau" window.
// With a printer, "Drucken" prints on it (the printer chosen for this output).
void Preview(ThvsPrint &layout, QWidget *form = nullptr, QPrinter *printer = nullptr);
// = ThvsPrint.EditAndRefresh: the editor, then the frame shows the layout rendered anew.
void EditAndRefresh(ThvsPrint &layout, TfrVorschau &frame);
} // namespace hvsPrintEdit

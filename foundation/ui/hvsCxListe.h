#pragma once
// The list container bound to a window's grid: the active list decides which columns are shown
// (a band with no shown column disappears), the tabs of a tab bar name the lists, and the tree
// chooser "Anzeige einstellen" edits a list with "&Vorgabe" to go back to the design.
#include "foundation/hvsListe.h"
#include "platform/ui/kv_grid.h"

#include <QDialog>

class QTabBar;
class QPushButton;
class ThvsCheckTreeView;
class ThvsCheckTreeNode;

class TcxListenContainer : public ThvsCustomListenContainer {
public:
    using ThvsCustomListenContainer::ThvsCustomListenContainer;
    kvui::TkvGrid *GridView = nullptr;
    // The window part whose items the user may hide (hvsCX_Tools: named widgets in group
    // boxes); their visibility is kept in the section + "_Layout".
    QWidget *LayoutControl = nullptr;
    // With it, loading marks required column headers and read-only columns (SetListStyles),
    // shows the first list and restores the user's layout items.
    bool StyleDefault = true;
    TDataSet *GetDataSet() const override;
    void AssignToView(const ThvsListeItem &item) override;
    void Loaded() override;
    // The tree chooser; True when confirmed.
    bool EditListe(ThvsListeItem &item) override;
    void FocusField(TField *field) override;
    // Whether a band shows at least one column.
    bool BandVisible(int band) const;

    // Test hook: runs instead of the modal chooser (the dialog is open while it runs).
    static std::function<void(class TfmCxListenEditor &)> &OnChooserShown();

    // The layout items visible as designed (names), captured by Loaded.
    const QStringList &DesignedLayoutItems() const { return designedItems_; }
    // Every layout item (named widget below LayoutControl, through its groups).
    QList<QWidget *> LayoutItems() const;
    // The layout items back to their design, groups following.
    void RestoreLayoutDefault();

protected:
    std::unique_ptr<ThvsListeItem> CreateItem() override;

private:
    QStringList designedItems_;
};

// The list of a TcxListenContainer: "&Vorgabe" also brings back the designed layout items.
class TcxListeItem : public ThvsListeItem {
public:
    using ThvsListeItem::ThvsListeItem;
    void RestoreDefault() override;
};

namespace hvsCxListe {
// The styles the containers give required columns' headers and read-only columns' contents
// when they load (the central data module sets them at start); null: no such marking.
void SetListStyles(const kvui::TkvCellStyle *requiredStyle, const kvui::TkvCellStyle *readOnlyStyle);
const kvui::TkvCellStyle *RequiredStyle();
const kvui::TkvCellStyle *ReadOnlyStyle();
} // namespace hvsCxListe

// The tabs of a tab bar as the container's tab target.
class ThvsTabBarTarget : public ThvsTabTarget {
public:
    explicit ThvsTabBarTarget(QTabBar *bar) : bar_(bar) {}
    void SetTabs(const QStringList &captions) override;
    void AddTab(const QString &caption) override;
    void RemoveTab(int index) override;
    int Count() const override;
    int CurrentIndex() const override;
    void SetCurrentIndex(int index) override;

private:
    QTabBar *bar_;
};

class TfmCxListenEditor : public QDialog {
    Q_OBJECT
public:
    TfmCxListenEditor(TcxListenContainer &container, ThvsListeItem &item, QWidget *parent = nullptr);
    ThvsCheckTreeView *Tree() const { return tree_; }
    QPushButton *btVorgabe() const { return vorgabe_; }
    // "Speichern": the checked fields in tree order become the list.
    void Save();
    // "&Vorgabe": the designed list, nothing from the tree.
    void RestoreDefault();

private:
    void addLayoutGroup(ThvsCheckTreeNode *parent, QWidget *group);
    TcxListenContainer &container_;
    ThvsListeItem &item_;
    ThvsCheckTreeView *tree_;
    QPushButton *vorgabe_;
    QList<QWidget *> layoutItems_; // node Data - 1
};

namespace hvsListe_ui {
// A label whose buddy the control is gets green bold text, else the control a money-green
// background; unmarking restores both.
void MarkRequiredControl(QWidget *control, bool required);
// Every enabled, writable data-aware editor below the parent bound to a required field of the
// container's data set (recursive: the children's children first).
void MarkRequiredControls(QWidget *parent, ThvsCustomListenContainer &container, bool recursive);
} // namespace hvsListe_ui

namespace hvsCxListeEditor {
bool EditItem(TcxListenContainer &container, ThvsListeItem &item);
}

#pragma once
// The window "Datenbankbeschreibung": the schema definition as a tree, the chosen node or the whole
// definition rendered into a paged preview, printed or saved as PDF.
#include "database/tools/ui/hvsIBDefDruck.h"
#include "foundation/ui/HvsForm.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QScrollArea;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

class TfmDatenbankDruck : public THvsForm {
    Q_OBJECT
public:
    TfmDatenbankDruck(QWidget *owner, const THvsIBDef &def);

    void BuildTree();
    void RenderNode(QTreeWidgetItem *item);
    void Sammeldruck();
    void ShowPage(int page); // 1-based
    void SavePdf(const QString &fileName);
    const kv::report::Document &Document() const { return doc_; }
    int PageNo() const { return page_; }

private:
    QTreeWidget *tvDef;
    QScrollArea *sbPreview;
    QLabel *imPage;
    QLabel *sbStatus;
    QToolButton *tbSchliessen, *tbDrucken, *tbPdf, *tbSammeldruck;
    QToolButton *tbErste, *tbVorige, *tbNaechste, *tbLetzte;
    QComboBox *cbProceduren;
    QCheckBox *cbSortieren;

    hvsIBDefDruck::TOptions options() const;
    void showDocument();
    void updateButtons();
    const THvsIBDef &def_;
    std::vector<hvsIBDefDruck::TNode> nodes_; // by the tree items' index in UserRole
    kv::report::Document doc_;
    int page_ = 0;
    bool rendering_ = false;
};

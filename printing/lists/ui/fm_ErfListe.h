/*
 * Declares a window for maintaining the lists of one kind, with the rows held in the memory table
 * qListe and reached by the controls through dsListe. The kind is kept in kind_ and changed
 * through SetKind. Changes are gathered before they are saved: dirty_ notes the rows concerned and
 * reports_ holds layout data until Apply. The window has a transaction of its own, Tr.
 */
#pragma once
// "Listenverwaltung": the lists of one kind (lists, letters, paper templates); copy a list under a
// new name, create and delete, restore the standard layout, set templates, level and collective
// print, and open the layout.
#include "foundation/ui/fm_Leer.h"
#include "platform/data/kv_datasource.h"
#include "platform/data/kv_memdata.h"
#include "platform/fb/kv_fb_transaction.h"
#include "platform/ui/kv_fieldtable.h"
#include "printing/hvsPrint.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabBar;
class QTabWidget;
class TfrListeArt;
namespace kvui {
class TkvGrid;
}

class TfmErfListe : public TfmLeer {
    Q_OBJECT
public:
    explicit TfmErfListe(QWidget *owner = nullptr);
    ~TfmErfListe() override;

    int Kind() const { return kind_; }
    void SetKind(int kind);           // 1 Papier, 2 Listen, 3 Briefe
    bool Locate(int id);
    void NewTemplate();                // "Neu"
    void CopyList();                   // "Kopie"
    void DeleteList();                 // "Löschen"
    void RestoreStandard();            // "Vorgabe"
    void EditLayout();                 // "Vorlage bearbeiten"
    void Apply();                      // "Übernehmen"
    bool Editing() const { return editing_; }
    bool ParameterVisible();

protected:
    void DoCloseQuery(bool &canClose) override;
    void DoClose() override;

public:
    // One table serves every instance of the window. Columns with editor None and InGrid false
    // travel with the row without being shown through this table. NAME has the same limit of 10
    // characters as the dialog for a new name, so a name entered there fits. The check box columns
    // store 1 or 0. The 38 characters of GUID fit the braced text form: 32 digits, 4 hyphens and 2
    // braces.
    static inline const kvui::TkvFieldTable Fields = {
        {.FieldName = "ID", .DataType = ftInteger, .Editor = kvui::TkvEditorKind::None, .InGrid = false},
        {.FieldName = "NAME", .Caption = "Name", .DataType = ftString, .Size = 10, .Width = 90, .Required = true},
        {.FieldName = "TXT", .Caption = "Bezeichnung", .DataType = ftString, .Size = 100, .Width = 260},
        {.FieldName = "ART", .DataType = ftInteger, .Editor = kvui::TkvEditorKind::None, .InGrid = false},
        {.FieldName = "TYP", .DataType = ftInteger, .Editor = kvui::TkvEditorKind::None, .InGrid = false},
        {.FieldName = "AUSW_EBENE", .DataType = ftInteger, .Editor = kvui::TkvEditorKind::None, .InGrid = false},
        {.FieldName = "VORLAGE", .DataType = ftInteger, .Editor = kvui::TkvEditorKind::None, .InGrid = false},
        {.FieldName = "VORLAGE_AKTIV", .Caption = "verwenden", .DataType = ftInteger, .Editor = kvui::TkvEditorKind::CheckBox,
         .InGrid = false, .CheckedValue = 1, .UncheckedValue = 0},
        {.FieldName = "VORLAGE_E", .DataType = ftInteger, .Editor = kvui::TkvEditorKind::None, .InGrid = false},
        {.FieldName = "VORLAGE_E_AKTIV", .Caption = "verwenden", .DataType = ftInteger, .Editor = kvui::TkvEditorKind::CheckBox,
         .InGrid = false, .CheckedValue = 1, .UncheckedValue = 0},
        {.FieldName = "SDRUCK", .DataType = ftInteger, .Editor = kvui::TkvEditorKind::None, .InGrid = false},
        {.FieldName = "AUSRICHTUNG", .DataType = ftInteger, .Editor = kvui::TkvEditorKind::None, .InGrid = false},
        {.FieldName = "GUID", .DataType = ftString, .Size = 38, .Editor = kvui::TkvEditorKind::None, .InGrid = false},
    };

private:
    // Members are destroyed in reverse order of declaration, so the data source goes before its
    // table and both go before the transaction. Keep this order when adding members.
    kv::fb::Transaction Tr;
    TMemData qListe;
    TDataSource dsListe;
    kvui::TkvEditorRows Rows;
    ThvsPrint prVorlage;
    QTabBar *tcFilter;
    kvui::TkvGrid *grid;
    QGroupBox *gbPapier, *gbElektr, *gbEbene;
    QComboBox *cbVorlage, *cbVorlageE;
    QRadioButton *rbMolkerei, *rbLieferant, *rbInfoEmpf;
    QCheckBox *cbSammeldruck;
    QTabWidget *pcDetail;
    TfrListeArt *frListeArt; // page "Parameter": the sample overview's conditions
    QPushButton *btnNeu, *btnKopie, *btnLoeschen, *btnVorgabe, *btnDrVorlage, *btnOK, *btnAbbrechen, *btnUebernehmen;

    void reload(int locateId = 0);
    void rowChanged();
    void setEditing(bool on);
    int lookupName(const QString &name);
    // Five int parameters stand together here, and a swapped pair still compiles. Note that
    // vorlageAktiv comes before vorlage, the reverse of their order in Fields.
    void insertRow(const QString &name, const QByteArray &report, int typ, int ebene, int sdruck, int vorlageAktiv,
                   int vorlage, const QString &guid);
    void saveRows();
    int currentId() const;
    int kind_ = 2;
    bool editing_ = false;
    bool loading_ = false;
    // A vector of pairs accepts the same int twice, so code adding an entry must deal with an
    // earlier one itself.
    std::vector<std::pair<int, QByteArray>> reports_;
    QList<int> dirty_; // rows changed since the last save // restored standard layouts waiting for "Übernehmen"
};

namespace fm_ErfListe {
int Execute();
}

/*
 * Declares the wizard window together with the field tables that describe its datasets and grids.
 * Each table is used twice in the implementation, to create the fields of a memory dataset and to
 * build its editors or grid columns, so a change here affects both. A caller may preset dairy or
 * supplier, and can read the due letters and the number created afterwards.
 */
#pragma once
// "Lieferantenbriefe erstellen": the due warning, information and notification letters of a
// period (all suppliers, a dairy's or one supplier's), chosen by kind and created in one run.
#include "database/product/kvStdSearch.h"
#include "foundation/ui/fm_Leer.h"
#include "platform/data/kv_datasource.h"
#include "platform/data/kv_memdata.h"
#include "platform/fb/kv_fb_transaction.h"
#include "platform/ui/kv_fieldtable.h"
#include "printing/modules/kvLieferBriefe.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class ThvsWizard;
class ThvsWizardPage;
namespace kvui {
class TkvGrid;
}

class TfmBriefe_erstellen : public TfmLeer {
    Q_OBJECT
public:
    explicit TfmBriefe_erstellen(QWidget *owner = nullptr);
    ~TfmBriefe_erstellen() override;

    // Presetting a dairy clears the supplier, so a caller who wants a certain supplier needs only
    // SetLieferant, which sets the dairy as well.
    void SetMolkerei(int id);
    void SetLieferant(int liefMolk);
    // The reference shows the window's own vector, whose content is replaced each time the kind
    // page is left with a kind ticked.
    const std::vector<kvLieferBriefe::TDueLetter> &DueLetters() const { return due_; }
    // Stays 0 until a run has returned its result.
    int Created() const { return created_; }

    // Holds the selection row. The fields without an editor here are filled by the search boxes
    // and the check group; WAS is the bit sum from was(). Only the start date is required.
    static inline const kvui::TkvFieldTable AuswFields = {
        {.FieldName = "ID", .Caption = "Lieferant", .DataType = ftInteger, .Editor = kvui::TkvEditorKind::None},
        {.FieldName = "MOLKEREI", .Caption = "Molkerei", .DataType = ftInteger, .Editor = kvui::TkvEditorKind::None},
        {.FieldName = "VPDATUM", .Caption = "P-Datum", .DataType = ftDate, .Editor = kvui::TkvEditorKind::Date, .Required = true},
        {.FieldName = "BPDATUM", .Caption = "P-Datum bis", .DataType = ftDate, .Editor = kvui::TkvEditorKind::Date},
        {.FieldName = "WAS", .DataType = ftInteger, .Editor = kvui::TkvEditorKind::None},
    };
    // The names must match the columns of the query result, since the rows are filled from it. The
    // tick is stored as 1 or 0, and loadDueLetters takes the rows with 1.
    static inline const kvui::TkvFieldTable WFields = {
        {.FieldName = "ART", .Caption = "Probenart", .DataType = ftInteger, .Editor = kvui::TkvEditorKind::None, .Width = 160, .ReadOnly = true},
        {.FieldName = "EW_AKTIV", .Caption = "erstellen", .DataType = ftInteger, .Editor = kvui::TkvEditorKind::CheckBox, .Width = 70,
         .CheckedValue = 1, .UncheckedValue = 0},
    };
    static inline const kvui::TkvFieldTable IFields = {
        {.FieldName = "ART", .Caption = "Ereignis", .DataType = ftInteger, .Editor = kvui::TkvEditorKind::None, .Width = 160, .ReadOnly = true},
        {.FieldName = "AKTIV", .Caption = "erstellen", .DataType = ftInteger, .Editor = kvui::TkvEditorKind::CheckBox, .Width = 70,
         .CheckedValue = 1, .UncheckedValue = 0},
    };
    // Band is the position in the list passed to SetBands, counted from 0: "Brief" is 0 and
    // "Versandart" is 5. Inserting a band there shifts the numbers here. GRUPPE_TEXT and INDEX
    // stay out of the grid: one groups the rows, the other links a row to due_.
    static inline const kvui::TkvFieldTable BriefFields = {
        {.FieldName = "GRUPPE_TEXT", .Caption = "Brief", .DataType = ftString, .Size = 60, .Editor = kvui::TkvEditorKind::None, .InGrid = false},
        {.FieldName = "TYP", .Caption = "Brief", .DataType = ftInteger, .Editor = kvui::TkvEditorKind::None, .Width = 90, .Band = 0,
         .Summary = kvui::TkvColumn::skCount, .SummaryFormat = "#### Briefe"},
        {.FieldName = "ART", .Caption = "Art", .DataType = ftInteger, .Editor = kvui::TkvEditorKind::None, .Width = 90, .Band = 0},
        {.FieldName = "M_NUMMER_S", .Caption = "Nr.", .DataType = ftString, .Size = 4, .Editor = kvui::TkvEditorKind::None, .Width = 50, .Band = 1},
        {.FieldName = "NUMMER_S", .Caption = "Nr.", .DataType = ftString, .Size = 6, .Editor = kvui::TkvEditorKind::None, .Width = 70, .Band = 2},
        {.FieldName = "L_PROBE_TOUR", .Caption = "Tour", .DataType = ftString, .Size = 25, .Editor = kvui::TkvEditorKind::None, .Width = 90,
         .Band = 3},
        {.FieldName = "DATUM", .Caption = "P-Datum", .DataType = ftDate, .Editor = kvui::TkvEditorKind::None, .Width = 80, .Band = 4},
        {.FieldName = "VERSAND_BRIEF", .Caption = "Brief", .DataType = ftInteger, .Editor = kvui::TkvEditorKind::None, .Width = 50, .Band = 5,
         .Summary = kvui::TkvColumn::skSum, .SummaryFormat = "0"},
        {.FieldName = "VERSAND_EMAIL", .Caption = "eMail", .DataType = ftInteger, .Editor = kvui::TkvEditorKind::None, .Width = 50, .Band = 5,
         .Summary = kvui::TkvColumn::skSum, .SummaryFormat = "0"},
        {.FieldName = "VERSAND_FAX", .Caption = "Fax", .DataType = ftInteger, .Editor = kvui::TkvEditorKind::None, .Width = 50, .Band = 5,
         .Summary = kvui::TkvColumn::skSum, .SummaryFormat = "0"},
        {.FieldName = "INDEX", .DataType = ftInteger, .Editor = kvui::TkvEditorKind::None, .InGrid = false},
    };

private:
    // Declared ahead of the datasets and the search box, so it is constructed before them and
    // destroyed after them.
    kv::fb::Transaction Tr;
    TMemData memAusw, memWBriefe, memIBriefe, memLiefBriefe;
    TDataSource dsAusw, dsWBriefe, dsIBriefe, dsLiefBriefe;
    TkvSearchBox sbMemAusw;
    ThvsWizard *wzAuswahl;
    ThvsWizardPage *gbVorauswahl, *wpAusw_Briefe, *wpBriefe, *wpAusgabe, *wpFehler;
    QWidget *edMolkerei, *edLieferant;
    QPushButton *btnSuchLief, *btnInfoLief;
    QPlainTextEdit *mAnschrift, *mFehler;
    QCheckBox *cbWarn, *cbInfo, *cbNotif, *cbAlleW, *cbAlleI, *cbReihenfolge;
    kvui::TkvGrid *grWBriefe, *grIBriefe, *grBriefe;
    QLabel *lBrief;
    QProgressBar *pbBrief;

    void loadSettings();
    bool loadDueLetters();
    void createLetters();
    void toggleAll(QCheckBox *box, TMemData &ds, const char *field);
    void dairyChanged();
    void supplierChanged();
    int was() const;
    // Display texts by code: kinds_ for the warning grid, events_ for the information and
    // notification grid. The same number can stand for different things in the two.
    QHash<int, QString> kinds_, events_;
    // The letters the run will create; the list on the page is only a view of it.
    std::vector<kvLieferBriefe::TDueLetter> due_;
    // Last dairy handled, used to ignore writes that change nothing; 0 means none yet.
    int dairy_ = 0;
    int created_ = 0;
    // True while dairyChanged itself writes to the row, so that OnDataChange ignores it.
    bool internal_ = false;
    // True while the supplier's dairy is being written, so that dairyChanged keeps the supplier.
    bool dairyFromSupplier_ = false;
    // Starts as true so that the kinds are loaded on the first step forward.
    bool selectionChanged_ = true;
};

namespace fm_Briefe_erstellen {
int Execute();
}

/*
 * Declares a wizard window over an in-memory list of print jobs, with its own transaction, data
 * source and grid. The static column table describes the job list, the check boxes sit beside it
 * as filter and dispatch choices, and further pages carry a progress bar and a read-only style
 * list of failures. The free function Execute is the entry that the window registration calls.
 */
#pragma once
// "Wiederholung Lieferantenbriefe": the letters of one creation run printed or sent again from
// their stored documents, in the dispatch kinds chosen.
#include "foundation/ui/fm_Leer.h"
#include "platform/data/kv_datasource.h"
#include "platform/data/kv_memdata.h"
#include "platform/fb/kv_fb_transaction.h"
#include "platform/ui/kv_fieldtable.h"

// Only pointers to these classes are members, so forward declarations are enough and the widget
// headers stay out of this one.
class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class ThvsWizard;
class ThvsWizardPage;
namespace kvui {
class TkvGrid;
}

class TfmDrJob_Wiederholung : public TfmLeer {
    Q_OBJECT
public:
    explicit TfmDrJob_Wiederholung(QWidget *owner = nullptr);
    ~TfmDrJob_Wiederholung() override;

    void LoadJobs();
    int Kinds() const;
    int Created() const { return created_; }

    // DRUCKJOB is kept in the data but left out of the grid. The three VERSAND columns share band
    // 2.
    static inline const kvui::TkvFieldTable Fields = {
        {.FieldName = "DRUCKJOB", .DataType = ftInteger, .Editor = kvui::TkvEditorKind::None, .InGrid = false},
        {.FieldName = "ERSTELLUNG", .Caption = "Erstellung", .DataType = ftDateTime, .Editor = kvui::TkvEditorKind::None,
         .Width = 120, .DisplayFormat = "dd.mm.yy hh:nn", .Band = 0},
        {.FieldName = "ANZ_BRIEFE", .Caption = "Anz. Briefe", .DataType = ftInteger, .Editor = kvui::TkvEditorKind::None, .Width = 80,
         .Band = 1},
        {.FieldName = "VERSAND_BRIEF", .Caption = "Brief", .DataType = ftInteger, .Editor = kvui::TkvEditorKind::None, .Width = 55, .Band = 2},
        {.FieldName = "VERSAND_EMAIL", .Caption = "eMail", .DataType = ftInteger, .Editor = kvui::TkvEditorKind::None, .Width = 55, .Band = 2},
        {.FieldName = "VERSAND_FAX", .Caption = "Fax", .DataType = ftInteger, .Editor = kvui::TkvEditorKind::None, .Width = 55, .Band = 2},
        {.FieldName = "SIGNUM", .Caption = "Signum", .DataType = ftString, .Size = 3, .Editor = kvui::TkvEditorKind::None, .Width = 60,
         .Band = 3},
    };

private:
    // Members are destroyed in reverse order: the data source goes first, then the dataset, and
    // the transaction last.
    kv::fb::Transaction Tr;
    TMemData qDrJob;
    TDataSource dsDrJob;
    ThvsWizard *wzAuswahl;
    ThvsWizardPage *wpAuswDatum, *wpDruckwiederholung, *wpFehler;
    kvui::TkvGrid *grid;
    QCheckBox *cbNurEigene, *cbBrief, *cbEMail, *cbFax;
    QLabel *lBrief;
    QProgressBar *pbBrief;
    QPlainTextEdit *mFehler;

    void repeat();
    // The counters start at 0, so Created() answers 0 before a run.
    int job_ = 0;
    int letters_ = 0;
    int kinds_ = 0;
    int created_ = 0;
};

namespace fm_DrJob_Wiederholung {
int Execute();
}

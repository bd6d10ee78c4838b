#pragma once
// "Export Zusatzanalysedatei": the order files of the additional analyses for the samples of one
// laboratory batch; opened from the laboratory-file windows.
#include "foundation/ui/fm_Leer.h"
#include "lab/results/fm_ZuAnalyseExport.h"
#include "platform/data/kv_memdata.h"
#include "platform/fb/kv_fb_transaction.h"
#include "platform/ui/kv_fieldtable.h"

class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
namespace kv::fb {
class Database;
}

class TfmZuAnalyseExport : public TfmLeer {
    Q_OBJECT
public:
    static const kvui::TkvFieldTable Fields;

    // Works in the caller's transaction when one is given (which it neither commits nor rolls
    // back), else in its own.
    TfmZuAnalyseExport(kv::fb::Database &db, std::vector<fm_ZuAnalyseExport::TProbe> rows, bool autoAnalyzer,
                       QWidget *owner = nullptr, kv::fb::Transaction *callerTr = nullptr);
    ~TfmZuAnalyseExport() override;
    // Checks the kind (0, 1 or 2; -1 none) and fills the stored folder.
    void Init(int kind);
    // Leaves the selection page: the export runs, failures show the error page.
    void Weiter();

private:
    kv::fb::Transaction ownTr_;

public:
    kv::fb::Transaction &Tr;
    TMemData memAuswahl;
    TDataSource dsAuswahl{&memAuswahl};
    kvui::TkvEditorRows Rows;
    QStackedWidget *Pages = nullptr;
    QPlainTextEdit *mFehler = nullptr;
    QPushButton *btnWeiter = nullptr;
    QPushButton *btnEnde = nullptr;

private:
    std::vector<fm_ZuAnalyseExport::TProbe> rows_;
    QSet<int> suppliers_;
};

namespace fm_ZuAnalyseExport {
// The form on the samples of the batch.
int Execute(int batch, int kind);
// The form on a window's transaction and sample rows; kind 0 (a batch being finished) opens it
// only when an autoanalyzer supplier's sample is among the rows.
int Execute(QWidget *owner, kv::fb::Transaction &tr, TDataSet &rows, int kind);
} // namespace fm_ZuAnalyseExport

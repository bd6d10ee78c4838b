#pragma once
// "Import Zusatzanalysedatei": choose folder and kinds, then the files, import them into the
// window's transaction, show the files not taken over completely, and print the protocols. The
// values become permanent when the window closes after an import.
#include "foundation/ui/fm_Leer.h"
#include "lab/results/fm_ZuAnalyseImport.h"
#include "platform/data/kv_memdata.h"
#include "platform/fb/kv_fb_transaction.h"
#include "platform/ui/kv_fieldtable.h"

#include <memory>

class QAction;
class QCheckBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
namespace kv::fb {
class Database;
}

class TfmZuAnalyseImport : public TfmLeer {
    Q_OBJECT
public:
    // The selection page's fields (memAuswahl).
    static const kvui::TkvFieldTable Fields;
    enum TPage { wpAuswahl, wpDateien, wpImport, wpFehler, wpImpProtokoll };

    TfmZuAnalyseImport(kv::fb::Database &db, int job, bool autoAnalyzer, QWidget *owner = nullptr);
    ~TfmZuAnalyseImport() override;
    void Init();

    TMemData memAuswahl;
    TDataSource dsAuswahl{&memAuswahl};
    kvui::TkvEditorRows Rows;
    kv::fb::Transaction Tr;
    QStackedWidget *Pages = nullptr;
    QListWidget *lbDaten = nullptr;
    QCheckBox *cbAlleDateien = nullptr;
    QLabel *lDateiname = nullptr;
    QPlainTextEdit *mFehler = nullptr;
    QCheckBox *cbDruckHarnstoff = nullptr;
    QCheckBox *cbDruckClost = nullptr;
    QCheckBox *cbPDF_Datei = nullptr;
    // the print button carries acDruck or acPDF_Datei as the PDF box says
    QAction *acDruck = nullptr, *acPDF_Datei = nullptr;
    QAction *acDruckvorlageZU_HARNST = nullptr, *acDruckvorlageZU_CLOST = nullptr;
    QToolButton *btnDruck = nullptr;
    QPushButton *btnZurueck = nullptr;
    QPushButton *btnWeiter = nullptr;
    QPushButton *btnEnde = nullptr;
    std::unique_ptr<fm_ZuAnalyseImport::TZuAnalyseImport> Work;

    // Leaves the current page forward (input errors keep it).
    void Weiter();
    int Page() const;
    // The protocols of the checked kinds (lists 53 and 54); the dairies whose protocol failed.
    QStringList PrintSelected();
    // One protocol per imported file of the list's kind, each named after its file; in design mode
    // only the first opens its layout.
    void PrintList(int liste, bool design, bool pdf, QStringList *failed = nullptr);

protected:
    void DoCloseQuery(bool &canClose) override;

private:
    void wpAuswahlChanging();
    void wpDateienChanging();
    void Import();
    void ShowPage(int page);
    QString Folder() const;
    void UpdatePrintActions();
    void DruckExecute();

    int job_;
    bool autoAnalyzer_;
    bool storedPdf_ = false;
    std::vector<fm_ZuAnalyseImport::TAuswahl> files_;
    std::vector<fm_ZuAnalyseImport::TAuswahl> selected_;
};

namespace fm_ZuAnalyseImport {
int Execute();
}

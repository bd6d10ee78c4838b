#pragma once
// "Import Zusatzanalysedatei" on the shared import wizard: choose folder and kinds, then the
// files, import them into the window's transaction, show the lines not taken over, and print the
// protocols. The values become permanent when the window closes after an import, however it
// closes ("&Ende" ends it with OK); "Abbrechen" stops the import while it runs, and a failed or
// stopped import leaves nothing and begins again at the first page. After an import the window
// stays open for its pages, also when there is nothing to show.
#include "foundation/ui/fm_Leer.h"
#include "lab/files/ui/kvDatenWizard.h"
#include "lab/results/fm_ZuAnalyseImport.h"
#include "platform/data/kv_memdata.h"
#include "platform/ui/kv_fieldtable.h"

#include <memory>

class QAction;
class QPlainTextEdit;
class QToolButton;

class TfrZuAnalyseImport : public TkvDatenWizard {
    Q_OBJECT
public:
    // The selection page's fields (memAuswahl).
    static const kvui::TkvFieldTable AuswahlFields;

    TfrZuAnalyseImport(kv::fb::Database &db, int job, bool autoAnalyzer, QWidget *owner = nullptr);
    ~TfrZuAnalyseImport() override;
    void DoInit() override;
    void DoOk() override;
    void DoCancel() override;

    ThvsWizardPage *wpAuswahl;
    // The error page's lines of text, in place of the grid of files.
    QPlainTextEdit *mFehler;
    // After the errors, shown when the import stored values to print; no way back from it.
    ThvsWizardPage *wpDruck;
    TMemData memAuswahl;
    TDataSource dsAuswahl{&memAuswahl};
    kvui::TkvEditorRows AuswahlRows;
    QCheckBox *cbDruckHarnstoff, *cbDruckClost, *cbPDF_Datei;
    // the print button carries acDruck or acPDF_Datei as the PDF box says
    QAction *acDruck, *acPDF_Datei;
    QAction *acDruckvorlageZU_HARNST, *acDruckvorlageZU_CLOST;
    QToolButton *btnDruck;
    QToolButton *btnVerzeichnis = nullptr;
    std::unique_ptr<fm_ZuAnalyseImport::TZuAnalyseImport> Work;

    // The protocols of the checked kinds (lists 53 and 54); the dairies whose protocol failed.
    QStringList PrintSelected();
    // One protocol per imported file of the list's kind, each named after its file; in design mode
    // only the first opens its layout.
    void PrintList(int liste, bool design, bool pdf, QStringList *failed = nullptr);

protected:
    void ImportFiles() override;
    void RunImport() override;
    void End() override;

private:
    void buildPrintPage();
    void wpAuswahlChanging();
    QString Folder() const;
    void UpdatePrintActions();
    void DruckExecute();

    bool autoAnalyzer_;
    bool storedPdf_ = false;
    bool imported_ = false; // an import ran through and is kept
};

// The window of the main menu around the wizard; its widgets are the wizard's (Import()).
class TfmZuAnalyseImport : public TfmLeer {
    Q_OBJECT
public:
    enum TPage { wpAuswahl, wpDateien, wpImport, wpFehler, wpImpProtokoll };

    TfmZuAnalyseImport(kv::fb::Database &db, int job, bool autoAnalyzer, QWidget *owner = nullptr);
    void Init();
    int Page() const;

    // the base's frame, as the wizard it is
    TfrZuAnalyseImport *Import() const { return static_cast<TfrZuAnalyseImport *>(Frame()); }
};

namespace fm_ZuAnalyseImport {
int Execute();
}

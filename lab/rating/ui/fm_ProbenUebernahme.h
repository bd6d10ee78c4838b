#pragma once
// "Proben übernehmen": a wizard that chooses finished tours (or laboratory batches) and locks
// them, takes their samples over and rates the supplier months, and ends with the lists of the
// processing job, printed per dairy.
#include "foundation/ui/fm_Leer.h"
#include "lab/rating/kvProbenUebernahme.h"

#include <memory>

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class ThvsWizard;
class ThvsWizardPage;

class TfmProbenUebern : public TfmLeer {
    Q_OBJECT
public:
    explicit TfmProbenUebern(kv::fb::Database &db, int job, QWidget *owner = nullptr);
    ~TfmProbenUebern() override;

    void SetMode(bool tourMode);
    void FillList();
    TProbenUebernahme &Work() { return *work_; }

    // The check group's value: 1 the takeover list, 2 the weighted means.
    int DruckAuswahl() const;
    void SetDruckAuswahl(int value);
    bool ListsPrinted() const { return listsPrinted_; }

    // Prints the chosen lists; the dairies whose print failed ("0012: message").
    QStringList PrintChosen();
    // One list for the job's dairies (design: the layout editor, for the first dairy); the
    // failures of a print run are collected in `failed` when given, else passed on.
    void PrintList(int listId, bool design, bool pdf, QStringList *failed = nullptr);

protected:
    void DoCloseQuery(bool &canClose) override;

private:
    ThvsWizard *wzProben = nullptr;
    ThvsWizardPage *wpAuswahl = nullptr;
    ThvsWizardPage *wpUebernahme = nullptr;
    ThvsWizardPage *wpDruck = nullptr;
    QTreeWidget *lvAuswahl = nullptr;
    QCheckBox *cbAlle = nullptr;
    QLabel *lProben = nullptr;
    QProgressBar *pbAlle = nullptr;
    QPlainTextEdit *mErgebnis = nullptr;
    // the lists page
    QGroupBox *cgDruck_auswahl = nullptr;
    QCheckBox *cbDruck_Uebernahme = nullptr; // bit 1
    QCheckBox *cbDruck_GewMW = nullptr;      // bit 2
    QCheckBox *cbPDF_Datei = nullptr;
    QToolButton *btnDrVorlage_Proben = nullptr;
    QToolButton *btnDrVorlage_MW = nullptr;
    QToolButton *btnDruck_erstellen = nullptr;
    QLabel *pVerarbJob = nullptr;
    QAction *acDruck = nullptr;
    QAction *acPDF_Datei = nullptr;
    QAction *acDruckvorlageUErg = nullptr;
    QAction *acDruckvorlageUErg_GMW = nullptr;

    void wpAuswahlChanging(bool &allow);
    void wzProbenChangePage();
    bool TakeOver();
    void lvAuswahlChange(QTreeWidgetItem *item);
    void acDruck_einstellen();
    void acDruckUpdate();
    void acDruckExecute();

    kv::fb::Database &db_;
    int job_;
    std::unique_ptr<TProbenUebernahme> work_;
    std::vector<TProbenUebernahme::TEntry> entries_;
    bool busy_ = false;
    bool listsPrinted_ = false;
    int storedChoice_ = 0;
    int storedPdf_ = 0;
};

namespace fm_ProbenUebernahme {
void Execute(bool tourMode);
} // namespace fm_ProbenUebernahme

#pragma once
// "Export ADIS-Datei": the two-page wizard that writes daily, daily V1 or monthly ADIS files for
// one or all dairies or information recipients, or one supplier membership; in mode 3 the
// billing of paid letter dispatch ("Abrechnung Nachrichtenversand") of a dairy and month. The
// rules of the selection and the run are kvAdisExportAuswahl's; this window shows and edits them.
#include "database/data/hvs_MemData.h"
#include "database/product/kvStdSearch.h"
#include "foundation/ui/HvsForm.h"
#include "interchange/kvAdisExportAuswahl.h"
#include "platform/data/kv_datasource.h"
#include "platform/fb/kv_fb_transaction.h"
#include "platform/ui/kv_fieldtable.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class ThvsWizard;
class ThvsWizardPage;
namespace kvui {
class TkvDBDateEdit;
class TkvDBEdit;
class TkvMonthEdit;
} // namespace kvui

class TfmAdisExport : public THvsForm {
    Q_OBJECT
public:
    // mode 0: ADIS files; 3: the dispatch billing (the first page is hidden).
    TfmAdisExport(kv::fb::Database &db, int mode, QWidget *owner = nullptr);
    ~TfmAdisExport() override;

    // The selection record as the rules see it, and back (the change handlers stay quiet).
    kvAdisExportAuswahl::TAuswahl Auswahl() const;
    void SetAuswahl(const kvAdisExportAuswahl::TAuswahl &a);
    void SetEbene(int ebene);
    void SetDatenart(int art);
    // Leaving page 1: editors, labels, folder and default file name of page 2.
    void PrepareParameter();
    // The "&Export" of page 2: checks, the run, the result message; the count of written files.
    int Export();
    // The files the last export wrote.
    const QStringList &Written() const { return written_; }

    // The selection record (memAusw).
    static const kvui::TkvFieldTable Fields;

private:
    kv::fb::Database &Db;
    kv::fb::Transaction Tr;
    ThvsMemTable memAusw;
    TDataSource dsAusw{&memAusw};
    TkvSearchBox sbAusw;

    ThvsWizard *Wizard = nullptr;
    ThvsWizardPage *wpAuswEbene = nullptr;
    ThvsWizardPage *wpParameter = nullptr;
    QButtonGroup *rgTyp = nullptr;
    QButtonGroup *rgWas = nullptr;
    QRadioButton *rbWas[3] = {};
    QLabel *lAdresse = nullptr;
    QWidget *edAdresse = nullptr;
    QPlainTextEdit *mAdresse = nullptr;
    QLabel *lLieferant = nullptr;
    QWidget *edLieferant = nullptr;
    QPushButton *btnAuswLieferant = nullptr, *btnInfoLieferant = nullptr;
    QLabel *lZeitraum = nullptr;
    QLabel *lBis = nullptr;
    kvui::TkvDBDateEdit *edvDatum = nullptr;
    kvui::TkvDBEdit *edvZeit = nullptr;
    kvui::TkvDBDateEdit *edbDatum = nullptr;
    kvui::TkvDBEdit *edbZeit = nullptr;
    kvui::TkvMonthEdit *edvMonat = nullptr;
    kvui::TkvMonthEdit *edbMonat = nullptr;
    QGroupBox *cgAdisausgabe = nullptr;
    QCheckBox *cbEndgueltig = nullptr;
    QCheckBox *cbAdressen = nullptr;
    QLineEdit *edDatei = nullptr;
    QPushButton *btnDatei = nullptr;
    QLabel *lFortschritt = nullptr;
    QProgressBar *pbFortschritt = nullptr;

    void adresseChanged();
    void lieferantChanged();
    void renewFileName();
    void monthToRecord();
    int dirKind() const;
    QStringList written_;
    bool updating_ = false;
    int mode_ = 0;
};

namespace fm_AdisExport {
// On the central data module's connection; the modal result.
int Execute(int mode);
} // namespace fm_AdisExport

#pragma once
// "Import ADIS-Datei": the four-page wizard over the ADIS import module. Page 1 takes the dairy
// and the file (plain or zipped), page 2 shows what the file holds and the suppliers without
// membership to register, page 3 (results without ratings, when some are already stored) lets
// the user decide result by result, page 4 takes the data over.
#include "database/data/hvs_MemData.h"
#include "database/product/kvStdSearch.h"
#include "foundation/ui/HvsForm.h"
#include "interchange/dm_AdisImport.h"
#include "platform/data/kv_datasource.h"
#include "platform/ui/kv_fieldtable.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStyledItemDelegate;
class ThvsWizard;
class ThvsWizardPage;
namespace kvui {
class TkvGrid;
}

class TfmAdisImport : public THvsForm {
    Q_OBJECT
public:
    explicit TfmAdisImport(kv::fb::Database &db, QWidget *owner = nullptr);
    ~TfmAdisImport() override;

    QWidget *Editor(const QString &field) const;

    bool ReviewMode() const { return review_; }
    // The steps of the pages (tests call them as the buttons do).
    void LeaveAuswahl();
    void LeaveDateiInfo();
    void AlleAnmelden(bool on);
    void AlleSetzen();
    void TakeOver();
    // The review rows anew from the module (current row kept by ID).
    void LoadReview();
    // The names the action editor offers in a row of that status.
    static QStringList AktionNames(int status);
    void done(int r) override;

    // memSetup, memLief_Neu and the review rows, each by its part of the table.
    static const kvui::TkvFieldTable Fields;

private:
    kv::fb::Database &Db;
    kv::fb::Transaction Tr; // the dairy search and address block
    std::unique_ptr<TdmAdisImport> Import;
    ThvsMemTable memSetup;
    TDataSource dsSetup{&memSetup};
    ThvsMemTable memLief_Neu;
    TDataSource dsLief_Neu{&memLief_Neu};
    ThvsMemTable memImp;
    TDataSource dsImp{&memImp};
    TkvSearchBox sbSetup;

    ThvsWizard *Wizard = nullptr;
    ThvsWizardPage *wpAuswahl = nullptr;
    ThvsWizardPage *wpDateiInfo = nullptr;
    ThvsWizardPage *wpUErgebnis = nullptr;
    ThvsWizardPage *wpUebernahme = nullptr;
    QWidget *edMolkerei = nullptr;
    QPlainTextEdit *mMolkerei = nullptr;
    QLineEdit *edDatei = nullptr;
    QPushButton *btnDatei = nullptr;
    kvui::TkvGrid *grLief_Neu = nullptr;
    QCheckBox *cbAlleAnmelden = nullptr;
    kvui::TkvGrid *grUErg = nullptr;
    QStyledItemDelegate *AktionEditor = nullptr;
    QComboBox *cbUErgNeu = nullptr;
    QComboBox *cbUErgVorhanden = nullptr;
    QPushButton *btnAlleSetzen = nullptr;
    QLabel *lUebernahme = nullptr;
    QProgressBar *pbUebernahme = nullptr;
    QPlainTextEdit *mMeldungen = nullptr;
    void molkereiChanged();
    void showFileInfo();
    void reviewPossible();
    QHash<QString, QWidget *> editors_;
    bool review_ = false;
    bool loading_ = false;
    bool takenOver_ = false;
};

namespace fm_AdisImport {
int Execute();
} // namespace fm_AdisImport

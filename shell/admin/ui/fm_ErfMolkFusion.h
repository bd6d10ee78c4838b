#pragma once
// "Molkereifusion": the wizard that moves chosen memberships of one dairy to another from a
// month on (parameters, supplier choice, run), in one transaction.
#include "database/data/hvs_MemData.h"
#include "database/product/kvStdSearch.h"
#include "foundation/ui/HvsForm.h"
#include "platform/data/kv_datasource.h"
#include "platform/fb/kv_fb_transaction.h"
#include "platform/ui/kv_fieldtable.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QTreeWidget;
class ThvsWizard;
class ThvsWizardPage;
class TkvMonatEingabe;

class TfmErfMolkFusion : public THvsForm {
    Q_OBJECT
public:
    static const kvui::TkvFieldTable Fields;
    explicit TfmErfMolkFusion(kv::fb::Database &db, QWidget *owner = nullptr);
    ~TfmErfMolkFusion() override;

    kv::fb::Database &Db;
    kv::fb::Transaction Tr;
    ThvsMemTable memErf;
    TDataSource dsErf{&memErf};
    TkvSearchBox sbErf;

    ThvsWizard *Wizard = nullptr;
    ThvsWizardPage *wpParameter = nullptr;
    ThvsWizardPage *wpLieferanten = nullptr;
    ThvsWizardPage *wpStart = nullptr;
    QWidget *edMolkereiAlt = nullptr;
    QWidget *edMolkereiNeu = nullptr;
    QWidget *edInfoEmpf = nullptr;
    QPlainTextEdit *mMolkereiAlt = nullptr;
    QPlainTextEdit *mMolkereiNeu = nullptr;
    QPlainTextEdit *mInfoEmpf = nullptr;
    TkvMonatEingabe *edMonat = nullptr;
    QLabel *lCaption = nullptr;
    QTreeWidget *lvLieferanten = nullptr;
    QCheckBox *cbAlle = nullptr;
    QLabel *lFortschritt = nullptr;
    QProgressBar *pbFortschritt = nullptr;

    // Leaving page 1: checks and fills the list.
    void LeaveParameter();
    // Leaving page 2 forward: at least one checked membership.
    void LeaveLieferanten();
    // Arriving on page 3: moves the checked memberships, commits, reports.
    void Start();
    // The memberships checked and free of obstacles, in list order.
    std::vector<int> Gewaehlt() const;

private:
    void addressShown(const QString &field, int kind, QPlainTextEdit *memo);
    void setAll(bool on);
    int value(const char *field) const;
    bool filling_ = false;
};

namespace fm_ErfMolkFusion {
// On the given database (the central one when null); true when the wizard ended with OK.
bool Execute(kv::fb::Database *db = nullptr);
} // namespace fm_ErfMolkFusion

#pragma once
// The dialog "Tour- und Labordaten bereinigen": page 1 the minimum age in days and the scope
// (laboratory settings), page 2 what the clean-up closed and deleted.
#include "foundation/ui/HvsForm.h"
#include "lab/tours/kvTouren.h"
#include "platform/data/kv_datasource.h"
#include "platform/data/kv_memdata.h"
#include "platform/fb/kv_fb_transaction.h"
#include "platform/ui/kv_fieldtable.h"

#include <functional>

class QLabel;
class QLineEdit;
class ThvsWizard;
class ThvsWizardPage;

class TfmTWagen_Labordaten_bereinigen : public THvsForm {
    Q_OBJECT
public:
    TfmTWagen_Labordaten_bereinigen(QWidget *owner, kv::fb::Database &db, int job, std::function<QDate()> today);

    QDate MinPDatum() const;
    bool Bereinigt() const { return done_; }

    static const kvui::TkvFieldTable Fields;

protected:
    void DoCloseQuery(bool &canClose) override;

private:
    ThvsWizard *Wizard;
    ThvsWizardPage *wpDatum;
    ThvsWizardPage *wpErgebnis;
    QLabel *lDatum;
    QLineEdit *edTour_Ende, *edTour_del, *edLab_Ende, *edLab_Del;
    TMemData qLabor;
    TDataSource dsLabor;

    void loadSettings();
    void updateDateLabel();
    void start(bool &allow);
    kv::fb::Database &db_;
    kv::fb::Transaction tr_;
    int job_;
    std::function<QDate()> today_;
    bool done_ = false;
};

namespace fm_TWagen_Labordaten_bereinigen {
// The entry routine of "Organisation" > "Tour- und Labordaten bereinigen".
int Execute();
} // namespace fm_TWagen_Labordaten_bereinigen

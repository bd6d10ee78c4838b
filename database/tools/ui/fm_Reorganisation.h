#pragma once
// The dialog "Reorganisation": the user picks the parts that "&Start" runs by hand; failed steps
// are shown by name once all picked parts have run.
#include "database/tools/Reorganisation.h"
#include "foundation/ui/HvsForm.h"

class QCheckBox;
class QGroupBox;
class ThvsWizard;
class ThvsWizardPage;

class TfmReorganisation : public THvsForm {
    Q_OBJECT
public:
    // job: the KV_JOB row stamped on what the reorganisation writes.
    TfmReorganisation(QWidget *owner, kv::fb::Database &db, int job);

    ThvsWizard *Wizard;
    ThvsWizardPage *wpAuswahl;
    QGroupBox *gbAuswahl;
    QCheckBox *cbSchluessel;
    QCheckBox *cbListen;
    QCheckBox *cbRegional;

    // The failures of the last start ("<step>: <message>").
    QStringList Failures() const { return failures_; }

private:
    Reorganisation::TAuswahl Auswahl() const;
    void Start();
    kv::fb::Database &db_;
    int job_;
    QStringList failures_;
};

namespace fm_Reorganisation {
int Execute();
} // namespace fm_Reorganisation

#pragma once
// The wizard through which the user imports analyser result files: kinds of files, files from
// the kinds' folders, import, files not imported.
#include "lab/files/ui/kvDatenWizard.h"

class QGroupBox;

class TfrDatenLabor : public TkvDatenWizard {
    Q_OBJECT
public:
    TfrDatenLabor(kv::fb::Database &db, int job, const QString &archiveRoot, QWidget *owner = nullptr);

    ThvsWizardPage *wpVerz;
    QGroupBox *gbLabordaten;
    QList<QCheckBox *> Arten; // one per row of kvAnalysisTypes, in its order
    QCheckBox *cbAlleLabordaten;

    int RequestedTypes() const { return requested_; }

protected:
    void ImportFiles() override;

private:
    int requested_ = 0;
};

#pragma once
// The wizard through which the user imports tanker-truck files: dairy and folder, files, import,
// files not (or only partly) imported.
#include "lab/files/ui/kvDatenWizard.h"

class QComboBox;
namespace kvui {
class TkvFolderBox;
}

class TfrDatenTWagen : public TkvDatenWizard {
    Q_OBJECT
public:
    TfrDatenTWagen(kv::fb::Database &db, int job, const QString &archiveRoot, QWidget *owner = nullptr);

    ThvsWizardPage *wpVerzTWagen;
    QLabel *lMolkerei;
    QComboBox *edMolkerei; // dairy id as item data, 0 for none
    kvui::TkvFolderBox *cbTWagen;

    void DoInit() override;
    int MolkereiID() const { return molkereiId_; }

protected:
    void ImportFiles() override;

private:
    void DairyChanged();
    int molkereiId_ = 0;
    QString folder_;
};

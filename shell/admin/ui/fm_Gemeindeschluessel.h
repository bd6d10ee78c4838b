#pragma once
// "Gemeindeverzeichnis importieren": a one-page wizard taking the folder of the official
// municipality directory and replacing KV_GEMEINDESCHL with its content.
#include "foundation/ui/HvsForm.h"

class QLabel;
class ThvsWizard;
class ThvsWizardPage;
namespace kv::fb {
class Database;
}
namespace kvui {
class TkvFolderBox;
}

class TfmGemeindeschluessel : public THvsForm {
    Q_OBJECT
public:
    TfmGemeindeschluessel(kv::fb::Database &db, QWidget *owner = nullptr);

    ThvsWizard *Wizard;
    ThvsWizardPage *wpDatei;
    QLabel *laDatei;
    kvui::TkvFolderBox *edVerzeichnis;
    // Rows written by the last import.
    int Anzahl() const { return count_; }
    void Uebernehmen();

private:
    kv::fb::Database &db_;
    int count_ = -1;
};

namespace fm_Gemeindeschluessel {
// On the given database (the central one when null); the modal result.
int Execute(kv::fb::Database *db = nullptr);
} // namespace fm_Gemeindeschluessel

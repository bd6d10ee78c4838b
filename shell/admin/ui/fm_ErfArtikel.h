#pragma once
// "Artikelverwaltung": the priced articles of letter dispatch (KV_ARTIKEL) in one editable grid,
// the grid mode of the master-data base.
#include "database/data/hvsFIBExTable.h"
#include "foundation/ui/kvMasterDataForm.h"

class TfmErfArtikel : public TkvMasterDataFormOf<ThvsFIBExTable> {
    Q_OBJECT
public:
    static const kvui::TkvFieldTable Fields;
    explicit TfmErfArtikel(kv::fb::Database &db, QWidget *owner = nullptr);

    void Neu() { NewRecord(); }
    void Speichern() { SaveRecord(); }
    void Loeschen() { DeleteRecord(); } // after "Artikel löschen?"
    void Uebernehmen() { ApplyRecord(); }

protected:
    void Validate() override;
    void HandleDuplicateKey() override;
    QString DeleteQuestion() const override { return QStringLiteral("Artikel löschen?"); }

private:
    void openGrid();
};

namespace fm_ErfArtikel {
// On the given database (the central one when null); the modal result.
int Execute(kv::fb::Database *db = nullptr);
} // namespace fm_ErfArtikel

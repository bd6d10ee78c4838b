#pragma once
// "Nutzerverwaltung": users of the desktop program (KV_NUTZER) chosen by signum, with name and
// rights; new users get the standard password from the column default. One user at a time on the
// master-data base, with the apply button: OK and "Ü&bernehmen" commit, Cancel asks first.
#include "database/data/hvsFIBExTable.h"
#include "database/data/hvs_MemData.h"
#include "foundation/ui/kvInputDialog.h"
#include "foundation/ui/kvMasterDataForm.h"
#include "platform/data/kv_datasource.h"
#include "platform/ui/kv_fieldtable.h"

class QButtonGroup;
class QComboBox;
class QPushButton;

class TfmErfNutzer : public TkvMasterDataFormOf<ThvsFIBExTable> {
    Q_OBJECT
public:
    static const kvui::TkvFieldTable Fields;
    explicit TfmErfNutzer(kv::fb::Database &db, QWidget *owner = nullptr);
    ~TfmErfNutzer() override;

    QComboBox *cbSignum = nullptr;
    QButtonGroup *rgRechte = nullptr;
    QPushButton *btnNeu = nullptr;
    QPushButton *btnLoeschen = nullptr;

    // The chosen user's ID, -1 for none.
    int NutzerId() const { return id_; }
    // Typed or chosen text: "ADM - Administrator" chooses ADM; empty clears. Raises "Nutzer ist
    // nicht angemeldet!" for an unknown signum and for "0".
    void ChooseSignum(const QString &text);
    // Fills the drop-down list when it is empty.
    void FillList();
    // "neuer Nutzer" with the signum the new-user dialog gave.
    void NeuerNutzer(const QString &signum);
    void NutzerLoeschen();
    void Uebernehmen();

protected:
    void ModifiedChanged() override { updateActions(); }
    QString DeleteQuestion() const override { return QStringLiteral("Nutzer wirklich löschen?"); }
    void RecordDeleted() override;
    void CancelEdit() override;

private:
    void showUser(int id, const QString &signum);
    void openUser();
    void updateActions();
    void showRights();
    int id_ = -1;
};

class TfmErfNutzerNeu : public TkvInputDialogOf<ThvsMemTable> {
    Q_OBJECT
public:
    static const kvui::TkvFieldTable Fields;
    explicit TfmErfNutzerNeu(QWidget *owner = nullptr);
    QString *Ergebnis = nullptr;

protected:
    void DoClose() override;
};

namespace fm_ErfNutzerNeu {
// The signum typed (OK), else empty.
QString Execute();
} // namespace fm_ErfNutzerNeu

namespace fm_ErfNutzer {
// On the given database (the central one when null); the modal result.
int Execute(kv::fb::Database *db = nullptr);
} // namespace fm_ErfNutzer

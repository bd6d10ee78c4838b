#pragma once
// "Nutzerverwaltung": users of the desktop program (KV_NUTZER) chosen by signum, with name and
// rights; new users get the standard password from the column default.
#include "database/data/hvsFIBExTable.h"
#include "database/data/hvs_MemData.h"
#include "foundation/ui/fm_Leer.h"
#include "platform/data/kv_datasource.h"
#include "platform/fb/kv_fb_transaction.h"
#include "platform/ui/kv_fieldtable.h"

class QButtonGroup;
class QComboBox;
class QPushButton;

class TfmErfNutzer : public TfmLeer {
    Q_OBJECT
public:
    static const kvui::TkvFieldTable Fields;
    explicit TfmErfNutzer(kv::fb::Database &db, QWidget *owner = nullptr);
    ~TfmErfNutzer() override;

    kv::fb::Database &Db;
    kv::fb::Transaction Tr;
    ThvsMemTable memErf;
    ThvsFIBExTable qNutzer;
    TDataSource dsNutzer{&qNutzer};
    kvui::TkvEditorRows Rows;
    QComboBox *cbSignum = nullptr;
    QButtonGroup *rgRechte = nullptr;
    QPushButton *btnNeu = nullptr;
    QPushButton *btnLoeschen = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnAbbrechen = nullptr;
    QPushButton *btnUebernehmen = nullptr;

    // The chosen user's ID, -1 for none.
    int NutzerId() const { return id_; }
    bool Modified() const { return modified_; }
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
    void DoCloseQuery(bool &canClose) override;

private:
    void openUser();
    void setModified(bool on);
    void updateActions();
    void discardChanges();
    void showRights();
    int id_ = -1;
    bool modified_ = false;
    bool neu_ = false;
    bool loading_ = false;
};

class TfmErfNutzerNeu : public TfmLeer {
    Q_OBJECT
public:
    static const kvui::TkvFieldTable Fields;
    explicit TfmErfNutzerNeu(QWidget *owner = nullptr);
    ThvsMemTable memNeu;
    TDataSource dsNeu{&memNeu};
    kvui::TkvEditorRows Rows;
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

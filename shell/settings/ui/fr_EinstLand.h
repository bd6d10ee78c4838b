#pragma once
// The rules that depend on the federal state: how the monthly means are computed per analysis
// kind, the means after a delivery block, and the plan of delivery-block dates per rating month.
#include "database/data/hvs_FIBTools.h"
#include "database/product/kvStdSearch.h"
#include "platform/data/kv_datasource.h"
#include "platform/fb/kv_fb_transaction.h"
#include "platform/ui/kv_fieldtable.h"
#include "shell/settings/kvEditQuery.h"
#include "shell/settings/ui/frc_Einstellungen.h"

class QAction;
class QComboBox;
class QPushButton;
class QRadioButton;
class TkvMonatEingabe;
namespace kvui {
class TkvActionList;
class TkvDateEdit;
class TkvGrid;
class TkvMonthEdit;
} // namespace kvui

class TfrEinstLand : public TfrcEinstellungen {
    Q_OBJECT
public:
    static const kvui::TkvFieldTable Fields;

    explicit TfrEinstLand(QWidget *owner = nullptr);
    ~TfrEinstLand() override;

    void LoadSettings() override;
    void SaveSettings() override;
    void CancelSettings() override;
    bool Modified() const override { return added_; }

    int Land() const { return land_; }
    // Chooses the state (posting a pending edit first).
    void ChooseLand(int land);
    // The delivery-block plan's "Hinzufügen": false when the date was refused or already planned.
    bool AddLiefersperre(const QDate &bewMonat, const QDate &liefersperre);
    // "Neu" of the mean rules: creates the state row when missing.
    void NeuMW();
    // The commands' enabled states asked now, as the next key or click asks them.
    void UpdateActions();

private:
    kv::fb::Transaction Tr;
    TkvEditQuery qBLand, qBL_MW, qBL_LSperre;
    // the choices of the mean rules' kind and mean kind
    TkvSearchBox sbMW;
    TDataSource dsBLand, dsBL_MW, dsBL_LSperre;
    QComboBox *cbLand;
    QRadioButton *rbMitVormonat, *rbNeuanfang;
    kvui::TkvGrid *gridMW, *gridLSperre;
    QAction *actNeu, *actSpeichern, *actLoeschen;
    // the rating month with its calendar (a double click takes the month)
    TkvMonatEingabe *edBewMonat;
    kvui::TkvDateEdit *edLiefersperre;
    QPushButton *btnHinzufuegen;
    QAction *actHinzufuegen;
    kvui::TkvActionList *Actions;

    int ensureBLand();
    void reopenDetails();
    void setMwNachSperre(int value);
    hvs_FIBTools::TStringItems laender_;
    int land_ = 0;
    bool loading_ = false;
    bool added_ = false; // a delivery block added since the page was loaded or saved
};

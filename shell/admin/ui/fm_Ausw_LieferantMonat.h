#pragma once
// "Lieferanten auswählen": picks a supplier membership and a month and keeps the choice for the
// user in KV_NUTZER (I_LIEF_MOLK_AUSW, I_LIEF_MOLK_AUSWDATUM); the supplier information reads it
// from there.
#include "database/data/hvs_MemData.h"
#include "database/product/kvStdSearch.h"
#include "foundation/ui/fm_Leer.h"
#include "platform/data/kv_datasource.h"
#include "platform/fb/kv_fb_transaction.h"
#include "platform/ui/kv_fieldtable.h"

#include <functional>

class QPlainTextEdit;
class QPushButton;
class QToolButton;
class TkvMonatEingabe;

class TfmAusw_LieferantMonat : public TfmLeer {
    Q_OBJECT
public:
    static const kvui::TkvFieldTable Fields;

    TfmAusw_LieferantMonat(kv::fb::Database &db, int user, QWidget *owner = nullptr);
    ~TfmAusw_LieferantMonat() override;

    // The supplier search wizard (tests replace it): the membership chosen, 0 for none.
    void SetLieferantSuchen(std::function<int()> search) { lieferantSuchen_ = std::move(search); }

    int Lieferant() const;
    int Molkerei() const;
    void SetLieferant(int membership);
    void SetMolkerei(int dairy);
    void LieferantSuchenClick();
    // Checks, stores the choice for the user and closes with OK.
    void Ok();

protected:
    void DoCloseQuery(bool &canClose) override;

private:
    kv::fb::Database &Db;
    kv::fb::Transaction Tr;
    ThvsMemTable memSuch;
    TDataSource dsSuch{&memSuch};
    TkvSearchBox sbSuch;
    QWidget *edMolkerei = nullptr;
    QWidget *edLieferant = nullptr;
    QToolButton *btnLieferantSuchen = nullptr;
    QPlainTextEdit *mAnschrift = nullptr;
    TkvMonatEingabe *edMonat = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnAbbrechen = nullptr;
    std::function<int()> lieferantSuchen_;

    void membershipValidated();
    void dairyValidated();
    int user_;
    bool fromSearch_ = false;
    bool syncing_ = false;
};

namespace fm_Ausw_LieferantMonat {
// For the logged-in user; true when the dialog closed with OK (the choice is in KV_NUTZER).
bool Execute();
bool Execute(kv::fb::Database &db, int user);
} // namespace fm_Ausw_LieferantMonat

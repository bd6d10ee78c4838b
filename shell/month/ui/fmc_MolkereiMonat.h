#pragma once
// Base of the windows on one dairy and one month: the dairy search box with its address block,
// the shared month input, the window's transaction with apply, OK and cancel, a modified flag,
// and three hooks through which the derived window saves, discards and loads its data.
#include "database/product/kvStdSearch.h"
#include "foundation/ui/fm_Leer.h"
#include "platform/data/kv_datasource.h"
#include "platform/data/kv_memdata.h"
#include "platform/fb/kv_fb_transaction.h"
#include "platform/ui/kv_fieldtable.h"

#include <QDate>

class QAction;
class QPlainTextEdit;
class QPushButton;
class QToolBar;
class QVBoxLayout;
class TkvMonatEingabe;
namespace kv::fb {
class Database;
}

class TfmcMolkereiMonat : public TfmLeer {
    Q_OBJECT
public:
    // The dairy and the month (memAusw).
    static const kvui::TkvFieldTable Fields;

    explicit TfmcMolkereiMonat(kv::fb::Database &db, QWidget *owner = nullptr);
    ~TfmcMolkereiMonat() override;

    int Molkerei() const;
    QDate Monat() const { return monat_; }
    void SetMolkerei(int dairy);
    void SetMonat(const QDate &anyDay);
    bool Modified() const { return modified_; }
    void SetModified(bool on);
    // 0: the month as "mm/yy"; other: the whole date.
    int DatumAnzeige() const { return datumAnzeige_; }
    void SetDatumAnzeige(int mode);

    void Uebernehmen(); // PostEdit, commit retaining
    void Abbrechen();   // discard after asking, or close with cancel

protected:
    kv::fb::Database &Db;
    kv::fb::Transaction Tr;
    TMemData memAusw;
    TDataSource dsAusw{&memAusw};
    TkvSearchBox sbMemAusw;

    QWidget *edMolkerei = nullptr;
    TkvMonatEingabe *edMonat = nullptr;
    QPlainTextEdit *mAnschrift = nullptr;
    QToolBar *tbMain = nullptr;
    // The derived window's controls go here.
    QVBoxLayout *pAusw = nullptr;
    QAction *acLieferantSuchen = nullptr;
    QAction *acInfoLieferant = nullptr;
    QPushButton *btnUebernehmen = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnAbbrechen = nullptr;

    virtual void PostEdit() {}
    virtual void CancelEdit() {}
    virtual void LoadMonat() {}
    virtual void UpdateActions();
    // The datasets that a new dairy or month closes (the derived window's own).
    virtual void CloseDataSets() {}

    void DoCloseQuery(bool &canClose) override;

private:
    // open cell editors, PostEdit, then every bound dataset still pending
    void postAll();
    void beforeChange();
    void afterChange();
    void dairyValidated();

    QDate monat_;
    int shownMolkerei_ = 0;
    int datumAnzeige_ = 0;
    bool modified_ = false;
    bool loading_ = false;
    bool syncing_ = false;
};

#pragma once
// Base of the windows on one supplier membership and one month: the header (dairy, supplier,
// month, the supplier's address), month stepping, the window's transaction with apply, OK and
// cancel, and three hooks for the windows built on it.
#include "database/product/kvStdSearch.h"
#include "foundation/ui/fm_Leer.h"
#include "platform/data/kv_memdata.h"
#include "platform/fb/kv_fb_transaction.h"
#include "platform/ui/kv_fieldtable.h"

#include <QDate>

class QAction;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;
namespace kv::fb {
class Database;
}
namespace kvui {
class TkvMonthEdit;
}

class TfmcLieferantMonat : public TfmLeer {
    Q_OBJECT
public:
    // The header's fields (memAusw).
    static const kvui::TkvFieldTable Fields;

    explicit TfmcLieferantMonat(kv::fb::Database &db, QWidget *owner = nullptr);
    ~TfmcLieferantMonat() override;

    int Lieferant() const;
    int Molkerei() const;
    QDate Monat() const { return monat_; }
    void SetLieferant(int membership);
    void SetMolkerei(int dairy);
    void SetMonat(const QDate &anyDay);
    // The month a window opens on when it is given none: the current one.
    void PresetMonat();
    bool Modified() const { return modified_; }
    void SetModified(bool on);

    void Uebernehmen();  // apply: save hook, commit retaining
    void MonatDec() { StepMonth(-1); }
    void MonatInc() { StepMonth(1); }
    // Asks the main window for the supplier's info window on the month (today without one).
    void InfoLieferant();
    // "Lieferant suchen": the shell's supplier search over every dairy; a chosen membership becomes
    // the supplier (and its dairy the dairy).
    void AuswLieferant();

protected:
    kv::fb::Database &Db;
    kv::fb::Transaction Tr;
    TMemData memAusw;
    TDataSource dsAusw{&memAusw};
    TkvSearchBox sbMemAusw;

    QWidget *edMolkerei = nullptr;
    QWidget *edLieferant = nullptr;
    kvui::TkvMonthEdit *edMonat = nullptr;
    QPlainTextEdit *mAnschrift = nullptr;
    QAction *acMonat_Dec = nullptr;
    QAction *acMonat_Inc = nullptr;
    QAction *acInfoLieferant = nullptr;
    QAction *acAuswLieferant = nullptr;
    QPushButton *btnUebernehmen = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnAbbrechen = nullptr;
    // The descendants put their controls here, below the header.
    QVBoxLayout *Body = nullptr;

    virtual void Speichern() {}
    virtual void Verwerfen() {}
    virtual void Laden() {}
    virtual void UpdateActions();

    void DoCloseQuery(bool &canClose) override;
    void Loaded() override;

private:
    void StepMonth(int months);
    void HeaderChanging();
    void HeaderChanged();
    void ValidateLieferant();
    void ValidateMolkerei();

    QDate monat_;
    int shownLieferant_ = 0;
    bool modified_ = false;
    bool inSearch_ = false;
    bool inLaden_ = false;
};

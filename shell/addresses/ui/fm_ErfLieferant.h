#pragma once
// The supplier editor: one membership of a supplier in a dairy through its life (created,
// renumbered, registration corrected, deregistered or deleted, changes undone, moved to another
// dairy), the supplier's address and numbers, its recipients of results (the standard ones of its
// county and further ones), the data provision, and its deviations from the dairy's letters and
// dispatch kinds. Membership changes commit at once, so that their history row exists; address
// and settings are saved by "OK" or "Ü&bernehmen".
#include "database/product/kvStdSearch.h"
#include "shell/addresses/kvLieferant.h"
#include "shell/addresses/ui/fmc_ErfAdresse.h"
#include "shell/addresses/ui/kvBriefSeite.h"

#include <QDate>
#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;

class TfmErfLieferant : public TfmcErfAdresse {
    Q_OBJECT
public:
    explicit TfmErfLieferant(kv::fb::Database &db, QWidget *owner = nullptr);
    ~TfmErfLieferant() override;

    // The loaded membership, its dairy and supplier (0: none).
    int LiefMolk() const { return liefMolk_; }
    int Molkerei() const { return molkerei_; }
    int Lieferant() const { return lieferant_; }
    const kvLieferant::TKopf &Kopf() const { return kopf_; }
    // The IDs of the standard recipients shown now.
    QList<int> StandardIds() const;

    // New-supplier mode: opened with -1 for the section "Neuer Lieferant".
    void SetNewSupplierMode(bool on) { newSupplierMode_ = on; }

    // The commands of the window (also what the buttons run).
    void NeuerLieferant();
    void Abmelden();
    void NummerKorrigieren();
    void Molkereiwechsel();
    void AnmeldungKorrigieren();
    void AbmeldungLoeschen();
    void LetzteAenderungLoeschen();
    void AuswahlLieferant();
    void InfoLieferant();
    void ErfassungMolkerei();
    void IEmpfHinzufuegen();
    void IEmpfLoeschen();
    void Molkereistandard(bool warnLetters);          // the letter rows
    void VersandMolkereistandard(bool warnLetters);   // the dispatch kind
    bool VersandDiffers(bool warnLetters) const;

    // The dialog of the registration month: the administration's month dialog registers itself;
    // without it a plain month choice is shown. True with the first day of the chosen month.
    using TMonthDialog = std::function<bool(const QString &caption, QDate &month)>;
    static void SetMonthDialog(TMonthDialog dialog);

    static void Execute(int membership);
    static void Execute(kv::fb::Database &db, int membership);

    // The window's own fields, beside the address base's (TfmcErfAdresse::Fields).
    static const kvui::TkvFieldTable SupplierFields;

protected:
    void PostEdit() override;
    void CancelEdit() override;
    void ClearAddress() override;
    void Validate() override;
    void DoAfterCreate() override;
    void DoClose() override;
    void DoActivate() override;
    void UpdateButtons() override { updateButtons(); }

private:
    ThvsFIBExTable qLieferant;
    TDataSource srcLieferant;
    ThvsFIBQuery qHistorie, memEinst, memWBrief, memIBrief;
    TDataSource srcHistorie, srcEinst, srcWBrief, srcIBrief;
    ThvsMemTable memIEmpf_Stand, memIEmpf_Lief, memIEmpf_Add;
    TDataSource srcIEmpf_Stand, srcIEmpf_Lief, srcIEmpf_Add;
    TkvSearchBox sbErf, sbLieferant, sbIEmpf;
    // the kinds of both recipient lists
    TkvSearchBox sbIEmpfTyp;
    // the choices of the letter grids' key cells
    TkvSearchBox sbWBrief, sbIBrief;

    QWidget *edMolkerei, *edLieferant, *edSKlasse, *edIEmpfAdd;
    QLineEdit *edAnmeldung, *edAbmeldung, *edLProbe;
    QPushButton *btnNeu, *btnAbmelden, *btnNummer, *btnMolkWechsel, *btnAnmeldung, *btnAbmLoeschen, *btnAuswahl, *btnInfo,
        *btnMolkerei, *btnHistLoeschen, *btnIEmpfAdd, *btnIEmpfDel, *btnStdWVersand, *btnStdIVersand;
    QWidget *tsEinstellungen, *tsWarnbriefe, *tsInfobriefe;
    kvBriefSeite::TPage pgWBrief, pgIBrief;

    // one builder per part of the window, in the order of the pages
    void buildHeader(kv::fb::Database &db);
    void buildSupplierRow(kv::fb::Database &db);
    void buildDataSets(kv::fb::Database &db);
    void buildSettingsPage(kv::fb::Database &db);
    void buildLetterPage(kv::fb::Database &db, bool warn);
    void buildHistoryPage();
    void headerChanged();
    void dairyChanged();
    void loadMembership(int id);
    void reload();
    void selectMembership(int id);
    void commitAndReload();
    void loadSettings();
    void loadStandard(bool storedRegion);
    void regionChanged();
    void postSettings();
    void updateButtons();
    void reopen(ThvsFIBQuery &q, const QVariant &id);
    bool leaveHeader();
    QVariant regionValue(const char *field) const;

    int liefMolk_ = 0, molkerei_ = 0, lieferant_ = 0;
    kvLieferant::TKopf kopf_;
    bool newSupplierMode_ = false;
    // the membership "neuer Lieferant" gave in new-supplier mode; written for the caller once committed
    int pendingLiefMolk_ = 0;
    bool saved_ = false;
    void askInfoOpen();
    bool infoOpen_ = false;
    QVariant land_, rbez_, kreis_;
    std::vector<std::unique_ptr<TDataLink>> links_;
    std::vector<std::function<void()>> bitReloads_;
};

namespace fm_ErfLieferant {
// The settings section of the hand-over with the sample windows.
inline const char *const NeuerLieferant = "Neuer Lieferant";
void Execute(int membership);
} // namespace fm_ErfLieferant

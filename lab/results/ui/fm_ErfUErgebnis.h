#pragma once
// "U-Ergebnisse": every examination result of one supplier membership in one month, the entry
// point for entering, correcting and deleting results by hand; after each change in the editor
// the month is rated again provisionally.
#include "database/product/kvStdSearch.h"
#include "lab/rating/ui/fmc_LieferantMonat.h"
#include "lab/results/ui/fm_UErgBearb.h"

#include <memory>

class QCheckBox;
class QTabBar;
class TcxListenContainer;
class TdmProbe;
namespace kvui {
class TkvGrid;
}

class TfmErfUErgebnis : public TfmcLieferantMonat {
    Q_OBJECT
public:
    TfmErfUErgebnis(kv::fb::Database &db, int job, QWidget *owner = nullptr);
    ~TfmErfUErgebnis() override;

    // Opens the editor for a new result or the current row; rates the month when it changed.
    void EditUErgebnis(bool isNew);
    void SetEW(bool on);
    // The field chooser of the current tab's list; a confirmed change is stored as the user's.
    void SetupAnzeige();
    // The list of the tab on the grid, bands without a shown column hidden.
    void ApplyListe();
    // The plausibility state a value cell is coloured by (-1: none).
    int PlausiState(int row, const QString &field) const;
    // The user's stored layouts of this grid.
    static constexpr int kListenArt = 4;
    // The overview's columns (qUErg).
    static const kvui::TkvFieldTable Fields;

    // The result editor (created on first use, kept until the window closes; nullptr before).
    TfmUergBearb *Editor() const { return editor_.get(); }
    // Set by a test to drive the editor while it is shown.
    void SetOnEditorShown(std::function<void(TfmUergBearb &)> shown) { onEditorShown_ = std::move(shown); }

protected:
    void Laden() override;
    void UpdateActions() override;

private:
    TMemData qUErg;
    TDataSource dsUErg{&qUErg};
    kv::fb::Transaction TrSuche;
    TkvSearchBox sbUErg;
    kvui::TkvGrid *grUErg = nullptr;
    QCheckBox *cbUErgEW = nullptr;
    QPushButton *btnNeu = nullptr;
    QPushButton *btnBearb = nullptr;
    QPushButton *btnSetup = nullptr;
    // "Alle", "Inh.", "Keime" and the user's own lists, tabs on the right
    QTabBar *tcUErgebnis = nullptr;
    TcxListenContainer *lcAnzeigeUErg = nullptr;
    std::unique_ptr<TdmProbe> Probe;
    // Created on first use, kept until the window closes.
    std::unique_ptr<TfmUergBearb> editor_;
    std::function<void(TfmUergBearb &)> onEditorShown_;

    void Reload();
    int job_;
};

namespace fm_ErfUErgebnis {
int Execute();
}

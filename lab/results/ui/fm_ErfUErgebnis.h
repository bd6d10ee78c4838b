#pragma once
// "U-Ergebnisse": every examination result of one supplier membership in one month, the entry
// point for entering, correcting and deleting results by hand; after each change in the editor
// the month is rated again provisionally.
#include "database/product/kvStdSearch.h"
#include "lab/rating/ui/fmc_LieferantMonat.h"
#include "lab/results/ui/fm_UErgBearb.h"

#include <memory>

class QCheckBox;
class TdmProbe;
namespace kvui {
class TkvGrid;
}

class TfmErfUErgebnis : public TfmcLieferantMonat {
    Q_OBJECT
public:
    // The overview's columns (qUErg).
    static const kvui::TkvFieldTable Fields;

    TfmErfUErgebnis(kv::fb::Database &db, int job, QWidget *owner = nullptr);
    ~TfmErfUErgebnis() override;

    // Opens the editor for a new result or the current row; rates the month when it changed.
    void EditUErgebnis(bool isNew);
    void SetEW(bool on);

    TMemData qUErg;
    TDataSource dsUErg{&qUErg};
    kv::fb::Transaction TrSuche;
    TkvSearchBox sbUErg;
    kvui::TkvGrid *grUErg = nullptr;
    QCheckBox *cbUErgEW = nullptr;
    QPushButton *btnNeu = nullptr;
    QPushButton *btnBearb = nullptr;
    std::unique_ptr<TdmProbe> Probe;
    // Created on first use, kept until the window closes.
    std::unique_ptr<TfmUergBearb> Editor;
    // Set by a test to drive the editor while it is shown.
    std::function<void(TfmUergBearb &)> OnEditorShown;

protected:
    void Laden() override;
    void UpdateActions() override;

private:
    void Reload();
    int job_;
};

namespace fm_ErfUErgebnis {
int Execute();
}

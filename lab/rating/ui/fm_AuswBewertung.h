#pragma once
// The rating start "Bewertung durchführen": a dairy (and optionally one supplier) and a month,
// rated final.
#include "lab/rating/ui/fmc_LieferantMonat.h"

class TfmAuswBewertung : public TfmcLieferantMonat {
    Q_OBJECT
public:
    explicit TfmAuswBewertung(kv::fb::Database &db, QWidget *owner = nullptr);
    QPushButton *btnBewertung = nullptr;
    // Rates under the progress dialog; returns the memberships rated. Its cancel raises kv::EAbort
    // and keeps nothing.
    int Start();

protected:
    void UpdateActions() override;
};

namespace fm_AuswBewertung {
// The main menu's entry: the form on the program's database with the current month.
int Execute();
} // namespace fm_AuswBewertung

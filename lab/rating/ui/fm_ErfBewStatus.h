#pragma once
// "Notifizierung bearbeiten": the cell and germ notification states of one monthly rating,
// corrected by hand.
#include "database/product/kvStdSearch.h"
#include "lab/rating/kvBewStatus.h"
#include "lab/rating/ui/fmc_LieferantMonat.h"

#include <QFont>
#include <QPalette>

class TfmErfBewStatus : public TfmcLieferantMonat {
    Q_OBJECT
public:
    static const kvui::TkvFieldTable BewFields;

    explicit TfmErfBewStatus(kv::fb::Database &db, QWidget *owner = nullptr);
    TMemData qBew;
    TDataSource dsBew{&qBew};
    TkvSearchBox sbBew;
    kvui::TkvEditorRows Rows;
    QWidget *edBewStatus = nullptr;
    bool Saved = false;
    bool HasRow() const { return row_.Id != 0; }

protected:
    void Speichern() override;
    void Verwerfen() override;
    void Laden() override;

private:
    void Show(const kvBewStatus::TRow &row);
    // A corrected rating (status 3) shows its status in the correction style.
    void StyleBewStatus();
    QPalette normalPalette_;
    QFont normalFont_;
    kvBewStatus::TRow row_;
    kvBewStatus::TSperrCache sperre_;
    bool showing_ = false;
};

namespace fm_ErfBewStatus {
// 1 when a correction was saved while the editor was open, else 0.
int Execute(int membership, const QDate &month);
} // namespace fm_ErfBewStatus

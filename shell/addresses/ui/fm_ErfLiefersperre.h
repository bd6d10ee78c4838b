#pragma once
// The delivery-block dialog: a block for a membership from a rating month on, turning the month's
// "Überschreiter nach Widerzulassung" (14) into "Liefersperre" (11). Its own transaction: OK
// commits everything, any other close rolls it back.
#include "database/data/hvs_MemData.h"
#include "database/product/kvStdSearch.h"
#include "foundation/ui/kvInputDialog.h"
#include "platform/fb/kv_fb_transaction.h"
#include "platform/ui/kv_fieldtable.h"
#include "shell/addresses/kvLieferant.h"

class TfmErfLiefersperre : public TkvInputDialogOf<ThvsMemTable> {
    Q_OBJECT
public:
    static const kvui::TkvFieldTable Fields;
    explicit TfmErfLiefersperre(kv::fb::Database &db, QWidget *owner = nullptr);
    ~TfmErfLiefersperre() override;
    // The membership and a date within the rating month.
    void Init(int membership, const QDate &date);

    kv::fb::Transaction Tr;
    TkvSearchBox sbSperre;
    const kvLiefersperre::TSperre &Sperre() const { return sperre_; }

protected:
    void DoClose() override;

private:
    kvLiefersperre::TSperre sperre_;
};

namespace fm_ErfLiefersperre {
// True when the block was entered (OK).
bool Execute(int membership, const QDate &date);
bool Execute(kv::fb::Database &db, int membership, const QDate &date);
} // namespace fm_ErfLiefersperre

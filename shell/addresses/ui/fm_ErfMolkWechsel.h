#pragma once
// The change-of-dairy dialog: moves a supplier membership to another dairy from a month on, or
// changes its number, inside the caller's transaction, which it ends itself (OK commits, any
// other close rolls back).
#include "database/data/hvs_MemData.h"
#include "database/product/kvStdSearch.h"
#include "foundation/ui/kvInputDialog.h"
#include "platform/ui/kv_fieldtable.h"

#include <QDate>

class QPlainTextEdit;
namespace kv::fb {
class Transaction;
}

class TfmErfMolkWechsel : public TkvInputDialogOf<ThvsMemTable> {
    Q_OBJECT
public:
    static const kvui::TkvFieldTable Fields;
    TfmErfMolkWechsel(kv::fb::Transaction &tr, QWidget *owner = nullptr);
    ~TfmErfMolkWechsel() override;
    void Load(int membership);

    TkvSearchBox sbMolkerei;
    QWidget *edMolkerei;
    QPlainTextEdit *memAdresse;
    // The month can be typed only for another dairy.
    bool MonthEditable() const;

    // The address lines of a dairy (name, street, place).
    static QString AddressBlock(kv::fb::Transaction &tr, int address);

protected:
    void DoClose() override;

private:
    void dairyChanged();
    kv::fb::Transaction &tr_;
};

namespace fm_ErfMolkWechsel {
// True when the dialog closed with OK (the transaction is committed), false after a cancel (it
// is rolled back); the caller reloads in both cases.
bool Execute(kv::fb::Transaction &tr, int membership);
} // namespace fm_ErfMolkWechsel

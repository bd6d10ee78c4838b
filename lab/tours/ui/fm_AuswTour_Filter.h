#pragma once
// The small dialog "Auswahl" that edits the additional filter of the tour list: dairy, the
// beginning of the tanker file name, tour number and sampling day.
#include "database/product/kvStdSearch.h"
#include "foundation/ui/kvInputDialog.h"
#include "lab/tours/kvTouren.h"
#include "platform/data/kv_datasource.h"
#include "platform/data/kv_memdata.h"
#include "platform/fb/kv_fb_transaction.h"
#include "platform/ui/kv_fieldtable.h"

class QPushButton;

class TfmAuswTour_Filter : public TkvInputDialogOf<TMemData> {
    Q_OBJECT
public:
    static const kvui::TkvFieldTable Fields;
    explicit TfmAuswTour_Filter(kv::fb::Database &db, QWidget *owner = nullptr);
    ~TfmAuswTour_Filter() override;

    // The row preset from the record (only what the record sets).
    void Init(const kvTouren::TRecTourfilter &filter);
    // The row read back: every value set, the name upper-cased; Aktiv when any is set.
    kvTouren::TRecTourfilter Result() const;

    TkvSearchBox sbSetup;
    QWidget *edMolkerei = nullptr;

protected:
    void Accept() override;

private:
    kv::fb::Transaction tr_;
};

namespace fm_AuswTour_Filter {
// On OK the dialog's values replace the record's and the result is true.
bool Execute(kvTouren::TRecTourfilter &filter);
bool Execute(kv::fb::Database &db, kvTouren::TRecTourfilter &filter);
} // namespace fm_AuswTour_Filter

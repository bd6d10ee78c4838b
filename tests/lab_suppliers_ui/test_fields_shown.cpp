// The supplier information window's field tables, swept by one table: each field it declares is
// shown on one of the window's pages (an edit naming it, or a grid column), unless the table marks
// it hidden (no editor and no grid column). The rating's positions and its history share one place
// on the rating page, one at a time: the history has a case of its own.
#include "lab_suppliers_ui/supplier_info_db.h"

#include "platform/ui/kv_fields_shown.h"

#include <QTabBar>

using namespace infotest;

namespace {

class FieldsShown : public SupplierInfoWindow {
protected:
    void SetUp() override
    {
        KV_SET_UP_BASE(SupplierInfoWindow);
        // March notified for cells and germs, both blocked: every line of the notification shows
        run(QStringLiteral("update KV_BEWERTUNG set N_ZZ=11, N_KZ=11 where ID=%1").arg(rating_));
        commit();
    }

public:
    std::unique_ptr<TfmInfoLieferant> openMarch() { return open(lm_, QDate(2017, 3, 6)); }
};

using WindowCase = kvguitest::TFieldsWindow<FieldsShown>;

const WindowCase kWindows[] = {
    {"Lieferant - Info", [](FieldsShown &t) { return t.openMarch(); },
     {&TfmInfoLieferant::AnzeigeFields, &TfmInfoLieferant::KopfFields, &TfmInfoLieferant::BewertFields,
      &TfmInfoLieferant::UErgColumns, &TfmInfoLieferant::ProbeColumns, &TfmInfoLieferant::BewPosColumns,
      &TfmInfoLieferant::NotifColumns, &TfmInfoLieferant::IEmpfColumns, &TfmInfoLieferant::LSperreColumns,
      &TfmInfoLieferant::BriefColumns}},
    {"Lieferant - Info, Bewertungsverlauf",
     [](FieldsShown &t) {
         auto w = t.openMarch();
         auto *tabs = w->findChild<QTabBar *>(QStringLiteral("tcBewertung"));
         EXPECT_NE(tabs, nullptr);
         if (tabs)
             tabs->setCurrentIndex(tabs->count() - 1);
         infoSettle(w.get());
         return w;
     },
     {&TfmInfoLieferant::BewVerlColumns}},
};

TEST_P(FieldsShown, EveryFieldOfAWindowsTableIsOnAPageOrMarkedHidden)
{
    kvguitest::ExpectEveryFieldShown<FieldsShown>(*this, kWindows);
}

} // namespace

KV_FB_INSTANTIATE(FieldsShown);

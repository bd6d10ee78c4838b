// Every rating window's field table, swept by one table: each field it declares is shown on one of
// the window's pages (an editor bound to it, or a grid column), unless the table marks it hidden
// (no editor and no grid column).
#include "rating_db.h"

#include "lab/rating/ui/fm_AuswBewertung.h"
#include "lab/rating/ui/fm_ErfBewStatus.h"
#include "lab/rating/ui/fm_ErfFProben.h"
#include "platform/ui/kv_fields_shown.h"

#include <QApplication>

namespace {

class FieldsShown : public ratingtest::RatingDb {
public:
    using RatingDb::member;
};

using WindowCase = kvguitest::TFieldsWindow<FieldsShown>;

const WindowCase kWindows[] = {
    {"Notifizierung bearbeiten",
     [](FieldsShown &t) {
         auto f = std::make_shared<TfmErfBewStatus>(dmDB->db);
         f->SetLieferant(t.member(1, QDate(2017, 3, 6)));
         f->SetMonat(QDate(2017, 2, 1));
         f->show();
         QApplication::processEvents();
         EXPECT_TRUE(f->HasRow());
         return f;
     },
     {&TfmcLieferantMonat::Fields, &TfmErfBewStatus::BewFields}},
    // a stop without release: the page of a new release sample beside the samples
    {"Freigabeproben",
     [](FieldsShown &t) {
         auto f = std::make_shared<TfmErfFProben>(dmDB->db);
         f->show();
         f->SetLieferant(t.member(2, QDate(2017, 3, 6)));
         QApplication::processEvents();
         EXPECT_TRUE(f->Sperre().Sperre.isValid());
         return f;
     },
     {&TfmErfFProben::AuswFields, &TfmErfFProben::ProbenFields}},
    {"Bewertung durchführen",
     [](FieldsShown &) {
         auto f = std::make_shared<TfmAuswBewertung>(dmDB->db);
         f->PresetMonat();
         return kvguitest::Shown(f);
     },
     {&TfmcLieferantMonat::Fields}},
};

TEST_P(FieldsShown, EveryFieldOfAWindowsTableIsOnAPageOrMarkedHidden)
{
    kvguitest::ExpectEveryFieldShown<FieldsShown>(*this, kWindows);
}

KV_FB_INSTANTIATE(FieldsShown);

} // namespace

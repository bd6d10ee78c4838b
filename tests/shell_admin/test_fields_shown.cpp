// Every administrative and month window's field table, swept by one table: each field it declares
// is shown on one of the window's pages (an editor bound to it, or a grid column), unless the table
// marks it hidden (no editor and no grid column).
#include "admin_db.h"
#include "platform/ui/kv_fields_shown.h"
#include "shell/admin/ui/fm_Ausw_LieferantMonat.h"
#include "shell/admin/ui/fm_DelMolkUErgebnisse.h"
#include "shell/admin/ui/fm_ErfArtikel.h"
#include "shell/admin/ui/fm_ErfMolkFusion.h"
#include "shell/admin/ui/fm_ErfNutzer.h"
#include "shell/month/ui/fm_AuswMonat.h"

#include <QApplication>

using admintest::AdminDb;

namespace {

class FieldsShown : public AdminDb {};

using WindowCase = kvguitest::TFieldsWindow<FieldsShown>;

const WindowCase kWindows[] = {
    {"Anmeldung korrigieren",
     [](FieldsShown &) {
         auto f = std::make_shared<TfmAusw_Monat>();
         f->SetMonat(QDate(2016, 5, 17));
         return kvguitest::Shown(f);
     },
     {&TfmAusw_Monat::Fields}},
    {"U-Ergebnisse löschen",
     [](FieldsShown &t) {
         auto f = std::make_shared<TfmDelMolkUErgebnisse>(t.db());
         f->SetMolkerei(t.dairy(71));
         f->SetMonat(QDate(2016, 5, 1));
         return kvguitest::Shown(f);
     },
     {&TfmcMolkereiMonat::Fields}},
    {"Lieferanten auswählen",
     [](FieldsShown &t) {
         auto f = std::make_shared<TfmAusw_LieferantMonat>(t.db(), 10);
         f->SetLieferant(t.member(t.dairy(72), 721));
         return kvguitest::Shown(f);
     },
     {&TfmAusw_LieferantMonat::Fields}},
    // the parameter page, where every field of the merger is chosen
    {"Molkereifusion", [](FieldsShown &t) { return kvguitest::Shown(std::make_shared<TfmErfMolkFusion>(t.db())); }, {&TfmErfMolkFusion::Fields}},
    {"Nutzerverwaltung",
     [](FieldsShown &t) {
         auto f = std::make_shared<TfmErfNutzer>(t.db());
         f->ChooseSignum(QStringLiteral("ADM"));
         return kvguitest::Shown(f);
     },
     {&TfmErfNutzer::Fields}},
    {"neuer Nutzer", [](FieldsShown &) { return kvguitest::Shown(std::make_shared<TfmErfNutzerNeu>()); }, {&TfmErfNutzerNeu::Fields}},
    {"Artikelverwaltung",
     [](FieldsShown &t) {
         t.exec(QStringLiteral("insert into KV_ARTIKEL (ID, NUMMER, BEZEICHNUNG, PREIS, MWST, JOB) values (gen_id(KV_ARTIKEL, 1), 'A1', 'Brief', 1.5, 19, 0)"));
         return kvguitest::Shown(std::make_shared<TfmErfArtikel>(t.db()));
     },
     {&TfmErfArtikel::Fields}},
};

TEST_P(FieldsShown, EveryFieldOfAWindowsTableIsOnAPageOrMarkedHidden)
{
    kvguitest::ExpectEveryFieldShown<FieldsShown>(*this, kWindows);
}

KV_FB_INSTANTIATE(FieldsShown);

} // namespace

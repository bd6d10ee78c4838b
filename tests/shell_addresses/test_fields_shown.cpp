// Every field table of the address dialogs (selections, number, deregistration, change of dairy,
// delivery block), swept by one table: each field it declares is shown on one of the window's
// pages (an editor bound to it, or a grid column), unless the table marks it hidden (no editor
// and no grid column). A field declared and put on no page is one the user never sees.
#include "addresses_db.h"

#include "platform/fb/kv_fb_transaction.h"
#include "platform/ui/kv_fields_shown.h"
#include "shell/addresses/ui/fm_AuswLieferant.h"
#include "shell/addresses/ui/fm_AuswMolkerei.h"
#include "shell/addresses/ui/fm_ErfAbmeldung.h"
#include "shell/addresses/ui/fm_ErfAdresseNeu.h"
#include "shell/addresses/ui/fm_ErfLiefersperre.h"
#include "shell/addresses/ui/fm_ErfMolkWechsel.h"

#include <QApplication>

using addrtest::AddressDb;

namespace {

class FieldsShown : public AddressDb {
protected:
    static void SetUpTestSuite()
    {
        // the supplier selection keeps its order in the settings file
        static kvtest::TempDir home;
        qputenv("XDG_DATA_HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    }
};

using WindowCase = kvguitest::TFieldsWindow<FieldsShown>;

const WindowCase kWindows[] = {
    {"Auswahl Lieferant",
     [](FieldsShown &t) {
         const int d = t.dairy(501);
         t.member(d, 5011);
         auto f = std::make_shared<TfmAuswLieferant>(t.db());
         f->Init(d);
         // on the results, which are the stack's page itself; the search fields stay on theirs
         f->ShowResults();
         return kvguitest::Shown(f);
     },
     {&TfmAuswLieferant::Fields}},
    {"Auswahl Molkerei",
     [](FieldsShown &t) {
         t.dairy(502);
         // with its list read: a column the query lacks is found only on an open dataset
         auto f = std::make_shared<TfmAuswMolkerei>(t.db());
         f->Refresh();
         return kvguitest::Shown(f);
     },
     {&TfmAuswMolkerei::Fields}},
    {"Molkereiwechsel",
     [](FieldsShown &t) {
         const int m = t.member(t.dairy(503), 5031);
         // the dialog ends the caller's transaction, which outlives it
         auto tr = std::make_shared<kv::fb::Transaction>(t.db(), "test", "tr");
         auto *f = new TfmErfMolkWechsel(*tr);
         f->Load(m);
         return kvguitest::Shown(std::shared_ptr<QWidget>(f, [tr](QWidget *w) { delete w; }));
     },
     {&TfmErfMolkWechsel::Fields}},
    {"neue Adresse",
     [](FieldsShown &) {
         auto f = std::make_shared<TfmErfAdresseNeu>();
         f->Init(1, true, 4711);
         return kvguitest::Shown(f);
     },
     {&TfmErfAdresseNeu::Fields}},
    {"Liefersperre setzen",
     [](FieldsShown &t) {
         const int m = t.member(t.dairy(504), 5041);
         t.exec(QStringLiteral("insert into KV_BEWERTUNG(ID, BDATUM, LIEF_MOLK, N_ZZ, N_KZ, BEW_STATUS, JOB) "
                               "values (7501, '2017-04-01', %1, 14, 2, 1, 0)").arg(m));
         auto f = std::make_shared<TfmErfLiefersperre>(t.db());
         f->Init(m, QDate(2017, 4, 20));
         return kvguitest::Shown(f);
     },
     {&TfmErfLiefersperre::Fields}},
    {"Abmeldung",
     [](FieldsShown &) {
         auto f = std::make_shared<TfmErfAbmeldung>();
         f->Init(1, QDate(2016, 3, 15));
         return kvguitest::Shown(f);
     },
     {&TfmErfAbmeldung::Fields}},
};

TEST_P(FieldsShown, EveryFieldOfAWindowsTableIsOnAPageOrMarkedHidden)
{
    kvguitest::ExpectEveryFieldShown<FieldsShown>(*this, kWindows);
}

} // namespace

KV_FB_INSTANTIATE(FieldsShown);

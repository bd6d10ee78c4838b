// Every list window's field table, swept by one table: each field it declares is shown on one of
// the window's pages (an editor bound to it, or a grid column), unless the table marks it hidden.
// A wizard's pages are its pages: a field counts as shown when one page the wizard offers in
// that mode shows it.
#include "printing_lists/lists_fixture.h"
#include "foundation_ui/wizard_fields_shown.h"

#include "printing/lists/ui/fm_ErfListe.h"
#include "printing/lists/ui/fm_ErfListeNeu.h"
#include "printing/lists/ui/fm_LstEinzeldruck.h"
#include "printing/lists/ui/fm_LstSammeldruck.h"
#include "printing/lists/ui/fm_NeueListe.h"
#include "printing/lists/ui/fr_ListeArt.h"

#include <QApplication>

using namespace liststest;

namespace {

class FieldsShown : public ListsTest {};

using WindowCase = kvguitest::TFieldsWindow<FieldsShown>;

// The single print of a list preselected without level: the list page stays, and the level the
// list brings decides the address page's editors.
std::shared_ptr<QWidget> singlePrint(int liste)
{
    auto f = std::make_shared<TfmLstEinzeldruck>();
    f->Preselect(liste, 0);
    return kvguitest::Shown(f);
}

const WindowCase kWindows[] = {
    {"Listenverwaltung, Parameter der Probenübersicht",
     [](FieldsShown &) {
         auto f = std::make_shared<TfmErfListe>();
         EXPECT_TRUE(f->Locate(41));
         return kvguitest::Shown(f);
     },
     {&TfmErfListe::Fields, &TfrListeArt::Fields}},
    {"neue Liste (Name)", [](FieldsShown &) { return kvguitest::Shown(std::make_shared<TfmErfListeNeu>()); },
     {&TfmErfListeNeu::Fields}},
    {"neue Liste (Programmliste)", [](FieldsShown &) { return kvguitest::Shown(std::make_shared<TfmNeueListe>()); },
     {&TfmNeueListe::Fields}},
    {"Einzeldruck, Lieferant mit Zeitraum", [](FieldsShown &) { return singlePrint(3); },
     {},
     [](QWidget *w) { return std::vector<const kvui::TkvFieldTable *>{&static_cast<TfmLstEinzeldruck *>(w)->FieldTable()}; }},
    {"Einzeldruck, Parameter der Probenübersicht", [](FieldsShown &) { return singlePrint(41); },
     {&TfrListeArt::Fields}},
    {"Sammeldruck ohne Ebene", [](FieldsShown &) { return kvguitest::Shown(std::make_shared<TfmLstSammeldruck>()); },
     {},
     [](QWidget *w) { return std::vector<const kvui::TkvFieldTable *>{&static_cast<TfmLstSammeldruck *>(w)->FieldTable()}; }},
};

TEST_P(FieldsShown, EveryFieldOfAWindowsTableIsOnAPageOrMarkedHidden)
{
    kvguitest::ExpectEveryFieldShown<FieldsShown>(*this, kWindows, kvguitest::FieldsOnNoWizardPage);
}

INSTANTIATE_TEST_SUITE_P(Embedded, FieldsShown, ::testing::Values(::kvtest::FbMode::Embedded), ::kvtest::fbModeName);

} // namespace

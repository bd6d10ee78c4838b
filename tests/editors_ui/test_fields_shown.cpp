// Every editor window's field table, swept by one table: each field it declares is shown on one of
// the window's pages (an editor bound to it, or a grid column), unless the table marks it hidden
// (no editor and no grid column). A field declared and put on no page is a field the user never
// sees, however its label and checks are set.
#include "shell_settings/settings_db.h"

#include "platform/ui/kv_fields_shown.h"
#include "database/dm/ui/kvSKlasseColumns.h"
#include "shell/addresses/ui/fm_ErfInfoEmpf.h"
#include "shell/addresses/ui/fm_ErfLieferant.h"
#include "shell/addresses/ui/fm_ErfMolkerei.h"
#include "shell/settings/ui/fm_Einstellungen.h"
#include "shell/settings/ui/fr_Labor.h"

#include <QApplication>
#include <QTabWidget>
#include <gtest/gtest.h>

using namespace kvtest;

namespace {

class FieldsShown : public SettingsTest {
public:
    using SettingsTest::count;
    using SettingsTest::make;
    int dairy(int number) { return make(QStringLiteral("select ID from KVP_FIND_APPEND_MOLKEREI(%1, 1, 0)").arg(number)); }
    int member(int dairyId, int number)
    {
        return make(QStringLiteral("select ID from KVP_FIND_APPEND_LIEFMOLK(%1, null, %2, 1, null, 0)").arg(dairyId).arg(number));
    }
    int recipient(int number) { return make(QStringLiteral("select ID from KVP_FIND_APPEND_INFOEMPF(%1, 1, 0)").arg(number)); }
};

using WindowCase = kvguitest::TFieldsWindow<FieldsShown>;

// the laboratory page's S-class grids
const kvui::TkvFieldTable kLaborKlassen = kvSKlasseColumns::Klassen(kvSKlasseColumns::TGrid::Labor);
const kvui::TkvFieldTable kLaborParameter = kvSKlasseColumns::Parameter(kvSKlasseColumns::TGrid::Labor);

template <class T>
std::shared_ptr<QWidget> addressEditor(int id)
{
    auto f = std::make_shared<T>(dmDB->db);
    f->SelectAddress(id);
    f->show();
    QApplication::processEvents();
    return f;
}

const WindowCase kWindows[] = {
    {"Stammdaten Molkerei", [](FieldsShown &t) { return addressEditor<TfmErfMolkerei>(t.dairy(401)); },
     {&TfmcErfAdresse::Fields, &TfmErfMolkerei::DairyFields}},
    {"Stammdaten Lieferant", [](FieldsShown &t) { return addressEditor<TfmErfLieferant>(t.member(t.dairy(402), 4021)); },
     {&TfmcErfAdresse::Fields, &TfmErfLieferant::SupplierFields}},
    {"Stammdaten Informationsempfänger", [](FieldsShown &t) { return addressEditor<TfmErfInfoEmpf>(t.recipient(403)); },
     {&TfmcErfAdresse::Fields, &TfmErfInfoEmpf::RecipientFields}},
    {"Einstellungen Labor",
     [](FieldsShown &) {
         auto dlg = std::make_shared<TfmEinstellungen>();
         dlg->show();
         EXPECT_TRUE(dlg->SelectNode(QStringLiteral("Labor")));
         QApplication::processEvents();
         return dlg;
     },
     {&TfrLabor::Fields, &kLaborKlassen, &kLaborParameter}},
};

TEST_P(FieldsShown, EveryFieldOfAWindowsTableIsOnAPageOrMarkedHidden)
{
    kvguitest::ExpectEveryFieldShown<FieldsShown>(*this, kWindows);
}

// The sweep's own check, on a window of the test's making: a field on no page, on a page taken
// out of the page control, or hidden on its page is found; one on a page not chosen, or whose
// editor is itself a page not chosen, is shown.
TEST(FieldsShownCheck, FindsAFieldOnNoPage)
{
    const kvui::TkvFieldTable table = {
        {.FieldName = "ON_PAGE"},     {.FieldName = "OTHER_PAGE"}, {.FieldName = "NO_PAGE"},
        {.FieldName = "REMOVED_PAGE"}, {.FieldName = "HIDDEN"},    {.FieldName = "MARKED", .Editor = kvui::TkvEditorKind::None, .InGrid = false},
        {.FieldName = "PAGE_ITSELF"},
    };
    QWidget window;
    auto *tabs = new QTabWidget(&window);
    auto edit = [](QWidget *page, const char *field) {
        auto *e = new QWidget(page);
        e->setProperty("DataField", QString::fromLatin1(field));
        return e;
    };
    auto *first = new QWidget;
    auto *second = new QWidget;
    auto *removed = new QWidget;
    tabs->addTab(first, QStringLiteral("Eins"));
    tabs->addTab(second, QStringLiteral("Zwei"));
    tabs->addTab(removed, QStringLiteral("Drei"));
    auto *itself = new QWidget;
    itself->setProperty("DataField", QStringLiteral("PAGE_ITSELF"));
    tabs->addTab(itself, QStringLiteral("Vier"));
    edit(first, "ON_PAGE");
    edit(second, "OTHER_PAGE");
    edit(removed, "REMOVED_PAGE");
    edit(first, "HIDDEN")->hide();
    tabs->removeTab(tabs->indexOf(removed));
    window.show();
    QApplication::processEvents();
    EXPECT_EQ(kvguitest::FieldsOnNoPage(&window, table), QStringList({"NO_PAGE", "REMOVED_PAGE", "HIDDEN"}));
}

} // namespace

KV_FB_INSTANTIATE(FieldsShown);

// The three letter grids (the laboratory's standard on the settings page, the dairy editor, the
// supplier editor) show one stored letter row alike: its layout by name, its value in its kind's
// format; and every letter column's field is labelled as its column is headed.
#include "shell_settings/settings_db.h"

#include "platform/ui/kv_datamodel.h"
#include "platform/ui/kv_grid.h"
#include "platform/ui/kv_gui_test.h"
#include "shell/addresses/ui/fm_ErfLieferant.h"
#include "shell/addresses/ui/fm_ErfMolkerei.h"
#include "shell/settings/ui/fm_Einstellungen.h"
#include "shell/settings/ui/fr_Labor.h"

#include <QApplication>
#include <QTabWidget>
#include <gtest/gtest.h>

using namespace kvtest;

namespace {

class LetterGrids : public SettingsTest {
protected:
    // The laboratory's one warning letter (freezing point above 520) and one information letter,
    // both on a layout; a dairy and a supplier of it, which take them over.
    int seed()
    {
        exec(QStringLiteral("delete from KV_MOLK_WBRIEFE"));
        exec(QStringLiteral("delete from KV_MOLK_IBRIEFE"));
        exec(QStringLiteral("insert into KV_LISTE(ID, NAME, TXT, ART, TYP, SDRUCK, JOB) values (9401, 'WB-GP', 'Warnbrief Gefrierpunkt', 3, 3, 0, 0)"));
        exec(QStringLiteral("insert into KV_MOLK_WBRIEFE(ID, MOLKEREI, ART, EW_VBED, EW_VWERT, EW_AKTIV, VERSAND, LISTE, JOB) "
                            "values (9501, 1, 8, 4, -0.52, 1, 0, 9401, 0)"));
        exec(QStringLiteral("insert into KV_MOLK_IBRIEFE(ID, MOLKEREI, ART, AKTIV, VERSAND, LISTE, JOB) values (9502, 1, 1, 1, 0, 9401, 0)"));
        const int dairy = make(QStringLiteral("select ID from KVP_FIND_APPEND_MOLKEREI(601, 1, 0)"));
        return make(QStringLiteral("select ID from KVP_FIND_APPEND_LIEFMOLK(%1, null, 61, 1, null, 0)").arg(dairy));
    }
    int dairyOf(int member) { return count(QStringLiteral("select MOLKEREI from KV_LIEF_MOLK where ID=%1").arg(member)); }
};

struct Shown {
    const char *window;
    kvui::TkvGrid *warn, *info;
    TDataSet *warnRows, *infoRows;
};

// Each window's two letter grids, the windows open side by side on the same database.
template <class Check>
void withTheThreeGrids(int member, int dairy, Check check)
{
    TfmEinstellungen dlg;
    dlg.show();
    ASSERT_TRUE(dlg.SelectNode(QStringLiteral("Labor")));
    TfrLabor *lab = dlg.PageOf<TfrLabor>();
    ASSERT_TRUE(kvguitest::SelectTab(lab, QStringLiteral("Warnbriefe")));
    TfmErfMolkerei d(dmDB->db);
    d.SelectAddress(dairy);
    d.show();
    ASSERT_TRUE(kvguitest::SelectTab(&d, QStringLiteral("Warnbriefe")));
    auto *dWarn = kvguitest::ChildNamed<kvui::TkvGrid>(&d, "grWBrief");
    auto *dInfo = kvguitest::ChildNamed<kvui::TkvGrid>(&d, "grIBrief");
    TfmErfLieferant s(dmDB->db);
    s.SelectAddress(member);
    s.show();
    ASSERT_TRUE(kvguitest::SelectTab(&s, QStringLiteral("Warnbriefe")));
    auto *sWarn = kvguitest::ChildNamed<kvui::TkvGrid>(&s, "grWBrief");
    auto *sInfo = kvguitest::ChildNamed<kvui::TkvGrid>(&s, "grIBrief");
    QApplication::processEvents();
    check({{"Labor", lab->Grid(QStringLiteral("WBrief")), lab->Grid(QStringLiteral("IBrief")), lab->Grid(QStringLiteral("WBrief"))->DataSource()->DataSet(),
            lab->Grid(QStringLiteral("IBrief"))->DataSource()->DataSet()},
           {"Molkerei", dWarn, dInfo, dWarn->DataSource()->DataSet(), dInfo->DataSource()->DataSet()},
           {"Lieferant", sWarn, sInfo, sWarn->DataSource()->DataSet(), sInfo->DataSource()->DataSet()}});
    dlg.done(mrAbort);
}

TEST_P(LetterGrids, TheThreeGridsShowAStoredRowAlike)
{
    const int member = seed();
    withTheThreeGrids(member, dairyOf(member), [](const std::vector<Shown> &grids) {
        for (const Shown &g : grids) {
            SCOPED_TRACE(g.window);
            ASSERT_NE(g.warn, nullptr);
            ASSERT_NE(g.info, nullptr);
            ASSERT_EQ(g.warn->Model()->rowCount(), 1);
            ASSERT_EQ(g.info->Model()->rowCount(), 1);
            // the layout by its name; the list to choose from shows name and text
            EXPECT_EQ(g.warn->Model()->RowDisplayText(0, QStringLiteral("LISTE")).toStdString(), "WB-GP");
            EXPECT_EQ(g.info->Model()->RowDisplayText(0, QStringLiteral("LISTE")).toStdString(), "WB-GP");
            // a freezing point: three decimals
            EXPECT_EQ(g.warn->Model()->RowDisplayText(0, QStringLiteral("EW_VWERT")).toStdString(), "-0,520");
            // edited as the kind is typed
            EXPECT_EQ(g.warnRows->FieldByName(QStringLiteral("EW_VWERT"))->Text().toStdString(), "-0,520");
            EXPECT_EQ(g.warnRows->FieldByName(QStringLiteral("LISTE"))->Text().toStdString(), "WB-GP");
        }
    });
}

// Each grid's columns, left to right, as "FIELD Caption", a * where the user changes the value and
// the window stores it; the laboratory's grids end in the layout's link. A stored letter column
// left out of one grid, or made read-only there, shows here.
TEST_P(LetterGrids, EachGridShowsItsColumns)
{
    struct Expected {
        const char *window;
        const char *warn, *info;
    };
    static const Expected expected[] = {
        {"Labor",
         "ART Probenart*, EW_VBED Bed.*, EW_VWERT Grenzwert*, EW_AKTIV Aktiv*, ART_VERSAND_BRIEF Brief*, "
         "ART_VERSAND_EMAIL eMail*, ART_VERSAND_FAX Fax*, VERSAND Versand*, LISTE Vorlage*, LISTE",
         "ART Ereignis*, AKTIV Aktiv*, ART_VERSAND_BRIEF Brief*, ART_VERSAND_EMAIL eMail*, ART_VERSAND_FAX Fax*, "
         "VERSAND Versand*, LISTE Vorlage*, LISTE"},
        {"Molkerei", "ART Probenart, EW_VBED Grenzwert*, EW_VWERT Wert*, EW_AKTIV Aktiv*, VERSAND Versand, LISTE Brief*",
         "ART Ereignis, AKTIV Aktiv*, VERSAND Versand, LISTE Brief*"},
        {"Lieferant", "ART Probenart, EW_VBED Grenzwert, EW_VWERT Wert, EW_AKTIV Aktiv*, VERSAND Versand, LISTE Brief*",
         "ART Ereignis, AKTIV Aktiv*, VERSAND Versand, LISTE Brief*"},
    };
    auto shown = [](kvui::TkvGrid *grid) {
        QStringList cols;
        for (const kvui::TkvColumn &c : grid->Model()->Columns())
            cols << (c.FieldName + QLatin1Char(' ') + c.Caption.trimmed()).trimmed() + (c.ReadOnly ? "" : "*");
        return cols.join(QStringLiteral(", ")).toStdString();
    };
    const int member = seed();
    withTheThreeGrids(member, dairyOf(member), [&](const std::vector<Shown> &grids) {
        ASSERT_EQ(grids.size(), std::size(expected));
        for (size_t i = 0; i < grids.size(); ++i) {
            const Shown &g = grids[i];
            ASSERT_STREQ(g.window, expected[i].window);
            ASSERT_NE(g.warn, nullptr);
            ASSERT_NE(g.info, nullptr);
            EXPECT_EQ(shown(g.warn), expected[i].warn) << g.window;
            EXPECT_EQ(shown(g.info), expected[i].info) << g.window;
        }
    });
}

// A field's label is what messages name it by: the column's header, an information letter's kind
// its event ("Ereignis").
TEST_P(LetterGrids, EveryLetterFieldIsLabelledAsItsColumnIsHeaded)
{
    const int member = seed();
    withTheThreeGrids(member, dairyOf(member), [](const std::vector<Shown> &grids) {
        for (const Shown &g : grids)
            for (bool warn : {true, false}) {
                SCOPED_TRACE(std::string(g.window) + (warn ? " Warnbriefe" : " Infobriefe"));
                kvui::TkvGrid *grid = warn ? g.warn : g.info;
                TDataSet &rows = *(warn ? g.warnRows : g.infoRows);
                ASSERT_NE(grid, nullptr);
                // the layout's link has no header
                for (const kvui::TkvColumn &c : grid->Model()->Columns()) {
                    if (!c.Caption.trimmed().isEmpty()) {
                        EXPECT_EQ(rows.FieldByName(c.FieldName)->DisplayLabel().toStdString(), c.Caption.toStdString());
                    }
                }
                if (!warn) {
                    EXPECT_EQ(rows.FieldByName(QStringLiteral("ART"))->DisplayLabel().toStdString(), "Ereignis");
                }
            }
    });
}

} // namespace

KV_FB_INSTANTIATE(LetterGrids);

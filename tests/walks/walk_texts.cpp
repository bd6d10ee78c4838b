// Texts read whole: a grid's columns where its window has room (the letter layouts' names, the
// link to an information letter's layout), the federal-state page's columns and months, the title of the number
// dialog, the dairy's dispatch texts and freezing point, a message naming its date; the choices a
// window opens with (every file kind of "Labordaten übernehmen"), a state picked in a numbered drop-down by the first letter of its name, and the
// sample editors' word on why a sample's values stay apart.
#include "walk_look.h"

#include "database/product/kvAnalysisTypes.h"
#include "database/product/kvTools.h"
#include "foundation/kvWindowMessages.h"
#include "lab/files/ui/fr_DatenLabor.h"
#include "platform/ui/kv_dbedits.h"
#include "platform/ui/kv_grid.h"
#include "printing/lists/ui/fm_ErfListe.h"
#include "printing/modules/ui/fm_Briefe_erstellen.h"
#include "shell/addresses/ui/fm_ErfAdresseNeu.h"
#include "shell/addresses/ui/fm_ErfLieferant.h"
#include "shell/addresses/ui/fm_ErfMolkerei.h"
#include "shell/settings/ui/fm_Einstellungen.h"
#include "shell/settings/ui/fr_EinstLand.h"
#include "shell/settings/ui/fr_Labor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>

using namespace walk;
using kvWindowMessages::TEntry;

// named: the walks are compiled as one unit
namespace texts_walk {

// How many mean rules the federal-state page's open grid shows (-1 while closed).
int textsLandRows(QWidget *page)
{
    // Callers wait for an exact number, 2 or 1 after their own inserts, so the -1 of a closed set
    // keeps them waiting instead of passing for an empty grid.
    TDataSet *rows = Need(page->findChild<kvui::TkvGrid *>(QStringLiteral("gridMW")), "gridMW")->DataSource()->DataSet();
    return rows && rows->Active() ? rows->RecordCount() : -1;
}

// Fixture of the walks below. Its parameter is the database mode, supplied by the instantiation at
// the end of the namespace. The walks that need federal states call states() themselves, before
// Run, so that the rows are there when a window reads them.
class TextsWalk : public WalkTest {
protected:
    // Fills the table of keys with four states of TYP 1. The drop-down builds its entries from key
    // and name, as "3 - Niedersachsen", so a letter typed has to be matched behind the number.
    void states()
    {
        // Counted up before use: the rows get the IDs 7101 to 7104. These differ from the keys 1,
        // 3, 5 and 9, which shows which of the two is stored.
        int id = 7100;
        // Two names begin with N on purpose, so that a second N has somewhere to go on to.
        // "Bayern" alone begins with B.
        for (const auto &[nr, name] : {std::pair{1, "Schleswig-Holstein"}, std::pair{3, "Niedersachsen"},
                                       std::pair{5, "Nordrhein-Westfalen"}, std::pair{9, "Bayern"}})
            exec(QStringLiteral("insert into KV_GEMEINDESCHL(ID,OWNER,SCHLUESSEL,TYP,NAME) values(%1,0,%2,1,'%3')")
                     .arg(++id)
                     .arg(nr)
                     .arg(QString::fromUtf8(name)));
    }
};

// The columns of the grid whose shown texts or captions are cut: "caption (needed > width)".
QStringList cutColumns(kvui::TkvGrid *g)
{
    // An empty list means that nothing is cut, which is what callers wait for. A column exactly as
    // wide as needed counts as whole; one 90 wide that needs 120 is listed as "caption (120 >
    // 90)".
    QStringList out;
    QTableView *v = g->View();
    for (int c = 0; c < v->model()->columnCount(); ++c) {
        // A check-box column is left out because its cells show a box and no text to be cut; a
        // hidden one has no width to judge.
        if (v->isColumnHidden(c) || g->Model()->Column(c).CheckBox)
            continue;
        // The wider of caption and cell texts decides. The cast is needed because QTableView makes
        // sizeHintForColumn protected while its base class has it public; the call is virtual and
        // still reaches the table's own version.
        const int need = std::max(v->horizontalHeader()->sectionSizeHint(c), static_cast<QAbstractItemView *>(v)->sizeHintForColumn(c));
        if (v->columnWidth(c) < need)
            out << QStringLiteral("%1 (%2 > %3)").arg(v->model()->headerData(c, Qt::Horizontal).toString()).arg(need).arg(v->columnWidth(c));
    }
    return out;
}

// The room a title bar needs: the caption in bold beside the bar's icon and buttons.
int titleRoom(QWidget *w)
{
    // A copy of the font, so that turning it bold leaves the window itself unchanged. A caption
    // 300 pixels wide asks for a frame of 400, the added 100 standing for icon and buttons.
    QFont bold = w->font();
    bold.setBold(true);
    return QFontMetrics(bold).horizontalAdvance(w->windowTitle()) + 100;
}

// Walks one settings dialog through three places: the mean rules, the delivery blocks, then the
// laboratory's own state, which is changed by keyboard and saved. The order matters, as the dialog
// stays open throughout and saving closes it.
TEST_P(TextsWalk, TheFederalStatePageShowsItsTextsWhole)
{
    Reorganise();
    states();
    // The laboratory's address starts in state 1, the state the next row describes. That is also
    // the entry the typed letters start from, and the 9 read at the end can then only come from
    // the dialog.
    exec(QStringLiteral("update KV_ADRESSE set LAND=1 where ID=1"));
    // The rows 911 to 913 point to this one through BLAND=910, so it goes in first.
    exec(QStringLiteral("insert into KV_BLAND(ID,LAND,MW_NACH_SPERRE,JOB) values(910,1,0,0)"));
    exec(QStringLiteral("insert into KV_BLAND_MW(ID,BLAND,ART,MW,ANZ_PROBEN,ANZ_MON,BESSERSTELLUNG,JOB) values(911,910,5,2,0,3,0,0)"));
    exec(QStringLiteral("insert into KV_BLAND_MW(ID,BLAND,ART,MW,ANZ_PROBEN,ANZ_MON,BESSERSTELLUNG,JOB) values(912,910,6,2,0,2,0,0)"));
    // The first day of the month stands for the whole month; the grid is expected to show it as
    // "10/26".
    exec(QStringLiteral("insert into KV_BLAND_LSPERRE(ID,BLAND,BEW_MONAT,LIEFERSPERRE,JOB) values(913,910,'2026-10-01','2026-10-21',0)"));
    Run([&](Walker &w) {
        w.Post([] { kvWindowMessages::Call(TEntry::Einstellungen, 0, 0); });
        const QPointer<TfmEinstellungen> dlg = w.WaitForWindow<TfmEinstellungen>();
        // An ASSERT inside the walk leaves this lambda, not the test: the check after Run is still
        // made and then fails as well. It also means that a lambda holding an ASSERT must return
        // nothing.
        ASSERT_FALSE(dlg.isNull());
        w.Gui([dlg] { dlg->SelectNode(QStringLiteral("Bundesland")); });
        auto *page = w.Gui([dlg] { return dlg->PageOf<TfrEinstLand>(); });
        ASSERT_NE(page, nullptr);
        // Both rules have to be loaded before widths are measured; with no rows the captions alone
        // would decide and a cut text would go unseen.
        ASSERT_TRUE(w.WaitUntil([page] { return textsLandRows(page) == 2; }, 3000));
        // Asked repeatedly, since columns may get their final width shortly after the rows arrive.
        // The text behind << is worked out on failure alone, by measuring once more, to name the
        // columns.
        EXPECT_TRUE(w.WaitUntil([page] { return cutColumns(Need(page->findChild<kvui::TkvGrid *>(QStringLiteral("gridMW")), "gridMW")).isEmpty(); }, 2000))
            << "cut: " << w.Gui([page] { return cutColumns(Need(page->findChild<kvui::TkvGrid *>(QStringLiteral("gridMW")), "gridMW")).join(QStringLiteral(", ")); }).toStdString();
        w.Shot(QStringLiteral("texts_bundesland_mw"));
        ASSERT_TRUE(ClickTab(w, dlg, QStringLiteral("Liefersperre")));
        w.Settle(100);
        EXPECT_TRUE(w.WaitUntil([page] { return cutColumns(Need(page->findChild<kvui::TkvGrid *>(QStringLiteral("gridLSperre")), "gridLSperre")).isEmpty(); }, 2000))
            << "cut: " << w.Gui([page] { return cutColumns(Need(page->findChild<kvui::TkvGrid *>(QStringLiteral("gridLSperre")), "gridLSperre")).join(QStringLiteral(", ")); }).toStdString();
        EXPECT_EQ(w.Gui([page] { return captionText(Need(page->findChild<kvui::TkvGrid *>(QStringLiteral("gridLSperre")), "gridLSperre"), 0, QStringLiteral("Bew.-Monat")); }), QStringLiteral("10/26"))
            << "the month as every other month reads";
        w.Shot(QStringLiteral("texts_bundesland_sperre"));

        // the laboratory's state picked by the first letters of its name
        w.Gui([dlg] { dlg->SelectNode(QStringLiteral("Labor")); });
        // The page is tested for null before it is asked whether it is visible, because this is
        // polled while the dialog may still be changing pages.
        ASSERT_TRUE(w.WaitUntil([dlg] { return dlg->PageOf<TfrLabor>() && dlg->PageOf<TfrLabor>()->isVisible(); }, 3000));
        auto *land = w.Gui([dlg] { return Need(dlg->PageOf<TfrLabor>()->findChild<QComboBox *>(QStringLiteral("edLAND")), "Land"); });
        // The drop-down is reached by Tab from the field before it instead of by a click, which
        // would open its list. The letters below go to whatever has the focus, hence the check
        // that it is the state's box.
        ASSERT_TRUE(w.Click([dlg] { return ScreenRect(FieldOf(dlg, QStringLiteral("Labornummer"))); }));
        w.Tab();
        ASSERT_EQ(w.Gui([] { return static_cast<QWidget *>(QApplication::focusWidget()); }), land) << "Tab to Land";
        // From "1 - Schleswig-Holstein" the first N leads to 3, and the same letter again moves on
        // to 5 rather than staying or looking for "NN".
        w.Type(QStringLiteral("N"));
        EXPECT_EQ(w.Gui([land] { return land->currentText(); }), QStringLiteral("3 - Niedersachsen"));
        w.Type(QStringLiteral("N"));
        EXPECT_EQ(w.Gui([land] { return land->currentText(); }), QStringLiteral("5 - Nordrhein-Westfalen")) << "N again: the next";
        // The pause separates the searches: typed at once, "Ba" could be taken as the continuation
        // of the letters before it.
        w.Settle(500);
        w.Type(QStringLiteral("Ba"));
        EXPECT_EQ(w.Gui([land] { return land->currentText(); }), QStringLiteral("9 - Bayern"));
        w.Shot(QStringLiteral("texts_land_by_letter"));
        ASSERT_TRUE(w.Click([dlg] { return ButtonRect(dlg, QStringLiteral("Speichern")); }));
        EXPECT_TRUE(gone<TfmEinstellungen>(w));
    });
    // Read after the walk, when the dialog has saved and closed. The value is the state's key 9,
    // neither the row's ID 7104 nor its place in the list.
    EXPECT_EQ(count(QStringLiteral("select LAND from KV_ADRESSE where ID=1")), 9) << "the state picked is stored";
}

// A grid's column is as wide as its caption and its longest text while the window has room: the
// letter layouts' "Bezeichnung" in "Listenverwaltung"; and the information letters' link "Bearbeiten"
// to their layout on the laboratory's settings page, whose grid has no room to spare.
TEST_P(TextsWalk, GridColumnsShowTheirTextsWholeWhereTheWindowHasRoom)
{
    Reorganise();
    // The letter needs a layout to link to. The subselect takes the lowest list of ART 3, so no ID
    // of the delivered lists is fixed here.
    exec(QStringLiteral("insert into KV_MOLK_IBRIEFE(ID,MOLKEREI,ART,AKTIV,VERSAND,LISTE,JOB) "
                        "values(9701,1,1,1,0,(select min(ID) from KV_LISTE where ART=3),0)"));
    // the columns a grid's window leaves cut although the grid has room beside them
    const auto cutWithRoom = [](kvui::TkvGrid *g) {
        // A text instead of an empty string, because empty means "nothing cut" and a missing grid
        // would otherwise pass.
        if (!g)
            return QStringLiteral("<no grid>");
        QTableView *v = g->View();
        // There is room when the columns together are narrower than the visible area: with 650 of
        // 800 pixels used a cut column is reported, with 800 or more used the answer is empty, as
        // no column could grow without pushing another out.
        return v->viewport()->width() > v->horizontalHeader()->length() ? cutColumns(g).join(QStringLiteral(", ")) : QString();
    };
    Run([&](Walker &w) {
        w.Post([] { kvWindowMessages::Call(TEntry::ErfListe, 0, 0); });
        const QPointer<TfmErfListe> f = w.WaitForWindow<TfmErfListe>(QStringLiteral("Listenverwaltung"));
        ASSERT_FALSE(f.isNull()) << "the list administration opens";
        ASSERT_TRUE(ClickTab(w, f, QStringLiteral("Briefe")));
        const auto lists = [f] { return gridOf(f, "grListe"); };
        // Waits for a known row and not for just any, so that the widths are measured with the
        // letters' layouts shown. The grid is looked up anew on each try and may be null at first.
        ASSERT_TRUE(w.WaitUntil([lists] { return lists() && rowShowing(lists(), QStringLiteral("TXT"), QStringLiteral("Bewertung Lieferant ohne Freigabeproben")) >= 0; }, 3000));
        EXPECT_TRUE(w.WaitUntil([&] { return cutWithRoom(lists()).isEmpty(); }, 2000)) << "cut: " << w.Gui([&] { return cutWithRoom(lists()); }).toStdString();
        w.Shot(QStringLiteral("texts_listen_briefe"));
        // The first window is closed before the settings are opened, so that the next steps work
        // on one window.
        closeWindow(w, f.data());
        EXPECT_TRUE(gone<TfmErfListe>(w));

        w.Post([] { kvWindowMessages::Call(TEntry::Einstellungen, 0, 0); });
        const QPointer<TfmEinstellungen> dlg = w.WaitForWindow<TfmEinstellungen>();
        ASSERT_FALSE(dlg.isNull());
        w.Gui([dlg] { dlg->SelectNode(QStringLiteral("Labor")); });
        ASSERT_TRUE(w.WaitUntil([dlg] { return dlg->PageOf<TfrLabor>() && dlg->PageOf<TfrLabor>()->isVisible(); }, 3000));
        ASSERT_TRUE(ClickTab(w, dlg, QStringLiteral("Notif.-/Infobriefe")));
        const auto letters = [dlg] {
            // A hidden grid counts as none. The wait below then goes on until the tab is really
            // shown, and cutWithRoom reports "<no grid>" should it vanish.
            kvui::TkvGrid *g = dlg->PageOf<TfrLabor>()->Grid(QStringLiteral("IBrief"));
            return g && g->isVisible() ? g : nullptr;
        };
        ASSERT_TRUE(w.WaitUntil([letters] { return letters() && letters()->View()->model()->rowCount() > 0; }, 3000));
        // the link's column, its width and the width its text needs
        const auto link = [letters] {
            // The link is found by the text it shows in the first row, not by a column number, so
            // moving columns does not matter. It relies on the wait above for at least one row.
            kvui::TkvGrid *g = letters();
            for (int c = 0; c < g->View()->model()->columnCount(); ++c)
                if (g->IndexOf(0, c).data().toString() == QLatin1String("Bearbeiten")) {
                    QTableView *v = g->View();
                    return std::pair{v->columnWidth(c), static_cast<QAbstractItemView *>(v)->sizeHintForColumn(c)};
                }
            // No column can be -1 wide, so this tells "link not found" from "link too narrow", and
            // the first check reports it under its own message.
            return std::pair{-1, 0};
        };
        const auto [width, need] = w.Gui(link);
        ASSERT_GE(width, 0) << "the layout's link";
        // Checked apart from the room: in a full grid cutWithRoom answers with an empty text even
        // if the link is cut, while the link has to be readable there too.
        EXPECT_GE(width, need) << "\"Bearbeiten\" is cut";
        EXPECT_TRUE(w.WaitUntil([&] { return cutWithRoom(letters()).isEmpty(); }, 2000)) << "cut: " << w.Gui([&] { return cutWithRoom(letters()); }).toStdString();
        w.Shot(QStringLiteral("texts_labor_infobriefe"));
        // The qualified call goes straight to QDialog::done and passes by any override of it, so
        // the dialog closes as rejected without a handler of its own joining in.
        w.Gui([dlg] { dlg->QDialog::done(QDialog::Rejected); });
    });
}

// Two editors one after the other: the supplier's, for the title of its number dialog, then the
// dairy's, for a dispatch text and a number box. Each is closed before the next opens.
TEST_P(TextsWalk, TitlesAndTextsOfTheAddressEditorsFit)
{
    Reorganise();
    // The procedure returns the dairy's ID, which the address update, the supplier's relation and
    // the opening of the dairy's editor all use.
    const int d = make(QStringLiteral("select ID from KVP_FIND_APPEND_MOLKEREI(330, 1, 0)"));
    exec(QStringLiteral("update KV_ADRESSE set KURZ='Molkerei 330' where ID=%1").arg(d));
    const int m = make(QStringLiteral("select ID from KVP_FIND_APPEND_LIEFMOLK(%1, null, 88, 1, null, 0)").arg(d));
    // the laboratory's warning letter, which the dairy shows as its own
    exec(QStringLiteral("update KV_LABOR set WBRIEF_VERSAND=1 where ID=1"));
    // VERSAND=0 here is the case looked for: the row takes its dispatch from the setting, and the
    // grid has to say "wie Einstellung" although the laboratory's own value was just set to 1.
    exec(QStringLiteral("insert into KV_MOLK_WBRIEFE(ID, MOLKEREI, ART, EW_VBED, EW_VWERT, EW_AKTIV, VERSAND, JOB) "
                        "values (9601, 1, 5, 4, 400, 1, 0, 0)"));
    Run([&](Walker &w) {
        // the supplier's "Nummer": the dialog's title bar shows its caption whole
        w.Post([m] { kvWindowMessages::Call(TEntry::ErfLieferant, 0, m); });
        const QPointer<TfmErfLieferant> lf = w.WaitForWindow<TfmErfLieferant>();
        ASSERT_FALSE(lf.isNull());
        // An empty rectangle means the button is not laid out yet. Clicking before that would have
        // no place to aim at.
        ASSERT_TRUE(w.WaitUntil([lf] { return !ButtonRect(lf, QStringLiteral("Nummer")).isEmpty(); }, 3000));
        ASSERT_TRUE(w.Click([lf] { return ButtonRect(lf, QStringLiteral("Nummer")); }));
        const QPointer<TfmErfAdresseNeu> nr = w.WaitForWindow<TfmErfAdresseNeu>(QStringLiteral("Lieferantennummer korrigieren"));
        ASSERT_FALSE(nr.isNull());
        // The title check compares the width of the outer frame, so the window has to have its
        // frame and final size first.
        EXPECT_TRUE(w.WaitUntil([nr] { return FramedAndLaidOut(nr); })) << w.Gui([nr] { return FrameAndSize(nr); });
        w.Settle(150);
        w.Shot(QStringLiteral("texts_nummer_titel"));
        EXPECT_GE(w.Gui([nr] { return Frame(nr).width(); }), w.Gui([nr] { return titleRoom(nr); })) << "the title is cut";
        w.Escape();
        EXPECT_TRUE(gone<TfmErfAdresseNeu>(w));
        w.Gui([lf] { lf->QDialog::done(QDialog::Rejected); });
        ASSERT_TRUE(gone<TfmErfLieferant>(w));

        // the dairy's warning letters: the dispatch text; its takeover: the freezing point
        w.Post([d] { kvWindowMessages::Call(TEntry::ErfMolkerei, 0, d); });
        const QPointer<TfmErfMolkerei> md = w.WaitForWindow<TfmErfMolkerei>();
        ASSERT_FALSE(md.isNull());
        ASSERT_TRUE(ClickTab(w, md, QStringLiteral("Warnbriefe")));
        const auto letters = [md] { return gridOf(md, "grWBrief"); };
        ASSERT_TRUE(w.WaitUntil([letters] { return letters() && letters()->View()->model()->rowCount() > 0; }, 3000));
        w.Settle(100);
        w.Shot(QStringLiteral("texts_molkerei_warnbriefe"));
        EXPECT_EQ(w.Gui([letters] { return captionText(Need(letters(), "the warning letters' grid"), 0, QStringLiteral("Versand")); }), QStringLiteral("wie Einstellung"));
        // The entries begin with the caption, so the filter keeps what concerns "Versand", such as
        // "Versand (110 > 80)". Other columns of this grid are not judged here.
        EXPECT_EQ(w.Gui([letters] { return cutColumns(Need(letters(), "the warning letters' grid")).filter(QStringLiteral("Versand")).join(QLatin1Char(',')); }), QString());
        ASSERT_TRUE(ClickTab(w, md, QStringLiteral("Datenübernahme")));
        w.Settle(100);
        w.Shot(QStringLiteral("texts_molkerei_uebernahme"));
        // The box is measured against the longest usual reading, "-0,520", plus 12 pixels for
        // border and margins: a text 40 wide needs a box of 52. It must also be visible, as a
        // hidden box has no meaningful width.
        EXPECT_TRUE(w.Gui([md] {
            QWidget *e = md->findChild<QWidget *>(QStringLiteral("edM_GPKT_FW_GW"));
            return e && e->isVisible() && e->width() >= e->fontMetrics().horizontalAdvance(QStringLiteral("-0,520")) + 12;
        })) << "the freezing point's box is " << w.Gui([md] {
            QWidget *e = md->findChild<QWidget *>(QStringLiteral("edM_GPKT_FW_GW"));
            // -1 in the message tells a box that was not found from one that is too narrow.
            return e ? e->width() : -1;
        }) << " px";
        w.Gui([md] { md->QDialog::done(QDialog::Rejected); });
    });
}

// Two windows: the import of laboratory data, for the kinds ticked at the start, and the letters'
// wizard, for its message about a date. The import is left by Escape without a file being read.
TEST_P(TextsWalk, WindowsOpenWithWhatAPersonChoosesAndNameTheirDates)
{
    Reorganise();
    // Declared outside the walk because the directory is deleted with this object; the import
    // window has to find it as long as it is open.
    QTemporaryDir msc;
    ASSERT_TRUE(msc.isValid());
    // Each kind gets the same existing, empty directory, so that none is without one when the
    // window opens.
    for (const kvAnalysisTypes::TAnalysisType &t : kvAnalysisTypes::All())
        kvTools::SetVerzeichnis(1, t.FolderKind, msc.path());
    Run([&](Walker &w) {
        // "Labordaten übernehmen": every kind ticked, and "alle auswählen" with them; a click on it
        // unticks them all
        const auto ticked = [](QWidget *lab) {
            QStringList out;
            if (auto *frame = lab ? lab->findChild<TfrDatenLabor *>() : nullptr)
                for (QCheckBox *c : frame->Arten)
                    if (c->isChecked())
                        out << c->text();
            return out;
        };
        w.Post([] { kvWindowMessages::Call(TEntry::Labor, 0, 0); });
        QPointer<QWidget> lab = w.WaitForWindow<QWidget>(QStringLiteral("Labordaten übernehmen"));
        ASSERT_FALSE(lab.isNull());
        w.Settle(100);
        w.Shot(QStringLiteral("texts_labordaten"));
        // The expected number comes from the list of kinds itself, so a new kind needs no change
        // here. The cast gives both sides the same signed type; on failure the ticked captions are
        // printed.
        EXPECT_EQ(w.Gui([&] { return ticked(lab).size(); }), qsizetype(kvAnalysisTypes::All().size())) << w.Gui([&] { return ticked(lab).join(QLatin1Char(',')); }).toStdString();
        ASSERT_TRUE(w.Click([lab] { return CheckBoxRect(ButtonOf(lab, QStringLiteral("alle auswählen"))); })) << "alle auswählen";
        // The window starts with all ticked, so the first click on "alle auswählen" clears them.
        // That leaves a known state in which the next click ticks exactly one kind.
        EXPECT_EQ(w.Gui([&] { return ticked(lab); }), QStringList()) << "alle auswählen unticks them all";
        ASSERT_TRUE(w.Click([lab] { return CheckBoxRect(ButtonOf(lab, QStringLiteral("MSC-Dateien"))); })) << "MSC";
        EXPECT_EQ(w.Gui([&] { return ticked(lab); }), QStringList{QStringLiteral("MSC-Dateien")});
        ASSERT_TRUE(w.Click([lab] { return ButtonRect(lab, QStringLiteral("Weiter >")); }));
        // The message is waited for but not demanded. Return is pressed only if it is there, since
        // otherwise the key would go to the window behind.
        if (w.Probe([] { return ShownBox() != nullptr; }, 2000))
            w.Return(); // the folder is empty
        w.Escape();
        w.WaitUntil([lab] { return lab.isNull() || !lab->isVisible(); }, 2000);
        w.Settle(100);

        // the letters: a date after today is refused naming which date
        const QDate today = QDate::currentDate();
        w.Post([] { kvWindowMessages::Call(TEntry::BriefeErstellen, 0, 0); });
        const QPointer<TfmBriefe_erstellen> br = w.WaitForWindow<TfmBriefe_erstellen>();
        ASSERT_FALSE(br.isNull());
        ASSERT_TRUE(w.Click([br] { return ScreenRect(FieldOf(br, QStringLiteral("bis"))); })) << "bis";
        // Worked out from today's year, so the walk does not age: in 2026 it types 01.01.2028. Two
        // years ahead stays in the future even if the year turns during the run.
        w.Type(QStringLiteral("01.01.") + QString::number(today.year() + 2));
        ASSERT_TRUE(w.Click([br] { return ButtonRect(br, QStringLiteral("Weiter >")); }));
        ASSERT_TRUE(w.WaitUntil([] { return ShownBox() != nullptr; }, 2000)) << "the date is refused";
        w.Shot(QStringLiteral("texts_briefe_bis"));
        // The field's caption is only "bis"; the message has to say which date that is.
        EXPECT_EQ(BoxText(w), QStringLiteral("P-Datum bis liegt in der Zukunft!"));
        w.Return();
        w.Gui([br] { br->QDialog::done(QDialog::Rejected); });
    });
}

// A sample taken on its laboratory file's examination day: the analyser's values stay apart from
// it, and both editors say why in the row's remark.
TEST_P(TextsWalk, TheEditorsSayWhyASampleStaysApart)
{
    // The rows build two chains that meet in one barcode. Address 3017 is the dairy, 4017 the
    // supplier, 5017 joins them, and tour 9217 holds the sample; laboratory file 9417 holds its
    // own sample 9517 with one value. Each row names rows inserted before it.
    exec(QStringLiteral("insert into KV_ADRESSE(ID,KURZ,NAME1,ORT,JOB) values(3017,'Molkerei 17','Meierei Nord','Husum',0)"));
    exec(QStringLiteral("insert into KV_MOLKEREI(ID,NUMMER,AKTIV,ANMELDUNG,JOB) values(3017,17,1,'2020-01-01',0)"));
    exec(QStringLiteral("insert into KV_ADRESSE(ID,KURZ,NAME1,ORT,JOB) values(4017,'Hof 17','Hof Ahrens','Bredstedt',0)"));
    exec(QStringLiteral("insert into KV_LIEFERANT(ID,ANMELDUNG,MOLKEREI,JOB) values(4017,'2020-01-01',3017,0)"));
    exec(QStringLiteral("insert into KV_LIEF_MOLK(ID,MOLKEREI,LIEFERANT,NUMMER,ANMELDUNG,AKTIV,JOB) values(5017,3017,4017,117,'2020-01-01',1,0)"));
    // This barcode is named by the tour's sample and by the file's sample, so both are the same
    // bottle and only the dates can keep them apart.
    exec(QStringLiteral("insert into KV_BARCODE(ID,NUMMER,JOB) values(9317,'00007777',0)"));
    exec(QStringLiteral("insert into KV_TWAGEN(ID,BATCH_TW,JOB) values(9217,'TW17',0)"));
    exec(QStringLiteral("insert into KV_TOUR(ID,TWAGEN,TOUR,STATUS,MOLKEREI,FAHRER,FAHRZEUG,JOB) values(9217,9217,17,2,3017,7,3,0)"));
    // Taken on 2024-05-10 at 06:30, the very day the file below gives as UDATUM. A day earlier it
    // would lie before the examination, and the remarks expected here would not apply.
    exec(QStringLiteral("insert into KV_PROBE(ID,LIEF_MOLK,ORG_LNR,PDATUM,STATUS,TOUR,PNR_TW,MMENGE,BARCODE,JOB) "
                        "values(9217,5017,0,'2024-05-10 06:30',1,9217,1,1000,9317,0)"));
    exec(QStringLiteral("insert into KV_BATCHLAB(ID,BATCH_LABOR,UDATUM,STATUS,JOB) values(9417,'LAB0510','2024-05-10',0,0)"));
    exec(QStringLiteral("insert into KV_BATCHPROBE(ID,BATCHLAB,STATUS,BARCODE,PNR_LAB,JOB) values(9517,9417,0,9317,1,0)"));
    exec(QStringLiteral("insert into KV_PROBE_AWERTE(ID,BATCHPROBE,ART,WERT,BKZ,BGR,JOB) values(9617,9517,5,250,1,1,0)"));
    // the remark as the grid shows it
    const auto remark = [](QWidget *win) {
        // The first visible grid that has a column FEHLER and at least one row is taken, whichever
        // editor it belongs to. An empty remark is returned as such; the text at the end means
        // that no such grid is ready, and the waiting below depends on that difference.
        for (kvui::TkvGrid *g : win->findChildren<kvui::TkvGrid *>())
            if (const int c = g->Model()->ColumnOfField(QStringLiteral("FEHLER")); c >= 0 && g->isVisible() && g->Model()->rowCount() > 0)
                return g->IndexOf(0, c).data().toString();
        return QStringLiteral("<no column Fehler>");
    };
    Run([&](Walker &w) {
        // Opens an editor and returns it once its remark can be read. If the time runs out, the
        // last modal window seen is returned, or null if there was none; the callers check for
        // null and then compare the remark, which catches a wrong window.
        const auto editor = [&](TEntry entry, int id, const QString &title) {
            w.Post([entry, id] { kvWindowMessages::Call(entry, id, 0); });
            QPointer<QWidget> win;
            w.WaitUntil([&] {
                // Set anew on each try, as another modal window may be in front for a while; the
                // title's beginning decides whether it is the right one.
                win = QApplication::activeModalWidget();
                return win && win->windowTitle().startsWith(title) && remark(win) != QStringLiteral("<no column Fehler>");
            }, 8000);
            w.Settle(200);
            return win;
        };
        // Accepts a window that is already gone: the cast of a null pointer gives null, and the
        // wait ends at once.
        const auto close = [&](QPointer<QWidget> win) {
            w.Gui([win] {
                if (auto *d = qobject_cast<QDialog *>(win.data()))
                    d->QDialog::done(QDialog::Rejected);
            });
            w.WaitUntil([win] { return win.isNull() || !win->isVisible(); }, 3000);
        };
        const QPointer<QWidget> tour = editor(TEntry::TourBearb, 9217, QStringLiteral("Tour bearbeiten"));
        w.Shot(QStringLiteral("texts_tour_hinweis"));
        ASSERT_FALSE(tour.isNull()) << "the tour editor";
        // Seen from the tour, the remark names the laboratory file and its day; seen from the
        // file, further down, it names the day of the tour's sample. Both days are 10.05.24, from
        // the two dates inserted above.
        EXPECT_EQ(w.Gui([&] { return remark(tour); }),
                  QStringLiteral("keine Analysewerte; Werte der Labordatei LAB0510 nicht zugeordnet: Probenahme nicht vor dem Untersuchungstag 10.05.24"));
        close(tour);

        const QPointer<QWidget> file = editor(TEntry::Laborwerte, 9417, QStringLiteral("Labordatei bearbeiten"));
        w.Shot(QStringLiteral("texts_labordatei_hinweis"));
        ASSERT_FALSE(file.isNull()) << "the laboratory-file editor";
        EXPECT_EQ(w.Gui([&] { return remark(file); }),
                  QStringLiteral("Lieferant unbekannt; Tourprobe vom 10.05.24 nicht zugeordnet: Probenahme nicht vor dem Untersuchungstag"));
        close(file);
    });
}

// Texts a person types where a field wants something else: each is refused with a message that
// says what the field wants, the text staying to be put right; and what the fields show and offer.
TEST_P(TextsWalk, RefusalsSayWhatTheFieldWants)
{
    Reorganise();
    states();
    exec(QStringLiteral("update KV_ADRESSE set LAND=1 where ID=1"));
    exec(QStringLiteral("insert into KV_BLAND(ID,LAND,MW_NACH_SPERRE,JOB) values(910,1,0,0)"));
    exec(QStringLiteral("insert into KV_BLAND_MW(ID,BLAND,ART,MW,ANZ_PROBEN,ANZ_MON,BESSERSTELLUNG,JOB) values(911,910,5,2,0,3,0,0)"));
    // Stored with two decimals, to be shown with three and a decimal comma, "-0,520".
    exec(QStringLiteral("update KV_LABOR set GPKT_FW_GW=-0.52 where ID=1"));
    const int d = make(QStringLiteral("select ID from KVP_FIND_APPEND_MOLKEREI(331, 1, 0)"));
    // One refusal to provoke. The texts are UTF-8 and are converted with fromUtf8 where used,
    // because of their umlauts. The first member chooses the window, is the node selected in the
    // settings, and ends the picture's name, so two cases with the same one would share a picture
    // name.
    struct Case {
        const char *where;   // "Molkerei" or a settings page
        const char *tab;     // the page of the window
        const char *field;   // the caption beside the field
        const char *typed;
        const char *says;    // the message, in part
    };
    // One case for each kind of refusal: too long ("Flensburg" has nine characters, eight are
    // allowed), not a number, and a month in the wrong form, with a dot and four digits where
    // MM/JJ is wanted.
    const Case cases[] = {
        {"Molkerei", "Adresse", "Plz", "Flensburg", "'Flensburg' ist zu lang: höchstens 8 Zeichen"},
        {"Labor", "Warnbriefe", "Warnbriefe: Aufbewahrungsfrist in Monaten", "LT", "'LT' ist keine ganze Zahl"},
        {"Bundesland", "Liefersperre", "Bewertungsmonat", "12.2026", "Bitte als MM/JJ eingeben, z. B. 12/26."},
    };
    Run([&](Walker &w) {
        // Each case opens its window and closes it again, so that none starts with text or focus
        // left by another. A failed ASSERT ends the whole walk, the cases after it included.
        for (const Case &c : cases) {
            SCOPED_TRACE(c.typed);
            QPointer<QWidget> win;
            if (QLatin1String(c.where) == QLatin1String("Molkerei")) {
                w.Post([d] { kvWindowMessages::Call(TEntry::ErfMolkerei, 0, d); });
                win = w.WaitForWindow<TfmErfMolkerei>().data();
            } else {
                w.Post([] { kvWindowMessages::Call(TEntry::Einstellungen, 0, 0); });
                const QPointer<TfmEinstellungen> dlg = w.WaitForWindow<TfmEinstellungen>();
                // If the dialog did not open, this stays null, the page is not selected and the
                // check below reports it.
                win = dlg.data();
                if (dlg)
                    w.Gui([dlg, c] { dlg->SelectNode(QString::fromUtf8(c.where)); });
            }
            ASSERT_FALSE(win.isNull()) << c.where;
            ASSERT_TRUE(w.WaitUntil([win, c] { return !TabRect(win, QString::fromUtf8(c.tab)).isEmpty(); }, 3000)) << c.tab;
            ASSERT_TRUE(ClickTab(w, win, QString::fromUtf8(c.tab)));
            const QString field = QString::fromUtf8(c.field);
            ASSERT_TRUE(w.Click([win, field] {
                // Some fields are composed of several widgets; the click then has to go into the
                // line edit inside to put the cursor there. A missing or disabled field yields an
                // empty rectangle, and the failed click names the caption.
                QWidget *f = FieldOf(win, field);
                if (f && !qobject_cast<QLineEdit *>(f))
                    if (auto *line = f->findChild<QLineEdit *>())
                        f = line;
                return f && f->isEnabled() ? ScreenRect(f) : QRect();
            })) << c.field;
            retype(w, QString::fromUtf8(c.typed));
            // Leaving the field is what has the text checked, so the message is expected after Tab
            // and not while typing.
            w.Tab();
            // The outcome is kept instead of asserted at once, so that the picture is taken in
            // either case and shows what was there when no message came.
            const bool said = w.WaitUntil([] { return ShownBox() != nullptr; }, 3000);
            w.Shot(QStringLiteral("texts_refused_") + QString::fromUtf8(c.where));
            ASSERT_TRUE(said) << c.typed << " taken without a word into " << c.field;
            EXPECT_TRUE(BoxText(w).contains(QString::fromUtf8(c.says))) << BoxText(w).toStdString();
            w.Return();
            // Until the message is gone and the window active again, the focus would not be the
            // field's and the text read next would be another's.
            w.WaitUntil([win] { return QApplication::activeWindow() == win; });
            EXPECT_EQ(w.Gui([] { return ShownText(QApplication::focusWidget()); }), QString::fromUtf8(c.typed)) << "the text stays";
            // put right (emptied), so that the window closes without the message again
            w.Key(Qt::Key_A, Qt::ControlModifier);
            w.Key(Qt::Key_Backspace);
            closeWindow(w, win);
        }

        // the laboratory's freezing point as the dairy's shows it; the mean kinds the rating
        // computes, and only those
        w.Post([] { kvWindowMessages::Call(TEntry::Einstellungen, 0, 0); });
        const QPointer<TfmEinstellungen> dlg = w.WaitForWindow<TfmEinstellungen>();
        ASSERT_FALSE(dlg.isNull());
        w.Gui([dlg] { dlg->SelectNode(QStringLiteral("Labor")); });
        ASSERT_TRUE(w.WaitUntil([dlg] { return !TabRect(dlg, QStringLiteral("Datenübernahme")).isEmpty(); }, 3000));
        ASSERT_TRUE(ClickTab(w, dlg, QStringLiteral("Datenübernahme")));
        EXPECT_EQ(w.Gui([dlg] { return ShownText(FieldOf(dlg, QStringLiteral("Basiswert Gefrierpunkt, ab dem Fremdwasser berechnet wird"))); }),
                  QStringLiteral("-0,520"));
        w.Gui([dlg] { dlg->SelectNode(QStringLiteral("Bundesland")); });
        auto *page = w.Gui([dlg] { return dlg->PageOf<TfrEinstLand>(); });
        ASSERT_NE(page, nullptr);
        // One row this time, as this walk inserts a single rule; the click below needs it to be
        // loaded.
        ASSERT_TRUE(w.WaitUntil([page] { return textsLandRows(page) == 1; }, 3000));
        // The cell has to be the current one first, since F4 opens the list of the cell that has
        // the focus.
        ASSERT_TRUE(w.Click([page] { return gridCell(Need(page->findChild<kvui::TkvGrid *>(QStringLiteral("gridMW")), "gridMW"), 0, QStringLiteral("MW")); }));
        w.Key(Qt::Key_F4);
        // The list may be open before it is filled, so its texts are waited for as well; an empty
        // list would let the check for an unwanted entry pass.
        const bool listed = w.WaitUntil([] { return OpenList() != nullptr && !OpenListTexts().isEmpty(); }, 2000);
        w.Shot(QStringLiteral("texts_mean_kinds"));
        ASSERT_TRUE(listed) << "F4 opens the mean kinds";
        const QString offered = w.Gui([] { return OpenListTexts(); });
        EXPECT_TRUE(offered.contains(QStringLiteral("arithmetisch"))) << offered.toStdString();
        EXPECT_FALSE(offered.contains(QStringLiteral("GM"))) << offered.toStdString();
        // every entry whole ("GE - geometrisch", not "GE - …")
        EXPECT_EQ(w.Gui([] {
            // Returns the texts wider than their place, with 6 pixels added as margin: a text 100
            // wide needs 106. All columns of the list are measured, and empty cells are passed
            // over.
            QAbstractItemView *v = Need(OpenList(), "the list");
            QStringList cut;
            for (int r = 0; r < v->model()->rowCount(); ++r)
                for (int c = 0; c < v->model()->columnCount(); ++c) {
                    const QModelIndex i = v->model()->index(r, c);
                    const QString text = i.data().toString();
                    if (!text.isEmpty() && v->visualRect(i).width() < v->fontMetrics().horizontalAdvance(text) + 6)
                        cut << text;
                }
            return cut.join(QStringLiteral(", "));
        }), QString()) << "entries cut";
        // This Escape is meant for the open list; the window itself is closed by the next step.
        w.Escape();
        closeWindow(w, dlg.data());
    });
}

// Gives the fixture its parameter: the walks above run once each, with the embedded database.
// Without this line they would have no instance to run.
INSTANTIATE_TEST_SUITE_P(Embedded, TextsWalk, ::testing::Values(kvtest::FbMode::Embedded), kvtest::fbModeName);

} // namespace texts_walk

// The tour list and the laboratory-file list side by side, driven through their tool row as a
// person does: a click on a tab shows only its rows, the sort choice and the view choice are
// picked with the keyboard, the choices are kept for the next opening.
#include "foundation/Hvs_ini.h"
#include "foundation/kvWindowMessages.h"
#include "lab/batches/ui/fm_AuswLabBatch.h"
#include "lab/tours/ui/fm_Ausw_Tour.h"
#include "lab_tours_ui/tours_ui_db.h"
#include "platform/ui/kv_grid.h"

#include <QComboBox>
#include <QTabBar>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kvtest;

namespace {

// Runs two selection windows against one table of expectations. The fixture imports two tanker
// files and two laboratory files and keeps the ids; lists() turns them into one ListCase per
// window, so it needs a finished SetUp. Both tests loop over that table: one walks through tabs,
// sorts and views in a single opening, the other closes the window and opens it again. This
// initialiser points the user data and configuration folders at a temporary one during static
// initialisation, ahead of the tests; the static dir keeps that folder alive until the program
// ends.
[[maybe_unused]] const bool kSelectionListsOwnSettingsFolder = [] {
    static QTemporaryDir dir;
    qputenv("XDG_DATA_HOME", dir.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
    return true;
}();

struct TabRows {
    int tab;
    QList<int> rows;
};
struct SortRows {
    int sort;
    QList<int> rows;
};

// One list of the table: how it opens, what its tool row holds and what each choice shows.
struct ListCase {
    const char *name;
    // Returns a raw pointer to a window on which Init has already run; the tests wrap it in a
    // TFormPtr at once, which then owns it.
    std::function<TkvSelectList *(kv::fb::Database &)> open;
    const char *tabBar;
    // Column of the grid's model that holds the row's id; the expected row lists are ids from this
    // column in display order.
    const char *key;
    const char *section;
    QStringList tabs, sorts, views;
    // Zero-based index into the grid's Bands(): this band must be hidden at view 0 and visible at
    // view 1.
    int detailBand;
    QList<TabRows> tabRows;     // at view 0, sorted by the first sort choice after "Sortieren nach ..."
    QList<SortRows> sortRows;   // at view 1, tab "Alle"; the first two differ from the one before
    QList<int> tabsOfView0;     // the tabs shown at view 0
    QStringList focusOrder;     // what the Tab key steps through, by name
};

class SelectionLists : public ToursUiDb {
protected:
    void SetUp() override
    {
        KV_SET_UP_BASE(ToursUiDb);
        // The settings folder outlives a single test, and the windows remember their choices.
        // Without this, the sort and view picked by one test would be the opening state of the
        // next, which expects view 0.
        for (const char *s : {"Auswahl Laborbatch", "TfmAuswLabBatch_1", "TfmAuswLabBatch_Grid", "Auswahl Tour",
                              "Auswahl Tour_1", "TfmAusw_Tour_Grid"})
            Hvs_ini::IniFile().EraseSection(QString::fromLatin1(s));
        // Eight days back keeps every date derived from it in the past; the latest, d_ + 4, is
        // four days ago.
        d_ = QDate::currentDate().addDays(-8);
        const int m = dairy(62);
        for (int l : {621, 622, 623})
            supplier(m, l);
        // the second file's tour sampled first, of an unknown dairy
        t1_ = importTanker(QStringLiteral("ZTW1.DAT"), {makHeader(1, 1, 1, 62, d_.addDays(2), QStringLiteral("0500")),
                                                       makSample(621, QStringLiteral("0510"), QStringLiteral("82000001"), 40, 1000),
                                                       makSample(622, QStringLiteral("0520"), QStringLiteral("82000002"), 40, 1000)});
        // The two tours rank differently by criterion: ATW2 comes before ZTW1 by file name and by
        // sampling date (d_ against d_ + 2), while its tour number 2 comes after 1. Sorts 1 and 5
        // therefore expect t2 first and sort 4 expects t1 first.
        t2_ = importTanker(QStringLiteral("ATW2.DAT"), {makHeader(2, 1, 1, 9998, d_, QStringLiteral("0600")),
                                                       makSample(623, QStringLiteral("0610"), QStringLiteral("82000003"), 40, 1000)});
        // lists() reads element 0 of both lists, so an import without a tour has to stop here; a
        // fatal failure in SetUp keeps the test body from running.
        ASSERT_EQ(t1_.size(), 1);
        ASSERT_EQ(t2_.size(), 1);
        // LAB1 serves the first tour, LAB2 none
        lab1_ = importLab(QStringLiteral("LAB1.DAT"), d_.addDays(3), {"82000001"});
        // ALAB2 comes before LAB1 by name but after it by date (d_ + 4 against d_ + 3), so sort 1
        // expects lab1_, lab2_ and sort 2 the reverse. Its barcode is in neither tanker file,
        // hence its place under tab 4.
        lab2_ = importLab(QStringLiteral("ALAB2.DAT"), d_.addDays(4), {"89999998"});
        ASSERT_GT(lab1_, 0);
        ASSERT_GT(lab2_, 0);
        // Answers each Laborwerte message with 1. The registration is not tied to the fixture
        // object, so TearDown has to remove it.
        kvWindowMessages::Register(kvWindowMessages::TEntry::Laborwerte, [](qintptr, qintptr) -> qintptr { return 1; });
    }
    void TearDown() override
    {
        kvWindowMessages::UnregisterAll();
        ToursUiDb::TearDown();
    }

    QList<ListCase> lists() const
    {
        // t1 is expected under "Inh." as well as "ohne Laborwerte": LAB1 was given only 82000001,
        // the first of its two barcodes. Tab 4 of the tours is missing from both the visible tabs
        // and the clicks because view 0 hides it.
        const int t1 = t1_[0], t2 = t2_[0];
        return {
            {"tours",
             [](kv::fb::Database &db) {
                 auto *f = new TfmAusw_Tour(nullptr, db, 5);
                 f->Init(1, 0);
                 return f;
             },
             "tcAuswTourFilter", "TOUR", "Auswahl Tour",
             {"Alle", "Inh.", "Keime", "ohne Laborwerte", "ohne Tankwagendatei", "ohne Molkerei-Nr."},
             {"Sortieren nach ...", "P-Datum", "Molk., P-Datum", "Molk., Tour", "Tour", "Tankwagen Batchname", "Labor Batchname"},
             {"Tankwagendateien", "Tankwagendateien mit Labordetails", "Tankwagen- und Labordateien"},
             9,
             {{0, {t2, t1}}, {1, {t1}}, {2, {}}, {3, {t2, t1}}, {5, {}}, {0, {t2, t1}}},
             {{5, {t2, t1}}, {1, {t2, t1}}, {4, {t1, t2}}, {6, {t2, t1}}, {0, {t1, t2}}},
             {0, 1, 2, 3, 5},
             {"view", "btnOK", "btnAbbrechen", "tcAuswTourFilter", "btnFilter", "cbSortierung", "cbEinstAnzeige", "btnTourDel",
              "btnTWDel"}},
            {"laboratory files",
             [](kv::fb::Database &db) {
                 auto *f = new TfmAuswLabBatch(db, false);
                 f->Init(1, 0);
                 return f;
             },
             "tcAuswFilter", "BATCHLAB", "Auswahl Laborbatch",
             {"Alle", "Inh.", "Keime", "mit Tankwagendatei", "ohne Tankwagendatei"},
             {"Sortieren nach ...", "U-Datum, Labor Batchname", "Labor Batchname, U-Datum"},
             {"Labordateien", "Labordateien mit Details Tour", "Labor- und Tankwagendateien"},
             1,
             {{0, {lab1_, lab2_}}, {1, {lab1_, lab2_}}, {2, {}}, {3, {lab1_}}, {4, {lab2_}}, {0, {lab1_, lab2_}}},
             {{2, {lab2_, lab1_}}, {1, {lab1_, lab2_}}},
             {0, 1, 2, 3, 4},
             {"view", "btnOK", "btnAbbrechen", "tcAuswFilter", "cbSortierung", "cbEinstAnzeige", "cbSchnellansicht",
              "btnLaborBatchDel"}},
        };
    }

    static QList<int> shown(TkvSelectList &f, const char *key)
    {
        QList<int> out;
        // The number of rows comes from the query but the values come from the grid's model, so
        // the result follows the order on screen.
        for (int r = 0; r < f.Query().RecordCount(); ++r)
            out << f.Grid()->Model()->RowValue(r, QString::fromLatin1(key)).toInt();
        return out;
    }
    // A closed combo box steps through its entries with the arrow keys.
    static QStringList focusOrder(QWidget *window)
    {
        QStringList out;
        // The focus chain is a ring, so the walk ends on returning to the window. Unnamed widgets
        // and Qt's internal "qt_" children are left out; a disabled control would still be listed,
        // as only focus policy and visibility are checked.
        for (QWidget *w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain())
            if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(window) && !w->objectName().isEmpty() &&
                !w->objectName().startsWith(QLatin1String("qt_")))
                out << w->objectName();
        return out;
    }
    static void pick(QComboBox *box, int index)
    {
        box->setFocus();
        // One key press moves one entry, so going from 5 to 1 also selects 4, 3 and 2 on the way.
        // The guard ends the loop if the box stops reacting; 20 steps are ample for the longest
        // list of seven entries. A box that got stuck shows up only in the caller's next
        // expectation.
        for (int guard = 0; box->currentIndex() != index && guard < 20; ++guard) {
            QKeyEvent press(QEvent::KeyPress, box->currentIndex() > index ? Qt::Key_Up : Qt::Key_Down, Qt::NoModifier);
            QApplication::sendEvent(box, &press);
        }
        QApplication::processEvents();
    }
    static void clickTab(QTabBar *bar, int tab)
    {
        // A hidden tab has an empty rectangle, so only tabs visible in the current view can be
        // clicked this way.
        const QPointF at = bar->tabRect(tab).center();
        for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            // The last button argument is the state after the event: left is held during the press
            // and nothing is held at the release.
            QMouseEvent e(t, at, bar->mapToGlobal(at), Qt::LeftButton, t == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                          Qt::NoModifier);
            QApplication::sendEvent(bar, &e);
        }
        QApplication::processEvents();
    }

    QDate d_;
    // Ids of the tours stored from ZTW1.DAT and ATW2.DAT, in that order.
    QList<int> t1_, t2_;
    int lab1_ = 0, lab2_ = 0;
};


TEST_P(SelectionLists, TabsSortAndViewAsAPersonChoosesThem)
{
    for (const ListCase &c : lists()) {
        SCOPED_TRACE(c.name);
        {
        // The inner block destroys this window before the next list opens its own.
        const TFormPtr<TkvSelectList> f(c.open(db()));
        f->show();
        QApplication::processEvents();
        QTabBar *tabs = f->Tabs();
        QComboBox *sort = f->cbSortierung(), *view = f->cbEinstAnzeige();
        ASSERT_TRUE(tabs && sort && view);

        // the tool row: tabs in their order above the grid, the choices' entries
        QStringList captions;
        QList<int> visibleTabs;
        for (int i = 0; i < tabs->count(); ++i) {
            captions << tabs->tabText(i);
            if (tabs->isTabVisible(i))
                visibleTabs << i;
        }
        EXPECT_EQ(captions, c.tabs);
        EXPECT_EQ(visibleTabs, c.tabsOfView0);
        EXPECT_LT(tabs->geometry().bottom(), f->Grid()->geometry().top());
        QStringList sorts, views;
        for (int i = 0; i < sort->count(); ++i)
            sorts << sort->itemText(i);
        for (int i = 0; i < view->count(); ++i)
            views << view->itemText(i);
        EXPECT_EQ(focusOrder(f.get()), c.focusOrder);
        EXPECT_EQ(sorts, c.sorts);
        EXPECT_EQ(views, c.views);
        EXPECT_EQ(view->currentIndex(), 0);
        EXPECT_FALSE(f->Grid()->Bands()[c.detailBand].Visible);

        // The row lists per tab assume this order: by sampling date t2 precedes t1. With the
        // opening entry 0 the tours would come as t1, t2.
        pick(sort, 1);
        tourShot(f.get(), QStringLiteral("%1_choices").arg(QLatin1String(c.tabBar)));
        for (const TabRows &t : c.tabRows) {
            SCOPED_TRACE(t.tab);
            clickTab(tabs, t.tab);
            EXPECT_EQ(tabs->currentIndex(), t.tab);
            EXPECT_EQ(shown(*f, c.key), t.rows);
            tourShot(f.get(), QStringLiteral("%1_tab%2").arg(QLatin1String(c.tabBar)).arg(t.tab));
        }

        // the view choice: the detail band joins, pinned beside the first
        pick(view, 1);
        EXPECT_TRUE(f->Grid()->Bands()[c.detailBand].Visible);
        EXPECT_TRUE(f->Grid()->Bands()[0].Fixed);
        // The tab loop ended on tab 0, so these orders are checked over the unfiltered rows. The
        // entries run in sequence on one window, each starting from the sort before it.
        for (const SortRows &s : c.sortRows) {
            SCOPED_TRACE(s.sort);
            pick(sort, s.sort);
            EXPECT_EQ(shown(*f, c.key), s.rows);
            tourShot(f.get(), QStringLiteral("%1_view1_sort%2").arg(QLatin1String(c.tabBar)).arg(s.sort));
        }
        // a tab click still filters what the sort ordered
        clickTab(tabs, 3);
        // Tab 3 means something different in each list, but both have rows there: the two tours,
        // or lab1_.
        EXPECT_FALSE(shown(*f, c.key).isEmpty());
        clickTab(tabs, 0);
        f->close();
        }
    }
}

TEST_P(SelectionLists, TheNextOpeningKeepsSortAndView)
{
    for (const ListCase &c : lists()) {
        SCOPED_TRACE(c.name);
        {
            const TFormPtr<TkvSelectList> f(c.open(db()));
            f->show();
            QApplication::processEvents();
            // the order stays with the view choice, which reads the rows again
            pick(f->cbSortierung(), c.sortRows.first().sort);
            // Sort first, view second: the reverse would not show whether the order survives the
            // change of view.
            pick(f->cbEinstAnzeige(), 1);
            EXPECT_EQ(shown(*f, c.key), c.sortRows.first().rows);
            f->close();
        }
        // The first window is closed and destroyed by now, so whatever it stores on either
        // occasion is in place before this one opens.
        const TFormPtr<TkvSelectList> g(c.open(db()));
        g->show();
        QApplication::processEvents();
        // The expected sort is 5 for the tours and 2 for the laboratory files, and the view is 1.
        // None of these is entry 0, so a window that forgot its choices fails here.
        EXPECT_EQ(g->cbSortierung()->currentIndex(), c.sortRows.first().sort);
        EXPECT_EQ(g->cbEinstAnzeige()->currentIndex(), 1);
        EXPECT_EQ(shown(*g, c.key), c.sortRows.first().rows);
        EXPECT_TRUE(g->Grid()->Bands()[c.detailBand].Visible);
        g->close();
    }
}

INSTANTIATE_TEST_SUITE_P(Embedded, SelectionLists, ::testing::Values(FbMode::Embedded), fbModeName);

} // namespace

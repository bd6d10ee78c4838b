// The tour selection on imported tanker files, driven as a user would: groups and merged name
// cells, tabs, the additional filter, sorting, the view choice, deleting tours and a tanker file,
// opening a tour (refused once it was taken over), picking a tour for another window and the
// window place per kind.
#include "foundation/ui/hvs_tools_ui.h"
#include "lab/tours/ui/fm_AuswTour_Filter.h"
#include "lab/tours/ui/fm_Ausw_Tour.h"
#include "lab/tours/ui/kvTourEditorSeam.h"
#include "platform/ui/kv_grid.h"
#include "tours_ui_db.h"

#include <QComboBox>
#include <QPushButton>
#include <QTabBar>
#include <gtest/gtest.h>

using namespace kvtest;

// Drives the tour list window against a real database, with tours that come from tanker files
// imported by the fixture's helpers. The tests bend the imported rows with direct SQL where a case
// needs another date, status or lock, then create the window, call Init and show it. What the user
// would see is read from the grid's model and the window's own query, and what really happened is
// read back from the tables. Tours are compared by the keys importTanker returns, in list order,
// so a wrong order fails just as a missing tour does.
class AuswTourWindow : public ToursUiDb {
protected:
    // Gives the tour keys in display order. The row count comes from the window's query and the
    // values from the grid's model, so both have to describe the same rows.
    QList<int> toursShown(TfmAusw_Tour &f)
    {
        QList<int> out;
        for (int r = 0; r < f.OwnQuery().RecordCount(); ++r)
            out << f.Grid()->Model()->RowValue(r, QStringLiteral("TOUR")).toInt();
        return out;
    }
    // Looks the row up anew on each call, because sorting and deleting move the rows. A tour that
    // is not listed gives -1, so callers ask for listed tours.
    int rowOf(TfmAusw_Tour &f, int tour) { return toursShown(f).indexOf(tour); }
    QString text(TfmAusw_Tour &f, int tour, const char *field)
    {
        // Takes the text as the grid displays it, not the stored value: a status reads "neu" here,
        // not its number.
        return f.Grid()->Model()->RowDisplayText(rowOf(f, tour), QString::fromLatin1(field));
    }
};


TEST_P(AuswTourWindow, ListsFiltersSortsAndDeletesImportedTours)
{
    // Six days back keeps the later days used below, up to d + 2, in the past as well.
    const QDate d = QDate::currentDate().addDays(-6);
    // m is the dairy's key and 4711 its number. The file headers carry the number, while the dairy
    // filter further down takes the key.
    const int m = dairy(4711);
    for (int l : {101, 102, 103})
        supplier(m, l);
    // Each header starts a tour and the samples after it belong to that tour, so this file gives
    // two: a[0] with two samples and a[1] with one. The header's first argument is the tour
    // number, which the filter and the delete question use later.
    const QList<int> a = importTanker(QStringLiteral("AB0310.DAT"),
                                      {makHeader(1, 2, 3, 4711, d, QStringLiteral("0600")),
                                       makSample(101, QStringLiteral("0610"), QStringLiteral("10000001"), 40, 1000),
                                       makSample(102, QStringLiteral("0620"), QStringLiteral("10000002"), 41, 2000),
                                       makHeader(2, 2, 3, 4711, d, QStringLiteral("0700")),
                                       makSample(103, QStringLiteral("0710"), QStringLiteral("10000003"), 40, 1500)});
    // No dairy 9999 was created, so this tour stays without one. The tab for tours without a
    // dairy, the sort by dairy and the deletion of the tanker file all rely on that.
    const QList<int> b = importTanker(QStringLiteral("xy0311.DAT"), {makHeader(5, 1, 1, 9999, d.addDays(1), QStringLiteral("0600")),
                                                                     makSample(555, QStringLiteral("0610"), QStringLiteral("10000004"), 40, 900)});
    ASSERT_EQ(a.size(), 2);
    ASSERT_EQ(b.size(), 1);
    // the first tour runs over three days
    exec(QStringLiteral("update KV_PROBE set PDATUM = PDATUM + 2 where TOUR=%1 and PNR_TW=2").arg(a[0]));
    // Status 2 is shown as "fertig" below, while the first tour keeps the status of a fresh
    // import, shown as "neu".
    exec(QStringLiteral("update KV_TOUR set STATUS=2 where ID=%1").arg(a[1]));

    // Declared before the window so that it is already in place when the first question appears.
    // Its `answer` picks the button and `texts` collects what was asked.
    TourBoxes boxes;
    TfmAusw_Tour f(nullptr, db(), 5);
    f.Init(1, 0);
    f.show();
    QApplication::processEvents();
    // Stops the test here on a mismatch, as the checks that follow address rows 0 to 2 directly.
    ASSERT_EQ(toursShown(f), (QList<int>{a[0], a[1], b[0]}));
    // the two tours of one file share the name cell and a group
    EXPECT_EQ((QList<int>{f.TWagenW(0), f.TWagenW(1), f.TWagenW(2)}), (QList<int>{0, 0, 1}));
    const int nameCol = f.Grid()->Model()->ColumnOfField(QStringLiteral("BATCH_TW"));
    // The merged cell starts at row 0 and covers both tours of the first file. The other file has
    // one tour, so its cell spans a single row.
    EXPECT_EQ(f.Grid()->MergedRowSpan(0, nameCol), 2);
    EXPECT_EQ(f.Grid()->MergedRowSpan(2, nameCol), 1);
    // Only the sample with PNR_TW 2 was moved, so the tour runs from d to d + 2. For d =
    // 04.03.2026 the text is "04.03 - 06.03.26", with the year on the last day alone; a tour of
    // one day shows one full date.
    EXPECT_EQ(text(f, a[0], "VPDATUM"), QStringLiteral("%1 - %2").arg(d.toString(QStringLiteral("dd.MM")), d.addDays(2).toString(QStringLiteral("dd.MM.yy"))));
    EXPECT_EQ(text(f, a[1], "VPDATUM"), d.toString(QStringLiteral("dd.MM.yy")));
    EXPECT_EQ(text(f, a[0], "MOLKEREI_NR"), QStringLiteral("4711"));
    EXPECT_EQ(text(f, a[0], "TOUR_S"), QStringLiteral("neu"));
    EXPECT_EQ(text(f, a[1], "TOUR_S"), QStringLiteral("fertig"));
    tourShot(&f, QStringLiteral("fm_Ausw_Tour"));

    // tab "ohne Molkerei-Nr.": the file of an unknown dairy
    f.Tabs()->setCurrentIndex(5);
    EXPECT_EQ(toursShown(f), QList<int>{b[0]});
    // Back to the first tab, so that the filter cases start from the full list and not from the
    // one tour of tab 5.
    f.Tabs()->setCurrentIndex(0);

    // The filter's values are, in order: active, dairy key, start of the file name, tour number
    // and sampling day. A zero, an empty text or an empty date sets no condition. The day has to
    // equal a tour's first or last sampling day: d + 1 lies inside the long tour from d to d + 2,
    // yet it finds just b[0], which was sampled on that day.
    struct FilterCase {
        const char *what;
        kvTouren::TRecTourfilter filter;
        QList<int> shown;
    } cases[] = {
        {"name prefix in lower case", {true, 0, QStringLiteral("ab"), 0, {}}, {a[0], a[1]}},
        {"first sampling day", {true, 0, {}, 0, d}, {a[0], a[1]}},
        {"a day in between matches nothing of the long tour", {true, 0, {}, 0, d.addDays(1)}, {b[0]}},
        {"last sampling day", {true, 0, {}, 0, d.addDays(2)}, {a[0]}},
        {"dairy", {true, m, {}, 0, {}}, {a[0], a[1]}},
        {"tour number", {true, 0, {}, 2, {}}, {a[1]}},
        {"cleared", {}, {a[0], a[1], b[0]}},
    };
    for (const FilterCase &c : cases) {
        SCOPED_TRACE(c.what);
        // Each filter replaces the one before it. If they added up, "dairy" could not show two
        // tours right after "last sampling day" had left one. The last case is an inactive filter,
        // which brings back all three tours and disables the action that clears it.
        f.SetFilter(c.filter);
        EXPECT_EQ(toursShown(f), c.shown);
        EXPECT_EQ(f.acFilterTour_loeschen->isEnabled(), c.filter.Aktiv);
    }

    // "Molk., P-Datum": the unknown dairy first; the groups follow the new order
    f.ApplySort(2);
    // The group numbers count from the top of the list as it is sorted now: b[0] moves from group
    // 1 to group 0, and the two tours of the first file, still next to each other, share group 1.
    EXPECT_EQ(toursShown(f), (QList<int>{b[0], a[0], a[1]}));
    EXPECT_EQ((QList<int>{f.TWagenW(0), f.TWagenW(1), f.TWagenW(2)}), (QList<int>{0, 1, 1}));
    // The checks after the deletion expect the order of sort 0 again.
    f.ApplySort(0);

    // the laboratory band and its tab only with a view choice above 0
    f.cbEinstAnzeige()->setCurrentIndex(1);
    EXPECT_TRUE(f.Tabs()->isTabVisible(4));
    f.Tabs()->setCurrentIndex(4);
    // No laboratory file was imported in this test, so the tab is there but empty.
    EXPECT_EQ(f.OwnQuery().RecordCount(), 0);
    // The view is switched off while its own tab is the current one. The tab disappears, so the
    // window has to go back to tab 0 and load the three tours again.
    f.cbEinstAnzeige()->setCurrentIndex(0);
    EXPECT_FALSE(f.Tabs()->isTabVisible(4));
    EXPECT_EQ(f.Tabs()->currentIndex(), 0);
    EXPECT_EQ(f.OwnQuery().RecordCount(), 3);

    // No keeps the tour
    boxes.answer = QStringLiteral("Nein");
    f.SelectRows({rowOf(f, b[0])});
    ASSERT_TRUE(f.btnTourDel->isEnabled());
    f.btnTourDel->click();
    // Lets the event loop run once, so that work the click may have queued is done before the
    // checks.
    QApplication::processEvents();
    // The question names the tour by its number from the file header, 5, and not by its key.
    EXPECT_EQ(boxes.texts.last(), QStringLiteral("Tour \"5\" wirklich löschen?"));
    EXPECT_TRUE(exists("KV_TOUR", b[0]));

    // both tours of the first file chosen: the one with an examination result stays
    probe(a[1], QDateTime(d, QTime(7, 30)), true);
    // The sample was inserted directly into the database, so the open list has to be read again
    // before it can know that a[1] now has a processed sample.
    f.Reload(false, 1);
    boxes.answer = QStringLiteral("Ja");
    // The rows are passed against the list order, and two rows change the question to its general
    // wording. The button is enabled although a[1] has to stay, since a[0] can still be deleted.
    f.SelectRows({rowOf(f, a[1]), rowOf(f, a[0])});
    ASSERT_TRUE(f.btnTourDel->isEnabled());
    f.btnTourDel->click();
    QApplication::processEvents();
    EXPECT_EQ(boxes.texts.last(), QStringLiteral("Ausgewählte Touren wirklich löschen?"));
    EXPECT_FALSE(exists("KV_TOUR", a[0]));
    EXPECT_TRUE(exists("KV_TOUR", a[1]));
    EXPECT_EQ(toursShown(f), (QList<int>{a[1], b[0]}));
    // a tour with a processed sample offers no deleting
    f.SelectRows({rowOf(f, a[1])});
    EXPECT_FALSE(f.btnTourDel->isEnabled());
    EXPECT_FALSE(f.btnTWDel->isEnabled());

    // the tanker file of the unknown dairy goes with its only tour
    const int twB = scalar(QStringLiteral("select TWAGEN from KV_TOUR where ID=%1").arg(b[0])).toInt();
    f.SelectRows({rowOf(f, b[0])});
    ASSERT_TRUE(f.btnTWDel->isEnabled());
    f.btnTWDel->click();
    QApplication::processEvents();
    EXPECT_EQ(boxes.texts.last(), QStringLiteral("Tankwagendatei \"xy0311.DAT\" wirklich löschen?"));
    EXPECT_FALSE(exists("KV_TOUR", b[0]));
    // Both levels are checked: the tour row and the row of the tanker file it came from.
    EXPECT_FALSE(exists("KV_TWAGEN", twB));
    EXPECT_EQ(toursShown(f), QList<int>{a[1]});
    f.close();
}

TEST_P(AuswTourWindow, OpensToursRefusesTakenOnesAndPicksForOtherWindows)
{
    const QDate d = QDate::currentDate().addDays(-6);
    const int m = dairy(12);
    supplier(m, 7);
    const QList<int> t = importTanker(QStringLiteral("TW12.DAT"),
                                      {makHeader(1, 1, 1, 12, d, QStringLiteral("0600")),
                                       makSample(7, QStringLiteral("0610"), QStringLiteral("20000001"), 40, 1000),
                                       makHeader(2, 1, 1, 12, d, QStringLiteral("0700")),
                                       makSample(7, QStringLiteral("0610"), QStringLiteral("20000002"), 40, 1000)});
    ASSERT_EQ(t.size(), 2);
    // Moves the second tour to d + 2 while the first stays on d, so that d + 1 serves further down
    // as a cut-off day between them.
    exec(QStringLiteral("update KV_PROBE set PDATUM = PDATUM + 2 where TOUR=%1").arg(t[1]));

    QList<QList<int>> opened;
    // Stands in for the tour editor and notes which tour it was asked to open and in which mode: 0
    // from OK in the main list, 1 from the "Anzeigen" button.
    lab_tours_ui::SetTourEditorOpener([&](QWidget *, int tour, int mode) {
        opened.append({tour, mode});
        return true;
    });
    // The opener captures `opened` by reference and stays registered beyond this function if
    // nobody removes it. The guard also runs when an ASSERT leaves the test early, and it is
    // declared after `opened`, so it removes the opener before the list is destroyed.
    auto unset = qScopeGuard([] { lab_tours_ui::SetTourEditorOpener({}); });
    TourBoxes boxes;
    {
        TfmAusw_Tour f(nullptr, db(), 5);
        f.Init(1, t[1]); // preselected
        f.show();
        QApplication::processEvents();
        // The query itself has to stand on the preselected tour, which is the second row and not
        // the one a fresh query would start on.
        EXPECT_EQ(f.OwnQuery().FieldByName(QStringLiteral("TOUR"))->AsInteger(), t[1]);
        EXPECT_FALSE(f.btnTour_zeigen->isVisible());
        f.SelectRows({0});
        f.btnOK()->click();
        EXPECT_EQ(opened, (QList<QList<int>>{{t[0], 0}}));
        EXPECT_TRUE(f.isVisible()) << "the main window's list stays open";

        // taken over by another program meanwhile (its lock holds while it runs): refused and
        // gone from the list
        auto other = otherAttachment();
        {
            kv::fb::Transaction tr(*other, "test", "tr");
            kv::fb::Statement(*other, tr, QStringLiteral("update KV_TOUR set SPERRE=current_connection where ID=%1").arg(t[1])).execute();
            // Committed before the click, as the window's own connection could not see the lock
            // otherwise.
            tr.commit();
        }
        // The list has not been read again yet, so row 1 is still the tour that was just taken
        // over.
        f.SelectRows({1});
        f.btnOK()->click();
        QApplication::processEvents();
        EXPECT_EQ(boxes.texts.last(), QStringLiteral("Tour 2 kann nicht mehr bearbeitet werden. Sie wurde schon übernommen!"));
        // Still one entry: the refusal comes before the editor is called. The list is then read
        // again and keeps the first tour alone.
        EXPECT_EQ(opened.size(), 1);
        EXPECT_EQ(f.OwnQuery().RecordCount(), 1);
        f.close();
    }
    // Frees the second tour again, as the windows of kind 4 below are expected to list it.
    exec(QStringLiteral("update KV_TOUR set SPERRE=null where ID=%1").arg(t[1]));
    lab_tours_ui::SetTourEditorOpener({});
    EXPECT_FALSE(lab_tours_ui::OpenTourEditor(nullptr, t[0], 0)) << "no editor registered";

    // kind 3: tours sampled up to the day; OK chooses, "Anzeigen" opens read-only
    lab_tours_ui::SetTourEditorOpener([&](QWidget *, int tour, int mode) {
        opened.append({tour, mode});
        return false;
    });
    {
        TfmAusw_Tour f(nullptr, db(), 5);
        // For kind 3 the second argument is a day number, where kind 1 takes a tour key. With the
        // cut-off at d + 1 the tour of day d is listed and the one of d + 2 is not.
        f.Init(3, int(kv::TDateTime::fromDate(d.addDays(1)).value()));
        f.show();
        QApplication::processEvents();
        EXPECT_EQ(f.OwnQuery().RecordCount(), 1);
        EXPECT_TRUE(f.btnTour_zeigen->isVisible());
        EXPECT_FALSE(f.btnTourDel->isVisible());
        EXPECT_EQ(f.btnAbbrechen()->text(), QStringLiteral("Abbrechen"));
        f.SelectRows({0});
        f.btnTour_zeigen->click();
        EXPECT_EQ(opened.last(), (QList<int>{t[0], 1}));
        // Size and place are changed just before OK closes the window, and the next block expects
        // to find this place again.
        f.resize(500, 300);
        f.move(150, 120);
        f.btnOK()->click();
        EXPECT_EQ(f.ModalResult(), mrOk);
        // The choice is still readable after the window has closed with mrOk, which is how a
        // calling window gets the tour.
        EXPECT_EQ(f.CurrentId(), std::optional<qint64>(t[0]));
    }
    {
        TfmAusw_Tour f(nullptr, db(), 5);
        f.Init(3, 0);
        // Checked without showing the window, so Init alone has to restore the place, and it has
        // to know the kind to pick the right one.
        EXPECT_EQ(f.pos(), QPoint(150, 120)) << "the place of kind 3";
        TfmAusw_Tour g(nullptr, db(), 5);
        g.Init(4, 0);
        EXPECT_NE(g.pos(), QPoint(150, 120)) << "kind 4 keeps its own";
    }
    // kind 4 without date: only tours with samples still lacking values
    exec(QStringLiteral("insert into KV_PROBE_AWERTE(ID,PROBE,ART,WERT,JOB) select gen_id(KV_PROBE_AWERTE,1), ID, 1, 4.1, 0 "
                        "from KV_PROBE where TOUR=%1").arg(t[0]));
    {
        TfmAusw_Tour f(nullptr, db(), 5);
        f.Init(4, 0);
        f.show();
        QApplication::processEvents();
        // The insert above gave each sample of t[0] a value, so that tour drops out. The sample of
        // t[1] has none and keeps its tour in the list.
        EXPECT_EQ(toursShown(f), QList<int>{t[1]});
    }
}

TEST_P(AuswTourWindow, LaboratoryFilesBesideTheTours)
{
    const QDate d = QDate::currentDate().addDays(-3);
    const int m = dairy(61);
    for (int l : {611, 612})
        supplier(m, l);
    const QList<int> t = importTanker(QStringLiteral("LABTW.DAT"), {makHeader(1, 1, 1, 61, d, QStringLiteral("0500")),
                                                                    makSample(611, QStringLiteral("0510"), QStringLiteral("81000001"), 40, 1000),
                                                                    makSample(612, QStringLiteral("0520"), QStringLiteral("81000002"), 40, 1000)});
    ASSERT_EQ(t.size(), 1);
    // Both barcodes belong to samples of the tour, so the import joins this file to it. The
    // barcode of LAB2.DAT occurs in no tour, and its key is kept to recognise its row later.
    importLab(QStringLiteral("LAB1.DAT"), d.addDays(1), {"81000001", "81000002"});
    const int lab2 = importLab(QStringLiteral("LAB2.DAT"), d.addDays(1), {"89999999"});

    TfmAusw_Tour f(nullptr, db(), 5);
    f.Init(1, 0);
    f.show();
    QApplication::processEvents();
    f.cbEinstAnzeige()->setCurrentIndex(1);
    // View 1 adds the laboratory columns to the tours but no rows, so LAB2.DAT is not listed yet.
    ASSERT_EQ(toursShown(f), QList<int>{t[0]});
    EXPECT_EQ(text(f, t[0], "BATCH_LABOR"), QStringLiteral("LAB1.DAT"));
    EXPECT_EQ(text(f, t[0], "OHNE_TW_PROBE"), QStringLiteral("2")) << "both batch samples have a tour sample";
    EXPECT_EQ(text(f, t[0], "BATCHLAB_AS"), QStringLiteral("zugeordnet"));
    EXPECT_EQ(text(f, t[0], "TOUR_S"), QStringLiteral("Werte"));
    EXPECT_TRUE(f.Grid()->Bands()[9].Visible);
    EXPECT_TRUE(f.Grid()->Bands()[0].Fixed);

    // the file without any tour sample joins the list as a row of its own
    f.cbEinstAnzeige()->setCurrentIndex(2);
    ASSERT_EQ(f.OwnQuery().RecordCount(), 2);
    // This row has no tour, so it is identified by the key of the laboratory file.
    EXPECT_EQ(f.Grid()->Model()->RowValue(1, QStringLiteral("BATCHLAB")).toInt(), lab2);
    EXPECT_EQ((QList<int>{f.BatchLabW(0), f.BatchLabW(1)}), (QList<int>{0, 1}));
    f.Tabs()->setCurrentIndex(4);
    // Tab 4 narrows the list to the files without a tour, which leaves out the row of LAB1.DAT.
    ASSERT_EQ(f.OwnQuery().RecordCount(), 1);
    EXPECT_EQ(f.Grid()->Model()->RowDisplayText(0, QStringLiteral("BATCH_LABOR")), QStringLiteral("LAB2.DAT"));
    EXPECT_FALSE(f.btnOK()->isEnabled()) << "no tour to open";
    tourShot(&f, QStringLiteral("fm_Ausw_Tour_Labor"));
    f.Tabs()->setCurrentIndex(0);
    f.cbEinstAnzeige()->setCurrentIndex(0);
    f.close();
}

// The list keeps its column layout per window class (the list base); the view choice still
// decides whether the laboratory columns show, whatever layout was stored with them.
TEST_P(AuswTourWindow, TheStoredColumnLayoutLeavesTheLaboratoryColumnsToTheView)
{
    const QDate d = QDate::currentDate().addDays(-2);
    const int m = dairy(71);
    supplier(m, 711);
    importTanker(QStringLiteral("LAY.DAT"), {makHeader(1, 1, 1, 71, d, QStringLiteral("0500")),
                                             makSample(711, QStringLiteral("0510"), QStringLiteral("82000001"), 40, 1000)});
    // Counts the column as shown when its band and the column itself are visible, since either of
    // the two can hide it.
    auto laborColumnsShown = [](TfmAusw_Tour &f) {
        const int c = f.Grid()->Model()->ColumnOfField(QStringLiteral("BATCH_LABOR"));
        return f.Grid()->Bands()[9].Visible && f.Grid()->ColumnVisible(c);
    };
    // Closes the window once with the laboratory columns shown and once without, so that each
    // state has been the stored one.
    for (int closedWith : {1, 0}) {
        {
            TfmAusw_Tour f(nullptr, db(), 5);
            f.Init(1, 0);
            f.show();
            QApplication::processEvents();
            f.cbEinstAnzeige()->setCurrentIndex(closedWith);
            f.close();
        }
        for (int view : {0, 1}) {
            SCOPED_TRACE(QStringLiteral("closed with view %1, opened with %2").arg(closedWith).arg(view).toStdString());
            TfmAusw_Tour f(nullptr, db(), 5);
            f.Init(1, 0);
            // The view is chosen before the window is shown, so a layout applied on showing must
            // not override it.
            f.cbEinstAnzeige()->setCurrentIndex(view);
            f.show();
            QApplication::processEvents();
            EXPECT_EQ(laborColumnsShown(f), view > 0);
            // Flips the view, 0 to 1 or 1 to 0. Each of the four combinations is thus checked as
            // opened and again after a change in the running window.
            f.cbEinstAnzeige()->setCurrentIndex(1 - view);
            EXPECT_EQ(laborColumnsShown(f), view == 0);
        }
    }
}

TEST_P(AuswTourWindow, FilterDialogReadsBackWhatWasSet)
{
    const int m = dairy(31);
    TfmAuswTour_Filter f(db());
    f.Init({true, m, QStringLiteral("AB"), 4, QDate(2026, 3, 10)});
    f.show();
    QApplication::processEvents();
    EXPECT_EQ(f.mem().FieldByName(QStringLiteral("MOLKEREI"))->AsInteger(), m);
    tourShot(&f, QStringLiteral("fm_AuswTour_Filter"));
    // Typed in lower case on purpose: the result below has to return it as "XY".
    f.mem().FieldByName(QStringLiteral("BATCH_TW"))->SetAsString(QStringLiteral("xy"));
    // An emptied number comes back as 0, which the filter takes as no condition.
    f.mem().FieldByName(QStringLiteral("TOUR_NR"))->Clear();
    f.btnOK()->click();
    EXPECT_EQ(f.ModalResult(), mrOk);
    const kvTouren::TRecTourfilter r = f.Result();
    EXPECT_TRUE(r.Aktiv);
    EXPECT_EQ(r.Molkerei, m);
    EXPECT_EQ(r.BatchTW, QStringLiteral("XY"));
    EXPECT_EQ(r.TourNr, 0);
    EXPECT_EQ(r.PDatum, QDate(2026, 3, 10));
    // The same dialog is set up again with an inactive filter, and nothing of the accepted one may
    // remain in its result.
    f.Init({});
    EXPECT_FALSE(f.Result().Aktiv);
}

// Runs each test of the class against the embedded database, and the next line runs them again
// against a server.
INSTANTIATE_TEST_SUITE_P(Embedded, AuswTourWindow, ::testing::Values(FbMode::Embedded), fbModeName);
INSTANTIATE_TEST_SUITE_P(Server, AuswTourWindow, ::testing::Values(FbMode::Server), fbModeName);

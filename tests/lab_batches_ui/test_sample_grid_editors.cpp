// What the tour editor and the batch editor do alike on their sample grids, each case checked in
// both windows on one imported tour and its analyser file: a row with any selected cell is
// selected, the multiple-sample panel shows the supplier's other samples while shown and leaves
// its query closed while hidden, the remark box rests in the error tab, the sort order from the
// settings is applied at opening, a double click opens the sample editor, and a mark reaches the
// selected samples' values whatever the layout shows, with reason 0 written as no reason, the
// cancel marks of the load rules are saved without other changes, and an information view keeps
// its caption.
#include "database/plan_of.h"
#include "foundation/Hvs_ini.h"
#include "lab/batches/ui/fm_Laborwerte.h"
#include "lab/tours/ui/fm_TourBearb.h"
#include "lab_tours_ui/tours_ui_db.h"
#include "platform/ui/kv_actions.h"
#include "platform/ui/kv_grid.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QScopeGuard>
#include <gtest/gtest.h>

using namespace kvtest;

namespace {

template <class W = QWidget>
W *named(const QObject &o, const char *name)
{
    return o.findChild<W *>(QLatin1String(name));
}
bool setHemm(TfmTourBearb &f, int v) { return f.SetHemmstoff(v); }
bool setHemm(TfmLaborwerte &f, int v) { return f.SetHemm(v); }

class SampleGridEditors : public ToursUiDb {
protected:
    void SetUp() override
    {
        KV_SET_UP_BASE(ToursUiDb);
        // samples of one supplier within four hours are a multiple sample
        exec(QStringLiteral("update KV_LABOR set ABSTAND_MPROBE = 4 where ID = 1"));
        const QDate d(2026, 3, 10);
        const int m = dairy(78);
        for (int l : {801, 802, 803})
            members_ << supplier(m, l);
        const QList<int> tours = importTanker(QStringLiteral("TW0310.DAT"),
                                              {makHeader(4, 1, 1, 78, d, QStringLiteral("0500")),
                                               makSample(801, QStringLiteral("0510"), QStringLiteral("78000003"), 40, 1000),
                                               makSample(802, QStringLiteral("0520"), QStringLiteral("78000001"), 40, 1200),
                                               makSample(803, QStringLiteral("0530"), QStringLiteral("78000002"), 40, 800)});
        ASSERT_EQ(tours.size(), 1);
        tour_ = tours.first();
        lab_ = importLab(QStringLiteral("LAB0311.DAT"), d.addDays(1), {"78000003", "78000001", "78000002"});
        ASSERT_GT(lab_, 0);
        // the first supplier delivered again an hour later, on another tour
        ASSERT_EQ(importTanker(QStringLiteral("TW0310B.DAT"), {makHeader(5, 1, 1, 78, d, QStringLiteral("0600")),
                                                               makSample(801, QStringLiteral("0610"), QStringLiteral("78000004"), 40, 900)})
                      .size(),
                  1);
        for (const char *s : {"Bearbeiten Tour", "Bearbeiten Laborbatch"})
            Hvs_ini::IniFile().EraseSection(QString::fromLatin1(s));
    }
    void TearDown() override
    {
        TfmLaborwerte::SampleEditor = nullptr;
        TkvSampleGridForm::MarkDialog = nullptr;
        for (const char *s : {"Bearbeiten Tour", "Bearbeiten Laborbatch"})
            Hvs_ini::IniFile().EraseSection(QString::fromLatin1(s));
        ToursUiDb::TearDown();
    }
    // Runs check on the tour editor and on the batch editor, each freshly opened and loaded.
    template <class Check> void inBoth(Check check)
    {
        {
            SCOPED_TRACE("tour editor");
            TfmTourBearb f(nullptr, db(), 5, true);
            f.Load(tour_, 0, true);
            f.show();
            QApplication::processEvents();
            check(f, [&] { f.Load(tour_, 0, true); });
        }
        {
            SCOPED_TRACE("batch editor");
            TfmLaborwerte f(nullptr, db(), 5, true);
            f.Load(lab_, 0, true);
            f.show();
            QApplication::processEvents();
            check(f, [&] { f.Load(lab_, 0, true); });
        }
    }
    int tour_ = 0;
    int lab_ = 0;
    QList<int> members_;
};

TEST_P(SampleGridEditors, ARowWithASelectedCellIsSelected)
{
    inBoth([](auto &f, auto) {
        kvui::TkvGrid &g = *f.Grid();
        ASSERT_GE(g.Model()->rowCount(), 3);
        const int c = g.Model()->ColumnOfField(QStringLiteral("HEMM"));
        ASSERT_GE(c, 0);
        // one cell of the second row, as a click with the control key leaves it
        g.View()->setCurrentIndex(g.IndexOf(1, c));
        g.View()->selectionModel()->select(g.IndexOf(1, c), QItemSelectionModel::ClearAndSelect);
        EXPECT_EQ(f.SelectedRows(), QList<int>{1});
        EXPECT_TRUE(setHemm(f, 1));
        EXPECT_EQ(g.Model()->RowValue(1, QStringLiteral("HEMM")).toInt(), 1);
    });
}

TEST_P(SampleGridEditors, TheMultipleSamplePanelFollowsTheRowWhileShownOnly)
{
    const int member = members_.first();
    inBoth([member](auto &f, auto) {
        f.ShowMehrfachproben(true);
        ASSERT_TRUE(f.Rows().Locate(QStringLiteral("LIEF_MOLK"), member));
        QApplication::processEvents();
        EXPECT_TRUE(named(f, "pMProbe")->isVisible());
        ASSERT_TRUE(f.qMProbe().Active()) << "the shown panel never asked for the multiple samples";
        EXPECT_GE(f.qMProbe().RecordCount(), 1);
        EXPECT_GE(named<kvui::TkvGrid>(f, "vMProbe")->Model()->rowCount(), 1);
        f.ShowMehrfachproben(false);
        f.Rows().First();
        QApplication::processEvents();
        EXPECT_FALSE(named(f, "pMProbe")->isVisible());
        EXPECT_FALSE(f.qMProbe().Active()) << "the hidden panel still queries each row passed";
    });
}

TEST_P(SampleGridEditors, TheRemarkBoxRestsInTheErrorTab)
{
    inBoth([](auto &f, auto) {
        const struct {
            int Tab;
            bool Enabled;
        } cases[] = {{2, false}, {1, true}, {0, true}};
        for (const auto &c : cases) {
            f.SetFilterTab(c.Tab);
            EXPECT_EQ(named<QCheckBox>(f, "edFehlerInfo")->isEnabled(), c.Enabled) << c.Tab;
        }
    });
}

TEST_P(SampleGridEditors, TheSortOrderOfTheSettingsIsAppliedAtOpening)
{
    for (const char *s : {"Bearbeiten Tour", "Bearbeiten Laborbatch"})
        Hvs_ini::IniFile().WriteInteger(QString::fromLatin1(s), QStringLiteral("Sortierung"), 2);
    inBoth([](auto &f, auto) {
        EXPECT_EQ(named<QComboBox>(f, "cbSortierung")->currentIndex(), 2);
        EXPECT_EQ(f.Rows().SortedField(), QStringLiteral("BARCODE;PDATUM;PZEIT"));
        kvui::TkvGrid &g = *f.Grid();
        QStringList shown;
        for (int r = 0; r < g.Model()->rowCount(); ++r)
            shown << g.Model()->RowValue(r, QStringLiteral("BARCODE")).toString();
        QStringList sorted = shown;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(shown, sorted);
    });
}

TEST_P(SampleGridEditors, ADoubleClickOpensTheSampleEditor)
{
    int opened = 0;
    TfmLaborwerte::SampleEditor = [&opened](QWidget *, kvui::TkvGrid &, TDataSet &, int) {
        ++opened;
        return false;
    };
    inBoth([&opened](auto &f, auto) {
        opened = 0;
        kvui::TkvGrid &g = *f.Grid();
        const QModelIndex cell = g.IndexOf(1, g.Model()->ColumnOfField(QStringLiteral("FETT")));
        g.View()->setCurrentIndex(cell);
        f.Actions()->UpdateActions();
        emit g.View()->doubleClicked(cell);
        EXPECT_EQ(opened, 1);
    });
}

TEST_P(SampleGridEditors, AMarkReachesTheSelectedSamplesValuesShownOrNot)
{
    int reason = 0;
    TkvSampleGridForm::MarkDialog = [&reason](QWidget *, TAWertKZRec &rec) {
        if (rec.BKZ != 1)
            rec.BGR = reason;
        return true;
    };
    const QVariant null;
    const struct {
        const char *What;
        QAction *(TkvSampleGridForm::*Action)() const;
        const char *Focused;
        QList<int> Rows;
        int Layout; // "Alle", "Inh.", "Keime"
        int Reason;
        QList<std::pair<const char *, QVariant>> Expected; // fields of the selected rows
    } cases[] = {
        // "Keime" hides fat and protein: a cancelled sample still has them cancelled
        {"whole samples under the germ layout", &TkvSampleGridForm::acWert_Storno, "LIEF_MOLK", {0, 1}, 2, 3,
         {{"P_BKZ", 6}, {"P_BGR", 3}, {"FETT_BKZ", 6}, {"FETT_BGR", 3}, {"EIW_BKZ", 6}, {"EIW_BGR", 3}, {"MMENGE_BKZ", 6}}},
        {"whole sample without a reason", &TkvSampleGridForm::acWert_SProbe, "LIEF_MOLK", {2}, 0, 0,
         {{"P_BKZ", 7}, {"P_BGR", null}, {"MMENGE_BKZ", 7}, {"FETT_BKZ", 7}, {"FETT_BGR", null}, {"EIW_BKZ", 7}, {"EIW_BGR", null}}},
        {"one value without a reason", &TkvSampleGridForm::acWert_Del, "FETT", {1}, 1, 0,
         {{"FETT_BKZ", 8}, {"FETT_BGR", null}}},
        {"a reset of one value", &TkvSampleGridForm::acWert_Ruecksetzen, "EIW", {0, 2}, 0, 3,
         {{"EIW_BKZ", 1}, {"EIW_BGR", 1}}},
    };
    const QStringList fields = {"P_BKZ", "P_BGR", "MMENGE_BKZ", "FETT_BKZ", "FETT_BGR", "EIW_BKZ", "EIW_BGR"};
    inBoth([&](auto &f, auto reload) {
        kvui::TkvGrid &g = *f.Grid();
        for (const auto &c : cases) {
            SCOPED_TRACE(c.What);
            reload();
            f.SetLayoutTab(c.Layout);
            reason = c.Reason;
            ASSERT_EQ(g.Model()->rowCount(), 3);
            if (c.Layout == 2) {
                ASSERT_FALSE(g.ColumnVisible(g.Model()->ColumnOfField(QStringLiteral("FETT"))));
            }
            // the rows as loaded: what the mark must leave alone keeps its value
            QList<QHash<QString, QVariant>> want(3);
            for (int r = 0; r < 3; ++r) {
                ASSERT_FALSE(g.Model()->RowValue(r, QStringLiteral("FETT")).isNull()) << "row " << r << " has no fat to mark";
                for (const QString &n : fields)
                    want[r].insert(n, g.Model()->RowValue(r, n));
                if (c.Rows.contains(r))
                    for (const auto &[name, value] : c.Expected)
                        want[r].insert(QString::fromLatin1(name), value);
            }
            const int col = g.Model()->ColumnOfField(QString::fromLatin1(c.Focused));
            ASSERT_GE(col, 0);
            g.View()->setCurrentIndex(g.IndexOf(c.Rows.first(), col));
            g.View()->selectionModel()->clearSelection();
            for (int r : c.Rows)
                g.View()->selectionModel()->select(g.IndexOf(r, col), QItemSelectionModel::Select | QItemSelectionModel::Rows);
            f.Actions()->UpdateActions();
            QAction *action = (f.*c.Action)();
            ASSERT_TRUE(action->isEnabled());
            action->trigger();
            for (int r = 0; r < 3; ++r)
                for (const QString &n : fields) {
                    const QVariant got = g.Model()->RowValue(r, n), expected = want[r].value(n);
                    if (expected.isNull())
                        EXPECT_TRUE(got.isNull()) << "row " << r << ' ' << n.toStdString() << " is " << got.toString().toStdString();
                    else
                        EXPECT_EQ(got.toInt(), expected.toInt()) << "row " << r << ' ' << n.toStdString();
                }
        }
    });
}

TEST_P(SampleGridEditors, CancelMarksOfTheLoadRulesAreSavedWithoutOtherChanges)
{
    // the laboratory cancels a sample whose previous fat sample lies at most five days back
    exec(QStringLiteral("update KV_LABOR set FP_STORNO=1, FP_STORNO_INH=5, FP_STORNO_KZ=0 where ID=1"));
    const int lm = members_[1];
    const int u = gen("KV_ID");
    exec(QStringLiteral("insert into KV_UERGEBNIS(ID,LIEF_MOLK,PDATUM,P_BKZ,JOB) values(%1,%2,'2026-03-07 06:00:00',1,0)").arg(u).arg(lm));
    exec(QStringLiteral("insert into KV_UERG_AWERTE(ID,UERGEBNIS,ART,WERT,BKZ,JOB) values(gen_id(KV_ID,1),%1,1,3.9,1,0)").arg(u));
    const int p = scalar(QStringLiteral("select ID from KV_PROBE where TOUR=%1 and LIEF_MOLK=%2").arg(tour_).arg(lm)).toInt();
    ASSERT_GT(p, 0);
    const auto cancelledValues = [&] {
        return count(QStringLiteral("select count(*) from KV_PROBE_AWERTE where PROBE=%1 and BKZ=6 and BGR=5").arg(p));
    };
    TourBoxes boxes;
    inBoth([&](auto &f, auto) {
        kvui::TkvGrid &g = *f.Grid();
        int r = 0;
        while (r < g.Model()->rowCount() && g.Model()->RowValue(r, QStringLiteral("PROBE")).toInt() != p)
            ++r;
        ASSERT_LT(r, g.Model()->rowCount());
        ASSERT_EQ(g.Model()->RowValue(r, QStringLiteral("P_BKZ")).toInt(), 6) << "the load did not cancel the sample";
        EXPECT_EQ(g.Model()->RowValue(r, QStringLiteral("FETT_BGR")).toInt(), 5);
        EXPECT_FALSE(f.Modified());
        ASSERT_EQ(cancelledValues(), 0);
        named<QPushButton>(f, "btnFertig")->click();
        EXPECT_EQ(f.ModalResult(), mrOk);
        EXPECT_EQ(scalar(QStringLiteral("select P_BKZ from KV_PROBE where ID=%1").arg(p)).toInt(), 6);
        EXPECT_EQ(cancelledValues(), 2) << "fat and protein";
        EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(QLatin1Char('\n')).toStdString();
        // the next editor starts from the marks as imported
        exec(QStringLiteral("update KV_PROBE set P_BKZ=1, P_BGR=1 where ID=%1").arg(p));
        exec(QStringLiteral("update KV_PROBE_AWERTE set BKZ=1, BGR=1 where PROBE=%1").arg(p));
    });
}

// Every statement either editor prepares while it opens, shows the supplier's other samples,
// steps through the rows and saves a mark finds its rows through an index that leads with the
// tour, batch, sample or membership: none reads a table of samples, values or results in full,
// nor walks a whole index of one in its order.
TEST_P(SampleGridEditors, NoStatementReadsTheHistoryInFull)
{
    TkvSampleGridForm::MarkDialog = [](QWidget *, TAWertKZRec &) { return true; };
    TourBoxes boxes;
    kv::fb::PlanRecorder recorder;
    inBoth([&](auto &f, auto) {
        f.ShowMehrfachproben(true);
        kvui::TkvGrid &g = *f.Grid();
        for (int r = 0; r < g.Model()->rowCount(); ++r) {
            g.View()->setCurrentIndex(g.IndexOf(r, g.Model()->ColumnOfField(QStringLiteral("FETT"))));
            QApplication::processEvents();
        }
        g.View()->selectionModel()->select(g.IndexOf(0, g.Model()->ColumnOfField(QStringLiteral("FETT"))),
                                           QItemSelectionModel::ClearAndSelect);
        f.Actions()->UpdateActions();
        f.acWert_Del()->trigger();
        named<QPushButton>(f, "btnFertig")->click();
    });
    const auto seen = recorder.entries();
    for (const char *read : {"KVP_I_TOUR", "KVP_I_BATCH"})
        EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [&](const auto &e) { return e.sql.contains(QLatin1String(read)); }))
            << read << " was not run";
    const QStringList found = HistoryReadsInFull(recorder, HistoryIndexes(db()));
    EXPECT_TRUE(found.isEmpty()) << found.join(QLatin1Char('\n')).toStdString();
}

TEST_P(SampleGridEditors, AnInformationViewKeepsItsCaptionAfterLoading)
{
    TfmTourBearb tour(nullptr, db(), 5, true);
    tour.SetInfomodus(true);
    tour.Load(tour_, 0, true);
    EXPECT_EQ(tour.windowTitle(), QStringLiteral("Tour - Info"));
    TfmLaborwerte batch(nullptr, db(), 5, true);
    batch.SetMode(1);
    batch.Load(lab_, 0, true);
    EXPECT_EQ(batch.windowTitle(), QStringLiteral("Labordatei - Info"));
    // the editing view shows how long the load took
    TfmLaborwerte edit(nullptr, db(), 5, true);
    edit.Load(lab_, 0, true);
    EXPECT_TRUE(edit.windowTitle().startsWith(QStringLiteral("Labordatei bearbeiten ("))) << edit.windowTitle().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Engines, SampleGridEditors, ::testing::Values(FbMode::Embedded), fbModeName);

} // namespace

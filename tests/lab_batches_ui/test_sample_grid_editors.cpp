// What the tour editor and the batch editor do alike on their sample grids, each case checked in
// both windows on one imported tour and its analyser file: a row with any selected cell is
// selected, the multiple-sample panel shows the supplier's other samples while shown and leaves
// its query closed while hidden, the remark box rests in the error tab, the sort order from the
// settings is applied at opening, and a double click opens the sample editor.
#include "foundation/Hvs_ini.h"
#include "lab/batches/ui/fm_Laborwerte.h"
#include "lab/tours/ui/fm_TourBearb.h"
#include "lab_tours_ui/tours_ui_db.h"
#include "platform/ui/kv_actions.h"
#include "platform/ui/kv_grid.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QScopeGuard>
#include <gtest/gtest.h>

using namespace kvtest;

namespace {

kvui::TkvGrid &gridOf(TfmTourBearb &f) { return *f.vTour; }
kvui::TkvGrid &gridOf(TfmLaborwerte &f) { return *f.vLabBatch; }
TMemData &rowsOf(TfmTourBearb &f) { return f.memTour; }
TMemData &rowsOf(TfmLaborwerte &f) { return f.memLabBatch; }
bool setHemm(TfmTourBearb &f, int v) { return f.SetHemmstoff(v); }
bool setHemm(TfmLaborwerte &f, int v) { return f.SetHemm(v); }

class SampleGridEditors : public ToursUiDb {
protected:
    void SetUp() override
    {
        ToursUiDb::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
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
            f.LoadTour(tour_, 0, true);
            f.show();
            QApplication::processEvents();
            check(f, [&] { f.LoadTour(tour_, 0, true); });
        }
        {
            SCOPED_TRACE("batch editor");
            TfmLaborwerte f(nullptr, db(), 5, true);
            f.LoadBatch(lab_, 0, true);
            f.show();
            QApplication::processEvents();
            check(f, [&] { f.LoadBatch(lab_, 0, true); });
        }
    }
    int tour_ = 0;
    int lab_ = 0;
    QList<int> members_;
};

TEST_P(SampleGridEditors, ARowWithASelectedCellIsSelected)
{
    inBoth([](auto &f, auto) {
        kvui::TkvGrid &g = gridOf(f);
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
        ASSERT_TRUE(rowsOf(f).Locate(QStringLiteral("LIEF_MOLK"), member));
        QApplication::processEvents();
        EXPECT_TRUE(f.pMProbe->isVisible());
        ASSERT_TRUE(f.qMProbe.Active()) << "the shown panel never asked for the multiple samples";
        EXPECT_GE(f.qMProbe.RecordCount(), 1);
        EXPECT_GE(f.vMProbe->Model()->rowCount(), 1);
        f.ShowMehrfachproben(false);
        rowsOf(f).First();
        QApplication::processEvents();
        EXPECT_FALSE(f.pMProbe->isVisible());
        EXPECT_FALSE(f.qMProbe.Active()) << "the hidden panel still queries each row passed";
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
            EXPECT_EQ(f.edFehlerInfo->isEnabled(), c.Enabled) << c.Tab;
        }
    });
}

TEST_P(SampleGridEditors, TheSortOrderOfTheSettingsIsAppliedAtOpening)
{
    for (const char *s : {"Bearbeiten Tour", "Bearbeiten Laborbatch"})
        Hvs_ini::IniFile().WriteInteger(QString::fromLatin1(s), QStringLiteral("Sortierung"), 2);
    inBoth([](auto &f, auto) {
        EXPECT_EQ(f.cbSortierung->currentIndex(), 2);
        EXPECT_EQ(rowsOf(f).SortedField(), QStringLiteral("BARCODE;PDATUM;PZEIT"));
        kvui::TkvGrid &g = gridOf(f);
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
        kvui::TkvGrid &g = gridOf(f);
        const QModelIndex cell = g.IndexOf(1, g.Model()->ColumnOfField(QStringLiteral("FETT")));
        g.View()->setCurrentIndex(cell);
        f.Actions->UpdateActions();
        emit g.View()->doubleClicked(cell);
        EXPECT_EQ(opened, 1);
    });
}

INSTANTIATE_TEST_SUITE_P(Engines, SampleGridEditors, ::testing::Values(FbMode::Embedded), fbModeName);

} // namespace

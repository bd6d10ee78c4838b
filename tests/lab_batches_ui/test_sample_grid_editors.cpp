// What the tour editor and the batch editor do alike on their sample grids, each case checked in
// both windows on one imported tour and its analyser file: a row with any selected cell is
// selected, a hidden multiple-sample panel leaves its query closed, the remark box rests in the
// error tab, the sort order from the settings is applied at opening, and a load forgets the
// selection made on the rows before.
#include "foundation/Hvs_ini.h"
#include "lab/batches/ui/fm_Laborwerte.h"
#include "lab/tours/ui/fm_TourBearb.h"
#include "lab_tours_ui/tours_ui_db.h"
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
        const QDate d(2026, 3, 10);
        const int m = dairy(78);
        for (int l : {801, 802, 803})
            supplier(m, l);
        const QList<int> tours = importTanker(QStringLiteral("TW0310.DAT"),
                                              {makHeader(4, 1, 1, 78, d, QStringLiteral("0500")),
                                               makSample(801, QStringLiteral("0510"), QStringLiteral("78000003"), 40, 1000),
                                               makSample(802, QStringLiteral("0520"), QStringLiteral("78000001"), 40, 1200),
                                               makSample(803, QStringLiteral("0530"), QStringLiteral("78000002"), 40, 800)});
        ASSERT_EQ(tours.size(), 1);
        tour_ = tours.first();
        lab_ = importLab(QStringLiteral("LAB0311.DAT"), d.addDays(1), {"78000003", "78000001", "78000002"});
        ASSERT_GT(lab_, 0);
        for (const char *s : {"Bearbeiten Tour", "Bearbeiten Laborbatch"})
            Hvs_ini::IniFile().EraseSection(QString::fromLatin1(s));
    }
    void TearDown() override
    {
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

TEST_P(SampleGridEditors, AHiddenMultipleSamplePanelLeavesItsQueryClosed)
{
    inBoth([](auto &f, auto) {
        f.ShowMehrfachproben(true);
        rowsOf(f).First();
        rowsOf(f).Next();
        QApplication::processEvents();
        EXPECT_TRUE(f.pMProbe->isVisible());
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

TEST_P(SampleGridEditors, ALoadForgetsTheSelectionOfTheRowsBefore)
{
    inBoth([](auto &f, auto reload) {
        kvui::TkvGrid &g = gridOf(f);
        const int c = g.Model()->ColumnOfField(QStringLiteral("HEMM"));
        g.View()->setCurrentIndex(g.IndexOf(0, c));
        for (int r : {0, 2})
            g.View()->selectionModel()->select(g.IndexOf(r, c), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        ASSERT_EQ(f.SelectedRows(), (QList<int>{0, 2}));
        reload();
        EXPECT_FALSE(f.SelectedRows().contains(2)) << "the load kept a selection of the rows before";
    });
}

INSTANTIATE_TEST_SUITE_P(Engines, SampleGridEditors, ::testing::Values(FbMode::Embedded), fbModeName);

} // namespace

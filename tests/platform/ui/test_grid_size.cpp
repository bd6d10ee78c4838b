// The room a grid asks of its window: a few rows are shown whole, without scroll bars, even when
// the window is as small as its layout allows; no caption of a column or a band is cut, however
// the window shows and sizes its columns; fixed bands never crowd out the part that scrolls.
#include "platform/data/kv_datasource.h"
#include "platform/data/kv_memdata.h"
#include "platform/ui/kv_grid.h"
#include "platform/ui/kv_gui_test.h"

#include <QApplication>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>

namespace {

struct Case {
    const char *name;
    bool bands;
    bool footer;
    bool wide;  // wider than the window: the horizontal scroll bar takes its room
};

TEST(GridSize, TwoRowsNeedNoScrollBarsInTheSmallestWindow)
{
    const Case cases[] = {{"plain", false, false, false},
                          {"bands", true, false, false},
                          {"bands and footer", true, true, false},
                          {"wide with bands and footer", true, true, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TMemData ds;
        ds.AddField("NR", ftInteger);
        ds.AddField("NAME", ftString, 30);
        ds.AddField("MENGE", ftInteger);
        ds.Open();
        for (int i = 1; i <= 2; ++i) {
            ds.Append();
            ds.FieldByName("NR")->SetAsInteger(i);
            ds.FieldByName("NAME")->SetAsString(QStringLiteral("Zeile %1").arg(i));
            ds.FieldByName("MENGE")->SetAsInteger(10 * i);
            ds.Post();
        }
        TDataSource src;
        src.SetDataSet(&ds);

        // beside a widget that takes all the room it gets
        QWidget window;
        auto *lay = new QVBoxLayout(&window);
        auto *grid = new kvui::TkvGrid;
        lay->addWidget(grid);
        lay->addWidget(new QPlainTextEdit, 1);
        grid->SetDataSource(&src);
        QList<kvui::TkvColumn> cols;
        for (const char *f : {"NR", "NAME", "MENGE"}) {
            cols << kvui::TkvColumn(QString::fromLatin1(f));
            cols.last().Band = c.bands ? (cols.size() == 1 ? 0 : 1) : -1;
        }
        if (c.footer)
            cols.last().Summary = kvui::TkvColumn::skSum;
        if (c.wide)
            cols[1].Width = 900;
        grid->SetColumns(cols);
        if (c.bands)
            grid->SetBands({{QStringLiteral("Nummer")}, {QStringLiteral("Angaben")}});
        window.resize(window.minimumSizeHint().expandedTo(QSize(500, 0)));
        window.show();
        QApplication::processEvents();

        QTableView *view = grid->View();
        EXPECT_FALSE(view->verticalScrollBar()->isVisible()) << "height " << view->viewport()->height();
        EXPECT_EQ(view->horizontalScrollBar()->isVisible(), c.wide);
        EXPECT_LE(view->visualRect(view->model()->index(1, 0)).bottom(), view->viewport()->height());
    }
}

TEST(GridSize, CaptionsOfColumnsAreNotCut)
{
    TMemData ds;
    ds.AddField("PNR_LAB", ftInteger);
    ds.AddField("GW", ftInteger);
    ds.AddField("ANZ", ftInteger);
    ds.Open();
    TDataSource src;
    src.SetDataSet(&ds);
    kvui::TkvGrid grid;
    grid.SetDataSource(&src);
    QList<kvui::TkvColumn> cols;
    const std::pair<const char *, const char *> fields[] = {
        {"PNR_LAB", "PNr-Lab"}, {"GW", "Grenzwert"}, {"ANZ", "min. Anzahl Proben pro Monat"}};
    for (const auto &[field, caption] : fields) {
        cols << kvui::TkvColumn(QString::fromLatin1(field));
        cols.last().Caption = QString::fromUtf8(caption);
        cols.last().Width = 20;
        cols.last().Band = int(cols.size()) - 1;
    }
    grid.SetColumns(cols);
    grid.resize(1200, 200);
    grid.show();
    QApplication::processEvents();
    const QFontMetrics fm(grid.View()->horizontalHeader()->font());
    for (int c = 0; c < cols.size(); ++c)
        EXPECT_GE(grid.ColumnRect(c).width(), fm.horizontalAdvance(cols[c].Caption)) << cols[c].Caption.toStdString();
}

// Bands whose captions are wider than their columns (a fixed one, a bold one, one over a single
// column), in a grid built without any sizing helper: each band is as wide as its caption after
// whatever a window or its user does to the columns.
TEST(GridSize, CaptionsOfBandsAreNotCut)
{
    TMemData ds;
    for (const char *f : {"PNR", "STATUS", "KZ", "GR", "GW", "ANZ"})
        ds.AddField(f, ftInteger);
    ds.Open();
    TDataSource src;
    src.SetDataSet(&ds);
    using Step = std::function<void(kvui::TkvGrid &)>;
    const std::pair<const char *, Step> steps[] = {
        {"as built", [](kvui::TkvGrid &) {}},
        {"a column of a band hidden", [](kvui::TkvGrid &g) { g.SetColumnVisible(3, false); }},
        {"a hidden column shown again", [](kvui::TkvGrid &g) {
             g.SetColumnVisible(3, false);
             g.SetColumnVisible(3, true);
         }},
        {"a column narrowed by hand", [](kvui::TkvGrid &g) { g.View()->setColumnWidth(2, 5); }},
        {"a fixed column narrowed by the window", [](kvui::TkvGrid &g) { g.SetColumnWidth(0, 5); }},
        {"a stored layout of narrow columns", [](kvui::TkvGrid &g) {
             g.RestoreLayout(QStringLiteral("PNR;5;1;0\nSTATUS;5;1;1\nKZ;5;1;2\nGR;5;1;3\nGW;5;1;4\nANZ;5;1;5"));
         }},
    };
    for (const auto &[name, step] : steps) {
        SCOPED_TRACE(name);
        const bool asBuilt = &step == &steps[0].second;
        kvui::TkvGrid grid;
        grid.SetDataSource(&src);
        grid.SetBands({{QStringLiteral("Probe"), true}, {QStringLiteral("Batchprobenstatus der Labordatei")},
                       {QStringLiteral("Grenzwert"), false, true, true}, {QStringLiteral("Proben")}});
        QList<kvui::TkvColumn> cols;
        for (const auto &[field, band] : {std::pair{"PNR", 0}, {"STATUS", 0}, {"KZ", 1}, {"GR", 1}, {"GW", 2}, {"ANZ", 3}}) {
            cols << kvui::TkvColumn(QString::fromLatin1(field));
            cols.last().Caption = QStringLiteral("x");
            cols.last().Width = 20;
            cols.last().Band = band;
        }
        grid.SetColumns(cols);
        grid.resize(1300, 200);
        grid.show();
        step(grid);
        QApplication::processEvents();
        for (int b = 0; b < grid.Bands().size(); ++b) {
            QFont font = grid.font();
            font.setBold(grid.Bands()[b].Bold);
            EXPECT_GE(grid.BandRect(b).width(), QFontMetrics(font).horizontalAdvance(grid.Bands()[b].Caption))
                << grid.Bands()[b].Caption.toStdString();
        }
        if (!asBuilt)
            continue;
        EXPECT_EQ(grid.ColumnWidth(2), grid.ColumnWidth(3)) << "the columns of a band share its caption's room";
        if (const QString shots = qEnvironmentVariable("KV_UI_SHOTS"); !shots.isEmpty())
            grid.grab().save(shots + QStringLiteral("/grid_band_captions.png"));
    }
}

// Fixed bands wider than the window: the fixed part keeps its leftmost bands that fit and leaves
// the scrolling part a third of the grid and room for its widest column; the other fixed bands
// scroll with the rest, every column can still be scrolled to, and all are fixed again once the
// window is wide enough.
TEST(GridSize, FixedBandsLeaveTheScrollingPartRoom)
{
    struct FixedCase {
        const char *name;
        int width;
        QList<int> fixedWidths;
        int widestScrolling; // one scrolling column this wide, the others 80
        int stayFixed;
    };
    const FixedCase cases[] = {
        {"all fit", 1200, {100, 100}, 80, 2},
        {"wider than the window", 600, {150, 150, 150, 150}, 80, 2},
        {"the window narrower than one fixed band", 200, {150, 150}, 80, 0},
        {"small scrolling columns", 900, {200, 200, 150}, 80, 3},
        {"a wide scrolling column keeps its room", 900, {200, 200, 150}, 400, 2},
        {"a scrolling column wider than the window asks half", 900, {200, 200, 150}, 1200, 2},
    };
    const int kWide = 2400;
    for (const FixedCase &c : cases) {
        SCOPED_TRACE(c.name);
        TMemData ds;
        const int scrolling = 12;
        const int columns = int(c.fixedWidths.size()) + scrolling;
        for (int i = 0; i < columns; ++i)
            ds.AddField(QStringLiteral("F%1").arg(i), ftInteger);
        ds.Open();
        ds.Append();
        for (int i = 0; i < columns; ++i)
            ds.FieldByName(QStringLiteral("F%1").arg(i))->SetAsInteger(i);
        ds.Post();
        TDataSource src;
        src.SetDataSet(&ds);
        // a window as the grid's parent: its layout asks the grid how narrow it may be
        QWidget window;
        auto *lay = new QVBoxLayout(&window);
        lay->setContentsMargins(0, 0, 0, 0);
        kvui::TkvGrid &grid = *new kvui::TkvGrid;
        lay->addWidget(&grid);
        grid.SetDataSource(&src);
        QList<kvui::TkvGridBand> bands;
        QList<kvui::TkvColumn> cols;
        QList<int> widths;
        for (int i = 0; i < columns; ++i) {
            const bool fixed = i < c.fixedWidths.size();
            bands.append({QStringLiteral("B%1").arg(i), fixed});
            cols << kvui::TkvColumn(QStringLiteral("F%1").arg(i));
            cols.last().Caption = QStringLiteral("x");
            cols.last().Band = i;
            cols.last().Width = fixed ? c.fixedWidths[i] : i == columns - 1 ? c.widestScrolling : 80;
            widths << cols.last().Width;
        }
        grid.SetBands(bands);
        grid.SetColumns(cols);
        window.resize(kWide, 300);
        window.show();
        QApplication::processEvents();

        // Columns in the fixed view, each shown in one view only, all as wide as given.
        const auto fixedNow = [&] {
            int n = 0;
            for (int i = 0; i < columns; ++i) {
                const bool inFixed = grid.FixedView()->isVisible() && !grid.FixedView()->isColumnHidden(i);
                EXPECT_NE(inFixed, !grid.View()->isColumnHidden(i)) << "column " << i;
                EXPECT_EQ(grid.ColumnWidth(i), widths[i]) << "column " << i;
                n += inFixed;
                if (inFixed) {
                    EXPECT_EQ(i, n - 1) << "the fixed part is the leftmost bands";
                }
            }
            return n;
        };
        EXPECT_EQ(fixedNow(), c.fixedWidths.size()) << "wide window";

        window.resize(c.width, 300);
        QApplication::processEvents();
        ASSERT_EQ(grid.width(), c.width);
        EXPECT_EQ(fixedNow(), c.stayFixed) << "window " << c.width;
        const int fixedPart = grid.FixedView()->isVisible() ? grid.FixedView()->width() : 0;
        EXPECT_LE(fixedPart, c.width - c.width / 3);
        QTableView *view = grid.View();
        for (int i = 0; i < columns; ++i) {
            if (view->isColumnHidden(i))
                continue;
            const QModelIndex cell = view->model()->index(0, i);
            view->scrollTo(cell);
            const QRect r = view->visualRect(cell);
            EXPECT_TRUE(view->viewport()->rect().intersects(r)) << "column " << i << " out of reach";
            if (widths[i] <= view->viewport()->width()) {
                EXPECT_TRUE(view->viewport()->rect().contains(r)) << "column " << i << " not seen whole";
            }
        }

        window.resize(kWide, 300);
        QApplication::processEvents();
        EXPECT_EQ(fixedNow(), c.fixedWidths.size()) << "wide again";
    }
}

} // namespace

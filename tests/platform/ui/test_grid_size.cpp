// The room a grid asks of its window: a few rows are shown whole, without scroll bars, even when
// the window is as small as its layout allows; no caption of a column or a band is cut, however
// the window shows and sizes its columns.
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

} // namespace

// The room a grid asks of its window: a few rows are shown whole, without scroll bars, even when
// the window is as small as its layout allows; no caption of a column is cut (bands: the grid helper).
#include "platform/data/kv_datasource.h"
#include "platform/data/kv_memdata.h"
#include "platform/ui/kv_grid.h"
#include "platform/ui/kv_gui_test.h"

#include <QApplication>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QVBoxLayout>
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

} // namespace

// Merged cells over consecutive rows, rows the user cannot select and indicators painted in
// cells, on a memory table as the tour lists fill them.
#include "platform/data/kv_datasource.h"
#include "platform/data/kv_memdata.h"
#include "platform/ui/kv_grid.h"
#include "platform/ui/kv_gui_test.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QHeaderView>
#include <array>
#include <gtest/gtest.h>

namespace {

// Drives a grid over a six-row memory table and checks merged cells, rows that cannot be chosen,
// painted indicators, footers, reloading and text alignment. The fixture links dataset, source and
// grid, and most tests change the dataset or send key and mouse events, then read the result back
// from the grid's models and its view. Updates may reach the view through the event loop, so
// processEvents usually stands between a change and its check. Row numbers count from 0 while
// tours count from 1, so at the start row 2 is tour 3. The last two tests build a smaller dataset
// and grid of their own.
struct TourRows {
    TMemData ds;
    TDataSource src;
    // Declared after the dataset and the source, so it is destroyed before them and never outlives
    // what it reads.
    kvui::TkvGrid grid;
    TourRows()
    {
        ds.AddField("TOUR", ftInteger);
        ds.AddField("TWAGEN", ftInteger);
        ds.AddField("BATCH_TW", ftString, 30);
        ds.AddField("BATCHLAB", ftInteger);
        ds.AddField("BATCH_LABOR", ftString, 30);
        ds.AddField("WERT", ftInteger);
        ds.AddField("BEMERKUNG", ftString, 60);
        ds.Open();
        // tour, tanker batch, laboratory batch (0: none)
        append({{1, 10, 100, 5}, {2, 10, 100, -1}, {3, 10, 0, 7}, {4, 11, 0, 2}, {5, 11, 101, 9}, {6, 12, 101, 3}});
        // Appending leaves the cursor on tour 6; the tests start from the first row.
        ds.First();
        src.SetDataSet(&ds);
        grid.SetDataSource(&src);
        QList<kvui::TkvColumn> cols;
        for (const char *f : {"BATCH_TW", "TOUR", "WERT", "BATCH_LABOR", "BEMERKUNG"})
            cols << kvui::TkvColumn(QString::fromLatin1(f));
        grid.SetColumns(cols);
        // The second argument names the field whose equal neighbours belong together. TWAGEN and
        // BATCHLAB are not among the shown columns, so the grid has to read them from the dataset.
        grid.AddMergedCells({QStringLiteral("BATCH_TW")}, QStringLiteral("TWAGEN"));
        grid.AddMergedCells({QStringLiteral("BATCH_LABOR")}, QStringLiteral("BATCHLAB"));
        grid.resize(640, 320);
        grid.show();
        QApplication::processEvents();
    }
    void append(const std::vector<std::array<int, 4>> &rows)
    {
        for (const auto &r : rows) {
            ds.Append();
            ds.FieldByName("TOUR")->SetAsInteger(r[0]);
            ds.FieldByName("TWAGEN")->SetAsInteger(r[1]);
            ds.FieldByName("BATCH_TW")->SetAsString(QStringLiteral("TW%1.DAT").arg(r[1]));
            // For 0 both laboratory fields stay NULL. Tours 3 and 4 are such neighbours, which is
            // what lets the tests tell a NULL batch from two equal ones.
            if (r[2] > 0) {
                ds.FieldByName("BATCHLAB")->SetAsInteger(r[2]);
                ds.FieldByName("BATCH_LABOR")->SetAsString(QStringLiteral("LAB%1").arg(r[2]));
            }
            ds.FieldByName("WERT")->SetAsInteger(r[3]);
            ds.FieldByName("BEMERKUNG")->SetAsString(QStringLiteral("Bemerkung zu Tour %1").arg(r[0]));
            ds.Post();
        }
    }
    // Closed and opened again with other rows, as a query reads them.
    void reopen(const std::vector<std::array<int, 4>> &rows)
    {
        ds.Close();
        ds.Open();
        // With the controls off the rows reach the grid together at EnableControls, when First has
        // already put the cursor on row 0.
        ds.DisableControls();
        append(rows);
        ds.First();
        ds.EnableControls();
        QApplication::processEvents();
    }
    int col(const char *f) const { return grid.Model()->ColumnOfField(QString::fromLatin1(f)); }
    // Row spans of a column in display order.
    std::vector<int> spans(const char *f) const
    {
        // The first row of a merged run holds its length, the rows it covers hold 0 and a cell on
        // its own holds 1. Added up, the values give the row count: 3, 0, 0, 2, 0, 1 makes 6.
        std::vector<int> out;
        for (int r = 0; r < grid.Model()->rowCount(); ++r)
            out.push_back(grid.MergedRowSpan(r, col(f)));
        return out;
    }
    void shot(const QString &name)
    {
        // Writes a picture only when KV_UI_SHOTS names a directory, so an ordinary run leaves no
        // files behind.
        if (const QString dir = qEnvironmentVariable("KV_UI_SHOTS"); !dir.isEmpty())
            grid.grab().save(QDir(dir).filePath(name));
    }
};

} // namespace

// Only neighbours in display order merge, so every sort or filter must have the spans worked out
// anew. The same six rows are taken through three orders and one gap.
TEST(GridCells, CellsMergeOverRowsOfOneBatchAndFollowSortAndFilter)
{
    TourRows t;
    // The tanker batches read 10 10 10 11 11 12, giving runs of three, two and one. The laboratory
    // batches read 100 100 NULL NULL 101 101.
    EXPECT_EQ(t.spans("BATCH_TW"), (std::vector<int>{3, 0, 0, 2, 0, 1}));
    EXPECT_EQ(t.spans("BATCH_LABOR"), (std::vector<int>{2, 0, 1, 1, 2, 0})) << "a NULL batch never merges";
    EXPECT_EQ(t.spans("TOUR"), (std::vector<int>(6, 1)));
    // Asks the table view itself, as the spans above are the grid's own calculation and the view
    // has to be told of them.
    EXPECT_EQ(t.grid.View()->rowSpan(0, t.col("BATCH_TW")), 3);

    t.ds.SetSortedField(QStringLiteral("WERT"));
    QApplication::processEvents();
    // WERT order: tours 2, 4, 6, 1, 3, 5 (tanker batches 10 11 12 10 10 11)
    EXPECT_EQ(t.spans("BATCH_TW"), (std::vector<int>{1, 1, 1, 2, 0, 1}));
    // In this order the laboratory batches read 100, NULL, 101, 100, NULL, 101: no two equal ones
    // touch, so every cell stands alone.
    EXPECT_EQ(t.spans("BATCH_LABOR"), (std::vector<int>(6, 1)));
    // The second argument turns the order round: tours 6 to 1, with tanker batches 12 11 11 10 10
    // 10.
    t.ds.SetSortedField(QStringLiteral("TOUR"), true);
    QApplication::processEvents();
    EXPECT_EQ(t.spans("BATCH_TW"), (std::vector<int>{1, 2, 0, 3, 0, 0}));
    EXPECT_EQ(t.spans("BATCH_LABOR"), (std::vector<int>{2, 0, 1, 1, 2, 0}));

    t.ds.OnFilterRecord = [](TDataSet &ds, bool &accept) { accept = ds.FieldByName("TOUR")->AsInteger() != 2; };
    t.ds.SetFiltered(true);
    QApplication::processEvents();
    // tours 6 5 4 3 1: the gap left by tour 2 keeps 3 and 1 together
    EXPECT_EQ(t.spans("BATCH_TW"), (std::vector<int>{1, 2, 0, 2, 0}));
    // Tour 1 has lost its partner tour 2 and stands alone at the end, while tours 6 and 5 still
    // share batch 101.
    EXPECT_EQ(t.spans("BATCH_LABOR"), (std::vector<int>{2, 0, 1, 1, 1}));
}

TEST(GridCells, UnselectableRowsAreSteppedOverAndCannotBeEdited)
{
    TourRows t;
    // Two reasons to refuse a row, side by side: row 1 by its value, WERT being -1, and row 2 by
    // its position. Together they make a gap of two rows for the cursor to cross.
    t.grid.SetRowSelectable([&t](int row) { return t.grid.Model()->RowValue(row, QStringLiteral("WERT")).toInt() >= 0 && row != 2; });
    const int wert = t.col("WERT");
    EXPECT_FALSE(t.grid.GroupModel()->flags(t.grid.IndexOf(1, wert)) & Qt::ItemIsSelectable);
    // Refusing selection takes away editing too, so a value in such a row cannot be changed by
    // typing.
    EXPECT_FALSE(t.grid.GroupModel()->flags(t.grid.IndexOf(1, wert)) & Qt::ItemIsEditable);
    EXPECT_TRUE(t.grid.GroupModel()->flags(t.grid.IndexOf(3, wert)) & Qt::ItemIsSelectable);

    QTableView *v = t.grid.View();
    v->setFocus();
    v->setCurrentIndex(t.grid.IndexOf(0, wert));
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(v, &down);
    EXPECT_EQ(t.grid.Model()->CurrentRow(), 3) << "rows 1 and 2 are stepped over";
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QApplication::sendEvent(v, &up);
    EXPECT_EQ(t.grid.Model()->CurrentRow(), 0);
    QApplication::sendEvent(v, &up);
    EXPECT_EQ(t.grid.Model()->CurrentRow(), 0) << "nothing selectable above: the cursor stays";
}

// Both cases run on the same grid, read-only first: the key must leave the six rows alone before
// it is allowed to add the seventh.
TEST(GridCells, EinfgAddsARowOnlyWhereTheGridTakesTyping)
{
    TourRows t;
    QTableView *v = t.grid.View();
    v->setFocus();
    v->setCurrentIndex(t.grid.IndexOf(2, t.col("WERT")));
    const auto einfg = [v] {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Insert, Qt::NoModifier);
        QApplication::sendEvent(v, &key);
        QApplication::processEvents();
    };
    const struct {
        bool readOnly;
        int rows;
    } cases[] = {{true, 6}, {false, 7}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.readOnly ? "read-only" : "takes typing");
        t.grid.SetReadOnly(c.readOnly);
        einfg();
        // The count takes in the row still being entered, so it reads 7 before anything is posted.
        EXPECT_EQ(t.ds.DisplayCount(), c.rows);
        EXPECT_EQ(t.ds.State() == dsInsert, !c.readOnly);
    }
    // The cursor stood in WERT, the third column; the new row moves it to the first one, where
    // typing begins.
    EXPECT_EQ(v->currentIndex().column(), t.col("BATCH_TW")) << "the cursor in the new row's first cell";
    // The view's row is translated to the dataset's row before comparing, as the group model
    // between them may number rows differently.
    EXPECT_EQ(t.grid.GroupModel()->SourceRow(v->currentIndex().row()), t.grid.Model()->CurrentRow());
    // the row typed and kept, Einfg makes the next one
    t.ds.FieldByName("TOUR")->SetAsInteger(7);
    t.ds.Post();
    einfg();
    EXPECT_EQ(t.ds.DisplayCount(), 8);
    EXPECT_EQ(t.ds.State(), dsInsert);
}

TEST(GridCells, AnIndicatorIsPaintedAtTheTopLeftOfItsCell)
{
    TourRows t;
    const int wert = t.col("WERT");
    // The callback returns the indicator's number, or -1 for none. WERT 7 in row 2 gives 1, WERT
    // -1 in row 1 gives 0 and WERT 5 in row 0 gives -1; a value of exactly 6 would also give none.
    t.grid.SetCellIndicator([&t](int row, const QString &field) {
        if (field != QLatin1String("WERT"))
            return -1;
        const int v = t.grid.Model()->RowValue(row, field).toInt();
        return v > 6 ? 1 : v < 0 ? 0 : -1;
    });
    EXPECT_EQ(t.grid.CellIndicator(2, wert), 1);
    EXPECT_EQ(t.grid.CellIndicator(1, wert), 0);
    EXPECT_EQ(t.grid.CellIndicator(0, wert), -1);
    EXPECT_EQ(t.grid.CellIndicator(2, t.col("TOUR")), -1);
    QApplication::processEvents();
    // The viewport is grabbed rather than the whole grid because visualRect answers in viewport
    // coordinates; headers would shift every cell.
    const QImage img = t.grid.View()->viewport()->grab().toImage();
    const QRect up = t.grid.View()->visualRect(t.grid.IndexOf(2, wert));
    const QRect down = t.grid.View()->visualRect(t.grid.IndexOf(1, wert));
    const QRect none = t.grid.View()->visualRect(t.grid.IndexOf(0, wert));
    // Counts strongly red pixels in the 12 by 12 square at the cell's top left corner. Asking for
    // more than 5 of the 144 leaves the exact shape and smoothing of the sign open.
    const auto reddish = [&img](const QRect &r) {
        int n = 0;
        for (int y = r.top(); y < r.top() + 12; ++y)
            for (int x = r.left(); x < r.left() + 12; ++x)
                if (const QColor c = img.pixelColor(x, y); c.red() > 150 && c.green() < 80)
                    ++n;
        return n;
    };
    const auto bluish = [&img](const QRect &r) {
        int n = 0;
        for (int y = r.top(); y < r.top() + 12; ++y)
            for (int x = r.left(); x < r.left() + 12; ++x)
                if (const QColor c = img.pixelColor(x, y); c.blue() > 150 && c.red() < 80)
                    ++n;
        return n;
    };
    EXPECT_GT(reddish(up), 5);
    EXPECT_GT(bluish(down), 5);
    // The cell without an indicator shows neither colour, so text, grid lines and selection are
    // not what the counts above found.
    EXPECT_EQ(reddish(none) + bluish(none), 0);
}

TEST(GridCells, PreviewLineHiddenBandAndFooterOfAnotherField)
{
    TourRows t;
    t.grid.SetBands({{QStringLiteral("Tour")}, {QStringLiteral("Bemerkung")}});
    QList<kvui::TkvColumn> cols = t.grid.Model()->Columns();
    for (int c = 0; c < cols.size(); ++c)
        cols[c].Band = cols[c].FieldName == QLatin1String("BEMERKUNG") ? 1 : 0;
    cols[t.col("TOUR")].Summary = kvui::TkvColumn::skSum;
    // TOUR shows the sum of another field: 5 - 1 + 7 + 2 + 9 + 3 = 25. Its own values would add up
    // to 21, so the check tells the two apart.
    cols[t.col("TOUR")].SummaryField = QStringLiteral("WERT");
    cols[t.col("TOUR")].SummaryFormat = QStringLiteral("0");
    t.grid.SetColumns(cols);
    t.grid.SetBandVisible(1, false);
    // Hiding a band hides its columns in the view but leaves each column's own visibility as it
    // was, which the next check reads.
    EXPECT_TRUE(t.grid.View()->isColumnHidden(t.col("BEMERKUNG")));
    EXPECT_TRUE(t.grid.ColumnVisible(t.col("BEMERKUNG")));
    EXPECT_EQ(t.grid.FooterText(t.col("TOUR")), QStringLiteral("25")) << "the sum of WERT below TOUR";
    t.grid.SetPreviewColumn(t.col("BEMERKUNG"));
    QApplication::processEvents();
    // One line for the cells and one for the preview text, each the font's height plus 6 pixels.
    // The preview takes its text from a column that is hidden at this point.
    EXPECT_EQ(t.grid.View()->rowHeight(0), 2 * (t.grid.View()->fontMetrics().height() + 6));
    // Odd rows get indicator 1 and even rows 0, so the picture shows both kinds.
    t.grid.SetCellIndicator([](int row, const QString &field) { return field == QLatin1String("WERT") ? row % 2 : -1; });
    t.shot(QStringLiteral("grid_cells.png"));
}

// A window reads its queries again for every record it pages to: the grid keeps what the user
// set (widths, the rows that cannot be chosen, groups folded) and shows the new rows, merged
// as their batches say, without building its views anew.
TEST(GridCells, ReopenedRowsKeepTheGridAsTheUserLeftIt)
{
    TourRows t;
    t.grid.SetRowSelectable([&t](int row) { return t.grid.Model()->RowValue(row, QStringLiteral("WERT")).toInt() >= 0; });
    QHeaderView *header = t.grid.View()->horizontalHeader();
    header->resizeSection(t.col("BEMERKUNG"), 333); // as a drag of the user
    // Connected after the fixture has filled the grid, so its first build is not counted. cells
    // starts again for each case, while resets adds up over all four.
    int resets = 0, cells = 0;
    QObject::connect(t.grid.GroupModel(), &QAbstractItemModel::modelReset, [&] { ++resets; });
    QObject::connect(&t.grid, &kvui::TkvGrid::currentCellChanged, [&] { ++cells; });

    struct Case {
        const char *what;
        std::vector<std::array<int, 4>> rows;
        std::vector<int> batchSpans;
        int unselectable; // -1: none
    };
    // The row count goes from 6 to 3, 7, 7 and 0, so rows are removed, added, replaced in place
    // and cleared. In "as many rows" the refused row is row 0, the one the dataset makes current.
    const Case cases[] = {
        {"fewer rows", {{7, 20, 0, 1}, {8, 20, 0, -4}, {9, 21, 0, 2}}, {2, 0, 1}, 1},
        {"more rows", {{1, 30, 0, 1}, {2, 31, 0, 2}, {3, 31, 0, 3}, {4, 31, 0, -1}, {5, 32, 0, 5}, {6, 32, 0, 6}, {7, 33, 0, 7}}, {1, 3, 0, 0, 2, 0, 1}, 3},
        {"as many rows", {{1, 40, 0, -1}, {2, 40, 0, 2}, {3, 40, 0, 3}, {4, 41, 0, 4}, {5, 41, 0, 5}, {6, 41, 0, 6}, {7, 41, 0, 7}}, {3, 0, 0, 4, 0, 0, 0}, 0},
        {"no rows", {}, {}, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        cells = 0;
        t.reopen(c.rows);
        ASSERT_EQ(t.grid.Model()->rowCount(), int(c.rows.size()));
        ASSERT_EQ(t.grid.GroupModel()->rowCount(), int(c.rows.size()));
        ASSERT_EQ(t.grid.View()->verticalHeader()->count(), int(c.rows.size())) << "the view knows every row";
        for (int r = 0; r < int(c.rows.size()); ++r)
            EXPECT_EQ(t.grid.IndexOf(r, t.col("TOUR")).data().toString(), QString::number(c.rows[size_t(r)][0]));
        EXPECT_EQ(t.spans("BATCH_TW"), c.batchSpans);
        EXPECT_EQ(header->sectionSize(t.col("BEMERKUNG")), 333);
        for (int r = 0; r < int(c.rows.size()); ++r)
            EXPECT_EQ(bool(t.grid.GroupModel()->flags(t.grid.IndexOf(r, t.col("WERT"))) & Qt::ItemIsSelectable), r != c.unselectable) << r;
        if (c.rows.empty()) {
            EXPECT_FALSE(t.grid.View()->currentIndex().isValid());
        } else {
            EXPECT_EQ(t.grid.View()->currentIndex().row(), 0) << "the dataset's current row";
            // The current row is selected too unless it may not be chosen; then it is current
            // without being selected.
            EXPECT_EQ(t.grid.View()->selectionModel()->isSelected(t.grid.View()->currentIndex()), c.unselectable != 0);
            EXPECT_GE(cells, 1) << "the current cell is told as after a reset";
        }
    }
    EXPECT_EQ(resets, 0) << "the same columns: rows are told, the views are not rebuilt";

    // grouped by tanker: groups come and go with the rows, a folded one stays folded
    t.grid.SetGroupField(QStringLiteral("TWAGEN"));
    t.reopen({{1, 50, 0, 1}, {2, 50, 0, 2}, {3, 51, 0, 3}});
    kvui::TkvGroupModel *g = t.grid.GroupModel();
    // Two group rows, for 50 and 51, and the three data rows below them.
    ASSERT_EQ(g->rowCount(), 5);
    t.grid.SetGroupExpanded(QStringLiteral("50"), false);
    // Group 51 vanishes, 52 is new and 50 returns with other rows. The fold belongs to the key 50,
    // not to a position, so it holds although the group moves from first to second place.
    t.reopen({{4, 52, 0, 4}, {5, 50, 0, 5}, {6, 50, 0, 6}});
    ASSERT_EQ(g->rowCount(), 3) << "52 with its row, 50 folded";
    EXPECT_EQ(g->GroupKey(0), QStringLiteral("52"));
    EXPECT_EQ(g->SourceRow(1), 0);
    EXPECT_TRUE(g->IsGroupRow(2));
    EXPECT_FALSE(g->IsExpanded(QStringLiteral("50")));
    // A folded group still knows its dataset rows, 1 and 2, though the view shows neither.
    EXPECT_EQ(g->GroupRows(QStringLiteral("50")), (QList<int>{1, 2}));
    EXPECT_EQ(t.grid.View()->verticalHeader()->count(), 3);
}

// Without columns of its own a grid shows the dataset's visible fields: when they change with
// the reopen the grid takes the new ones.
TEST(GridCells, NewFieldsOfAReopenedDatasetBecomeColumns)
{
    TMemData ds;
    ds.AddField("A", ftInteger);
    ds.Open();
    ds.Append();
    ds.FieldByName("A")->SetAsInteger(1);
    ds.Post();
    TDataSource src(&ds);
    kvui::TkvGrid grid;
    grid.SetDataSource(&src);
    grid.show();
    QApplication::processEvents();
    ASSERT_EQ(grid.Model()->columnCount(), 1);
    ds.Close();
    // Fields are added while the dataset is closed. Closing also drops its rows, so the record
    // appended next is row 0 again.
    ds.AddField("B", ftString, 10);
    ds.Open();
    ds.Append();
    ds.FieldByName("B")->SetAsString("neu");
    ds.Post();
    QApplication::processEvents();
    ASSERT_EQ(grid.Model()->columnCount(), 2);
    EXPECT_EQ(grid.View()->horizontalHeader()->count(), 2);
    EXPECT_EQ(grid.IndexOf(0, 1).data().toString(), QStringLiteral("neu"));
    // No caption was given, so the header shows the field's name.
    EXPECT_EQ(grid.Model()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("B"));
}

// A list that reloads between the two clicks of a double click puts its current row back (the
// tour list after its editor closed): the double click still acts on the row under the mouse.
TEST(GridCells, ADoubleClickActsOnTheRowUnderTheMouseWhenTheCurrentRowMovedBetweenItsClicks)
{
    TourRows t;
    QTableView *v = t.grid.View();
    // No tour has number 0, so a 0 at the end would mean that the signal never came.
    int chosen = 0;
    QObject::connect(v, &QAbstractItemView::doubleClicked, v, [&t, &chosen] { chosen = t.ds.FieldByName("TOUR")->AsInteger(); });
    // Row 4 is tour 5. The point is taken once and used for both clicks, as a mouse that does not
    // move.
    const QPoint at = v->visualRect(t.grid.IndexOf(4, t.col("TOUR"))).center();
    const QPoint global = v->viewport()->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(v->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(v->viewport(), &release);
    ASSERT_EQ(t.ds.FieldByName("TOUR")->AsInteger(), 5);
    // Stands for the reload: the current row jumps back to tour 1 while the mouse still rests on
    // tour 5.
    t.ds.First();
    QApplication::processEvents();
    QMouseEvent dbl(QEvent::MouseButtonDblClick, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(v->viewport(), &dbl);
    EXPECT_EQ(chosen, 5) << "the double click acted on the current row, not the row clicked";
    EXPECT_EQ(t.ds.FieldByName("TOUR")->AsInteger(), 5);
}

// A number field reads right-aligned while it shows a number, left-aligned while it shows the
// text of its key, also one that starts with a digit.
TEST(GridCells, NumbersRightTextsOfKeysLeft)
{
    struct Case {
        const char *shown;
        bool right;
    };
    // A sign, a decimal comma, thousands points and a percent sign still count as a number, and so
    // does an empty text. A leading digit is not enough: "0 - wie Einstellung" goes left.
    const Case cases[] = {
        {"42", true}, {"-0,520", true}, {"1.234,5", true}, {"12 %", true}, {"", true},
        {"1.Notif.ZZ", false}, {"0 - wie Einstellung", false}, {"Gefrierpunkt", false}, {">=", false},
    };
    TMemData ds;
    ds.AddField("ART", ftInteger);
    ds.Open();
    for (size_t i = 0; i < std::size(cases); ++i) {
        ds.Append();
        // Every row stores the same 1, so only the shown text can make the alignment differ.
        ds.FieldByName("ART")->SetAsInteger(1);
        ds.Post();
    }
    // Shared by the handler and the loop below: the handler ignores which record is asked for and
    // answers with cases[row]. It must therefore be a valid index before the grid first asks for a
    // text, and must match the row being read.
    int row = 0;
    ds.FieldByName("ART")->OnGetText = [&](TField &, QString &text, bool) { text = QString::fromUtf8(cases[row].shown); };
    TDataSource src;
    src.SetDataSet(&ds);
    kvui::TkvGrid grid;
    grid.SetDataSource(&src);
    grid.SetColumns({kvui::TkvColumn(QStringLiteral("ART"))});
    for (row = 0; row < int(std::size(cases)); ++row) {
        const QModelIndex at = grid.IndexOf(row, grid.Model()->ColumnOfField(QStringLiteral("ART")));
        const auto align = Qt::Alignment(at.data(Qt::TextAlignmentRole).toInt());
        EXPECT_EQ(bool(align & Qt::AlignRight), cases[row].right) << cases[row].shown;
    }
}

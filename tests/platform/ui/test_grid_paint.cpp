// How the grid paints its cells and answers a view's questions about them: the same picture as
// the style's own item painting, and the same answers for roles asked together or one by one.
#include "platform/data/kv_datasource.h"
#include "platform/data/kv_memdata.h"
#include "platform/ui/kv_grid.h"

#include <QApplication>
#include <QHash>
#include <QImage>
#include <QPaintEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <gtest/gtest.h>

namespace {

struct Deliveries {
    TMemData ds;
    TDataSource src;
    kvui::TkvGrid grid;
    int styleCalls = 0;
    Deliveries()
    {
        ds.AddField("NAME", ftString, 60);
        ds.AddField("MENGE", ftInteger);
        ds.AddField("NOTIZ", ftString, 200);
        ds.Open();
        const struct {
            const char *name;
            int menge;
            const char *notiz;
        } rows[] = {{"Hof Meyer", 1250, ""},
                    {"Hof Onken ", 7, "eine Notiz, die weit über den Rand ihrer Spalte hinaus reicht"},
                    {"", 0, "kurz"},
                    {"Hof Ahrens", 123456, "zwei\nZeilen"}};
        for (const auto &r : rows) {
            ds.Append();
            ds.FieldByName("NAME")->SetAsString(QString::fromUtf8(r.name));
            ds.FieldByName("MENGE")->SetAsInteger(r.menge);
            ds.FieldByName("NOTIZ")->SetAsString(QString::fromUtf8(r.notiz));
            ds.Post();
        }
        ds.First();
        src.SetDataSet(&ds);
        grid.SetDataSource(&src);
        grid.SetColumns({kvui::TkvColumn(QStringLiteral("NAME")), kvui::TkvColumn(QStringLiteral("MENGE")),
                         kvui::TkvColumn(QStringLiteral("NOTIZ"))});
        grid.Model()->OnGetCellStyle = [this](int row, const QString &field, kvui::TkvCellStyle &style) {
            ++styleCalls;
            if (row == 1 && field == QLatin1String("NAME"))
                style.Bold = true;
            if (row == 2 && field == QLatin1String("MENGE"))
                style.Background = QColor(255, 230, 150);
            if (row == 3 && field == QLatin1String("NAME"))
                style.Foreground = QColor(200, 0, 0);
        };
        grid.resize(420, 200);
        grid.show();
        QApplication::processEvents();
    }
};

} // namespace

// The grid lays out each text once and draws it itself; the picture must stay the style's, for
// left and right aligned, bold, coloured, empty, too long and two-line cells alike.
TEST(GridPaint, CellsLookAsTheStyleDrawsThem)
{
    Deliveries d;
    const QList<QTableView *> views = d.grid.findChildren<QTableView *>();
    ASSERT_FALSE(views.isEmpty());
    for (QTableView *v : views) {
        // the current cell is drawn as selected and focused, through the style either way
        v->selectionModel()->clear();
        v->clearFocus();
    }
    QApplication::processEvents();
    const QImage ours = d.grid.grab().toImage();
    for (QTableView *v : views)
        v->setItemDelegate(new QStyledItemDelegate(v));
    QApplication::processEvents();
    const QImage styles = d.grid.grab().toImage();
    ASSERT_EQ(ours.size(), styles.size());
    int differing = 0;
    for (int y = 0; y < ours.height(); ++y)
        for (int x = 0; x < ours.width(); ++x)
            differing += ours.pixel(x, y) != styles.pixel(x, y);
    EXPECT_EQ(differing, 0);
}

// A view asks for all roles of a cell at once: the answers are those of each role alone, and the
// window's cell style is asked once for them.
TEST(GridPaint, RolesAskedTogetherAnswerAsEachAlone)
{
    Deliveries d;
    const QAbstractItemModel *model = d.grid.Model();
    const int roles[] = {Qt::DisplayRole, Qt::EditRole, Qt::TextAlignmentRole, Qt::BackgroundRole,
                         Qt::ForegroundRole, Qt::FontRole, Qt::CheckStateRole, Qt::DecorationRole};
    for (int row = 0; row < model->rowCount(); ++row)
        for (int col = 0; col < model->columnCount(); ++col) {
            SCOPED_TRACE(QStringLiteral("%1/%2").arg(row).arg(col).toStdString());
            const QModelIndex index = model->index(row, col);
            std::vector<QModelRoleData> together;
            for (int role : roles)
                together.emplace_back(role);
            d.styleCalls = 0;
            model->multiData(index, QModelRoleDataSpan(together));
            EXPECT_EQ(d.styleCalls, 1);
            for (const QModelRoleData &value : together)
                EXPECT_EQ(value.data(), model->data(index, value.role())) << value.role();
        }
    const QModelIndex bold = model->index(1, 0);
    EXPECT_TRUE(model->data(bold, Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(model->data(model->index(2, 1), Qt::BackgroundRole).value<QColor>(), QColor(255, 230, 150));
    EXPECT_EQ(model->data(model->index(0, 1), Qt::DisplayRole).toString(), QStringLiteral("1250"));
}

namespace {

// Counts the paint events of some widgets and keeps the regions they painted.
struct PaintLog : QObject {
    QHash<QObject *, int> paints;
    QHash<QObject *, QRegion> painted;
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Paint) {
            ++paints[o];
            painted[o] += static_cast<QPaintEvent *>(e)->region();
        }
        return false;
    }
    void watch(QWidget *w) { w->installEventFilter(this); }
    void clear()
    {
        paints.clear();
        painted.clear();
    }
};

// Rows of a supplier month: many, with wide columns, so that both scroll bars show.
struct MonthRows {
    static constexpr const char *kFields[] = {"DATUM", "FETT", "EIWEISS", "ZELLEN", "KEIME", "HEMMSTOFF"};
    TMemData ds;
    TDataSource src;
    kvui::TkvGrid grid;
    MonthRows()
    {
        for (const char *f : kFields)
            ds.AddField(f, ftString, 40);
        ds.Open();
        fill(60);
        src.SetDataSet(&ds);
        grid.SetDataSource(&src);
        QList<kvui::TkvColumn> cols;
        for (const char *f : kFields) {
            kvui::TkvColumn c{QLatin1String(f)};
            c.Band = cols.isEmpty() ? 0 : 1;
            c.Width = 120;
            cols << c;
        }
        grid.SetColumns(cols);
        grid.SetBands({{QStringLiteral("Probe")}, {QStringLiteral("Werte")}});
        grid.resize(420, 260);
        grid.show();
        QApplication::processEvents();
    }
    void fill(int rows)
    {
        for (int r = 0; r < rows; ++r) {
            ds.Append();
            for (const char *f : kFields)
                ds.FieldByName(f)->SetAsString(QStringLiteral("%1.%2").arg(r).arg(QLatin1String(f)));
            ds.Post();
        }
        ds.First();
    }
    // as a window loads another supplier: the rows go, then the new ones come
    void reload(int rows)
    {
        ds.Close();
        ds.DisableControls();
        ds.Open();
        fill(rows);
        ds.EnableControls();
    }
};

} // namespace

// Paging through suppliers loads rows of the same shape again and again: the cells are drawn
// anew, the scroll bars and band captions, which did not change, are not. Where the scroll bars
// come, the corner between them is drawn (it showed the cells that were there before).
TEST(GridPaint, ReloadedRowsRepaintOnlyWhatChanged)
{
    MonthRows m;
    QTableView *view = m.grid.View();
    ASSERT_TRUE(view->verticalScrollBar()->isVisible());
    ASSERT_TRUE(view->horizontalScrollBar()->isVisible());
    QWidget *bands = nullptr;
    for (QWidget *w : m.grid.findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (w->isVisible() && w->geometry().bottom() < view->geometry().top())
            bands = w;
    ASSERT_NE(bands, nullptr);
    PaintLog log;
    for (QWidget *w : {static_cast<QWidget *>(view->verticalScrollBar()), static_cast<QWidget *>(view->horizontalScrollBar()),
                       view->viewport(), bands, static_cast<QWidget *>(view)})
        log.watch(w);

    m.reload(60);
    QApplication::processEvents();
    EXPECT_GT(log.paints.value(view->viewport()), 0);
    EXPECT_EQ(log.paints.value(view->verticalScrollBar()), 0);
    EXPECT_EQ(log.paints.value(view->horizontalScrollBar()), 0);
    EXPECT_EQ(log.paints.value(bands), 0);

    // a band renamed is drawn again
    log.clear();
    QList<kvui::TkvGridBand> renamed = m.grid.Bands();
    renamed[1].Caption = QStringLiteral("Ergebnisse");
    m.grid.SetBands(renamed);
    m.reload(60);
    QApplication::processEvents();
    EXPECT_GT(log.paints.value(bands), 0);

    // few rows: the vertical scroll bar goes; many again: it comes back, and the horizontal one
    // leaves the corner between them, which the view draws
    m.reload(2);
    QApplication::processEvents();
    ASSERT_FALSE(view->verticalScrollBar()->isVisible());
    ASSERT_TRUE(view->horizontalScrollBar()->isVisible());
    log.clear();
    m.reload(60);
    QApplication::processEvents();
    ASSERT_TRUE(view->verticalScrollBar()->isVisible());
    EXPECT_GT(log.paints.value(view->verticalScrollBar()), 0);
    const QRect v = view->verticalScrollBar()->parentWidget()->geometry(), h = view->horizontalScrollBar()->parentWidget()->geometry();
    const QRect corner(v.left(), h.top(), v.width(), h.height());
    EXPECT_TRUE((QRegion(corner) - log.painted.value(view)).isEmpty()) << "corner not drawn";
}

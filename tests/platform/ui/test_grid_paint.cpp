// How the grid paints its cells and answers a view's questions about them: the same picture as
// the style's own item painting, and the same answers for roles asked together or one by one.
#include "platform/data/kv_datasource.h"
#include "platform/data/kv_memdata.h"
#include "platform/ui/kv_grid.h"

#include <QApplication>
#include <QImage>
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

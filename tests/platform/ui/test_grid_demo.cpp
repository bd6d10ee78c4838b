// The demo window on a real database: editing in the grid and in the bound editors posts to the
// table, a required field left empty keeps the row in edit, the footer follows the edits.
#include "demo_window.h"
#include "support/fb_database.h"
#include "platform/ui/kv_gui_test.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <gtest/gtest.h>

using namespace kvguitest;

namespace {

// Delivers the key press straight to the widget and returns once it has been handled. No release
// follows, and the event may live on the stack because sendEvent does not take ownership.
void key(QWidget *w, int k, const QString &text = {})
{
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
}

// Types text into the cell (opens its editor) and presses Enter.
void typeIntoCell(QTableView *view, const QModelIndex &index, const QString &text)
{
    view->setCurrentIndex(index);
    view->edit(index);
    QLineEdit *editor = nullptr;
    // The search can also turn up line edits that are hidden, so only a visible one counts as the
    // open editor; if several are visible, the last one found wins.
    for (QLineEdit *e : view->viewport()->findChildren<QLineEdit *>())
        if (e->isVisible())
            editor = e;
    // A failed ASSERT leaves only this helper, not the test that called it, so the caller's own
    // checks still run afterwards.
    ASSERT_TRUE(editor) << "no cell editor";
    editor->selectAll();
    // insert replaces the selection made just before. An empty text therefore clears the cell,
    // which is how the required-field test empties NAME.
    editor->insert(text);
    key(editor, Qt::Key_Return);
    // Work that the key press queued has to run before the caller looks at the dataset or the
    // grid.
    QApplication::processEvents();
}

class DemoWindowTest : public kvtest::FbTest {
protected:
    void SetUp() override
    {
        KV_SET_UP_BASE(FbTest);
        kvdemo::CreateDemoTable(db());
        // The recorder exists before the window and is reset after it in TearDown, so it covers
        // the window's whole life.
        boxes = std::make_unique<BoxRecorder>();
        win = std::make_unique<kvdemo::DemoWindow>(db());
        win->show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // The window was built on db(), so it goes before the base class tears down.
        win.reset();
        boxes.reset();
        FbTest::TearDown();
    }
    // Record numbers of the dataset start at 1 and grid rows at 0, hence the minus one; callers
    // add it back for SetRecNo.
    int rowOfId(int id) { return win->ds.GetRecNoByFieldValue(id, QStringLiteral("ID")) - 1; }
    std::unique_ptr<BoxRecorder> boxes; // answers every error box, so nothing waits for a user
    std::unique_ptr<kvdemo::DemoWindow> win;
};


TEST_P(DemoWindowTest, AnEditInTheGridPostsToTheDatabaseAndTheFooterFollows)
{
    kvui::TkvGrid *g = win->grid;
    const int menge = g->Model()->ColumnOfField(QStringLiteral("MENGE"));
    EXPECT_EQ(g->FooterText(menge), QStringLiteral("5.530,50"));
    const int row = rowOfId(2);
    typeIntoCell(g->View(), g->IndexOf(row, menge), QStringLiteral("1000,5"));
    EXPECT_EQ(win->ds.State(), dsEdit) << "the row stays in edit until the cursor leaves it";
    // The total rises by 170,50, from 5.530,50 to 5.701,00, because the cell went from 830,00 to
    // 1.000,50. It does so while the row is still unposted.
    EXPECT_EQ(g->FooterText(menge), QStringLiteral("5.701,00"));
    EXPECT_EQ(win->edMenge()->text(), QStringLiteral("1.000,50")) << "the editor below follows the grid";

    win->ds.SetRecNo(rowOfId(4) + 1); // the cursor moves on: posted
    EXPECT_EQ(win->ds.State(), dsBrowse);
    EXPECT_EQ(win->stored(2, QStringLiteral("MENGE")).toDouble(), 1000.5);
    EXPECT_EQ(g->Model()->CurrentRow(), rowOfId(4));
    // Rows of the view also count the group rows, so SourceRow translates back to the dataset's
    // row before comparing.
    EXPECT_EQ(g->GroupModel()->SourceRow(g->View()->currentIndex().row()), rowOfId(4)) << "the grid follows the dataset";
}

TEST_P(DemoWindowTest, BoundEditorsPostThroughTheDataset)
{
    win->ds.SetRecNo(rowOfId(5) + 1);
    EXPECT_EQ(win->edName()->text(), QStringLiteral("Schulte"));
    EXPECT_EQ(win->edDatum()->text(), QStringLiteral("15.01.2026"));
    win->edName()->setFocus();
    win->edName()->selectAll();
    win->edName()->insert(QStringLiteral("Schulte KG"));
    emit win->edName()->textEdited(win->edName()->text());
    EXPECT_EQ(win->ds.State(), dsEdit);
    win->edDatum()->setText(QStringLiteral("1.2."));
    // setText does not emit textEdited, so the signal is sent by hand to make the change count as
    // typed.
    emit win->edDatum()->textEdited(win->edDatum()->text());
    win->cbAktiv()->click();
    // The cursor stays on this row, so nothing else would post the three edits.
    win->ds.Post();
    EXPECT_EQ(win->stored(5, QStringLiteral("NAME")).toString(), QStringLiteral("Schulte KG"));
    // "1.2." carries no year; the current one is filled in, giving 1 February of this year.
    EXPECT_EQ(win->stored(5, QStringLiteral("DATUM")).toDate(), QDate(QDate::currentDate().year(), 2, 1));
    EXPECT_EQ(win->stored(5, QStringLiteral("AKTIV")).toInt(), 0);
    const int aktiv = win->grid->Model()->ColumnOfField(QStringLiteral("AKTIV"));
    EXPECT_EQ(win->grid->GroupModel()->data(win->grid->IndexOf(rowOfId(5), aktiv), Qt::CheckStateRole).toInt(), Qt::Unchecked);
}

TEST_P(DemoWindowTest, ARequiredFieldLeftEmptyShowsTheErrorAndKeepsTheRowInEdit)
{
    kvui::TkvGrid *g = win->grid;
    const int name = g->Model()->ColumnOfField(QStringLiteral("NAME"));
    const int row = rowOfId(1);
    // Enter in the last column of the fixed band goes on to the next row, which posts
    typeIntoCell(g->FixedView(), g->IndexOf(row, name), QString());
    // Comparing the whole list also proves that exactly one box came up.
    EXPECT_EQ(boxes->texts, QStringList{QStringLiteral("Feld 'Name' muss einen Wert haben")});
    EXPECT_EQ(win->ds.State(), dsEdit);
    EXPECT_EQ(g->Model()->CurrentRow(), row);
    EXPECT_EQ(g->GroupModel()->SourceRow(g->FixedView()->currentIndex().row()), row) << "the cursor went back";
    // The refused post has not touched the table: the old name is still stored.
    EXPECT_EQ(win->stored(1, QStringLiteral("NAME")).toString(), QStringLiteral("Hansen, Hof"));

    typeIntoCell(g->FixedView(), g->IndexOf(row, name), QStringLiteral("Hansen"));
    // Still the one box from the first attempt, so this post raised no error.
    EXPECT_EQ(boxes->texts.size(), 1);
    EXPECT_EQ(win->ds.State(), dsBrowse);
    EXPECT_EQ(g->Model()->CurrentRow(), rowOfId(2));
    EXPECT_EQ(win->stored(1, QStringLiteral("NAME")).toString(), QStringLiteral("Hansen"));
}

TEST_P(DemoWindowTest, GroupsAndBands)
{
    kvui::TkvGrid *g = win->grid;
    kvui::TkvGroupModel *gm = g->GroupModel();
    // The fixed row numbers used below hold only while all groups are expanded, so a wrong count
    // ends the test here.
    ASSERT_EQ(gm->rowCount(), 8) << "three group rows and five suppliers";
    EXPECT_TRUE(gm->IsGroupRow(0));
    EXPECT_EQ(gm->data(gm->index(0, 0), Qt::DisplayRole).toString(), QStringLiteral("\u2212 Molkerei: Nordmilch (2)"));
    const int menge = g->Model()->ColumnOfField(QStringLiteral("MENGE"));
    // Row 3 is the second group's header: row 0 is the first header and rows 1 and 2 are its two
    // suppliers.
    EXPECT_EQ(gm->data(gm->index(3, menge), Qt::DisplayRole).toString(), QStringLiteral("2.500,25")) << "group sum";
    g->SetGroupExpanded(QStringLiteral("Südmolkerei"), false);
    // Collapsing hides the group's two suppliers but keeps its header: 8 - 2 = 6.
    EXPECT_EQ(gm->rowCount(), 6);
    EXPECT_FALSE(g->FixedView()->isHidden());
    EXPECT_TRUE(g->View()->isColumnHidden(0)) << "the fixed band's columns are not in the scrolling part";
    const QRect lieferant = g->BandRect(0), lieferung = g->BandRect(1);
    // A band is as wide as its columns together, here 40 and 150.
    EXPECT_EQ(lieferant.width(), 40 + 150);
    EXPECT_EQ(lieferung.width(), 100 + 50);
    EXPECT_LE(lieferant.right(), lieferung.left());
}

// Parameterised tests run only when their suite is instantiated. The test below this line is still
// covered, since googletest combines tests and instantiations after all of them are registered.
KV_FB_INSTANTIATE(DemoWindowTest);

// The window as a user sees it; KV_UI_SHOTS names a folder to keep the picture in.
TEST_P(DemoWindowTest, PictureOfTheWindow)
{
    win->grid->SetGroupExpanded(QStringLiteral("Westkäse"), false);
    win->ds.SetRecNo(rowOfId(3) + 1);
    QApplication::processEvents();
    const QImage img = win->grab().toImage();
    ASSERT_FALSE(img.isNull());
    // The picture is measured in device pixels, so at a ratio of 2 it is twice the window's size
    // each way.
    EXPECT_EQ(img.size(), win->size() * img.devicePixelRatio());
    if (const QString dir = qEnvironmentVariable("KV_UI_SHOTS"); !dir.isEmpty())
        img.save(dir + QStringLiteral("/demo_window.png"));
}

} // namespace

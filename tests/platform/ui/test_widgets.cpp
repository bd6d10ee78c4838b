// The platform widgets without a database: the exception boundary, German date and month input,
// colours, folders, action enabling, and the grid's columns over a memory table.
#include "platform/core/kv_error.h"
#include "platform/data/kv_memdata.h"
#include "platform/ui/kv_actions.h"
#include "platform/ui/kv_boundary.h"
#include "platform/ui/kv_colorbutton.h"
#include "platform/ui/kv_dateedit.h"
#include "platform/ui/kv_folderbox.h"
#include "platform/ui/kv_grid.h"
#include "platform/ui/kv_mnemonics.h"
#include "platform/ui/kv_gui_test.h"
#include "platform/ui/kv_msgdlg.h"
#include "platform/ui/kv_pages.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QPushButton>
#include <QToolButton>
#include <QCalendarWidget>
#include <gtest/gtest.h>

using namespace kvguitest;

// Widgets are built on the spot, driven by direct calls or by key events sent to them, and then
// judged by their text, state or model data. Where an exception has to leave an event handler, the
// call is queued and processEvents runs it; a BoxRecorder collects the messages shown meanwhile.
// The input tests run tables of literals through the parsers and set "today" themselves, so the
// results do not depend on the clock. The grid tests share the MemGrid fixture, which joins a
// small memory table, a data source and a grid, so an edit of the table can be checked through the
// grid's model and a change made in the model can be checked in the table.
TEST(Boundary, EventHandlerErrorsShowTheBoxAndTheAbortIsSilent)
{
    // Stays in scope to the end of the test, so the list compared below holds the text of the
    // first click and would also show a box wrongly opened for the abort.
    BoxRecorder boxes;
    QPushButton button;
    int step = 0;
    // connected without any wrapper: the application object catches what leaves the handler
    QObject::connect(&button, &QPushButton::clicked, [&] {
        ++step;
        if (step == 1)
            throw kv::Exception(QStringLiteral("Keine Verbindung zur Datenbank"));
        throw kv::EAbort();
    });
    // Both clicks are queued, so the handler runs from within processEvents, below the application
    // object that catches. A plain click() here would throw straight into the test body. The
    // second click also shows that the first exception did not stop the event loop: step reaches
    // 2.
    QMetaObject::invokeMethod(&button, [&] { button.click(); }, Qt::QueuedConnection);
    QMetaObject::invokeMethod(&button, [&] { button.click(); }, Qt::QueuedConnection);
    QApplication::processEvents();
    EXPECT_EQ(step, 2);
    EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("Keine Verbindung zur Datenbank")});
    // Guarded reports by its return value that the callable threw, and it takes a standard
    // exception as well as kv::Exception.
    EXPECT_FALSE(kvui::Guarded([] { throw std::runtime_error("x"); }));
    // An abort has an empty message, which is what sets it apart from an error that has something
    // to say.
    EXPECT_EQ(kvui::ExceptionMessage(std::make_exception_ptr(kv::EAbort())), QString());
}

TEST(MessageText, AcceleratorMarks)
{
    // "&&" stands for one written ampersand, and a lone mark at the end is dropped. Rich text
    // collapses white space, so in "a  b\n c" the second of two blanks and the blank at the start
    // of a line become &nbsp;, while the plain form keeps them as they are.
    struct Case { const char *in; const char *plain; const char *rich; } cases[] = {
        {"&Datei", "Datei", "<u>D</u>atei"},
        {"A && B", "A & B", "A &amp; B"},
        {"a  b\n c", "a  b\n c", "a &nbsp;b<br>&nbsp;c"},
        {"x<y>\nz", "x<y>\nz", "x&lt;y&gt;<br>z"},
        {"Ende&", "Ende", "Ende"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(kvui::StripMnemonics(QString::fromUtf8(c.in)), QString::fromUtf8(c.plain)) << c.in;
        EXPECT_EQ(kvui::MnemonicToRichText(QString::fromUtf8(c.in)), QString::fromUtf8(c.rich)) << c.in;
    }
}

TEST(GermanDateInput, CompletedAndChecked)
{
    // A date without a year takes the year of today, even when it lies far back: "3.4." gives
    // April 2026 in December. Two-digit years are cut between 75 and 76 for this today, so
    // "1.1.75" is 2075 and "1.1.76" is 1976. Blanks around the text are ignored, a slash separates
    // like a dot, and an empty text is a null date, not an error.
    const QDate today(2026, 12, 14);
    struct Case { const char *text; QDate expected; } good[] = {
        {"3.4.", QDate(2026, 4, 3)},        {"3.4", QDate(2026, 4, 3)},       {"03.04.26", QDate(2026, 4, 3)},
        {"3.4.2011", QDate(2011, 4, 3)},    {"030426", QDate(2026, 4, 3)},     {"03042011", QDate(2011, 4, 3)},
        {"29.2.24", QDate(2024, 2, 29)},    {"1.1.75", QDate(2075, 1, 1)},     {"1.1.76", QDate(1976, 1, 1)},
        {" 31/12/99 ", QDate(1999, 12, 31)}, {"", QDate()},
    };
    for (const Case &c : good)
        EXPECT_EQ(kvui::ParseGermanDate(QString::fromUtf8(c.text), today), c.expected) << c.text;
    // Refused are days the month does not have (31 April, 29 February 2025), a day alone, letters,
    // a three-digit year, five digits without separators, and a missing month between two dots.
    for (const char *bad : {"31.4.", "29.2.25", "3", "a.b.", "1.2.345", "12345", "1..2"})
        EXPECT_THROW(kvui::ParseGermanDate(QString::fromUtf8(bad), today), kv::EConvertError) << bad;
}

// In a row squeezed narrow the whole date stays visible beside the calendar button.
TEST(GermanDateInput, ANarrowRowKeepsRoomForTheWholeDate)
{
    QWidget row;
    auto *lay = new QHBoxLayout(&row);
    auto *ed = new kvui::TkvDateEdit(&row);
    lay->addWidget(ed);
    ed->setDate(QDate(2026, 3, 10));
    // The requested 30 pixels are too few for ten characters, so the check below passes only if
    // the editor claims its own minimum width from the layout.
    row.resize(30, 30);
    row.show();
    QApplication::processEvents();
    // The editor's height is added as the room for the button beside the text.
    EXPECT_GE(ed->width(), ed->fontMetrics().horizontalAdvance(ed->text()) + ed->height()) << ed->width();
}

TEST(GermanDateInput, EditKeepsBadTextAndAllowsEmpty)
{
    kvui::TkvDateEdit ed;
    ed.setDate(QDate(2026, 3, 1));
    EXPECT_EQ(ed.text(), QStringLiteral("01.03.2026"));
    // setText changes just the shown text; the date is taken over by commitText. When that throws,
    // text and date differ on purpose: "32.1." is still shown while date() gives the last good
    // value.
    ed.setText(QStringLiteral("32.1."));
    EXPECT_THROW(ed.commitText(), kv::EConvertError);
    EXPECT_EQ(ed.text(), QStringLiteral("32.1.")) << "the user's text stays for correction";
    EXPECT_EQ(ed.date(), QDate(2026, 3, 1));
    // An empty text is a valid entry: the commit does not throw and clears the date set before.
    ed.setText(QString());
    ed.commitText();
    EXPECT_TRUE(ed.isEmpty());
}

TEST(MonthInput, TypedTextIsCompletedFromItsDigitsAndReadAsDayMonthYear)
{
    // One rule for every month input: the digits alone count, one or two are the latest such
    // month, three or four are "mmyy", and the result is read as "ddmmyy"; a four-digit year
    // does not fit that and is refused.
    struct Case {
        // For one or two digits the month of today still counts as the latest: "3" is March 2026
        // on 1 March 2026, but March 2025 on 10 February 2026. "317" is filled up to "0317", so
        // March 2017. In "150516" the day 15 is read and then dropped, which leaves 1 May 2016.
        const char *text;
        QDate today;
        QDate expected; // null: no month
    } cases[] = {
        {"3/25", QDate(2026, 12, 14), QDate(2025, 3, 1)},
        {"0325", QDate(2026, 12, 14), QDate(2025, 3, 1)},
        {"12.99", QDate(2026, 12, 14), QDate(1999, 12, 1)},
        {"3", QDate(2026, 2, 10), QDate(2025, 3, 1)},
        {"3", QDate(2026, 3, 1), QDate(2026, 3, 1)},
        {"4", QDate(2017, 4, 1), QDate(2017, 4, 1)},
        {"1216", QDate(2017, 4, 20), QDate(2016, 12, 1)},
        {"12", QDate(2026, 12, 14), QDate(2026, 12, 1)},
        {"317", QDate(2026, 12, 14), QDate(2017, 3, 1)},
        {" 05/16 ", QDate(2026, 12, 14), QDate(2016, 5, 1)},
        {"150516", QDate(2026, 12, 14), QDate(2016, 5, 1)},
        {"", QDate(2026, 12, 14), QDate()},
        {"  ", QDate(2026, 12, 14), QDate()},
    };
    // The static parser and the editor are checked against the same table, so the two cannot drift
    // apart.
    for (const Case &c : cases) {
        EXPECT_EQ(kvui::TkvMonthEdit::ParseMonth(QString::fromUtf8(c.text), c.today), c.expected) << c.text;
        kvui::TkvMonthEdit ed;
        ed.setToday(c.today);
        // A month that no case expects is set first; a commit that did nothing would leave January
        // 2001 and fail, also for the empty texts, which must clear it.
        ed.setMonth(QDate(2001, 1, 1));
        ed.setText(QString::fromUtf8(c.text));
        ed.commitText();
        EXPECT_EQ(ed.month(), c.expected) << c.text;
        EXPECT_EQ(ed.text(), c.expected.isValid() ? c.expected.toString(QStringLiteral("MM/yy")) : QString()) << c.text;
    }
    // "03.2025" has the digits 032025, which read as day 3 of month 20. "13" and "1399" ask for
    // month 13, "0017" for month 0, and "1234567" has too many digits. "garbage" has no digits,
    // just like the blanks above, but is an error and not an empty entry.
    for (const char *bad : {"03.2025", "3/2025", "garbage", "13", "1399", "0017", "1234567"}) {
        kvui::TkvMonthEdit ed;
        ed.setMonth(QDate(2001, 1, 1));
        ed.setText(QString::fromUtf8(bad));
        // Caught by hand because the message is compared too, and because a text wrongly accepted
        // should be named with the month it became.
        try {
            ed.commitText();
            ADD_FAILURE() << bad << " was taken as " << ed.month().toString().toStdString();
        } catch (const kv::EConvertError &e) {
            EXPECT_EQ(e.message(), kvui::TkvMonthEdit::InvalidMonthText()) << bad;
        }
        EXPECT_EQ(ed.month(), QDate(2001, 1, 1)) << bad;
        EXPECT_EQ(ed.text(), QString::fromUtf8(bad)) << "the typed text stays for the correction";
    }
}

TEST(MonthInput, ShownAsMonthSlashYearOrAsItsFirstDay)
{
    // Whatever day is set, the editor keeps the first of the month: 17 May becomes 1 May.
    kvui::TkvMonthEdit ed;
    ed.setMonth(QDate(2026, 5, 17));
    EXPECT_EQ(ed.text(), QStringLiteral("05/26"));
    EXPECT_EQ(ed.month(), QDate(2026, 5, 1));
    ed.setDayShown(true);
    EXPECT_EQ(ed.text(), QStringLiteral("01.05.26"));
    // With the day shown, the editor's own text has six digits, 010526. Committing it must give
    // back the same month, or leaving the field untouched would change the value.
    ed.commitText();
    EXPECT_EQ(ed.month(), QDate(2026, 5, 1));
    ed.setDayShown(false);
    // the calendar opens on the month shown; a day chosen there takes its month
    ed.setMonth(QDate(2026, 5, 1));
    ed.show();
    ed.showCalendar();
    // The popup is found by its object name among the editor's children, so that name must stay as
    // it is.
    auto *cal = ed.findChild<QCalendarWidget *>(QStringLiteral("calendarPopup"));
    ASSERT_NE(cal, nullptr);
    EXPECT_EQ(cal->selectedDate(), QDate(2026, 5, 1));
    // Emitting the signal stands for the user's choice of a day; 23 November is reduced to the
    // first of that month.
    emit cal->activated(QDate(2025, 11, 23));
    EXPECT_EQ(ed.month(), QDate(2025, 11, 1));
    EXPECT_EQ(ed.text(), QStringLiteral("11/25"));
}

TEST(SmallWidgets, ColourValuesFolderBoxAndActions)
{
    // A TColor holds red in its lowest byte and blue in its highest, the reverse of the usual RGB
    // notation: red 0x11, green 0x22, blue 0x33 make 0x332211, and 0x0000FF is pure red.
    EXPECT_EQ(kvui::ColorToTColor(QColor(0x11, 0x22, 0x33)), 0x332211);
    EXPECT_EQ(kvui::TColorToColor(0x0000FF), QColor(Qt::red));
    kvui::TkvColorButton cb;
    QColor got;
    QObject::connect(&cb, &kvui::TkvColorButton::colorChanged, [&](const QColor &c) { got = c; });
    // A colour set from code is signalled too, before setColor returns.
    cb.setColor(Qt::yellow);
    EXPECT_EQ(got, QColor(Qt::yellow));

    kvui::TkvFolderBox box;
    // The button follows the enabled state of the whole box in both directions.
    box.setEnabled(false);
    EXPECT_FALSE(box.button()->isEnabled());
    box.setEnabled(true);
    EXPECT_TRUE(box.button()->isEnabled());
    // The folder comes back as it was given, with its trailing slash.
    box.setFolder(QStringLiteral("/tmp/x/"));
    EXPECT_EQ(box.folder(), QStringLiteral("/tmp/x/"));

    kvui::TkvActionList actions;
    QAction del(QStringLiteral("Löschen"));
    bool rows = false;
    // Add evaluates the condition at once: a new QAction starts enabled, yet this one is disabled
    // right after. The later change of rows is a plain variable that signals nothing, so
    // UpdateActions has to ask again.
    actions.Add(&del, [&] { return rows; });
    EXPECT_FALSE(del.isEnabled());
    rows = true;
    actions.UpdateActions();
    EXPECT_TRUE(del.isEnabled());
}

namespace {
// GoogleTest builds a new fixture for each test, so edits in one test do not reach the next. The
// order of the members matters: the source points to the table and the grid uses the source, and
// destruction runs in reverse, with the grid going first.
struct MemGrid : ::testing::Test {
    TMemData ds;
    TDataSource src{&ds};
    kvui::TkvGrid grid;
    void SetUp() override
    {
        ds.AddField(QStringLiteral("NR"), ftInteger);
        ds.AddField(QStringLiteral("GRUPPE"), ftString, 10);
        ds.AddField(QStringLiteral("WERT"), ftFixed)->DisplayFormat = QStringLiteral("0.0");
        ds.AddField(QStringLiteral("OK"), ftBoolean);
        ds.Open();
        // The tests rely on these values: the groups alternate A, B, A, B, row 3 has no WERT, and
        // row 2 is the one with OK false.
        const struct { int nr; const char *g; const char *wert; bool ok; } rows[] = {
            {1, "A", "1.5", true}, {2, "B", "2", false}, {3, "A", "", true}, {4, "B", "4.5", true}};
        for (const auto &r : rows) {
            ds.Append();
            ds.FieldByName(QStringLiteral("NR"))->SetAsInteger(r.nr);
            ds.FieldByName(QStringLiteral("GRUPPE"))->SetAsString(QString::fromLatin1(r.g));
            // An empty string leaves the appended field NULL. Other texts are parsed and the
            // result is dereferenced unchecked, so a literal added here has to be a valid number.
            if (*r.wert)
                ds.FieldByName(QStringLiteral("WERT"))->SetAsFixed(*kv::Fixed4::parse(QString::fromLatin1(r.wert)));
            ds.FieldByName(QStringLiteral("OK"))->SetAsBoolean(r.ok);
            ds.Post();
        }
        // The cursor starts on record 1; the style test later expects to find it there.
        ds.First();
        grid.SetDataSource(&src);
        QList<kvui::TkvColumn> cols;
        for (const char *f : {"NR", "GRUPPE", "WERT", "OK"})
            cols << kvui::TkvColumn{QString::fromLatin1(f)};
        // A hidden column keeps its place in the model, so WERT is still column 2 and OK column 3
        // in the tests.
        cols[1].Visible = false;
        cols[3].CheckBox = true;
        grid.SetColumns(cols);
        grid.resize(400, 300);
        grid.show();
    }
};

TEST_F(MemGrid, SummariesOfEveryKind)
{
    // The values are 1.5, 2 and 4.5 with one NULL. The sum is 8, the count 3, and the mean 8 / 3 =
    // 2.67 shows as "2,7" in the field's format. A NULL taken as zero would give a mean of 2,0 and
    // a minimum of 0,0.
    struct Case { kvui::TkvColumn::TSummary kind; QString text; } cases[] = {
        {kvui::TkvColumn::skSum, QStringLiteral("8,0")},   {kvui::TkvColumn::skCount, QStringLiteral("3")},
        {kvui::TkvColumn::skAverage, QStringLiteral("2,7")}, {kvui::TkvColumn::skMin, QStringLiteral("1,5")},
        {kvui::TkvColumn::skMax, QStringLiteral("4,5")},
    };
    for (const Case &c : cases) {
        grid.Model()->Column(2).Summary = c.kind;
        EXPECT_EQ(grid.FooterText(2), c.text) << int(c.kind) << " (nulls are left out)";
    }
}

TEST_F(MemGrid, CheckBoxColumnWritesTheField)
{
    QAbstractItemModel *m = grid.GroupModel();
    // Model rows count from 0 and record numbers from 1, so row 1 is record 2, whose OK is false.
    const QModelIndex cell = m->index(1, 3);
    EXPECT_EQ(m->data(cell, Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_TRUE(m->flags(cell) & Qt::ItemIsUserCheckable);
    // Ticking the box moves the table's cursor to the row clicked and puts that record in edit
    // state. It does not post; the record stays open until the test posts it.
    EXPECT_TRUE(m->setData(cell, Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(ds.State(), dsEdit);
    EXPECT_EQ(ds.RecNo(), 2);
    ds.Post();
    EXPECT_TRUE(ds.FieldByName(QStringLiteral("OK"))->AsBoolean());
}

TEST_F(MemGrid, CellStylesReadTheirOwnRow)
{
    // The callback gets no row and reads the table's current record instead. That works because
    // the model puts the table on the row being asked for during the call, and back afterwards, as
    // the last check shows.
    grid.SetCellStyle([this](int, const QString &field, kvui::TkvCellStyle &st) {
        if (field == QLatin1String("WERT") && ds.FieldByName(QStringLiteral("WERT"))->IsNull())
            st.Background = Qt::red;
    });
    QAbstractItemModel *m = grid.GroupModel();
    EXPECT_EQ(m->data(m->index(2, 2), Qt::BackgroundRole).value<QColor>(), QColor(Qt::red));
    EXPECT_FALSE(m->data(m->index(0, 2), Qt::BackgroundRole).isValid());
    EXPECT_EQ(ds.RecNo(), 1) << "reading other rows does not move the cursor";
}

TEST_F(MemGrid, LayoutRoundTripIgnoresUnknownFields)
{
    grid.SetColumnWidth(0, 77);
    // moveSection takes visual positions, not column numbers, so the place of column 2 is looked
    // up first.
    grid.View()->horizontalHeader()->moveSection(grid.View()->horizontalHeader()->visualIndex(2), 0);
    const QString saved = grid.SaveLayout();
    // Width and order are changed again after saving, so that the restore has something to undo.
    grid.SetColumnWidth(0, 20);
    grid.View()->horizontalHeader()->moveSection(0, 3);
    // One added line names a field the grid does not have, the other gives NR a width that is no
    // number. Both must be passed over: NR keeps 77, and a new save equals the first.
    grid.RestoreLayout(saved + QStringLiteral("\nWEG;50;1;9\nNR;abc"));
    EXPECT_EQ(grid.ColumnWidth(0), 77);
    EXPECT_EQ(grid.View()->horizontalHeader()->visualIndex(2), 0);
    EXPECT_EQ(grid.SaveLayout(), saved);
    EXPECT_TRUE(grid.View()->isColumnHidden(1)) << "hidden columns stay hidden";
}

// Rows of one value in a row are one group; a text the window makes of the row's other fields
// tells the rows apart though their value is the same.
TEST_F(MemGrid, GroupKeysAreTheTextsEachRowShows)
{
    const struct {
        int row;
        const char *wert; // "" NULL
    } values[] = {{0, "2"}, {1, "2"}, {2, ""}, {3, "2"}};
    for (const auto &v : values) {
        // Record numbers start at 1, while the rows in the table above start at 0.
        ds.SetRecNo(v.row + 1);
        ds.Edit();
        // GRUPPE becomes the same in all four rows, so that later just the display text can tell
        // them apart.
        ds.FieldByName(QStringLiteral("GRUPPE"))->SetAsString(QStringLiteral("A"));
        if (*v.wert)
            ds.FieldByName(QStringLiteral("WERT"))->SetAsFixed(*kv::Fixed4::parse(QString::fromLatin1(v.wert)));
        else
            ds.FieldByName(QStringLiteral("WERT"))->Clear();
        ds.Post();
    }
    ds.First();
    // The key is asked from the field instead of written out, since groups go by the formatted
    // text and not by the stored number.
    const QString two = ds.FieldByName(QStringLiteral("WERT"))->DisplayText();
    ASSERT_FALSE(two.isEmpty());
    kvui::TkvGroupModel *gm = grid.GroupModel();
    grid.SetGroupField(QStringLiteral("WERT"));
    // Row 3 belongs to the same group although the NULL row lies between; the NULL row forms a
    // group with an empty key.
    EXPECT_EQ(gm->GroupRows(two), (QList<int>{0, 1, 3}));
    EXPECT_EQ(gm->GroupRows(QString()), (QList<int>{2}));

    // The text depends on NR of the current record, so the grouping has to place the table on each
    // row before it asks. Odd NR gives "A1" (rows 0 and 2), even NR gives "A2" (rows 1 and 3).
    ds.FieldByName(QStringLiteral("GRUPPE"))->OnGetText = [this](TField &f, QString &text, bool) {
        text = f.AsString() + (ds.FieldByName(QStringLiteral("NR"))->AsInteger() % 2 ? QStringLiteral("1") : QStringLiteral("2"));
    };
    // Set after the handler is in place, so the groups are built from the new texts.
    grid.SetGroupField(QStringLiteral("GRUPPE"));
    EXPECT_EQ(gm->GroupRows(QStringLiteral("A1")), (QList<int>{0, 2}));
    EXPECT_EQ(gm->GroupRows(QStringLiteral("A2")), (QList<int>{1, 3}));
}

TEST_F(MemGrid, GroupsFollowEditsOfTheGroupField)
{
    grid.SetColumns({kvui::TkvColumn{QStringLiteral("NR")}, kvui::TkvColumn{QStringLiteral("GRUPPE")}});
    grid.SetGroupField(QStringLiteral("GRUPPE"));
    kvui::TkvGroupModel *gm = grid.GroupModel();
    // Six rows are the four records and one heading for each of the two groups.
    ASSERT_EQ(gm->rowCount(), 6);
    EXPECT_EQ(gm->GroupRows(QStringLiteral("A")), (QList<int>{0, 2}));
    ds.SetRecNo(2);
    ds.Edit();
    ds.FieldByName(QStringLiteral("GRUPPE"))->SetAsString(QStringLiteral("A"));
    // Posting is enough to regroup; the group field is not set again. Record 2 moves from B to A,
    // B keeps one row, and the total stays at six.
    ds.Post();
    EXPECT_EQ(gm->GroupRows(QStringLiteral("A")), (QList<int>{0, 1, 2}));
    EXPECT_EQ(gm->rowCount(), 6);
    // Mapping a source row to its place in the grouped view and back must give the same row.
    EXPECT_EQ(gm->SourceRow(gm->RowOfSource(1)), 1);

    // space on a group row closes and opens it
    grid.View()->setCurrentIndex(gm->index(0, 0));
    // The first group now has three records: closed, it leaves two headings and the one row of B,
    // so 3; opened again there are 6.
    for (int expectedRows : {3, 6}) {
        QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QApplication::sendEvent(grid.View(), &space);
        EXPECT_EQ(gm->rowCount(), expectedRows);
        // Selects the heading again, so the next space lands on it whatever the change of rows did
        // to the current index.
        grid.View()->setCurrentIndex(gm->index(0, 0));
    }
}

// Alt and a letter shared by two controls shown at once reaches neither reliably: the controls that
// answer now (shown, enabled; a label only with a buddy) are looked at, the clash named.
TEST(AccessKeys, TwoShownControlsSharingALetterClash)
{
    QWidget window;
    auto *lay = new QVBoxLayout(&window);
    auto *tabs = new QTabWidget(&window);
    auto *page = new QWidget;
    auto *hidden = new QWidget;
    tabs->addTab(page, QStringLiteral("&Adresse"));
    tabs->addTab(hidden, QStringLiteral("&S-Klassen"));
    // Shares its Z with "Zeigen" on the first page, but the two pages are not shown together.
    auto *onHidden = new QPushButton(QStringLiteral("&Zurück"), hidden);
    (void)onHidden;
    auto *name = new QLabel(QStringLiteral("&Name"), page);
    name->setBuddy(new QLineEdit(page));
    auto *pageLay = new QHBoxLayout(page);
    pageLay->addWidget(name);
    pageLay->addWidget(name->buddy());
    pageLay->addWidget(new QLabel(QStringLiteral("&Ort ohne Feld"), page));
    pageLay->addWidget(new QPushButton(QStringLiteral("&Zeigen"), page));
    auto *off = new QPushButton(QStringLiteral("&Neu"), page);
    off->setEnabled(false);
    pageLay->addWidget(off);
    lay->addWidget(tabs);
    auto *save = new QPushButton(QStringLiteral("&Speichern"), &window);
    lay->addWidget(save);
    lay->addWidget(new QPushButton(QStringLiteral("A && B"), &window));
    window.show();
    QApplication::processEvents();

    QStringList letters;
    for (const kvui::TAccessKey &k : kvui::ShownAccessKeys(&window))
        letters << k.Letter;
    // Sorted, so the result does not depend on the order in which the controls are visited.
    letters.sort();
    EXPECT_EQ(letters, (QStringList{"A", "N", "S", "S", "Z"})) << "the hidden page's button, the disabled one, a label without a field and a written ampersand take none";
    EXPECT_EQ(kvui::AccessKeyClashes(&window).join(QLatin1Char('|')), QStringLiteral("Alt+S: &S-Klassen, &Speichern"));

    // Moving the mark to K leaves S to the save button alone; the texts are read afresh by each
    // call.
    tabs->setTabText(1, QStringLiteral("S-&Klassen"));
    EXPECT_TRUE(kvui::AccessKeyClashes(&window).isEmpty()) << kvui::AccessKeyClashes(&window).join(QLatin1Char('|')).toStdString();
    // the other page shown: its button takes Z beside the first page's, which is hidden now
    tabs->setCurrentIndex(1);
    QApplication::processEvents();
    EXPECT_TRUE(kvui::AccessKeyClashes(&window).isEmpty()) << kvui::AccessKeyClashes(&window).join(QLatin1Char('|')).toStdString();
    // Both controls now have the same caption, and the clash must still list them as two.
    save->setText(QStringLiteral("&Zurück"));
    EXPECT_EQ(kvui::AccessKeyClashes(&window).join(QLatin1Char('|')), QStringLiteral("Alt+Z: &Zurück, &Zurück"));
}


// An Alt, Ctrl or Super chord that nothing took reaches the field with its letter, as X sends it: the
// field types nothing; AltGr sent as both (an "@") and a plain letter type as ever, and an open
// menu still chooses its entry by the letter.
TEST(AccessKeys, AChordNoKeyTookTypesNothing)
{
    QWidget window;
    auto *lay = new QVBoxLayout(&window);
    auto *line = new QLineEdit(QStringLiteral("Kreisamt"), &window);
    auto *memo = new QPlainTextEdit(QStringLiteral("Notiz"), &window);
    lay->addWidget(line);
    lay->addWidget(memo);
    window.show();
    QApplication::processEvents();
    // The event goes straight to the widget and skips the shortcut lookup of a real key press, so
    // it arrives as a chord that nothing took.
    const auto press = [](QWidget *to, int key, Qt::KeyboardModifiers mods, const QString &text) {
        QKeyEvent e(QEvent::KeyPress, key, mods, text);
        QApplication::sendEvent(to, &e);
    };
    const struct {
        int key;
        Qt::KeyboardModifiers mods;
        QString text;
        QString typed;
    } cases[] = {
        {Qt::Key_Q, Qt::AltModifier, QStringLiteral("q"), QString()},
        {Qt::Key_H, Qt::AltModifier | Qt::ShiftModifier, QStringLiteral("H"), QString()},
        {Qt::Key_B, Qt::ControlModifier, QStringLiteral("b"), QString()},
        // the Windows key (Super), which Qt gives as Meta
        {Qt::Key_Q, Qt::MetaModifier, QStringLiteral("q"), QString()},
        {Qt::Key_D, Qt::MetaModifier | Qt::ShiftModifier, QStringLiteral("D"), QString()},
        {Qt::Key_Q, Qt::MetaModifier | Qt::AltModifier | Qt::ControlModifier, QStringLiteral("q"), QString()},
        {Qt::Key_At, Qt::AltModifier | Qt::ControlModifier, QStringLiteral("@"), QStringLiteral("@")},
        {Qt::Key_Q, Qt::NoModifier, QStringLiteral("q"), QStringLiteral("q")},
    };
    for (const auto &c : cases) {
        for (QWidget *field : {static_cast<QWidget *>(line), static_cast<QWidget *>(memo)}) {
            // Both fields are reset before each key and the cursors put at the end, so a typed
            // character shows up as a suffix. setPlainText leaves the memo's cursor at the start,
            // hence the move.
            line->setText(QStringLiteral("Kreisamt"));
            line->end(false);
            memo->setPlainText(QStringLiteral("Notiz"));
            memo->moveCursor(QTextCursor::End);
            press(field, c.key, c.mods, c.text);
            const QString now = field == line ? line->text() : memo->toPlainText();
            const QString before = field == line ? QStringLiteral("Kreisamt") : QStringLiteral("Notiz");
            EXPECT_EQ(now, before + c.typed) << c.text.toStdString() << " with " << int(c.mods) << " in " << field->metaObject()->className();
        }
    }

    QMenu menu;
    QAction *chosen = nullptr;
    menu.addAction(QStringLiteral("&Neu"));
    QAction *history = menu.addAction(QStringLiteral("&Historie"));
    QObject::connect(&menu, &QMenu::triggered, [&](QAction *a) { chosen = a; });
    // popup returns at once, unlike exec, so the test can send the key while the menu is open.
    menu.popup(window.mapToGlobal(QPoint(0, 0)));
    QApplication::processEvents();
    // The same kind of chord that a text field must ignore has to get through to a menu.
    press(&menu, Qt::Key_H, Qt::AltModifier, QStringLiteral("h"));
    QApplication::processEvents();
    EXPECT_EQ(chosen, history);
}

// The arrows that scroll a long row of tabs are no Tab stops: Tab from the tabs goes into the page.
TEST(AccessKeys, TheTabRowsScrollArrowsAreNoTabStops)
{
    QWidget window;
    auto *lay = new QVBoxLayout(&window);
    auto *pages = new kvui::TkvPageControl(&window);
    // Twelve long captions cannot fit in 300 pixels, which makes the tab bar show its scroll
    // arrows.
    for (int i = 0; i < 12; ++i)
        pages->addTab(new QWidget, QStringLiteral("Seite mit langem Namen %1").arg(i));
    lay->addWidget(pages);
    window.resize(300, 200);
    window.show();
    QApplication::processEvents();
    const QList<QToolButton *> arrows = pages->tabBar()->findChildren<QToolButton *>();
    // Without arrows the loop below would check nothing and the test would pass for no reason.
    ASSERT_FALSE(arrows.isEmpty());
    for (QToolButton *a : arrows)
        EXPECT_FALSE(a->focusPolicy() & Qt::TabFocus) << a->objectName().toStdString();
}

} // namespace

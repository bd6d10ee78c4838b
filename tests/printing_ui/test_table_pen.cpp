// The table editor on copies of a table, and the pen dialog.
#include "letter_fixture.h"
#include "platform/ui/kv_colorbutton.h"
#include "platform/ui/kv_gui_test.h"
#include "printing/hvsPrintEditTools.h"
#include "printing/ui/hvsPrintEdit.h"
#include "printing/ui/hvsPrintEdit1.h"
#include "printing/ui/hvsPrintEdit2.h"
#include "printing/ui/hvsPrintEdit3.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QSpinBox>
#include <gtest/gtest.h>

using namespace kvguitest;

namespace {

// Every test gets a new fixture object and with it a new layout, so changes to the table do not
// reach the next test. The grid pointer refers to an item inside the layout's content and is not
// owned here.
struct TableFixture : ::testing::Test {
    letter::Data data;
    ThvsPrint layout;
    ThvsPrintGrid *grid = nullptr;
    void SetUp() override
    {
        letter::build(layout, data);
        // The content mixes item types; the cast gives null for those that are not tables. If
        // there were several tables, the last one would be kept.
        for (int k = 0; k < layout.Page.Content.Count(); ++k)
            if (auto *g = dynamic_cast<ThvsPrintGrid *>(layout.Page.Content.Items(k)))
                grid = g;
    }
};


TEST_F(TableFixture, ANewTableStartsWithOneColumnPerLabelledField)
{
    // The new table has a data source but no columns yet. Init() proposes them in the form only;
    // the table itself gets them with WriteBack().
    auto *fresh = letter::add<ThvsPrintGrid>(layout.Page.Content);
    fresh->SetTable(QStringLiteral("qMilch"));
    TfmEditGrid form;
    form.Init(*fresh, 17);
    ASSERT_EQ(letter::tableView(&form)->Columns.Count(), 4) << "record number and the three visible labelled fields";
    const QStringList titles = {"Satznummer", "Tour", "Datum", "Menge"};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(letter::tableView(&form)->Columns.Items(k)->Titel, titles[k]);
        EXPECT_DOUBLE_EQ(letter::tableView(&form)->Columns.Items(k)->Width, 2.0);
        // The editor shows a field by its labels, the table stores it by its technical names. So
        // "Milch->Menge" on screen becomes "qMilch|MENGE" after WriteBack(), and
        // "Milch->Satznummer" becomes "qMilch|RecNo".
        EXPECT_EQ(letter::tableView(&form)->Columns.Items(k)->Fields.Items(0)->FieldName, QStringLiteral("Milch->") + titles[k]);
    }
    form.WriteBack(*fresh);
    EXPECT_EQ(fresh->Columns.Items(0)->Fields.Items(0)->FieldName, QStringLiteral("qMilch|RecNo"));
    EXPECT_EQ(fresh->Columns.Items(3)->Fields.Items(0)->FieldName, QStringLiteral("qMilch|MENGE"));
}

TEST_F(TableFixture, StructureActionsKeepTheTableWhole)
{
    TfmEditGrid form;
    form.Init(*grid, 17);
    form.show();
    // A column cell is addressed with -1 in the row place and the column index last. The loop
    // below does not select again, so the command has to stay usable from one deletion to the next
    // by itself.
    letter::tableView(&form)->Select({TGridCell::Column, -1, 0});
    // the last remaining column stays
    while (letter::tableCommand(&form, QStringLiteral("Spalte löschen"))->isEnabled())
        letter::tableCommand(&form, QStringLiteral("Spalte löschen"))->trigger();
    EXPECT_EQ(letter::tableView(&form)->Columns.Count(), 1);
    // Selecting the last column again rules out that the deletion fails merely for want of a
    // selection.
    letter::tableView(&form)->Select({TGridCell::Column, -1, 0});
    letter::tableCommand(&form, QStringLiteral("Spalte löschen"))->trigger();
    EXPECT_EQ(letter::tableView(&form)->Columns.Count(), 1);
    letter::tableCommand(&form, QStringLiteral("neue Spalte"))->trigger();
    EXPECT_EQ(letter::tableView(&form)->Columns.Count(), 2);
    // The new column is selected at once, at index 1 behind the remaining one. The extra
    // parentheses keep the commas inside the braces from splitting the macro's arguments.
    EXPECT_EQ(letter::tableView(&form)->Selected(), (TGridCell{TGridCell::Column, -1, 1}));

    // a sum row goes with its last cell
    const int sums = letter::tableView(&form)->Sum.Count();
    // Counted against the number of sum rows the letter already has, so the test does not depend
    // on how many there are.
    letter::tableCommand(&form, QStringLiteral("Summe"))->trigger();
    ASSERT_EQ(letter::tableView(&form)->Sum.Count(), sums + 1);
    EXPECT_EQ(letter::tableView(&form)->Selected().kind, TGridCell::Sum);
    EXPECT_EQ(letter::tableView(&form)->SelectedSumCell()->Justify, pjCenter);
    // The new row consists of one cell that spans the whole table, which is why its width equals
    // that of all columns together.
    EXPECT_DOUBLE_EQ(letter::tableView(&form)->SelectedSumCell()->Width, letter::tableView(&form)->ColumnsWidth());
    EXPECT_TRUE(kvguitest::TabSelected(&form, QStringLiteral("Summen")));
    // The command follows the kind of the selection: with a sum cell chosen it removes that cell
    // and not a column. It was the only cell of its row, so the row goes too and nothing stays
    // selected.
    letter::tableCommand(&form, QStringLiteral("Spalte löschen"))->trigger();
    EXPECT_EQ(letter::tableView(&form)->Sum.Count(), sums);
    EXPECT_EQ(letter::tableView(&form)->Selected().kind, TGridCell::None);

    // a band row inserted before the chosen one
    letter::tableCommand(&form, QStringLiteral("Überschrift"))->trigger();
    // The text marks the first band row. The second one is inserted above it, so the mark is then
    // found in row 1 and the selection in row 0, where moving up is not possible. Moving down
    // exchanges the two and brings the mark back to row 0.
    kvguitest::ChildNamed<TkvCompletionEdit>(&form, "edCaption")->setPlainText(QStringLiteral("erste"));
    letter::tableCommand(&form, QStringLiteral("Überschrift"))->trigger();
    EXPECT_EQ(letter::tableView(&form)->Bands.Count(), 2);
    EXPECT_EQ(letter::tableView(&form)->Selected().row, 0);
    EXPECT_EQ(letter::tableView(&form)->Bands.Items(1)->Columns.Items(0)->Titel, QStringLiteral("erste"));
    EXPECT_FALSE(letter::tableCommand(&form, QStringLiteral("nach oben verschieben"))->isEnabled());
    letter::tableCommand(&form, QStringLiteral("nach unten verschieben"))->trigger();
    EXPECT_EQ(letter::tableView(&form)->Bands.Items(0)->Columns.Items(0)->Titel, QStringLiteral("erste"));
}

TEST_F(TableFixture, GroupFootersOnlyWithGroupBy)
{
    {
        // This form is dropped without WriteBack(), so the subtotal added in it never reaches the
        // table and the second half starts from the unchanged one.
        TfmEditGrid form;
        form.Init(*grid, 17);
        EXPECT_TRUE(letter::tableCommand(&form, QStringLiteral("Zwischensumme"))->isEnabled());
        letter::tableCommand(&form, QStringLiteral("Zwischensumme"))->trigger();
        EXPECT_EQ(letter::tableView(&form)->DetailSum.Count(), 1);
    }
    grid->GroupBy.clear();
    TfmEditGrid form;
    // Init() is called after the grouping has been cleared, on a new form, so the command is
    // judged by the table as it now stands.
    form.Init(*grid, 17);
    EXPECT_FALSE(letter::tableCommand(&form, QStringLiteral("Zwischensumme"))->isEnabled());
    // A disabled command must also do nothing when it is triggered by code.
    letter::tableCommand(&form, QStringLiteral("Zwischensumme"))->trigger();
    EXPECT_EQ(letter::tableView(&form)->DetailSum.Count(), 0);
}

TEST_F(TableFixture, TitlesWidthsAndFieldsAreEditedOnCopies)
{
    // The saved stream is compared byte by byte, so a change to any property that is saved would
    // show, not only to the title edited below.
    const QByteArray before = layout.SaveToStream();
    OnNextModal<TfmEditGrid>([&](QWidget *w) {
        auto *form = static_cast<TfmEditGrid *>(w);
        letter::tableView(form)->Select({TGridCell::Column, -1, 0});
        kvguitest::ChildNamed<TkvCompletionEdit>(form, "edCaption")->setPlainText(QStringLiteral("geändert"));
        Click(form, QStringLiteral("Abbrechen"));
    });
    EXPECT_FALSE(hvsPrintEdit3::EditTable(*grid, hvsPrintEditTools::AvailableWidth(layout, *grid)));
    EXPECT_EQ(layout.SaveToStream(), before) << "Cancel leaves the layout's bytes";

    OnNextModal<TfmEditGrid>([&](QWidget *w) {
        auto *form = static_cast<TfmEditGrid *>(w);
        // The width handed to EditTable() has to arrive in the view: 21.0 - 1.5 = 19.5.
        EXPECT_DOUBLE_EQ(letter::tableView(form)->AvailableWidth, 21.0 - 1.5);
        letter::tableView(form)->Select({TGridCell::Column, -1, 1});
        EXPECT_EQ(kvguitest::ChildNamed<TkvCompletionEdit>(form, "edCaption")->toPlainText(), QStringLiteral("Datum"));
        // Line breaks of the editor are stored as "|" and empty lines at the end are dropped, so
        // this text comes back as "Datum|der Lieferung".
        kvguitest::ChildNamed<TkvCompletionEdit>(form, "edCaption")->setPlainText(QStringLiteral("Datum\nder Lieferung\n\n"));
        kvguitest::ChildNamed<QLineEdit>(form, "edWeite")->setText(QStringLiteral("2,5"));
        // setText() does not emit textEdited, so the signal is sent by hand as if the user had
        // typed. The comma is the decimal sign: "2,5" gives 2.5, and the following 0,05 must leave
        // that value standing.
        emit kvguitest::ChildNamed<QLineEdit>(form, "edWeite")->textEdited(kvguitest::ChildNamed<QLineEdit>(form, "edWeite")->text());
        kvguitest::ChildNamed<QLineEdit>(form, "edWeite")->setText(QStringLiteral("0,05"));
        emit kvguitest::ChildNamed<QLineEdit>(form, "edWeite")->textEdited(kvguitest::ChildNamed<QLineEdit>(form, "edWeite")->text()); // too small: ignored
        // The field is appended to the chosen column, behind the one it already has: first DATUM,
        // then TOUR. A name missing from the list would give index -1 and clear the choice.
        kvguitest::ChildNamed<QComboBox>(form, "edVariablen")->setCurrentIndex(kvguitest::ChildNamed<QComboBox>(form, "edVariablen")->findText(QStringLiteral("Milch->Tour")));
        EXPECT_TRUE(kvguitest::ChildNamed<QPushButton>(form, "btnAddVariable")->isEnabled());
        kvguitest::ChildNamed<QPushButton>(form, "btnAddVariable")->click();
        // a click into the miniature selects the cell under the pointer
        form->resize(900, 520);
        letter::tableView(form)->update();
        QApplication::processEvents();
        // repaint() draws at once. The cell rectangles are asked for only after the view has been
        // drawn at its new size, since the click below is aimed at the middle of one of them.
        letter::tableView(form)->repaint();
        const QRect r = letter::tableView(form)->CellRect({TGridCell::Sum, 0, 0});
        EXPECT_TRUE(r.isValid());
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(r.center()), letter::tableView(form)->mapToGlobal(QPointF(r.center())), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        // sendEvent() delivers the click before it returns, so the selection can be checked in the
        // next line.
        QApplication::sendEvent(letter::tableView(form), &press);
        EXPECT_EQ(letter::tableView(form)->Selected(), (TGridCell{TGridCell::Sum, 0, 0}));
        EXPECT_EQ(letter::tableView(form)->SumCellText(*letter::tableView(form)->SelectedSumCell()), QStringLiteral("Summe(Menge)"));
        letter::tableView(form)->Select({TGridCell::Column, -1, 1});
        letter::shot(form, QStringLiteral("table_editor"));
        Click(form, QStringLiteral("OK"));
    });
    EXPECT_TRUE(hvsPrintEdit3::EditTable(*grid, hvsPrintEditTools::AvailableWidth(layout, *grid)));
    EXPECT_EQ(grid->Columns.Items(1)->Titel, QStringLiteral("Datum|der Lieferung"));
    EXPECT_DOUBLE_EQ(grid->Columns.Items(1)->Width, 2.5);
    EXPECT_EQ(grid->Columns.Items(1)->Fields.ToStrings(), (QStringList{"qMilch|DATUM", "qMilch|TOUR"}));
    // Choosing the sum cell only looked at it: its field is still stored under the technical name,
    // although the view shows "Summe(Menge)".
    EXPECT_EQ(grid->Sum.Items(0)->Columns.Items(0)->FieldName, QStringLiteral("qMilch|MENGE"));
    // the two-line title prints on two lines
    const kv::report::Document doc = layout.RenderDocument();
    // The list is searched for whole texts, so a title printed in one piece with its "|" would
    // match neither of the two lines.
    QStringList texts;
    for (const kv::report::Step &s : doc.pages[0].steps)
        if (s.kind == kv::report::Step::Text)
            texts << s.text;
    EXPECT_TRUE(texts.contains(QStringLiteral("Datum")));
    EXPECT_TRUE(texts.contains(QStringLiteral("der Lieferung")));
}

TEST(PenDialog, CancelChangesNothingAndOkWritesBack)
{
    ThvsPrintText item(nullptr);
    // The starting values differ from those entered in the dialog, so a write after Cancel would
    // be noticed.
    item.Pen.Size = 3;
    item.Pen.Color = 255;
    item.Pen.Style = psDot;
    OnNextModal<TfmHvsDruckPenEdit>([](QWidget *w) {
        auto *dlg = static_cast<TfmHvsDruckPenEdit *>(w);
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Stift einstellen"));
        EXPECT_EQ(dlg->upSize->value(), 3);
        // For this style the position in the list equals the value of the enumeration, which the
        // tests use to choose entries.
        EXPECT_EQ(dlg->edStyle->currentIndex(), int(psDot));
        EXPECT_EQ(dlg->upSize->maximum(), 99);
        dlg->upSize->setValue(7);
        dlg->edStyle->setCurrentIndex(int(psDashDot));
        Click(dlg, QStringLiteral("Abbrechen"));
    });
    EXPECT_FALSE(hvsPrintEdit2::EditPen(item.Pen));
    EXPECT_EQ(item.Pen.Size, 3);
    EXPECT_EQ(item.Pen.Style, psDot);
    EXPECT_EQ(item.Pen.Color, 255);

    OnNextModal<TfmHvsDruckPenEdit>([](QWidget *w) {
        auto *dlg = static_cast<TfmHvsDruckPenEdit *>(w);
        // The spin box cuts the value to its maximum, so 120 arrives in the pen as 99.
        dlg->upSize->setValue(120); // beyond the range
        dlg->edStyle->setCurrentIndex(int(psDashDot));
        dlg->edColor->setColor(QColor(0, 0, 128));
        // The list is opened only for the picture and closed again before OK is clicked.
        dlg->edStyle->showPopup();
        letter::shot(dlg, QStringLiteral("pen_dialog"));
        dlg->edStyle->hidePopup();
        Click(dlg, QStringLiteral("OK"));
    });
    EXPECT_TRUE(hvsPrintEdit2::EditPen(item.Pen));
    EXPECT_EQ(item.Pen.Size, 99);
    EXPECT_EQ(item.Pen.Style, psDashDot);
    // The pen keeps blue in the highest of three bytes and red in the lowest: blue 128 is 0x80 and
    // gives 0x800000, while the 255 set at the start is full red.
    EXPECT_EQ(item.Pen.Color, 0x800000);
}

// Styles the list does not offer come back unchanged from OK; choosing an entry still sets it.
TEST(PenDialog, EveryStyleSurvivesOk)
{
    // Seven styles, each run twice, make fourteen dialogs. The run without a choice shows that OK
    // alone does not replace a style by an entry of the list; the run with a choice shows that
    // psDash wins over the style before.
    for (TPenStyle style : {psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame}) {
        for (const bool choose : {false, true}) {
            ThvsPrintText item(nullptr);
            item.Pen.Style = style;
            OnNextModal<TfmHvsDruckPenEdit>([choose](QWidget *w) {
                auto *dlg = static_cast<TfmHvsDruckPenEdit *>(w);
                if (choose)
                    dlg->edStyle->setCurrentIndex(int(psDash));
                Click(dlg, QStringLiteral("OK"));
            });
            EXPECT_TRUE(hvsPrintEdit2::EditPen(item.Pen));
            EXPECT_EQ(item.Pen.Style, choose ? psDash : style) << int(style);
        }
    }
}

} // namespace

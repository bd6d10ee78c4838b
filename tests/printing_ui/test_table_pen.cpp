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

struct TableFixture : ::testing::Test {
    letter::Data data;
    ThvsPrint layout;
    ThvsPrintGrid *grid = nullptr;
    void SetUp() override
    {
        letter::build(layout, data);
        for (int k = 0; k < layout.Page.Content.Count(); ++k)
            if (auto *g = dynamic_cast<ThvsPrintGrid *>(layout.Page.Content.Items(k)))
                grid = g;
    }
};


TEST_F(TableFixture, ANewTableStartsWithOneColumnPerLabelledField)
{
    auto *fresh = letter::add<ThvsPrintGrid>(layout.Page.Content);
    fresh->SetTable(QStringLiteral("qMilch"));
    TfmEditGrid form;
    form.Init(*fresh, 17);
    ASSERT_EQ(form.View->Columns.Count(), 4) << "record number and the three visible labelled fields";
    const QStringList titles = {"Satznummer", "Tour", "Datum", "Menge"};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(form.View->Columns.Items(k)->Titel, titles[k]);
        EXPECT_DOUBLE_EQ(form.View->Columns.Items(k)->Width, 2.0);
        EXPECT_EQ(form.View->Columns.Items(k)->Fields.Items(0)->FieldName, QStringLiteral("Milch->") + titles[k]);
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
    form.View->Select({TGridCell::Column, -1, 0});
    // the last remaining column stays
    while (form.acDel->isEnabled())
        form.acDel->trigger();
    EXPECT_EQ(form.View->Columns.Count(), 1);
    form.View->Select({TGridCell::Column, -1, 0});
    form.acDel->trigger();
    EXPECT_EQ(form.View->Columns.Count(), 1);
    form.acNewCol->trigger();
    EXPECT_EQ(form.View->Columns.Count(), 2);
    EXPECT_EQ(form.View->Selected(), (TGridCell{TGridCell::Column, -1, 1}));

    // a sum row goes with its last cell
    const int sums = form.View->Sum.Count();
    form.acNewSum->trigger();
    ASSERT_EQ(form.View->Sum.Count(), sums + 1);
    EXPECT_EQ(form.View->Selected().kind, TGridCell::Sum);
    EXPECT_EQ(form.View->SelectedSumCell()->Justify, pjCenter);
    EXPECT_DOUBLE_EQ(form.View->SelectedSumCell()->Width, form.View->ColumnsWidth());
    EXPECT_EQ(form.pcSeiten->currentWidget(), form.tsSummen);
    form.acDel->trigger();
    EXPECT_EQ(form.View->Sum.Count(), sums);
    EXPECT_EQ(form.View->Selected().kind, TGridCell::None);

    // a band row inserted before the chosen one
    form.acNewBand->trigger();
    form.edCaption->setPlainText(QStringLiteral("erste"));
    form.acNewBand->trigger();
    EXPECT_EQ(form.View->Bands.Count(), 2);
    EXPECT_EQ(form.View->Selected().row, 0);
    EXPECT_EQ(form.View->Bands.Items(1)->Columns.Items(0)->Titel, QStringLiteral("erste"));
    EXPECT_FALSE(form.acUp->isEnabled());
    form.acDown->trigger();
    EXPECT_EQ(form.View->Bands.Items(0)->Columns.Items(0)->Titel, QStringLiteral("erste"));
}

TEST_F(TableFixture, GroupFootersOnlyWithGroupBy)
{
    {
        TfmEditGrid form;
        form.Init(*grid, 17);
        EXPECT_TRUE(form.acNewDetailSum->isEnabled());
        form.acNewDetailSum->trigger();
        EXPECT_EQ(form.View->DetailSum.Count(), 1);
    }
    grid->GroupBy.clear();
    TfmEditGrid form;
    form.Init(*grid, 17);
    EXPECT_FALSE(form.acNewDetailSum->isEnabled());
    form.acNewDetailSum->trigger();
    EXPECT_EQ(form.View->DetailSum.Count(), 0);
}

TEST_F(TableFixture, TitlesWidthsAndFieldsAreEditedOnCopies)
{
    const QByteArray before = layout.SaveToStream();
    OnNextModal<TfmEditGrid>([&](QWidget *w) {
        auto *form = static_cast<TfmEditGrid *>(w);
        form->View->Select({TGridCell::Column, -1, 0});
        form->edCaption->setPlainText(QStringLiteral("geändert"));
        Click(form, QStringLiteral("Abbrechen"));
    });
    EXPECT_FALSE(hvsPrintEdit3::EditTable(*grid, hvsPrintEditTools::AvailableWidth(layout, *grid)));
    EXPECT_EQ(layout.SaveToStream(), before) << "Cancel leaves the layout's bytes";

    OnNextModal<TfmEditGrid>([&](QWidget *w) {
        auto *form = static_cast<TfmEditGrid *>(w);
        EXPECT_DOUBLE_EQ(form->View->AvailableWidth, 21.0 - 1.5);
        form->View->Select({TGridCell::Column, -1, 1});
        EXPECT_EQ(form->edCaption->toPlainText(), QStringLiteral("Datum"));
        form->edCaption->setPlainText(QStringLiteral("Datum\nder Lieferung\n\n"));
        form->edWeite->setText(QStringLiteral("2,5"));
        emit form->edWeite->textEdited(form->edWeite->text());
        form->edWeite->setText(QStringLiteral("0,05"));
        emit form->edWeite->textEdited(form->edWeite->text()); // too small: ignored
        form->edVariablen->setCurrentIndex(form->edVariablen->findText(QStringLiteral("Milch->Tour")));
        EXPECT_TRUE(form->btnAddVariable->isEnabled());
        form->btnAddVariable->click();
        // a click into the miniature selects the cell under the pointer
        form->resize(900, 520);
        form->View->update();
        QApplication::processEvents();
        form->View->repaint();
        const QRect r = form->View->CellRect({TGridCell::Sum, 0, 0});
        EXPECT_TRUE(r.isValid());
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(r.center()), form->View->mapToGlobal(QPointF(r.center())), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form->View, &press);
        EXPECT_EQ(form->View->Selected(), (TGridCell{TGridCell::Sum, 0, 0}));
        EXPECT_EQ(form->View->SumCellText(*form->View->SelectedSumCell()), QStringLiteral("Summe(Menge)"));
        form->View->Select({TGridCell::Column, -1, 1});
        letter::shot(form, QStringLiteral("table_editor"));
        Click(form, QStringLiteral("OK"));
    });
    EXPECT_TRUE(hvsPrintEdit3::EditTable(*grid, hvsPrintEditTools::AvailableWidth(layout, *grid)));
    EXPECT_EQ(grid->Columns.Items(1)->Titel, QStringLiteral("Datum|der Lieferung"));
    EXPECT_DOUBLE_EQ(grid->Columns.Items(1)->Width, 2.5);
    EXPECT_EQ(grid->Columns.Items(1)->Fields.ToStrings(), (QStringList{"qMilch|DATUM", "qMilch|TOUR"}));
    EXPECT_EQ(grid->Sum.Items(0)->Columns.Items(0)->FieldName, QStringLiteral("qMilch|MENGE"));
    // the two-line title prints on two lines
    const kv::report::Document doc = layout.RenderDocument();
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
    item.Pen.Size = 3;
    item.Pen.Color = 255;
    item.Pen.Style = psDot;
    OnNextModal<TfmHvsDruckPenEdit>([](QWidget *w) {
        auto *dlg = static_cast<TfmHvsDruckPenEdit *>(w);
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Stift einstellen"));
        EXPECT_EQ(dlg->upSize->value(), 3);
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
        dlg->upSize->setValue(120); // beyond the range
        dlg->edStyle->setCurrentIndex(int(psDashDot));
        dlg->edColor->setColor(QColor(0, 0, 128));
        dlg->edStyle->showPopup();
        letter::shot(dlg, QStringLiteral("pen_dialog"));
        dlg->edStyle->hidePopup();
        Click(dlg, QStringLiteral("OK"));
    });
    EXPECT_TRUE(hvsPrintEdit2::EditPen(item.Pen));
    EXPECT_EQ(item.Pen.Size, 99);
    EXPECT_EQ(item.Pen.Style, psDashDot);
    EXPECT_EQ(item.Pen.Color, 0x800000);
}

// Styles the list does not offer come back unchanged from OK; choosing an entry still sets it.
TEST(PenDialog, EveryStyleSurvivesOk)
{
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

// A letter built as a new user builds it: items added with the buttons, properties typed in,
// a grouped table through the table editor, items dragged, saved, opened again, previewed and
// written as PDF.
#include "letter_fixture.h"
#include "platform/ui/kv_gui_test.h"
#include "printing/ui/hvsPrintEdit.h"
#include "printing/ui/hvsPrintEdit1.h"
#include "printing/ui/hvsPrintEdit3.h"
#include "printing/ui/hvsfrVorschau.h"
#include "support/kv_test.h"

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <gtest/gtest.h>

using namespace kvguitest;

// Much of the test runs inside modal calls. Each handler is registered first and runs once the
// later call opens its window, so the editing steps below take place during ShowEditor, and the
// PDF is written during Preview.
TEST(NewUser, BuildsALetterSavesReopensAndPrintsIt)
{
    kvtest::TempDir dir;
    // 45 deliveries give 15 for each of the three tours.
    letter::Data data(45);
    ThvsPrint layout;
    letter::bind(layout, data);
    layout.Page.SetPaperFormat(pfA4);
    layout.Page.MarginLeft = 2;
    layout.Page.MarginTop = 1;
    layout.Page.Head.Height2 = 7;
    bool afterEditor = false;
    layout.OnAfterEditor = [&](ThvsPrint &) { afterEditor = true; };

    OnNextModal<ThvsPrintEditor>([&](QWidget *w) {
        auto *ed = static_cast<ThvsPrintEditor *>(w);
        // address block in the head
        ed->SelectItem(&layout.Page.Head);
        // AddItem puts the new item into the selected list and selects it, so the property calls
        // that follow apply to the address block.
        ed->AddItem(QStringLiteral("ThvsPrintAdress"));
        ed->SetPropertyText(QStringLiteral("Oben"), QStringLiteral("1,5"));
        ed->SetPropertyText(QStringLiteral("Name 1"), QStringLiteral("Lieferant->Name"));
        ed->SetPropertyText(QStringLiteral("Ort"), QStringLiteral("Lieferant->Ort"));
        ed->SetPropertyText(QStringLiteral("PLZ"), QStringLiteral("Lieferant->PLZ"));
        // a table first, then the memo; the memo is dragged before it afterwards
        ed->SelectItem(&layout.Page.Content);
        ed->AddItem(QStringLiteral("ThvsPrintGrid"));
        ThvsPrintItem *grid = ed->SelectedItem();
        // The table has no data set yet, so its layout must not open; the message is checked along
        // with the refusal.
        try {
            ed->EditButtonClick(QStringLiteral("Aufbau"));
            ADD_FAILURE() << "a table without data set opened the table editor";
        } catch (const kv::Exception &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Bitte erst eine Tabelle auswählen"));
        }
        // Lieferant is missing here because it is bound as a set with a single record.
        EXPECT_EQ(ed->PropertyChoices(QStringLiteral("Tabelle")), QStringList{QStringLiteral("Milch")});
        ed->SetPropertyText(QStringLiteral("Tabelle"), QStringLiteral("Milch"));
        ed->SetPropertyText(QStringLiteral("Gruppieren nach"), QStringLiteral("Milch->Tour"));
        // Registered inside the outer handler, just before the click that opens the table editor.
        // Setting this up earlier would not work, since the table must have its data set first.
        OnNextModal<TfmEditGrid>([](QWidget *f) {
            auto *form = static_cast<TfmEditGrid *>(f);
            EXPECT_EQ(letter::tableView(form)->Columns.Count(), 4);
            // Selects the first of the four columns; deleting it leaves the three reported below.
            letter::tableView(form)->Select({TGridCell::Column, -1, 0});
            letter::tableCommand(form, QStringLiteral("Spalte löschen"))->trigger(); // no record numbers
            letter::tableCommand(form, QStringLiteral("Zwischensumme"))->trigger();
            // The enum value serves as the list index, so the entries must stand in the order of
            // the enum.
            ChildNamed<QComboBox>(form, "edSumTyp")->setCurrentIndex(int(crSum));
            ChildNamed<QComboBox>(form, "edSumField")->setCurrentIndex(ChildNamed<QComboBox>(form, "edSumField")->findText(QStringLiteral("Milch->Menge")));
            Click(form, QStringLiteral("OK"));
        });
        ed->EditButtonClick(QStringLiteral("Aufbau"));
        EXPECT_EQ(ed->PropertyText(QStringLiteral("Aufbau")), QStringLiteral("3 Spalten definiert"));
        ed->SelectItem(&layout.Page.Content);
        ed->AddItem(QStringLiteral("ThvsPrintMemo"));
        ThvsPrintItem *memo = ed->SelectedItem();
        OnNextModal<TfmHvsDruckMemoEdit>([](QWidget *d) {
            auto *dlg = static_cast<TfmHvsDruckMemoEdit *>(d);
            dlg->edText->setPlainText(QStringLiteral("Wiesenfeld, den "));
            // setPlainText leaves the cursor at the start, so without this move the next insertion
            // would land before the text.
            dlg->edText->moveCursor(QTextCursor::End);
            dlg->edText->insertPlainText(QStringLiteral("[Dat"));
            // Completes the half-typed "[Dat": the choice replaces that piece, and the stored line
            // ends in a single [Date].
            dlg->edText->InsertChoice(QStringLiteral("[Datum]"));
            dlg->edText->insertPlainText(QStringLiteral("\nIhre Anlieferungen im November:"));
            Click(dlg, QStringLiteral("OK"));
        });
        ed->EditButtonClick(QStringLiteral("Text"));
        // Two pixels inside the top left corner of the table's node means a drop before it. The
        // memo was added last and would otherwise print below the table.
        const auto mode = ed->DropModeAt(ed->NodeOf(memo), ed->NodeOf(grid), ChildNamed<QTreeWidget>(ed, "tvDruck")->visualItemRect(ed->NodeOf(grid)).topLeft() + QPoint(2, 2));
        EXPECT_EQ(mode, ThvsPrintEditor::dmBefore);
        ed->DropNode(ed->NodeOf(memo), ed->NodeOf(grid), mode);
        // page number in the foot
        ed->SelectItem(&layout.Page.Foot);
        ed->AddItem(QStringLiteral("ThvsPrintVariable"));
        ed->SetPropertyText(QStringLiteral("Variable"), QStringLiteral("Seite"));
        ed->SetPropertyText(QStringLiteral("Text"), QStringLiteral("Seite"));
        ed->SetPropertyText(QStringLiteral("Links"), QStringLiteral("15"));
        QApplication::processEvents();
        letter::shot(ed, QStringLiteral("new_user_editor"));
        // Saved as the last step before closing, so the file and the layout can be compared byte
        // by byte afterwards.
        ed->SaveFileAs(dir.file(QStringLiteral("anlieferung")));
        // Closes the editor and lets ShowEditor return true.
        ChildNamed<QAction>(ed, "acSpeichern")->trigger();
    });
    ASSERT_TRUE(hvsPrintEdit::ShowEditor(layout));
    EXPECT_TRUE(afterEditor);
    ASSERT_EQ(layout.Page.Content.Count(), 2);
    EXPECT_EQ(layout.Page.Content.Items(0)->ClassName(), QStringLiteral("ThvsPrintMemo"));
    EXPECT_EQ(static_cast<ThvsPrintMemo *>(layout.Page.Content.Items(0))->Text.value(0), QStringLiteral("Wiesenfeld, den [Date]"));

    // reopened from the file: the same layout
    ThvsPrint again;
    // Bound before loading, so the GUID matches the file's and the set names lead to the same
    // data.
    letter::bind(again, data);
    ASSERT_TRUE(again.LoadFromFile(dir.file(QStringLiteral("anlieferung.hvsrpt"))));
    EXPECT_EQ(again.SaveToStream(), layout.SaveToStream());

    // preview, then PDF from it
    QString pdf = dir.file(QStringLiteral("anlieferung.pdf"));
    OnNextModal([&](QWidget *w) {
        auto *f = w->findChild<TfrVorschau *>();
        EXPECT_TRUE(f->acDruckEditor->isEnabled());
        letter::shot(w, QStringLiteral("new_user_preview"));
        // Nested again: exporting opens a file dialog while the preview is still open, so its
        // handler has to be in place before acPDF is triggered.
        OnNextModal<QFileDialog>([&](QWidget *d) {
            EnterFileName(static_cast<QFileDialog *>(d), dir.file(QStringLiteral("anlieferung")));
            static_cast<QDialog *>(d)->accept();
        });
        f->acPDF->trigger();
        // Ends the modal preview so that Preview returns and the PDF can be read.
        f->acClose->trigger();
    });
    hvsPrintEdit::Preview(again);
    const QStringList pages = letter::pdfText(pdf);
    // Stops here when no text came back, since pages[0] is read below.
    ASSERT_GE(pages.size(), 1);
    const QString all = pages.join(QLatin1Char('\n'));
    EXPECT_TRUE(all.contains(QStringLiteral("Hof Brandstätter")));
    EXPECT_TRUE(all.contains(QStringLiteral("Ihre Anlieferungen im November:")));
    EXPECT_TRUE(all.contains(QStringLiteral("Tour 3")));
    // The item's text "Seite" and the value of its variable print side by side.
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Seite 1")));
}

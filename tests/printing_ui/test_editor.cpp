// The layout editor: item buttons by what the chosen item accepts, drag and drop, discard by
// byte comparison, paper-edit mode, files, placeholder display form, pick-list checks and one
// rendering for many changes.
#include "foundation/kvException.h"
#include "letter_fixture.h"
#include "platform/ui/kv_gui_test.h"
#include "printing/ui/hvsPrintEdit.h"
#include "printing/ui/hvsPrintEdit1.h"
#include "printing/ui/hvsfrVorschau.h"
#include "support/kv_test.h"

#include <QCheckBox>
#include <QAbstractItemView>
#include <QCompleter>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QScopeGuard>
#include <QScreen>
#include <QFile>
#include <QFileDialog>
#include <QFontDialog>
#include "platform/ui/kv_colorbutton.h"
#include "printing/hvsPrintStd.h"
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QTextCursor>
#include <gtest/gtest.h>

using namespace kvguitest;

namespace {

// Gives each test its own letter with an editor already open on it. Members are destroyed in
// reverse order, so the editor goes first, then the layout it points to, then the data sets the
// layout points to; keep this declaration order.
struct EditorFixture : ::testing::Test {
    letter::Data data;
    ThvsPrint layout;
    std::unique_ptr<ThvsPrintEditor> editor;
    void SetUp() override
    {
        letter::build(layout, data);
        open();
    }
    // Also called by tests that need a fresh editor, after the old one has closed or after the
    // layout's mode has changed. The layout itself is kept, with whatever was changed in it. Item
    // nodes and row widgets taken from the previous editor are invalid afterwards.
    void open()
    {
        editor = std::make_unique<ThvsPrintEditor>();
        editor->SetLayout(&layout);
        editor->show();
        QApplication::processEvents();
    }
    // Looks at direct children only and returns the first match, or null. In the head list a
    // search for ThvsPrintText therefore finds the title; the text inside the box has to be
    // searched for in the box.
    template <class T>
    T *find(ThvsPrintItemContainer &c)
    {
        for (int k = 0; k < c.Count(); ++k)
            if (auto *t = dynamic_cast<T *>(c.Items(k)))
                return t;
        return nullptr;
    }
    bool buttonEnabled(const char *cls) { return editor->ItemAction(QString::fromLatin1(cls))->isEnabled(); }
    // Turns fractions of the item's tree row into viewport coordinates. For a row at (40, 60) of
    // size 200 x 20, the parts 0.3 and 0.5 give (100, 70).
    QPoint inNode(ThvsPrintItem *item, double xPart, double yPart)
    {
        const QRect r = ChildNamed<QTreeWidget>(editor.get(), "tvDruck")->visualItemRect(editor->NodeOf(item));
        return {r.left() + int(r.width() * xPart), r.top() + int(r.height() * yPart)};
    }
    // The line edit of a property row, as the user sees it.
    QLineEdit *row(const QString &caption)
    {
        // The caption is read from the kvCaption property of the widget in column 1. A row whose
        // widget is not a line edit gives null, just as an unknown caption does.
        for (int r = 0; r < ChildNamed<QTableWidget>(editor.get(), "edEigenschaften")->rowCount(); ++r)
            if (QWidget *w = ChildNamed<QTableWidget>(editor.get(), "edEigenschaften")->cellWidget(r, 1); w && w->property("kvCaption").toString() == caption)
                return qobject_cast<QLineEdit *>(w);
        return nullptr;
    }
    // Clicks into the row, replaces its text key by key.
    void type(QLineEdit *ed, const QString &text)
    {
        // A failed assertion leaves only this helper; the calling test is marked as failed but
        // runs on.
        ASSERT_TRUE(ed);
        click(ed, ed->rect().center());
        ed->selectAll();
        for (const QChar c : text) {
            // The key code stays 0 because the line edit inserts the event's text. The first
            // character replaces the selection made above.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(ed, &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(ed, &release);
        }
    }
    void click(QWidget *w, const QPoint &pos)
    {
        // The event carries both local and global positions. On the press the left button counts
        // as held, on the release below no button does, as with a real mouse.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(pos), w->mapToGlobal(QPointF(pos)), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(pos), w->mapToGlobal(QPointF(pos)), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &release);
    }
    // The click goes to the viewport, since an item view handles mouse input there and
    // visualItemRect uses its coordinates.
    void clickNode(ThvsPrintItem *item) { click(ChildNamed<QTreeWidget>(editor.get(), "tvDruck")->viewport(), inNode(item, 0.3, 0.5)); }
};


// A value typed into a row belongs to the item it was typed for: a click on another item of the
// tree applies it to its own item first, and "Ende" (a tool button, which takes no focus) applies
// it before the editor closes with the layout.
TEST_F(EditorFixture, TypedValueBelongsToItsItemBeforeATreeClickOrEnde)
{
    auto *title = find<ThvsPrintText>(layout.Page.Head);
    auto *box = find<ThvsPrintBox>(layout.Page.Head);
    ASSERT_TRUE(title && box);
    auto *boxText = find<ThvsPrintText>(*box);
    ASSERT_EQ(boxText->Text, "Abrechnung");
    // A line edit gets real keyboard focus only in the active window, and this test is about what
    // happens to typed text when the user goes elsewhere.
    editor->activateWindow();
    QApplication::setActiveWindow(editor.get());
    editor->SelectItem(title);
    QApplication::processEvents();
    type(row("Text"), "Molkerei Talblick eG");
    // A real mouse click rather than SelectItem, so the value has to be applied along the path a
    // user takes.
    clickNode(boxText);
    QApplication::processEvents();
    // Both items are checked: the new text must reach the title and must not leak into the box
    // text selected by the click.
    EXPECT_EQ(title->Text, "Molkerei Talblick eG");
    EXPECT_EQ(boxText->Text, "Abrechnung");
    ASSERT_EQ(editor->SelectedItem(), boxText);
    EXPECT_EQ(row("Text")->text(), "Abrechnung");
    // typed, then "Ende" at once
    type(row("Text"), "Abrechnung 03/2026");
    // The button that belongs to the action is clicked, not the action triggered, because the case
    // depends on a click that leaves the focus in the row.
    QWidget *ende = ChildNamed<QToolBar>(editor.get(), "ToolBar1")->widgetForAction(ChildNamed<QAction>(editor.get(), "acSpeichern"));
    ASSERT_TRUE(ende);
    click(ende, ende->rect().center());
    QApplication::processEvents();
    EXPECT_EQ(editor->result(), QDialog::Accepted);
    // The value was still being typed when the button was clicked, so finding it in the layout
    // shows that it was applied before the editor closed.
    EXPECT_EQ(boxText->Text, "Abrechnung 03/2026");
    EXPECT_EQ(title->Text, "Molkerei Talblick eG");
}

TEST_F(EditorFixture, ItemButtonsFollowWhatTheChosenItemAccepts)
{
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Druckliste bearbeiten"));
    // room for its frame and title bar on the screen
    const QSize room = QGuiApplication::primaryScreen()->availableGeometry().size() - QSize(16, 48);
    // expandedTo takes the larger width and height, so the result equals room only if the editor
    // fits both ways. With a screen area of 1280 x 800, room is 1264 x 752; an editor of 1200 x
    // 760 would give 1264 x 760 and fail.
    EXPECT_TRUE(room.expandedTo(editor->size()) == room) << editor->width() << "x" << editor->height();
    // Expected button states for a chosen item: fixed stands for the text button, flowing for memo
    // and data box, table for the grid button. The content list takes all three kinds, a box only
    // fixed items, a table only the grid button's kind, and a text none.
    struct Case {
        ThvsPrintItem *item;
        bool fixed, flowing, table;
    };
    auto *box = find<ThvsPrintBox>(layout.Page.Head);
    auto *grid = find<ThvsPrintGrid>(layout.Page.Content);
    const Case cases[] = {
        {&layout.Page.Content, true, true, true},
        {box, true, false, false},
        {grid, false, false, true},
        {box->Items(0), false, false, false},
    };
    for (const Case &c : cases) {
        editor->SelectItem(c.item);
        EXPECT_EQ(buttonEnabled("ThvsPrintText"), c.fixed) << c.item->ClassName().toStdString();
        EXPECT_EQ(buttonEnabled("ThvsPrintMemo"), c.flowing) << c.item->ClassName().toStdString();
        EXPECT_EQ(buttonEnabled("ThvsPrintDBBox"), c.flowing);
        EXPECT_EQ(buttonEnabled("ThvsPrintGrid"), c.table) << c.item->ClassName().toStdString();
    }
    // a text inside a box is no container: the "Variable" button adds nothing
    editor->SelectItem(box->Items(0));
    // AddItem is called directly so that the refusal is tested in the method itself and does not
    // rest on a disabled button.
    editor->AddItem(QStringLiteral("ThvsPrintVariable"));
    EXPECT_EQ(box->Count(), 1);
    EXPECT_EQ(editor->SelectedItem(), box->Items(0));
    // on the box it adds a variable as its last child and selects its node
    editor->SelectItem(box);
    // A disabled action ignores trigger(), so the count of 2 below also proves that the button was
    // enabled.
    editor->ItemAction(QStringLiteral("ThvsPrintVariable"))->trigger();
    ASSERT_EQ(box->Count(), 2);
    EXPECT_EQ(box->Items(1)->ClassName(), QStringLiteral("ThvsPrintVariable"));
    EXPECT_EQ(editor->SelectedItem(), box->Items(1));
    EXPECT_EQ(ChildNamed<QTreeWidget>(editor.get(), "tvDruck")->currentItem()->parent(), editor->NodeOf(box));

    // delete the chosen item; lists cannot be deleted
    EXPECT_TRUE(ChildNamed<QAction>(editor.get(), "acDelete")->isEnabled());
    // The variable just added is still selected, so it is the one removed. The layout and the tree
    // must both go back to one child.
    ChildNamed<QAction>(editor.get(), "acDelete")->trigger();
    EXPECT_EQ(box->Count(), 1);
    EXPECT_EQ(editor->NodeOf(box)->childCount(), 1);
    editor->SelectItem(&layout.Page.Content);
    EXPECT_FALSE(ChildNamed<QAction>(editor.get(), "acDelete")->isEnabled());
    // "Vorlage nutzen" and "neue Liste"
    EXPECT_FALSE(layout.PrintPaper);
    ChildNamed<QCheckBox>(editor.get(), "cbPaper")->click();
    EXPECT_TRUE(layout.PrintPaper);
    ChildNamed<QAction>(editor.get(), "acNewReport")->trigger();
    EXPECT_EQ(layout.Page.Content.Count(), 0);
    // The second node under the page is the content list; it has to be emptied together with the
    // layout.
    EXPECT_EQ(ChildNamed<QTreeWidget>(editor.get(), "tvDruck")->topLevelItem(0)->child(1)->childCount(), 0);
}

TEST_F(EditorFixture, DragAndDropFollowsAcceptedKinds)
{
    auto *box = find<ThvsPrintBox>(layout.Page.Head);
    auto *title = find<ThvsPrintText>(layout.Page.Head);
    // Added straight to the layout, without the editor knowing, so the tree must be rebuilt before
    // NodeOf can find a node for it.
    auto *dbbox = letter::add<ThvsPrintDBBox>(layout.Page.Content);
    editor->BuildTree();
    // a data box onto a box (in the head list, which takes fixed items only) is refused
    EXPECT_EQ(editor->DropModeAt(editor->NodeOf(dbbox), editor->NodeOf(box), inNode(box, 0.9, 0.5)), ThvsPrintEditor::dmNone);
    // Near the left edge the drop would make the data box a neighbour of the box, so here the head
    // list is what refuses it; at 0.9 above it is the box itself.
    EXPECT_EQ(editor->DropModeAt(editor->NodeOf(dbbox), editor->NodeOf(box), inNode(box, 0.01, 0.2)), ThvsPrintEditor::dmNone);
    // a text: right of the middle of the box's text -> child; left: before (upper) or after (lower half)
    QTreeWidgetItem *boxNode = editor->NodeOf(box);
    const QRect r = ChildNamed<QTreeWidget>(editor.get(), "tvDruck")->visualItemRect(boxNode);
    const int textWidth = ChildNamed<QTreeWidget>(editor.get(), "tvDruck")->fontMetrics().horizontalAdvance(boxNode->text(0));
    // Three quarters of the text width lies safely past its middle: for a text 80 pixels wide this
    // is 60, with the middle at 40.
    const QPoint right(r.left() + textWidth * 3 / 4, r.center().y());
    // Two pixels from the left edge is left of the middle, so only the vertical half decides
    // between before and after.
    EXPECT_EQ(editor->DropModeAt(editor->NodeOf(title), boxNode, QPoint(r.left() + 2, r.top() + 2)), ThvsPrintEditor::dmBefore);
    EXPECT_EQ(editor->DropModeAt(editor->NodeOf(title), boxNode, QPoint(r.left() + 2, r.bottom() - 1)), ThvsPrintEditor::dmAfter);
    ASSERT_EQ(editor->DropModeAt(editor->NodeOf(title), boxNode, right), ThvsPrintEditor::dmChild);
    EXPECT_TRUE(editor->DropNode(editor->NodeOf(title), boxNode, ThvsPrintEditor::dmChild));
    ASSERT_EQ(box->Count(), 2);
    // Comparing pointers shows that the drop moves the same item out of the head list rather than
    // copying it.
    EXPECT_EQ(box->Items(1), title) << "the box's last child";
    EXPECT_EQ(editor->SelectedItem(), title);
    // The box's node is looked up again instead of using boxNode, so the check holds even if the
    // drop has rebuilt the tree.
    EXPECT_EQ(ChildNamed<QTreeWidget>(editor.get(), "tvDruck")->currentItem()->parent(), editor->NodeOf(box));
    // a section root cannot be dragged
    EXPECT_EQ(editor->DropModeAt(editor->NodeOf(&layout.Page.Head), editor->NodeOf(box), right), ThvsPrintEditor::dmNone);
}

TEST_F(EditorFixture, DiscardAsksOnlyAfterAChange)
{
    // The layout's byte form at opening is the reference for the whole test: it must differ after
    // the edit and match again after the discard.
    const QByteArray opening = layout.SaveToStream();
    {
        // Each recorder lives in its own block, so it collects just the boxes of that one Discard
        // call.
        BoxRecorder boxes;
        EXPECT_TRUE(editor->Discard());
        EXPECT_TRUE(boxes.texts.isEmpty());
    }
    EXPECT_EQ(editor->result(), QDialog::Rejected);
    // The successful discard has closed the first editor, so the rest of the test needs a new one.
    open();
    editor->SelectItem(find<ThvsPrintText>(layout.Page.Head));
    editor->SetPropertyText(QStringLiteral("Links"), QStringLiteral("3,5"));
    EXPECT_DOUBLE_EQ(find<ThvsPrintText>(layout.Page.Head)->Left, 3.5) << "numbers read with the German decimal comma";
    {
        BoxRecorder boxes(QStringLiteral("Nein"));
        // "Nein" makes Discard return false; the editor stays open and the change stays in the
        // layout.
        EXPECT_FALSE(editor->Discard());
        ASSERT_EQ(boxes.texts.size(), 1);
        EXPECT_EQ(boxes.texts[0], QStringLiteral("Änderungen verwerfen?"));
    }
    EXPECT_TRUE(editor->isVisible());
    EXPECT_NE(layout.SaveToStream(), opening);
    {
        BoxRecorder boxes(QStringLiteral("Ja"));
        // The editor changes the layout directly while the user works, so "Ja" has to put the
        // opening state back, not merely close the window.
        EXPECT_TRUE(editor->Discard());
    }
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(layout.SaveToStream(), opening);
}

TEST_F(EditorFixture, PaperEditModeShowsOnlyTheTemplates)
{
    // SetUp has already opened an editor in normal mode, so the mode is set first and the editor
    // is then opened anew to build its tree from it.
    layout.SetPaperEditMode(true);
    open();
    QTreeWidgetItem *root = ChildNamed<QTreeWidget>(editor.get(), "tvDruck")->topLevelItem(0);
    ASSERT_EQ(root->childCount(), 2);
    EXPECT_EQ(root->text(0), QStringLiteral("Seite"));
    EXPECT_EQ(root->child(0)->text(0), QStringLiteral("Kopftext"));
    EXPECT_EQ(root->child(1)->text(0), QStringLiteral("Fußtext"));
    // In this mode the node stands for the layout's HeadPaper, not for the head list of the page.
    EXPECT_EQ(editor->ItemOf(root->child(0)), &layout.HeadPaper);
    EXPECT_FALSE(ChildNamed<QCheckBox>(editor.get(), "cbPaper")->isEnabled());
    EXPECT_EQ(editor->DefaultExt(), QStringLiteral(".hvspap"));
    editor->SelectItem(&layout.HeadPaper);
    // Template texts offer four choices by page, unlike content items, which offer just "Nein" and
    // "Ja".
    EXPECT_EQ(editor->PropertyChoices(QStringLiteral("Drucken")),
              (QStringList{"nicht drucken", "immer drucken", "nur 1. Seite", "ab 2. Seite"}));
}

TEST_F(EditorFixture, FilesOfAnotherLayoutAreRefusedAndSaveAsAddsTheExtension)
{
    kvtest::TempDir dir;
    ThvsPrint other;
    // A valid layout with a GUID of its own, so that this is what sets the file apart from the
    // fixture's layout.
    other.SetGUID(QStringLiteral("{00000000-1111-2222-3333-444444444444}"));
    letter::add<ThvsPrintText>(other.Page.Content)->Text = QStringLiteral("fremd");
    const QString foreign = dir.file(QStringLiteral("fremd.hvsrpt"));
    other.SaveToFile(foreign);
    // Reference for three checks: after the refused file, after loading the saved file elsewhere,
    // and after opening it in the editor.
    const QByteArray before = layout.SaveToStream();
    {
        BoxRecorder boxes;
        EXPECT_FALSE(editor->OpenFile(foreign));
        ASSERT_EQ(boxes.texts.size(), 1);
        EXPECT_EQ(boxes.texts[0], QStringLiteral("%1 ist keine Druckliste").arg(foreign));
    }
    EXPECT_EQ(layout.SaveToStream(), before);
    // The two children are the memo and the table from the fixture.
    EXPECT_EQ(ChildNamed<QTreeWidget>(editor.get(), "tvDruck")->topLevelItem(0)->child(1)->childCount(), 2) << "the tree shows the layout as it was";

    // The name is given without an extension; "brief" has to end up as "brief.hvsrpt".
    editor->SaveFileAs(dir.file(QStringLiteral("brief")));
    const QString saved = dir.file(QStringLiteral("brief.hvsrpt"));
    ASSERT_TRUE(QFile::exists(saved));
    // The second layout gets its own data sets and is bound before loading, so that it carries the
    // same GUID and set names as the file. d2 is declared first and therefore outlives the layout
    // that points to it.
    letter::Data d2;
    ThvsPrint again;
    letter::bind(again, d2);
    ASSERT_TRUE(again.LoadFromFile(saved));
    // Equal bytes after saving and loading show that nothing in the saved form was lost or altered
    // on the way.
    EXPECT_EQ(again.SaveToStream(), before);
    EXPECT_TRUE(editor->OpenFile(saved));
    EXPECT_EQ(layout.SaveToStream(), before);
}

TEST_F(EditorFixture, PlaceholdersAreShownInDisplayFormAndStoredAsNames)
{
    auto *memo = find<ThvsPrintMemo>(layout.Page.Content);
    editor->SelectItem(memo);
    EXPECT_EQ(editor->PropertyText(QStringLiteral("Text")), QStringLiteral("4 Zeile(n)"));
    QString shown;
    QStringList choices;
    bool popupShown = false;
    // The handler must be registered before EditButtonClick, because that call returns only once
    // the modal dialog has closed. What the dialog showed is copied into the locals above, as the
    // checks run when it is gone.
    OnNextModal<TfmHvsDruckMemoEdit>([&](QWidget *w) {
        auto *dlg = static_cast<TfmHvsDruckMemoEdit *>(w);
        shown = dlg->edText->toPlainText();
        choices = dlg->edText->Choices();
        dlg->edText->moveCursor(QTextCursor::End);
        QKeyEvent ctrlSpace(QEvent::KeyPress, Qt::Key_Space, Qt::ControlModifier, QStringLiteral(" "));
        QApplication::sendEvent(dlg->edText, &ctrlSpace);
        popupShown = dlg->edText->Completer()->popup()->isVisible();
        letter::shot(dlg, QStringLiteral("text_dialog"));
        letter::shot(dlg->edText->Completer()->popup(), QStringLiteral("text_completion"));
        dlg->edText->Completer()->popup()->hide();
        dlg->edText->insertPlainText(QStringLiteral("\nIhre Tour: "));
        // Inserted in display form; on OK it must be stored as [PageNo], which is checked below.
        dlg->edText->InsertChoice(QStringLiteral("[Seite]"));
        Click(dlg, QStringLiteral("OK"));
    });
    editor->EditButtonClick(QStringLiteral("Text"));
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Talblick, den [Datum]"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("[Lieferant->Name]")));
    EXPECT_TRUE(choices.contains(QStringLiteral("[Datum]")));
    EXPECT_TRUE(popupShown) << "Ctrl+Space offers the names";
    EXPECT_TRUE(choices.contains(QStringLiteral("[Lieferant->Ort]")));
    // The untouched lines must return to stored names as well: [Datum] to [Date], and
    // [Lieferant->Name] to [qLieferant|NAME].
    EXPECT_EQ(memo->Text.value(0), QStringLiteral("Talblick, den [Date]"));
    EXPECT_EQ(memo->Text.value(3), QStringLiteral("anbei die Milchanlieferungen von [qLieferant|NAME]."));
    EXPECT_EQ(memo->Text.value(4), QStringLiteral("Ihre Tour: [PageNo]"));

    // Cancel leaves the lines alone
    const QStringList lines = memo->Text;
    // All the text is replaced before cancelling, so any write-back would show in the comparison.
    OnNextModal<TfmHvsDruckMemoEdit>([&](QWidget *w) {
        static_cast<TfmHvsDruckMemoEdit *>(w)->edText->setPlainText(QStringLiteral("weg"));
        Click(w, QStringLiteral("Abbrechen"));
    });
    editor->EditButtonClick(QStringLiteral("Text"));
    EXPECT_EQ(memo->Text, lines);
}

TEST_F(EditorFixture, PropertyRowsCheckPickListsAndTranslateNames)
{
    auto *title = find<ThvsPrintText>(layout.Page.Head);
    editor->SelectItem(title);
    const QStringList captions = editor->PropertyCaptions();
    // The captions are compared in order as well, and they come sorted alphabetically.
    EXPECT_EQ(captions, (QStringList{"Ausrichtung", "Beschreibung", "Drucken", "Links", "Oben", "Schriftart", "Text", "Weite"}));
    EXPECT_EQ(editor->PropertyText(QStringLiteral("Ausrichtung")), QStringLiteral("Links"));
    EXPECT_EQ(editor->PropertyText(QStringLiteral("Schriftart")), QStringLiteral("Arial (16)"));
    EXPECT_EQ(editor->PropertyText(QStringLiteral("Drucken")), QStringLiteral("immer drucken"));
    // EXPECT_THROW would only check the type; the catch block also checks the message, which names
    // both the value and the row.
    try {
        editor->SetPropertyText(QStringLiteral("Ausrichtung"), QStringLiteral("Quer"));
        ADD_FAILURE() << "no error";
    } catch (const EkvExceptionEingabe &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Quer ist kein gültiger Wert für Ausrichtung"));
    }
    editor->SetPropertyText(QStringLiteral("Ausrichtung"), QStringLiteral("Rechts"));
    EXPECT_EQ(title->Justify, pjRight);
    editor->SetPropertyText(QStringLiteral("Drucken"), QStringLiteral("nur 1. Seite"));
    EXPECT_EQ(title->Visible, pvFirstLast);
    editor->SetPropertyText(QStringLiteral("Beschreibung"), QStringLiteral("Kopf"));
    // The tree node must follow the new description at once, with the kind of item in brackets
    // behind it.
    EXPECT_EQ(ChildNamed<QTreeWidget>(editor.get(), "tvDruck")->currentItem()->text(0), QStringLiteral("Kopf (Text)"));

    // content items print "Ja" or "Nein" and have their gap above
    editor->SelectItem(find<ThvsPrintMemo>(layout.Page.Content));
    EXPECT_EQ(editor->PropertyChoices(QStringLiteral("Drucken")), (QStringList{"Nein", "Ja"}));
    EXPECT_TRUE(editor->PropertyCaptions().contains(QStringLiteral("Abstand Oben")));

    // a variable item: pick list in display form, stored as the name
    editor->SelectItem(&layout.Page.Foot);
    editor->AddItem(QStringLiteral("ThvsPrintVariable"));
    // Taken from the selection because the foot already holds the page number variable from the
    // fixture, which a search would find first.
    auto *var = dynamic_cast<ThvsPrintVariable *>(editor->SelectedItem());
    ASSERT_TRUE(var);
    const QStringList pick = editor->PropertyChoices(QStringLiteral("Variable"));
    // The first choice is empty, so a variable can also be set to nothing.
    EXPECT_EQ(pick.value(0), QString());
    EXPECT_TRUE(pick.contains(QStringLiteral("Lieferant->Ort")));
    EXPECT_FALSE(pick.contains(QStringLiteral("Milch->Menge"))) << "only one-record sets without master at the top";
    editor->SetPropertyText(QStringLiteral("Variable"), QStringLiteral("Lieferant->Ort"));
    EXPECT_EQ(var->Variable, QStringLiteral("qLieferant|ORT"));
    EXPECT_EQ(ChildNamed<QTreeWidget>(editor.get(), "tvDruck")->currentItem()->text(0), QStringLiteral("Lieferant->Ort (Variable)"));
    // Milch has many records and is missing from the pick list, so typing its name by hand must be
    // refused too.
    EXPECT_THROW(editor->SetPropertyText(QStringLiteral("Variable"), QStringLiteral("Milch->Menge")), EkvExceptionEingabe);
    EXPECT_THROW(editor->SetPropertyText(QStringLiteral("Links"), QStringLiteral("zwei")), kv::Exception);

    // the page's rows
    editor->SelectItem(&layout.Page);
    EXPECT_EQ(editor->PropertyText(QStringLiteral("Papierformat")), QStringLiteral("A4"));
    EXPECT_EQ(editor->PropertyText(QStringLiteral("Papierausrichtung")), QStringLiteral("Hochformat"));
    EXPECT_FALSE(ChildNamed<QAction>(editor.get(), "acDelete")->isEnabled());
}

TEST_F(EditorFixture, ManyChangesRenderOnceAndTheSelectionIsFramed)
{
    // Work still pending from opening the editor is finished first, so that it does not count
    // towards the refreshes measured below.
    QApplication::processEvents();
    const int before = editor->RefreshCount();
    auto *title = find<ThvsPrintText>(layout.Page.Head);
    editor->SelectItem(title);
    editor->SetPropertyText(QStringLiteral("Links"), QStringLiteral("1"));
    editor->SetPropertyText(QStringLiteral("Oben"), QStringLiteral("0,5"));
    editor->SetPropertyText(QStringLiteral("Text"), QStringLiteral("Molkerei Talblick eG"));
    QApplication::processEvents();
    // A selection and three changes add exactly one refresh, because the rendering waits until the
    // event loop runs.
    EXPECT_EQ(editor->RefreshCount(), before + 1);
    TfrVorschau *live = editor->LivePreview();
    ASSERT_TRUE(live);
    EXPECT_TRUE(live->RulerMode());
    bool red = false;
    for (const kv::report::Step &s : live->Document()->pages[0].steps)
        red = red || (s.kind == kv::report::Step::Pen && s.color == 255);
    EXPECT_TRUE(red) << "the chosen item is framed in red";
    editor->resize(1200, 800);
    QApplication::processEvents();
    letter::shot(editor.get(), QStringLiteral("editor_selection"));

    // The full preview is checked after its tab has been chosen; unlike the live one it has no
    // ruler mode.
    ASSERT_TRUE(SelectTab(editor.get(), QStringLiteral("Vorschau")));
    QApplication::processEvents();
    ASSERT_TRUE(editor->FullPreview());
    EXPECT_FALSE(editor->FullPreview()->RulerMode());
    // The 60 deliveries of the fixture need more than one page.
    EXPECT_GT(editor->FullPreview()->PageCount(), 1);
    letter::shot(editor.get(), QStringLiteral("editor_full_preview"));
}

// The picture dialog lists the pictures of a folder (and nothing else); the one chosen is loaded.
TEST_F(EditorFixture, PictureDialogListsPicturesOfEveryFormat)
{
    // Two pictures of different formats and one text file: the dialog has to list the first two
    // and leave out the third.
    kvtest::TempDir dir;
    QImage img(40, 20, QImage::Format_RGB32);
    img.fill(Qt::darkGreen);
    ASSERT_TRUE(img.save(dir.file(QStringLiteral("logo.png"))));
    ASSERT_TRUE(img.save(dir.file(QStringLiteral("stempel.bmp"))));
    QFile txt(dir.file(QStringLiteral("notiz.txt")));
    ASSERT_TRUE(txt.open(QIODevice::WriteOnly));
    txt.write("kein Bild");
    txt.close();

    editor->SelectItem(&layout.Page.Head);
    editor->AddItem(QStringLiteral("ThvsPrintGraphic"));
    auto *graphic = dynamic_cast<ThvsPrintGraphic *>(editor->SelectedItem());
    ASSERT_TRUE(graphic);
    QStringList shown;
    OnNextModal<QFileDialog>([&](QWidget *w) {
        auto *dlg = static_cast<QFileDialog *>(w);
        // A failed assertion returns from the handler early. The guard then rejects the dialog, as
        // otherwise its modal loop would keep the test waiting.
        const auto close = qScopeGuard([dlg] {
            if (dlg->isVisible())
                static_cast<QDialog *>(dlg)->reject();
        });
        dlg->setDirectory(dir.path());
        auto *view = dlg->findChild<QAbstractItemView *>(QStringLiteral("listView"));
        ASSERT_TRUE(view);
        QElapsedTimer t;
        t.start();
        // The file dialog fills its list in the background, so events are processed until two rows
        // are there or 3 seconds have passed.
        while (t.elapsed() < 3000 && view->model()->rowCount(view->rootIndex()) < 2)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        for (int r = 0; r < view->model()->rowCount(view->rootIndex()); ++r)
            shown << view->model()->index(r, 0, view->rootIndex()).data().toString();
        letter::shot(dlg, QStringLiteral("editor_picture_dialog"));
        // typed as a user types it
        auto *name = dlg->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ASSERT_TRUE(name);
        name->setText(QStringLiteral("stempel.bmp"));
        // accept is protected in QFileDialog; calling it through QDialog is allowed and still runs
        // the file dialog's own version.
        static_cast<QDialog *>(dlg)->accept();
    });
    editor->EditButtonClick(QStringLiteral("Bild"));
    // Sorted so that the check does not depend on the order in the view.
    shown.sort();
    EXPECT_EQ(shown, (QStringList{QStringLiteral("logo.png"), QStringLiteral("stempel.bmp")}));
    EXPECT_EQ(editor->PropertyText(QStringLiteral("Bild")), QStringLiteral("Bild (40 x 20)"));
}

// The font row sets name, size, style and colour; the colour comes back into the dialog.
TEST_F(EditorFixture, FontDialogCarriesTheColour)
{
    auto *title = find<ThvsPrintText>(layout.Page.Head);
    editor->SelectItem(title);
    // tcolor holds blue in the high byte and red in the low one. QColor(200, 16, 0) has red 200 =
    // 0xC8 and green 16 = 0x10, which gives 0x0010C8.
    const struct {
        QColor color;
        int tcolor;
    } cases[] = {{QColor(0, 0, 160), 0xA00000}, {QColor(200, 16, 0), 0x0010C8}};
    for (const auto &c : cases) {
        QColor shownBefore;
        OnNextModal<QFontDialog>([&](QWidget *w) {
            // Closes the dialog if an assertion below leaves the handler early, so the modal call
            // can return.
            const auto close = qScopeGuard([w] {
                if (w->isVisible())
                    static_cast<QDialog *>(w)->reject();
            });
            auto *color = w->findChild<kvui::TkvColorButton *>(QStringLiteral("edFontColor"));
            ASSERT_TRUE(color);
            ASSERT_TRUE(color->isVisible());
            shownBefore = color->color();
            color->setColor(c.color);
            static_cast<QFontDialog *>(w)->setCurrentFont(QFont(QStringLiteral("DejaVu Sans"), 12));
            letter::shot(w, QStringLiteral("editor_font_dialog"));
            static_cast<QDialog *>(w)->accept();
        });
        // Read anew in each round: in the second it is the 0xA00000 stored by the first, so the
        // dialog has to show a colour it set itself.
        const int before = title->Font.Color;
        editor->EditButtonClick(QStringLiteral("Schriftart"));
        EXPECT_EQ(shownBefore, kvui::TColorToColor(before));
        EXPECT_EQ(title->Font.Color, c.tcolor);
        EXPECT_EQ(title->Font.Size, 12);
    }
}

} // namespace

// The small controls, the date dialog and the grid whose Enter moves on like Tab.
#include "foundation/ui/fm_AuswDatum.h"
#include "foundation/ui/hvsBox.h"
#include "foundation/ui/hvsButtonEdit.h"
#include "foundation/ui/hvsCheckTreeView.h"
#include "foundation/ui/hvsDbGrid.h"
#include "foundation/hvsRTI.h"
#include "platform/core/kv_services.h"
#include "platform/data/kv_memdata.h"
#include "platform/ui/kv_dbedits.h"
#include "platform/ui/kv_gui_test.h"
#include "support/kv_test.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace kvguitest;

// The routines that reach properties by name find the field of each real bound editor.
TEST(PropertyAccess, BoundEditorsExposeDataSourceAndDataField)
{
    // Two of the three fields get a value and DATUM stays empty, so the date and month editors
    // below are checked for their binding but not for a shown text.
    TMemData ds;
    ds.AddField(QStringLiteral("NAME"), ftString, 20);
    ds.AddField(QStringLiteral("AKTIV"), ftSmallint);
    ds.AddField(QStringLiteral("DATUM"), ftDate);
    ds.Open();
    ds.Append();
    ds.FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("Huber"));
    ds.FieldByName(QStringLiteral("AKTIV"))->SetAsInteger(7);
    ds.Post();
    TDataSource src(&ds);
    // The editors are declared after the dataset and its source, so C++ destroys them first, while
    // the objects they are bound to still exist. Keep that order when adding an editor.
    kvui::TkvDBEdit edit;
    kvui::TkvDBNumberEdit number;
    kvui::TkvDBMemo memo;
    kvui::TkvDBCheckBox check;
    kvui::TkvDBComboBox combo;
    kvui::TkvDBDateEdit date;
    kvui::TkvDBMonthEdit month;
    // The editors are held as plain QObject pointers, so the loop can reach them through their
    // properties alone and not through a typed method. A new bound editor needs one more pair
    // here.
    const std::pair<QObject *, const char *> editors[] = {
        {&edit, "NAME"}, {&number, "AKTIV"}, {&memo, "NAME"}, {&check, "AKTIV"},
        {&combo, "AKTIV"}, {&date, "DATUM"}, {&month, "DATUM"},
    };
    for (const auto &[editor, field] : editors) {
        SCOPED_TRACE(editor->metaObject()->className());
        EXPECT_TRUE(hvsRTI::HasProp(editor, QStringLiteral("DataSource")));
        EXPECT_EQ(hvsRTI::GetPropKind(editor, QStringLiteral("DataField")), hvsRTI::tkUString);
        EXPECT_EQ(hvsRTI::GetDataField(editor), nullptr) << "not bound yet";
        // set through the properties, as a generic routine would
        ASSERT_TRUE(editor->setProperty("DataSource", QVariant::fromValue(&src)));
        // setProperty returns false for a property the class does not declare, even though it then
        // stores a dynamic one. The assertion therefore fails if an editor lacks a real DataField
        // property.
        ASSERT_TRUE(editor->setProperty("DataField", QString::fromLatin1(field)));
        // The name is written in lower case on purpose: the lookup must find DataField whatever
        // the case of the letters.
        EXPECT_EQ(hvsRTI::GetStrPropByName(editor, QStringLiteral("datafield")), QString::fromLatin1(field));
        EXPECT_EQ(hvsRTI::GetDataField(editor), ds.FieldByName(QString::fromLatin1(field)));
        EXPECT_EQ(hvsRTI::GetBoundField(editor), ds.FieldByName(QString::fromLatin1(field)));
        EXPECT_EQ(editor->property("DataSource").value<TDataSource *>(), &src);
    }
    EXPECT_EQ(edit.text(), QStringLiteral("Huber")) << "the editors show their fields";
    EXPECT_EQ(memo.toPlainText(), QStringLiteral("Huber"));
    EXPECT_EQ(number.text(), QStringLiteral("7"));
}

TEST(CheckTreeView, OwnNodeClassAndReadOnly)
{
    // A node class with data of its own, to show that the tree takes the nodes from the factory
    // and hands the same objects back from AddNode.
    struct ListNode : ThvsCheckTreeNode {
        using ThvsCheckTreeNode::ThvsCheckTreeNode;
        int ListId = 0;
    };
    ThvsCheckTreeView tree;
    int made = 0;
    tree.OnCreateNodeClass = [&](QObject *, const QString &) -> ThvsCheckTreeNode * {
        auto *n = new ListNode;
        n->ListId = ++made;
        return n;
    };
    // The inner AddNode has to finish first, as its result is the parent. "Listen" therefore gets
    // ListId 1 and the leaf "A" gets 2.
    ThvsCheckTreeNode *leaf = tree.AddNode(tree.AddNode(nullptr, QStringLiteral("Listen")), QStringLiteral("A"));
    ASSERT_TRUE(dynamic_cast<ListNode *>(leaf));
    EXPECT_EQ(static_cast<ListNode *>(leaf)->ListId, 2);
    EXPECT_EQ(leaf->text(0), QStringLiteral("A"));

    tree.ReadOnly = true;
    tree.setCurrentItem(leaf);
    // Sent straight to the tree, so the test does not depend on the window having the keyboard
    // focus. The current item, set just before, is the node the key acts on.
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QApplication::sendEvent(&tree, &space);
    EXPECT_FALSE(leaf->Checked()) << "the user cannot change a read-only tree";
    leaf->SetChecked(true);
    EXPECT_TRUE(leaf->Checked()) << "code still can";
    // The leaf is checked by code at this point. The same key event that had no effect before must
    // now toggle it back to unchecked.
    tree.ReadOnly = false;
    QApplication::sendEvent(&tree, &space);
    EXPECT_FALSE(leaf->Checked());
}

TEST(CheckTreeView, ParentsFollowTheirLeaves)
{
    ThvsCheckTreeView tree;
    ThvsCheckTreeNode *root = tree.AddNode(nullptr, QStringLiteral("Listen"));
    ThvsCheckTreeNode *a = tree.AddNode(root, QStringLiteral("A"));
    ThvsCheckTreeNode *b = tree.AddNode(root, QStringLiteral("B"));
    QList<ThvsCheckTreeNode *> changed;
    // Collects the reported nodes in order, so the comparison below also catches a node reported
    // twice or a parent that reports itself.
    tree.OnChangeCheck = [&](QObject *, ThvsCheckTreeNode *n) { changed << n; };

    root->SetChecked(true);
    EXPECT_TRUE(a->Checked() && b->Checked());
    EXPECT_EQ(root->State(), 1);
    EXPECT_TRUE(root->isExpanded()) << "AutoMode expands a checked parent";
    EXPECT_EQ(changed, (QList<ThvsCheckTreeNode *>{a, b})) << "only leaves report";

    // With A checked and B not, the parent goes from state 1 (all checked) to state 2 (partly
    // checked), and Checked() is true for state 1 but not for 2.
    b->SetChecked(false);
    EXPECT_EQ(root->State(), 2);
    EXPECT_FALSE(root->Checked());
    // The parent already reads as unchecked, so this call changes nothing and A keeps its tick.
    // Clearing a partly checked branch takes the two calls that follow: the first completes it to
    // state 1, the second is then a real change that reaches both leaves.
    root->SetChecked(false);
    EXPECT_TRUE(a->Checked()) << "a partial parent counts as unchecked already";
    root->SetChecked(true);
    root->SetChecked(false);
    EXPECT_FALSE(a->Checked() || b->Checked());
    EXPECT_FALSE(root->isExpanded());

    // a parent whose children are all partial parents is partial itself
    ThvsCheckTreeNode *top = tree.AddNode(nullptr, QStringLiteral("Oben"));
    // Each P ends with x checked and y not, which makes it partial. The top node thus has no fully
    // checked child at all and must still come out as 2, not as unchecked. Since y is added after
    // x was ticked, adding a node has to update the states above it as well.
    for (int i = 0; i < 2; ++i) {
        ThvsCheckTreeNode *p = tree.AddNode(top, QStringLiteral("P"));
        tree.AddNode(p, QStringLiteral("x"))->SetChecked(true);
        tree.AddNode(p, QStringLiteral("y"));
    }
    EXPECT_EQ(top->State(), 2);

    // B was cleared together with its parent above, so one toggle must leave it checked.
    tree.setCurrentItem(b);
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QApplication::sendEvent(&tree, &space);
    EXPECT_TRUE(b->Checked()) << "space toggles the selected node";
}

TEST(StringListBox, SortedAndPlain)
{
    TStringListBox box;
    // Unsorted, Add appends and returns the position: 0 for "b", then 1 for "a", although "a"
    // would sort first.
    EXPECT_EQ(box.Add(QStringLiteral("b")), 0);
    EXPECT_EQ(box.Add(QStringLiteral("a")), 1);
    // Switching sorting on reorders the entries already there. From here on Add returns the sorted
    // position, so "B2" lands at 2, behind "a" and "b".
    box.SetSorted(true);
    EXPECT_EQ(box.Strings(), QStringList({QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(box.Add(QStringLiteral("B2")), 2);
    // The search ignores case: "A" finds the entry "a" at 0. An entry that is not there gives -1.
    EXPECT_EQ(box.IndexOf(QStringLiteral("A")), 0);
    EXPECT_EQ(box.IndexOf(QStringLiteral("z")), -1);
    box.Clear();
    EXPECT_EQ(box.Count(), 0);
}

TEST(FileEdit, ButtonFollowsEnabledAndTheChosenFileIsStoredWithVariables)
{
    ThvsFileEdit ed;
    ed.setEnabled(false);
    EXPECT_FALSE(ed.Button()->isEnabled());
    ed.setEnabled(true);
    EXPECT_TRUE(ed.Button()->isEnabled());

    kvtest::TempDir home;
    // the folder lies in the temporary folder, whose variable would win over HOME
    const kvtest::EnvGuard env({{"HOME", home.path()},
                                {"TMPDIR", QString()},
                                {"XDG_RUNTIME_DIR", QString()},
                                {"XDG_CACHE_HOME", QString()},
                                {"XDG_CONFIG_HOME", QString()},
                                {"XDG_DATA_HOME", QString()}});
    // An empty file is enough. It is created so that the dialog has an existing file to select.
    QFile f(home.file(QStringLiteral("liste.csv")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // This file is not created: the edit's text serves to give the dialog its start folder, which
    // is the part of the path before the name.
    ed.setText(home.file(QStringLiteral("alt.csv")));
    QString startFolder;
    // Stands in for the user at the file dialog. Returning true means confirmed, and the file
    // selected here becomes the new text; returning false, as further down, means cancelled.
    ed.OnRunDialog = [&](QFileDialog *dlg) {
        startFolder = dlg->directory().absolutePath();
        dlg->selectFile(f.fileName());
        return true;
    };
    ed.UseEnvironmentStrings = true;
    // The chosen path begins with the folder HOME points to, so that part is replaced by the
    // variable: <home>/liste.csv is stored as %HOME%/liste.csv.
    ed.Button()->trigger();
    EXPECT_EQ(startFolder, QDir(home.path()).absolutePath()) << "the dialog opens in the folder of the text";
    EXPECT_EQ(ed.text(), QStringLiteral("%HOME%/liste.csv"));

    ed.OnRunDialog = [](QFileDialog *) { return false; };
    ed.Button()->trigger();
    EXPECT_EQ(ed.text(), QStringLiteral("%HOME%/liste.csv")) << "cancelled: unchanged";
}

TEST(AuswDatum, EmptyDateIsRefusedAndTheDialogStays)
{
    BoxRecorder boxes;
    // The answer must be installed before SelectDate is called, because that call does not return
    // until the dialog has closed.
    OnNextModal<TfmAuswDatum>([](QWidget *w) {
        auto *dlg = static_cast<TfmAuswDatum *>(w);
        EXPECT_EQ(dlg->lDatum->text(), QStringLiteral("P-Datum"));
        EXPECT_EQ(dlg->edDatum->text(), QString());
        dlg->btnOK->click(); // empty: required
        EXPECT_TRUE(dlg->isVisible());
        dlg->edDatum->setText(QStringLiteral("3.4.26"));
        // QLineEdit emits textEdited for a user's typing but not for setText, so the signal is
        // sent by hand to make the dialog take the text as typed.
        emit dlg->edDatum->textEdited(dlg->edDatum->text());
        dlg->btnOK->click();
    });
    // The entry is read as day, month and two-digit year: "3.4.26" becomes 3 April 2026. The one
    // recorded text shows that the second OK raised no further box.
    EXPECT_EQ(fm_AuswDatum::SelectDate(1, kv::TDateTime()).date(), QDate(2026, 4, 3));
    EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("Feld 'P-Datum' muss einen Wert haben")});
}

TEST(AuswDatum, DefaultCancelAndRangeCheck)
{
    OnNextModal<TfmAuswDatum>([](QWidget *w) {
        auto *dlg = static_cast<TfmAuswDatum *>(w);
        EXPECT_EQ(dlg->edDatum->text(), QStringLiteral("24.12.2025"));
        EXPECT_EQ(dlg->lDatum->text(), QStringLiteral("U-Datum"));
        dlg->btnAbbrechen->click();
    });
    // A null date is how the caller learns of the cancel, even though a valid date was preset. The
    // first argument picks the label: 1 gives P-Datum, 2 gives U-Datum.
    EXPECT_TRUE(fm_AuswDatum::SelectDate(2, kv::TDateTime::fromDate(QDate(2025, 12, 24))).isNull());

    // The check gets the dialog's dataset and refuses by throwing. The dialog turns the exception
    // into a message box and stays open, so the text thrown here is the text the user reads.
    kv::Services().DateCheck = [](TDataSet &ds) {
        if (ds.FieldByName(QStringLiteral("DATUM"))->AsDateTime().date() < QDate(2011, 1, 1))
            throw EDatabaseError(QStringLiteral("Datum muss >= \"01.01.2011\" !"));
    };
    BoxRecorder boxes;
    OnNextModal<TfmAuswDatum>([](QWidget *w) {
        auto *dlg = static_cast<TfmAuswDatum *>(w);
        dlg->btnOK->click();
        EXPECT_TRUE(dlg->isVisible()) << "a date before 2011 cannot be confirmed";
        dlg->btnAbbrechen->click();
    });
    // 31 December 2010 is the last day the check refuses; 1 January 2011 would pass, as the
    // comparison is a strict less-than.
    EXPECT_TRUE(fm_AuswDatum::SelectDate(0, kv::TDateTime::fromDate(QDate(2010, 12, 31))).isNull());
    EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("Datum muss >= \"01.01.2011\" !")});
    // The service is shared by the whole process, so a check left installed would also act on the
    // date dialogs of later tests.
    kv::Services().DateCheck = nullptr;
}

TEST(DbGrid, EnterAfterANumberMovesToTheNextRowForTheNextNumber)
{
    TMemData ds;
    ds.AddField(QStringLiteral("BARCODE"), ftLargeint)->SetDisplayLabel(QStringLiteral("Test-Barcode"));
    ds.Open();
    TDataSource src(&ds);
    ThvsDbGrid grid;
    grid.SetDataSource(&src);
    grid.SetColumns({kvui::TkvColumn{QStringLiteral("BARCODE")}});
    grid.show();
    ds.Append();
    QApplication::processEvents();
    for (const QString &code : {QStringLiteral("4711"), QStringLiteral("4712")}) {
        // The row is asked for anew in each pass, because Enter has moved on in between: 4711 goes
        // into row 0, 4712 into row 1.
        const QModelIndex cell = grid.IndexOf(grid.Model()->CurrentRow(), 0);
        grid.View()->setCurrentIndex(cell);
        grid.View()->edit(cell);
        // Qt's item views create the cell editor as a child of the viewport, which is why it is
        // looked up there and not in the grid.
        QLineEdit *editor = grid.View()->viewport()->findChild<QLineEdit *>();
        ASSERT_TRUE(editor);
        editor->setText(code);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(editor, &enter);
        // Runs whatever Enter left in the event queue, so that the next pass starts from the new
        // row.
        QApplication::processEvents();
    }
    EXPECT_EQ(ds.RecordCount(), 2) << "two numbers posted";
    // Two posted records plus the one being inserted make three rows in the model, while
    // RecordCount leaves out the unposted one.
    EXPECT_EQ(grid.Model()->rowCount(), 3) << "and a new row waits";
    EXPECT_EQ(ds.State(), dsInsert);
    EXPECT_EQ(grid.Model()->RowValue(0, QStringLiteral("BARCODE")).toLongLong(), 4711);
    EXPECT_EQ(grid.Model()->RowValue(1, QStringLiteral("BARCODE")).toLongLong(), 4712);

    int seen = 0;
    // The key comes by reference, and setting it to 0 tells the grid to do nothing more with it.
    // Without that, Enter would move on once more and change the state or the row count checked
    // below.
    grid.OnKeyDown = [&](QObject *, int &key, Qt::KeyboardModifiers) { ++seen; key = 0; };
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(grid.View(), &enter);
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(ds.State(), dsInsert) << "the grid's own handler cleared the key";
    EXPECT_EQ(grid.Model()->rowCount(), 3);

    // another screen density: columns of their own width follow it, default ones stay
    grid.SetColumnWidth(0, 120);
    // The factor is given as a fraction: 120 * 3 / 2 = 180. The new width is not there until the
    // pending paint has run, hence the check before and after processEvents.
    grid.ScaleBy(3, 2);
    EXPECT_EQ(grid.ColumnWidth(0), 120) << "applied when painted next";
    QApplication::processEvents();
    EXPECT_EQ(grid.ColumnWidth(0), 180);
}

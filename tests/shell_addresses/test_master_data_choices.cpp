// The dairy's and supplier's grids offer choices instead of raw numbers and take values in their
// kind's format; the address base's commands follow what is loaded; the dairy editor asks and
// focuses as a new user expects. KV_UI_SHOTS keeps the pictures with a drop-down open.
#include "addresses_db.h"
#include "database/product/kvInitialData.h"
#include "database/ui/hvsFIBSearchBrowser.h"
#include "foundation/kvException.h"
#include "foundation/kvWindowMessages.h"
#include "platform/core/kv_error.h"
#include "platform/fb/kv_fb_transaction.h"
#include "platform/ui/kv_bilder.h"
#include "platform/ui/kv_grid.h"
#include "platform/ui/kv_gui_test.h"
#include "shell/addresses/kvLieferant.h"
#include "shell/addresses/ui/fm_ErfAdresseNeu.h"
#include "shell/addresses/ui/fm_ErfInfoEmpf.h"
#include "shell/addresses/ui/fm_ErfLieferant.h"
#include "shell/addresses/ui/fm_ErfMolkerei.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>

using addrtest::AddressDb;
using namespace kvguitest;

namespace {

// Drives the address editors for dairies, suppliers and information recipients against the
// fixture's database, typing into their grids and buttons as a user would, and checks the datasets
// on screen and the tables behind them. Rows are set up by SQL before an editor is built, because
// the editor reads them when an address is selected. typeInto leaves a cell editor open, enter
// also commits it, and the popup helpers look for open drop-downs among the application's
// top-level widgets. Cases that choose by text first call keysAndKinds, since the texts come from
// the rows it writes.
class MasterDataChoices : public AddressDb {
protected:
    static void SetUpTestSuite()
    {
        // Being a function-local static, the directory lasts until the process ends, so the paths
        // set below stay valid for every case of the suite. They are set here, before the first
        // window is built, so that settings go to this directory and not to the user's own.
        static kvtest::TempDir home;
        qputenv("XDG_DATA_HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    }
    void TearDown() override
    {
        // The registrations are dropped before the base fixture is torn down, so no case leaves
        // its own behind for the next one.
        kvWindowMessages::UnregisterAll();
        AddressDb::TearDown();
    }
    // The keys as the reorganisation writes them, kinds 1, 2 and 8 usable everywhere, two letter layouts.
    void keysAndKinds()
    {
        ASSERT_TRUE(kvInitialData::RunReorganisation(db(), 0).ok());
        // Each string supplies ID, NAME and TXT, and the fixed values after it fill the other
        // seven columns. "update or insert" with matching(ID) overwrites a kind that already
        // exists and adds a missing one, so the case starts from the same rows either way.
        for (const char *row : {"1,'F','Fett'", "2,'Eiw.','Eiweiß'", "8,'GPkt.','Gefrierpunkt'"})
            exec(QStringLiteral("update or insert into KV_SCHL_PWERT(ID,NAME,TXT,SCAN,SCANCODE,AART,SKLASSE,MITTELWERT,AKTIV,JOB) "
                                "values(%1,2,null,1,1,1,1,0) matching(ID)")
                     .arg(QString::fromUtf8(row)));
        // Gives 9401 the name "WBrief A" and 9402 the name "WBrief B". The common beginning
        // matters: "WBrief" alone fits both and opens a choice, while the full name fits one.
        for (int id : {9401, 9402})
            exec(QStringLiteral("insert into KV_LISTE(ID, NAME, TXT, ART, TYP, JOB) values (%1, 'WBrief %2', 'Brief', 3, 3, 0)")
                     .arg(id)
                     .arg(id == 9401 ? QStringLiteral("A") : QStringLiteral("B")));
    }
};

// Opens the cell editor of the field in the grid's current (or last) row and types the text.
QLineEdit *typeInto(kvui::TkvGrid *grid, const QString &field, const QString &text)
{
    const int col = grid->Model()->ColumnOfField(field);
    EXPECT_GE(col, 0) << field.toStdString();
    // A negative current row, meaning none, becomes row 0. A caller who wants another row moves
    // the dataset there first, as the letter case does with Locate.
    const int row = std::max(0, grid->Model()->CurrentRow());
    QTableView *view = grid->View();
    const QModelIndex index = grid->IndexOf(row, col);
    view->setFocus();
    view->setCurrentIndex(index);
    // The delegate creates the editor during this call, so indexWidget can return it straight
    // away. Focus and current index are set before it, so the grid's current cell is the one being
    // edited.
    view->edit(index);
    auto *editor = qobject_cast<QLineEdit *>(view->indexWidget(index));
    EXPECT_NE(editor, nullptr) << "no cell editor for " << field.toStdString();
    // The function returns a value, so it cannot use ASSERT, which needs a void function. It
    // records the failure and returns null, and callers have to check for that.
    if (!editor)
        return nullptr;
    editor->selectAll();
    // insert replaces the selected text and marks the line edit as modified, as typing does.
    // setText would clear that mark.
    editor->insert(text);
    return editor;
}

// Makes one complete entry: typeInto, then the commit. Use it for text that names a single choice;
// when several fit, CommitEditor throws kv::EAbort and leaves the drop-down open, which cases
// wanting that state get by calling typeInto themselves.
void enter(kvui::TkvGrid *grid, const QString &field, const QString &text)
{
    if (typeInto(grid, field, text))
        grid->CommitEditor();
}

bool offersChoices(kvui::TkvGrid *grid, const QString &field)
{
    // Choices show in the column's delegate, so its type is tested. A field without a column, or a
    // column without a delegate of its own, gives false and not a failure, because dynamic_cast of
    // null is null.
    const int col = grid->Model()->ColumnOfField(field);
    return col >= 0 && dynamic_cast<TkvSearchDelegate *>(grid->View()->itemDelegateForColumn(col)) != nullptr;
}

// The window with the open drop-down painted where it stands.
void keepWithPopup(QWidget *window, const QString &name)
{
    QApplication::processEvents();
    QImage img = window->grab().toImage();
    // A popup is a top-level window of its own and is missing from the grab of the window, so it
    // is painted in afterwards.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowType() == Qt::Popup) {
            QPainter p(&img);
            // Converts the popup's corner to screen coordinates and then to the window's. A popup
            // at (300,200) over a window at (100,50) is drawn at (200,150); whatever lies beyond
            // the window's edge is cut off.
            p.drawImage(window->mapFromGlobal(w->mapToGlobal(QPoint(0, 0))), w->grab().toImage());
        }
    EXPECT_FALSE(img.isNull());
    // Without KV_UI_SHOTS no file is written, but the picture has still been made and checked for
    // being non-null.
    if (const QString dir = qEnvironmentVariable("KV_UI_SHOTS"); !dir.isEmpty())
        img.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// The rows of the open drop-down's list (-1: none open).
int popupRows()
{
    // The first visible popup that contains a search browser decides. An open but empty list gives
    // 0, which keeps it apart from -1 for no list at all.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowType() == Qt::Popup)
            if (auto *browser = w->findChild<TfmHvsSearchBrowser *>())
                return browser->Grid()->Model()->rowCount();
    return -1;
}

void closePopups()
{
    // topLevelWidgets returns a list of its own, so closing a popup does not disturb the loop.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowType() == Qt::Popup)
            w->close();
}

// The theme name of the picture on the tab of "&Postanschrift".
QString postTabIcon(TfmcErfAdresse &f)
{
    // The tab is found through its page, so moving tabs does not matter. The icon's name is its
    // theme name, which callers compare with kvui::IconName.
    return f.pcDetail()->tabIcon(f.pcDetail()->indexOf(f.tsPostAdr())).name();
}

// bar counts the page's tool bars in the order findChildren gives them. On "S-Klassen" both bars
// have a "Neu", bar 0 for the classes and bar 1 for their parameters, so the text alone would not
// tell them apart. A bar past the end or an unknown text gives null.
QAction *toolAction(QWidget *page, int bar, const QString &text)
{
    const QList<QToolBar *> bars = page->findChildren<QToolBar *>();
    if (bar >= bars.size())
        return nullptr;
    for (QAction *a : bars.at(bar)->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

// A new user's dairy: an S-class and two parameters typed into the grids, chosen by their texts,
// saved with OK in one go; reopened, everything is there.
TEST_P(MasterDataChoices, ADairySClassWithTwoParametersTypedAndSavedWithOkInOneGo)
{
    keysAndKinds();
    const int d = dairy(501);
    {
        // Declared before the editor and therefore destroyed after it, so it covers the editor's
        // whole life. Its texts are printed if the window is still open after OK.
        BoxRecorder boxes;
        TfmErfMolkerei f(db());
        f.SelectAddress(d);
        f.show();
        ASSERT_TRUE(SelectTab(&f, QStringLiteral("S-Klassen")));
        QWidget *page = TabPage(&f, QStringLiteral("S-Klassen"));
        QAction *parameterNeu = toolAction(page, 1, QStringLiteral("Neu"));
        ASSERT_NE(parameterNeu, nullptr);
        EXPECT_FALSE(parameterNeu->isEnabled()) << "parameters need an S-class";
        kvui::TkvGrid *classes = ChildNamed<kvui::TkvGrid>(&f, "grSkl");
        kvui::TkvGrid *parameters = ChildNamed<kvui::TkvGrid>(&f, "grSklArt");
        toolAction(page, 0, QStringLiteral("Neu"))->trigger();
        enter(classes, QStringLiteral("NUMMER"), QStringLiteral("1"));
        enter(classes, QStringLiteral("BEZEICHNUNG"), QStringLiteral("Standard"));
        // The class row entered above is what enables "Neu" for parameters; before it, the action
        // was disabled.
        EXPECT_TRUE(parameterNeu->isEnabled());
        for (const char *field : {"ART", "AMW_VBED", "VERGL_MW", "MMW_VBED", "AEW_VBED", "VERGL_EW", "VEW_VBED", "VERGL_MW_EW"})
            EXPECT_TRUE(offersChoices(parameters, QString::fromLatin1(field))) << field;
        parameterNeu->trigger();
        // Part of a text is enough if it names one kind: "Gefrier" leads to "Gefrierpunkt" and is
        // stored as 8. Case does not matter either, as "fett" further down is stored as 1.
        enter(parameters, QStringLiteral("ART"), QStringLiteral("Gefrier"));
        enter(parameters, QStringLiteral("AMW_VBED"), QStringLiteral(">"));
        // The freezing point takes 520 as thousandths below zero and keeps -0.520, while the same
        // column takes "4,2" for "Fett" as 4.2. The kind therefore has to be entered before the
        // value.
        enter(parameters, QStringLiteral("AMW_VWERT"), QStringLiteral("520"));
        enter(parameters, QStringLiteral("VERGL_MW"), QStringLiteral("oder"));
        parameterNeu->trigger();
        enter(parameters, QStringLiteral("ART"), QStringLiteral("fett"));
        enter(parameters, QStringLiteral("AMW_VBED"), QStringLiteral("<="));
        typeInto(parameters, QStringLiteral("AMW_VWERT"), QStringLiteral("4,2"));
        EXPECT_EQ(parameters->Model()->RowDisplayText(0, QStringLiteral("ART")).contains(QStringLiteral("Gefrierpunkt")), true);
        // the kind's drop-down for a text that fits several
        typeInto(parameters, QStringLiteral("MMW_VBED"), QStringLiteral("<"));
        // "<" goes through without kv::EAbort although "<=" begins with it too, unlike "gr" below,
        // which fits two operators and names neither exactly.
        parameters->CommitEditor();
        QLineEdit *gr = typeInto(parameters, QStringLiteral("AEW_VBED"), QStringLiteral("gr"));
        // nothing is taken while the choice is open: the commit stops silently
        EXPECT_THROW(parameters->CommitEditor(), kv::EAbort);
        // the drop-down lists what "gr" found by the operators' texts: "größer", "größer gleich"
        EXPECT_EQ(popupRows(), 2);
        keepWithPopup(&f, QStringLiteral("ErfMolkerei_SKlassen_Auswahl"));
        closePopups();
        // the text is taken back
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        // Escape goes straight to the cell editor, because closing the popup still leaves "gr" in
        // the cell, a text that names no single operator. The check covers typeInto having
        // returned null.
        if (gr)
            QApplication::sendEvent(gr, &escape);
        // The entry stays uncommitted, so OK is pressed while a cell editor is open and has to
        // deal with it before saving.
        typeInto(parameters, QStringLiteral("AMW_VWERT"), QStringLiteral("4,2"));
        Click(&f, QStringLiteral("OK"));
        QApplication::processEvents();
        EXPECT_FALSE(f.isVisible()) << boxes.texts.join('\n').toStdString();
    }
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_MOLK_SKL where MOLKEREI=%1 and NUMMER=1 and BEZEICHNUNG='Standard'").arg(d)), 1);
    // Checks what the typed texts became: ">" is stored as 4 and "oder" as 2. The value is scaled
    // and cast to an integer so that no floating-point numbers are compared: -0.520 * 1000 gives
    // -520.
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_MOLK_SKL_ART A join KV_MOLK_SKL S on S.ID=A.MOLK_SKL where S.MOLKEREI=%1 "
                                   "and A.ART=8 and A.AMW_VBED=4 and A.VERGL_MW=2 and cast(A.AMW_VWERT*1000 as integer)=-520")
                        .arg(d)),
              1);
    // The second parameter in the same way: "<=" is stored as 2, and 4.2 * 100 gives 420.
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_MOLK_SKL_ART A join KV_MOLK_SKL S on S.ID=A.MOLK_SKL where S.MOLKEREI=%1 "
                                   "and A.ART=1 and A.AMW_VBED=2 and cast(A.AMW_VWERT*100 as integer)=420")
                        .arg(d)),
              1);
    // reopened, the grid shows texts, not numbers
    TfmErfMolkerei again(db());
    again.SelectAddress(d);
    TDataSet &shown = *ChildNamed<kvui::TkvGrid>(&again, "grSklArt")->DataSource()->DataSet();
    ASSERT_EQ(shown.RecordCount(), 2);
    // The freezing point comes first on reloading, as it was entered first. Its value shows a
    // decimal comma and three places.
    shown.First();
    EXPECT_EQ(shown.FieldByName(QStringLiteral("AMW_VWERT"))->DisplayText(), QStringLiteral("-0,520"));
    EXPECT_NE(shown.FieldByName(QStringLiteral("AMW_VBED"))->DisplayText(), QStringLiteral("4"));
}

// The letter column "Brief" of the dairy's and the supplier's letter grids offers the letter
// layouts; the warning letter's comparison offers the operators and its value takes the kind's format.
TEST_P(MasterDataChoices, LetterGridsOfferTheLayoutsAndTheOperators)
{
    keysAndKinds();
    const int d = dairy(502);
    exec(QStringLiteral("update KV_LABOR set WBRIEF_VERSAND=1 where ID=1"));
    // the laboratory's letters of the freezing point, which the dairies and suppliers deviate from
    exec(QStringLiteral("insert into KV_MOLK_WBRIEFE(ID, MOLKEREI, ART, EW_VBED, EW_VWERT, EW_AKTIV, VERSAND, LISTE, JOB) "
                        "values (9501, 1, 8, 4, -0.52, 1, 0, 9401, 0)"));
    exec(QStringLiteral("insert into KV_MOLK_IBRIEFE(ID, MOLKEREI, ART, AKTIV, VERSAND, LISTE, JOB) values (9502, 1, 8, 1, 0, 9401, 0)"));
    BoxRecorder boxes;
    {
        TfmErfMolkerei f(db());
        f.SelectAddress(d);
        f.show();
        ASSERT_TRUE(SelectTab(&f, QStringLiteral("Warnbriefe")));
        kvui::TkvGrid *warn = ChildNamed<kvui::TkvGrid>(&f, "grWBrief");
        TDataSet &letters = *warn->DataSource()->DataSet();
        ASSERT_GT(letters.RecordCount(), 0);
        EXPECT_TRUE(offersChoices(warn, QStringLiteral("LISTE")));
        EXPECT_TRUE(offersChoices(warn, QStringLiteral("EW_VBED")));
        EXPECT_TRUE(offersChoices(ChildNamed<kvui::TkvGrid>(&f, "grIBrief"), QStringLiteral("LISTE")));
        // Moves the dataset to the freezing point. enter types into the grid's current row, so
        // without this the entries could land on another kind.
        ASSERT_TRUE(letters.Locate(QStringLiteral("ART"), 8));
        enter(warn, QStringLiteral("LISTE"), QStringLiteral("wbrief b"));
        enter(warn, QStringLiteral("EW_VBED"), QStringLiteral(">"));
        enter(warn, QStringLiteral("EW_VWERT"), QStringLiteral("515"));
        EXPECT_EQ(letters.FieldByName(QStringLiteral("LISTE"))->AsInteger(), 9402);
        EXPECT_EQ(letters.FieldByName(QStringLiteral("LISTE"))->DisplayText(), QStringLiteral("WBrief B"));
        EXPECT_NEAR(letters.FieldByName(QStringLiteral("EW_VWERT"))->AsFloat(), -0.515, 1e-9);
        // Until this call the entries are in the editor's dataset; afterwards the dairy has a
        // stored row with layout 9402, while the laboratory's row was inserted with 9401.
        f.ApplyRecord();
        EXPECT_EQ(count(QStringLiteral("select LISTE from KV_MOLK_WBRIEFE where MOLKEREI=%1 and ART=8").arg(d)), 9402);
    }
    const int m = member(d, 4712);
    TfmErfLieferant s(db());
    s.SelectAddress(m);
    s.show();
    ASSERT_TRUE(SelectTab(&s, QStringLiteral("Warnbriefe")));
    kvui::TkvGrid *supplierWarn = ChildNamed<kvui::TkvGrid>(&s, "grWBrief");
    TDataSet &supplierLetters = *supplierWarn->DataSource()->DataSet();
    ASSERT_GT(supplierLetters.RecordCount(), 0);
    EXPECT_TRUE(offersChoices(supplierWarn, QStringLiteral("LISTE")));
    EXPECT_TRUE(offersChoices(ChildNamed<kvui::TkvGrid>(&s, "grIBrief"), QStringLiteral("LISTE")));
    // "WBrief" fits both layouts, so the commit throws and the drop-down stays open for the
    // picture. Typing the full "WBrief A" afterwards settles it as 9401.
    typeInto(supplierWarn, QStringLiteral("LISTE"), QStringLiteral("WBrief"));
    EXPECT_THROW(supplierWarn->CommitEditor(), kv::EAbort) << "nothing is taken while the choice is open";
    keepWithPopup(&s, QStringLiteral("ErfLieferant_Warnbriefe_Auswahl"));
    closePopups();
    enter(supplierWarn, QStringLiteral("LISTE"), QStringLiteral("WBrief A"));
    EXPECT_EQ(supplierLetters.FieldByName(QStringLiteral("LISTE"))->AsInteger(), 9401);
}

// "Anrede" is a choice of key group 10; typed text is looked up, not read as a number.
TEST_P(MasterDataChoices, TheSalutationIsChosenByItsText)
{
    keysAndKinds();
    const int d = dairy(503);
    TfmErfMolkerei f(db());
    f.SelectAddress(d);
    f.show();
    QApplication::processEvents();
    ASSERT_NE(f.edAnrede(), nullptr);
    // SetText takes the text as an entry field would, so the lookup is part of the check. "Firma"
    // becomes key 3, and the same text must come back from DisplayText after saving.
    f.Table().FieldByName(QStringLiteral("ANREDE"))->SetText(QStringLiteral("Firma"));
    EXPECT_EQ(f.Table().FieldByName(QStringLiteral("ANREDE"))->AsInteger(), 3);
    f.ApplyRecord();
    EXPECT_EQ(count(QStringLiteral("select ANREDE from KV_ADRESSE where ID=%1").arg(d)), 3);
    EXPECT_EQ(f.Table().FieldByName(QStringLiteral("ANREDE"))->DisplayText(), QStringLiteral("Firma"));
}

// "Postanschrift leeren" and the web users' "Neu" need what they work on; the review marker
// takes the error style's colour; the tab of "&Postanschrift" shows whether a postal address exists.
TEST_P(MasterDataChoices, TheBaseFormsCommandsFollowWhatIsLoaded)
{
    const int d = dairy(504);
    TfmErfMolkerei f(db());
    EXPECT_FALSE(f.acPostAdr_leer()->isEnabled());
    EXPECT_FALSE(f.acWebNutzer_Add()->isEnabled()) << "no address loaded";
    f.SelectAddress(d);
    EXPECT_TRUE(f.acWebNutzer_Add()->isEnabled());
    EXPECT_FALSE(f.acPostAdr_leer()->isEnabled()) << "no postal address yet";
    EXPECT_EQ(postTabIcon(f), kvui::IconName(kvui::TkvBild::Entfernen));
    f.acPostAdr_leer()->trigger();
    EXPECT_FALSE(f.Modified()) << "nothing to clear marks nothing";
    exec(QStringLiteral("insert into KV_POST_ADR(ID, STRASSE, JOB) values (%1, 'Postfach 1', 0)").arg(d));
    exec(QStringLiteral("update KV_ADRESSE set TEST_ADR=0 where ID=%1").arg(d));
    // The postal address and the review flag were written by SQL after f had loaded the dairy, so
    // a second editor is opened to read them.
    TfmErfMolkerei g(db());
    g.SelectAddress(d);
    EXPECT_TRUE(g.acPostAdr_leer()->isEnabled());
    EXPECT_EQ(postTabIcon(g), kvui::IconName(kvui::TkvBild::OK));
    EXPECT_TRUE(g.ReviewMarked());
    {
        BoxRecorder boxes(QStringLiteral("&Ja"));
        g.acPostAdr_leer()->trigger();
    }
    EXPECT_FALSE(g.acPostAdr_leer()->isEnabled());
    EXPECT_EQ(postTabIcon(g), kvui::IconName(kvui::TkvBild::Entfernen));
    // Clearing is a pending change: the action and the tab's picture follow at once, and the
    // editor counts as modified until it is saved or discarded.
    EXPECT_TRUE(g.Modified());
}

// Looking around a dairy changes nothing: "Abbrechen" closes without "Änderungen verwerfen!".
TEST_P(MasterDataChoices, CancelAsksOnlyAfterAChange)
{
    keysAndKinds();
    const int d = dairy(505);
    exec(QStringLiteral("insert into KV_MOLK_SKL(ID, MOLKEREI, NUMMER, BEZEICHNUNG, JOB) values (gen_id(KV_MOLK_SKL, 1), %1, 1, 'S', 0)").arg(d));
    TfmErfMolkerei f(db());
    f.SelectAddress(d);
    f.show();
    // Visits every tab, so that whatever a page does on being shown happens before Modified is
    // checked.
    for (int i = 0; i < f.pcDetail()->count(); ++i) {
        f.pcDetail()->setCurrentIndex(i);
        QApplication::processEvents();
    }
    EXPECT_FALSE(f.Modified());
    // Answers No to any question, so an unexpected one would be recorded and its text printed by
    // the check below.
    BoxRecorder boxes(QStringLiteral("&Nein"));
    f.btnAbbrechen()->click();
    QApplication::processEvents();
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join('\n').toStdString();
    EXPECT_FALSE(f.isVisible());
}

// Choosing another record in an editor's header while changes are pending asks first: No keeps
// the record and its changes, Yes drops them; without changes nobody is asked.
TEST_P(MasterDataChoices, ChoosingAnotherRecordAsksBeforeChangesAreDropped)
{
    const int d = dairy(507);
    const int m = member(d, 71);
    kv::fb::Transaction t(db(), "test", "t");
    bool created = false;
    const int r = kvInfoEmpf::FindAppend(t, 403, 0, created);
    // The recipient is created in this transaction and must be committed before the editor, which
    // works on the database itself, can be expected to find it.
    t.commit();
    // Takes the common base class, so one check serves all three editors. Edit on memErf stands
    // for choosing in the header; Cancel ends that state, so the next step starts afresh.
    auto check = [](TfmcErfAdresse &f, int id, const char *editor) {
        SCOPED_TRACE(editor);
        f.SelectAddress(id);
        {
            BoxRecorder boxes(QStringLiteral("&Nein"));
            f.memErf().Edit();
            EXPECT_TRUE(boxes.texts.isEmpty());
            f.memErf().Cancel();
        }
        f.SetModified(true);
        {
            BoxRecorder boxes(QStringLiteral("&Nein"));
            // The refusal comes as kv::EAbort out of Edit. It has to leave the header's dataset
            // out of edit state as well as keep the change, or the choice would be half begun.
            EXPECT_THROW(f.memErf().Edit(), kv::EAbort);
            EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("Änderungen verwerfen!")});
            EXPECT_TRUE(f.Modified());
            EXPECT_FALSE(IsEditState(f.memErf().State()));
        }
        {
            BoxRecorder boxes(QStringLiteral("&Ja"));
            f.memErf().Edit();
            EXPECT_EQ(boxes.texts.size(), 1);
            EXPECT_FALSE(f.Modified());
            EXPECT_TRUE(IsEditState(f.memErf().State()));
            f.memErf().Cancel();
        }
    };
    TfmErfMolkerei dairyEditor(db());
    check(dairyEditor, d, "dairy");
    TfmErfLieferant supplierEditor(db());
    check(supplierEditor, m, "supplier");
    TfmErfInfoEmpf recipientEditor(db());
    check(recipientEditor, r, "recipient");
}

// A warning-letter row of a kind that never gives a letter (a laboratory row of "Fett" from
// before the laboratory grid refused it) cannot be switched on in the dairy or the supplier
// editor, as on the laboratory page; a kind that gives letters is switched on as before.
TEST_P(MasterDataChoices, AWarningRowThatNeverGivesALetterIsNotSwitchedOn)
{
    keysAndKinds();
    // Both laboratory rows start switched off, and both editors show them through the laboratory.
    // Kind 1 is to be refused and kind 8 accepted, so one run covers both outcomes.
    exec("insert into KV_MOLK_WBRIEFE(ID, MOLKEREI, ART, EW_VBED, EW_VWERT, EW_AKTIV, VERSAND, JOB) values (9511, 1, 1, 4, 5, 0, 0, 0)");
    exec("insert into KV_MOLK_WBRIEFE(ID, MOLKEREI, ART, EW_VBED, EW_VWERT, EW_AKTIV, VERSAND, JOB) values (9512, 1, 8, 4, -0.52, 0, 0, 0)");
    const int d = dairy(509);
    const int m = member(d, 73);
    auto check = [](TfmcErfAdresse &f, TDataSet &q, int id, const char *editor) {
        f.SelectAddress(id);
        const struct {
            int art;
            bool refused;
        } cases[] = {{1, true}, {8, false}};
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(editor) + ", kind " + std::to_string(c.art));
            ASSERT_TRUE(q.Locate(QStringLiteral("ART"), c.art));
            q.Edit();
            q.FieldByName(QStringLiteral("EW_AKTIV"))->SetAsInteger(1);
            QString said;
            try {
                q.Post();
            } catch (const EkvExceptionEingabe &e) {
                said = e.message();
                // A refused Post leaves the row in edit state. Cancel restores EW_AKTIV to 0 and
                // frees the dataset for the next Locate.
                q.Cancel();
            }
            EXPECT_EQ(said, c.refused ? QStringLiteral("Für die Probenart \"%1\" werden keine Warnbriefe erstellt.")
                                            .arg(q.FieldByName(QStringLiteral("ART"))->DisplayText())
                                      : QString());
            EXPECT_EQ(q.FieldByName(QStringLiteral("EW_AKTIV"))->AsInteger(), c.refused ? 0 : 1);
        }
        f.ApplyRecord();
    };
    TfmErfMolkerei dairyEditor(db());
    check(dairyEditor, *ChildNamed<kvui::TkvGrid>(&dairyEditor, "grWBrief")->DataSource()->DataSet(), d, "dairy");
    // list joins the kinds into one string, so "8" proves at once that 8 was stored as active and
    // 1 was not; with both active the text would name two kinds.
    EXPECT_EQ(scalar(QStringLiteral("select list(ART) from KV_MOLK_WBRIEFE where MOLKEREI=%1 and EW_AKTIV=1").arg(d)).toString(), "8");
    TfmErfLieferant supplierEditor(db());
    check(supplierEditor, *ChildNamed<kvui::TkvGrid>(&supplierEditor, "grWBrief")->DataSource()->DataSet(), m, "supplier");
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from KV_LIEF_WBRIEFE where LIEF_MOLK=%1 and ART=1 and AKTIV=1").arg(m)).toInt(), 0);
}

// "Neu" waits while typed changes wait and is offered again once "Ü&bernehmen" stored them or they
// were discarded: the next record is added without reopening the editor.
TEST_P(MasterDataChoices, NewIsOfferedAgainAfterApplyAndAfterDiscarding)
{
    const int d = dairy(508);
    const int m = member(d, 72);
    kv::fb::Transaction t(db(), "test", "t");
    bool created = false;
    const int r = kvInfoEmpf::FindAppend(t, 404, 0, created);
    t.commit();
    auto check = [this](TfmcErfAdresse &f, QAbstractButton *neu, int id, const char *editor) {
        SCOPED_TRACE(editor);
        f.SelectAddress(id);
        EXPECT_TRUE(neu->isEnabled());
        // Applying or discarding can take the table out of edit state, so Edit is called just when
        // needed. Setting NAME1 is the change that makes "Neu" wait.
        auto type = [&f](const QString &name) {
            if (!IsEditState(f.Table().State()))
                f.Table().Edit();
            f.Table().FieldByName(QStringLiteral("NAME1"))->SetAsString(name);
        };
        type(QStringLiteral("Übernommen"));
        EXPECT_FALSE(neu->isEnabled()) << "no new record over waiting changes";
        f.btnUebernehmen()->click();
        EXPECT_FALSE(f.Modified());
        EXPECT_EQ(scalar(QStringLiteral("select NAME1 from KV_ADRESSE where ID=%1").arg(f.CurrentId())).toString(),
                  QStringLiteral("Übernommen"));
        EXPECT_TRUE(neu->isEnabled()) << "after Übernehmen";
        type(QStringLiteral("Verworfen"));
        EXPECT_FALSE(neu->isEnabled());
        {
            // choosing again asks and discards
            BoxRecorder boxes(QStringLiteral("&Ja"));
            f.memErf().Edit();
            EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("Änderungen verwerfen!")});
            f.memErf().Cancel();
        }
        EXPECT_FALSE(f.Modified());
        EXPECT_TRUE(neu->isEnabled()) << "after discarding";
    };
    TfmErfMolkerei dairyEditor(db());
    check(dairyEditor, ChildNamed<QPushButton>(&dairyEditor, "btnNeu"), d, "dairy");
    TfmErfLieferant supplierEditor(db());
    check(supplierEditor, ChildNamed<QPushButton>(&supplierEditor, "btnNeu"), m, "supplier");
    TfmErfInfoEmpf recipientEditor(db());
    check(recipientEditor, ChildNamed<QPushButton>(&recipientEditor, "btnNeu"), r, "recipient");
}

// After "Neu" the focus is in the new dairy's first field, never on a button that deletes.
TEST_P(MasterDataChoices, NewDairyPutsTheFocusIntoItsFirstField)
{
    TfmErfMolkerei f(db());
    f.show();
    f.activateWindow();
    QApplication::processEvents();
    // Has to be set up before the click on "Neu", because the modal dialog runs inside that click.
    // The handler enters number 506 and presses OK, and only then does click return.
    OnNextModal<TfmErfAdresseNeu>([](QWidget *w) {
        auto *n = static_cast<TfmErfAdresseNeu *>(w);
        if (!IsEditState(n->mem().State()))
            n->mem().Edit();
        n->mem().FieldByName(QStringLiteral("NUMMER"))->SetAsInteger(506);
        Click(w, QStringLiteral("OK"));
    });
    ChildNamed<QPushButton>(&f, "btnNeu")->click();
    QApplication::processEvents();
    ASSERT_GT(f.Molkerei(), 0);
    EXPECT_EQ(f.pcDetail()->currentWidget(), f.tsAdresse());
    EXPECT_EQ(f.focusWidget(), f.Rows().Editors().first());
    EXPECT_NE(f.focusWidget(), ChildNamed<QPushButton>(&f, "btnLoeschen"));
}

// "Löschen" pressed without the cursor leaving the header's search (a key, a click that takes no
// focus) first takes the typed record, and a text that names none deletes nothing.
TEST_P(MasterDataChoices, DeleteTakesTheRecordTypedIntoTheHeaderFirst)
{
    // shown and typed are record IDs, while typedNumber is the number a user types for the second
    // record. Both records exist from the start, so the check can tell which one was deleted.
    auto check = [this](TfmcErfAdresse &f, const QString &label, int shown, int typed, int typedNumber, const QString &question,
                        const QString &table, const std::function<int()> &current) {
        SCOPED_TRACE(label.toStdString());
        f.show();
        f.activateWindow();
        QApplication::processEvents();
        f.SelectAddress(shown);
        // the search and "Löschen" beside the header's label
        TkvSearchPopupEdit *edit = nullptr;
        QPushButton *del = nullptr;
        for (QLabel *l : f.findChildren<QLabel *>())
            if (l->text() == label) {
                // Searches only the direct children of the label's parent, so an edit or a
                // "Löschen" button elsewhere in the window is not picked up.
                for (auto *e : l->parentWidget()->findChildren<TkvSearchPopupEdit *>(Qt::FindDirectChildrenOnly))
                    edit = e;
                for (auto *b : l->parentWidget()->findChildren<QPushButton *>(Qt::FindDirectChildrenOnly))
                    if (b->text() == QStringLiteral("Löschen"))
                        del = b;
            }
        ASSERT_NE(edit, nullptr);
        ASSERT_NE(del, nullptr);
        auto type = [&](const QString &text) {
            edit->setFocus();
            edit->selectAll();
            edit->insert(text);
            ASSERT_TRUE(edit->isModified());
        };
        const QString alive = QStringLiteral("select count(*) from %1 where ID=%2").arg(table);
        {
            type(QStringLiteral("99999"));
            // Any question would be answered Yes, so if the unknown number led to one, the shown
            // record would really be deleted and the count below would notice. The single box
            // allowed is the refusal.
            BoxRecorder boxes(QStringLiteral("&Ja"));
            del->click();
            EXPECT_EQ(boxes.texts.size(), 1) << "the refusal is said, no question asked: " << boxes.texts.join('|').toStdString();
            EXPECT_FALSE(boxes.texts.contains(question));
            EXPECT_EQ(count(alive.arg(shown)), 1) << "a text naming no record deletes nothing";
            edit->Discard();
        }
        type(QString::number(typedNumber));
        {
            BoxRecorder boxes(QStringLiteral("&Ja"));
            // click does not move the focus, so the typed number is still waiting in the search
            // when the button acts. The one recorded box must be the question, which also shows
            // that the number was accepted.
            del->click();
            EXPECT_EQ(boxes.texts, QStringList{question});
        }
        EXPECT_EQ(count(alive.arg(typed)), 0) << "the typed record is deleted";
        EXPECT_EQ(count(alive.arg(shown)), 1) << "not the one shown before";
        // After the deletion the editor holds no record: neither the deleted one nor the one shown
        // before.
        EXPECT_EQ(current(), 0);
    };
    {
        const int shown = dairy(508);
        const int typed = dairy(509);
        TfmErfMolkerei f(db());
        check(f, QStringLiteral("Molkerei"), shown, typed, 509, QStringLiteral("Molkerei wirklich löschen?"), QStringLiteral("KV_MOLKEREI"),
              [&f] { return f.Molkerei(); });
    }
    {
        kv::fb::Transaction t(db(), "test", "t");
        bool created = false;
        const int shown = kvInfoEmpf::FindAppend(t, 404, 0, created);
        const int typed = kvInfoEmpf::FindAppend(t, 405, 0, created);
        t.commit();
        TfmErfInfoEmpf f(db());
        check(f, QStringLiteral("Info-Empf."), shown, typed, 405, QStringLiteral("Informationsempfänger wirklich löschen?"),
              QStringLiteral("KV_INFOEMPF"), [&f] { return f.IEmpf(); });
    }
}

} // namespace

// The TEST_P bodies above run only through an instantiation of their fixture, so this line must
// name the same class.
KV_FB_INSTANTIATE(MasterDataChoices);

// The developer pages "Datenbank" and "Transaktionen" and the window "Änderungen" on a product
// database. KV_UI_SHOTS keeps their pictures.
#include "database/data/hvsFIBQuery.h"
#include "database/tools/hvsFIBDBInfo.h"
#include "database/tools/ui/fm_hvsFIBDBInfoHistory.h"
#include "database/tools/ui/hvsFIBDBInfoFrame.h"
#include "database/tools/ui/hvsTransactionView.h"
#include "database/data/hvsFIBExTable.h"
#include "foundation/ui/kvImportFrame.h"
#include "foundation/ui/kvMasterDataForm.h"
#include "foundation/ui/kvSelectList.h"
#include "platform/ui/kv_gui_test.h"
#include "tools_db.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>

using namespace kvtest;
using namespace kvguitest;

namespace {

// Drives the developer pages the way a user does, by choosing a table, switching the page, typing
// and clicking, and then compares what the widgets show with what the database holds. column()
// turns a grid into text for these comparisons, and BoxRecorder answers and records the message
// boxes. Changes are checked through p(), outside the page under test, so a count there shows what
// was really committed. The small window classes further down exist to hold transactions under
// known names for the transaction list. Pictures are written only when KV_UI_SHOTS names a folder.
void shot(QWidget *w, const char *name)
{
    if (const QString dir = qEnvironmentVariable("KV_UI_SHOTS"); !dir.isEmpty()) {
        QDir().mkpath(dir);
        w->grab().save(QDir(dir).filePath(QString::fromLatin1(name) + QStringLiteral(".png")));
    }
}

// Finds the column by its header text and returns one entry per row, from top to bottom. An index
// in the result is therefore also the grid's row, which callers use to select a cell or to look up
// a neighbouring column. A cell without an item gives an empty string, so the positions do not
// shift; an unknown header gives an empty list.
QStringList column(QTableWidget *g, const QString &name)
{
    QStringList values;
    for (int c = 0; c < g->columnCount(); ++c)
        if (g->horizontalHeaderItem(c)->text() == name)
            for (int r = 0; r < g->rowCount(); ++r)
                values << (g->item(r, c) ? g->item(r, c)->text() : QString());
    return values;
}

class DeveloperViews : public ToolsDbTest {
protected:
    // The address and the recipient share ID 500, and both refer to job 0, which the database
    // already contains. The tests rely on ID 500 for their updates and on NUMMER 77 for what the
    // SQL page reads.
    void addRecipient()
    {
        p().exec(QStringLiteral("insert into KV_ADRESSE(ID,KURZ,JOB) values(500,'Amt',0)"));
        p().exec(QStringLiteral("insert into KV_INFOEMPF(ID,AKTIV,NUMMER,JOB) values(500,1,77,0)"));
    }
};

TEST_P(DeveloperViews, StatementsOfTheTablePages)
{
    const TTableItem &probe = *p().def.Table.Find(QStringLiteral("KV_PROBE"));
    const TTableItem &job = *p().def.Table.Find(QStringLiteral("KV_JOB"));
    // a table whose field list passes 100 characters is read with "*"
    EXPECT_EQ(hvsFIBDBInfo::DataSelect(probe), QStringLiteral("select * from KV_PROBE order by ID"));
    // The field list of KV_JOB is short enough to be written out, so the statement names its
    // fields instead of using "*".
    EXPECT_TRUE(hvsFIBDBInfo::DataSelect(job).startsWith(QStringLiteral("select ID,")));
    const TTableItem &iempf = *p().def.Table.Find(QStringLiteral("KV_INFOEMPF"));
    EXPECT_TRUE(hvsFIBDBInfo::HistorySelect(p().def, iempf).startsWith(QStringLiteral("select H$_ID,H$_ZEIT,H$_TYP")));
    // KV_JOB keeps no history, which is reported as an empty statement; the history page shows its
    // label in that case.
    EXPECT_TRUE(hvsFIBDBInfo::HistorySelect(p().def, job).isEmpty());
}

TEST_P(DeveloperViews, DatabasePageReadsDeletesOnlyAfterAskingAndNeverFromIdZero)
{
    addRecipient();
    p().exec(QStringLiteral("insert into KV_JOB(ID,NUTZER,DATUM) values(60,0,'2026-01-02')"));
    ThvsFIBDBInfoFrame frame;
    frame.resize(1000, 560);
    frame.SetDef(&p().def, &p().db);
    frame.show();
    EXPECT_EQ(frame.lvTabellen->topLevelItemCount(), p().def.Table.Count());
    // SetDef already selects the first table, before anything is clicked.
    EXPECT_EQ(frame.TableName(), p().def.Table[0]->Name());

    // search, from the text typed
    frame.edSuchen->setText(QStringLiteral(" kv_probe "));
    // The search ignores the blanks around the text and its case: " kv_probe " finds KV_PROBE
    // without the button being pressed.
    EXPECT_EQ(frame.TableName(), QStringLiteral("KV_PROBE"));
    EXPECT_TRUE(frame.btnSuchen->isEnabled());
    EXPECT_EQ(frame.grTabelle->rowCount(), p().def.Table.Find(QStringLiteral("KV_PROBE"))->Fields.Count());
    shot(&frame, "hvsFIBDBInfoFrame_Tabelle");

    frame.SelectTable(QStringLiteral("KV_JOB"));
    // The pages are addressed by index throughout: 0 is the table's structure, 1 its data, 2 the
    // history and 3 the SQL editor.
    frame.pcSeiten->setCurrentIndex(1);
    // The data select sorts by ID, so row 0 is the job with ID 0 and row 1 the one with ID 60. The
    // cell selections below depend on this order.
    EXPECT_EQ(column(frame.grDaten, QStringLiteral("ID")), (QStringList{QStringLiteral("0"), QStringLiteral("60")}));
    // row of ID 0: nothing is asked and nothing deleted
    frame.grDaten->setCurrentCell(0, 0);
    {
        // The recorder would answer "Ja", so a question asked by mistake would really delete and
        // the count after it would show that too.
        BoxRecorder boxes(QStringLiteral("Ja"));
        frame.DeleteDataFromHere();
        EXPECT_TRUE(boxes.texts.isEmpty());
    }
    EXPECT_EQ(p().count(QStringLiteral("select count(*) from KV_JOB")), 2);
    // another row: asked by table and ID; "Nein" keeps the rows, "Ja" deletes from there on
    frame.grDaten->setCurrentCell(1, 0);
    {
        BoxRecorder boxes(QStringLiteral("Nein"));
        frame.DeleteDataFromHere();
        ASSERT_EQ(boxes.texts.size(), 1);
        EXPECT_TRUE(boxes.texts[0].contains(QStringLiteral("KV_JOB")) && boxes.texts[0].contains(QStringLiteral("60")));
    }
    EXPECT_EQ(p().count(QStringLiteral("select count(*) from KV_JOB")), 2);
    {
        BoxRecorder boxes(QStringLiteral("Ja"));
        frame.DeleteDataFromHere();
    }
    EXPECT_EQ(p().count(QStringLiteral("select count(*) from KV_JOB")), 1);
    // The grid must have been read again after the deletion, not only the table changed: of 0 and
    // 60 only 0 is left.
    EXPECT_EQ(column(frame.grDaten, QStringLiteral("ID")), QStringList{QStringLiteral("0")});

    // a wide table's data page
    frame.SelectTable(QStringLiteral("KV_PROBE"));
    EXPECT_EQ(frame.grDaten->columnCount(), p().def.Table.Find(QStringLiteral("KV_PROBE"))->Fields.Count());

    // history: none for KV_JOB, the rows of a changed recipient for KV_INFOEMPF
    frame.pcSeiten->setCurrentIndex(2);
    EXPECT_EQ(frame.stHistorie->currentWidget(), frame.laKeineHistorie);
    // The change is made before the table is selected, because the history page is already open
    // and reads its rows on selection. The recipient was inserted and then updated, yet one line
    // is expected: the insert itself does not appear.
    p().exec(QStringLiteral("update KV_INFOEMPF set TYP=2 where ID=500"));
    frame.SelectTable(QStringLiteral("KV_INFOEMPF"));
    EXPECT_EQ(frame.stHistorie->currentWidget(), frame.grHistorie->parentWidget());
    EXPECT_EQ(column(frame.grHistorie, QStringLiteral("H$_TYP")), QStringList{QStringLiteral("geändert")});
    shot(&frame, "hvsFIBDBInfoFrame_Historie");

    // the SQL editor offers the data select of the table and runs what is typed
    frame.pcSeiten->setCurrentIndex(3);
    // The memo was still empty when the page was first shown, so it received the statement of the
    // table selected at that moment.
    EXPECT_EQ(frame.mmSQL->toPlainText(), hvsFIBDBInfo::DataSelect(*p().def.Table.Find(QStringLiteral("KV_INFOEMPF"))));
    frame.mmSQL->setPlainText(QStringLiteral("select NUMMER from KV_INFOEMPF"));
    frame.btnAusfuehren->click();
    EXPECT_EQ(column(frame.grSQL, QStringLiteral("NUMMER")), QStringList{QStringLiteral("77")});
    // SqlAllowed is asked when the button is clicked. With false the click has to end in exactly
    // one message.
    frame.SqlAllowed = [] { return false; };
    BoxRecorder refused;
    frame.btnAusfuehren->click();
    EXPECT_EQ(refused.texts.size(), 1);
}

// The SQL page takes its statement each time it is shown with an empty memo; a statement that
// changes rows is committed at once and says so, a select is remembered for its table.
TEST_P(DeveloperViews, SqlPageRefillsAnEmptyMemoAndCommitsAChangeAtOnce)
{
    addRecipient();
    ThvsFIBDBInfoFrame frame;
    frame.resize(1000, 560);
    frame.SetDef(&p().def, &p().db);
    frame.show();
    const QString dataSelect = hvsFIBDBInfo::DataSelect(*p().def.Table.Find(QStringLiteral("KV_INFOEMPF")));
    frame.SelectTable(QStringLiteral("KV_INFOEMPF"));
    frame.pcSeiten->setCurrentIndex(3);
    EXPECT_EQ(frame.mmSQL->toPlainText(), dataSelect);
    frame.mmSQL->clear();
    // Clearing the memo alone does not fill it; the page has to be left and shown again.
    frame.pcSeiten->setCurrentIndex(0);
    frame.pcSeiten->setCurrentIndex(3);
    EXPECT_EQ(frame.mmSQL->toPlainText(), dataSelect) << "shown again with an empty memo";

    // a change: committed at once, seen by another transaction, not remembered to be run again
    frame.mmSQL->setPlainText(QStringLiteral("update KV_INFOEMPF set TYP=3 where ID=500"));
    frame.btnAusfuehren->click();
    EXPECT_TRUE(frame.laSqlErgebnis->isVisible());
    EXPECT_EQ(frame.laSqlErgebnis->text(), QStringLiteral("Ausgeführt und übernommen, 1 Zeile geändert."));
    // The count runs in a different transaction from the page's, so it finds TYP=3 only if the
    // page has committed.
    EXPECT_EQ(p().count(QStringLiteral("select count(*) from KV_INFOEMPF where TYP=3")), 1);
    // a change that returns values is a change all the same
    frame.mmSQL->setPlainText(QStringLiteral("update KV_INFOEMPF set TYP=4 where ID=500 returning TYP"));
    frame.btnAusfuehren->click();
    EXPECT_EQ(frame.laSqlErgebnis->text(), QStringLiteral("Ausgeführt und übernommen, 1 Zeile geändert."));
    EXPECT_EQ(p().count(QStringLiteral("select count(*) from KV_INFOEMPF where TYP=4")), 1);
    // Sets TYP back to 3, the value the select at the end expects. The memo is then cleared and
    // the page reopened: the table's data select must appear, since a remembered update would be
    // executed again merely by showing the page.
    frame.mmSQL->setPlainText(QStringLiteral("update KV_INFOEMPF set TYP=3 where ID=500"));
    frame.btnAusfuehren->click();
    frame.mmSQL->clear();
    frame.pcSeiten->setCurrentIndex(0);
    frame.pcSeiten->setCurrentIndex(3);
    EXPECT_EQ(frame.mmSQL->toPlainText(), dataSelect);

    // a select run is remembered and run again when the memo is empty
    const QString mine = QStringLiteral("select NUMMER, TYP from KV_INFOEMPF");
    frame.mmSQL->setPlainText(mine);
    frame.btnAusfuehren->click();
    // The result line belongs to changes; after a select it disappears, so the message of the
    // earlier update does not stay beside the new rows.
    EXPECT_FALSE(frame.laSqlErgebnis->isVisible());
    frame.mmSQL->clear();
    // Emptying the grid by hand makes sure that the rows found afterwards come from running the
    // select again and are not left from the first run.
    frame.grSQL->setRowCount(0);
    frame.pcSeiten->setCurrentIndex(0);
    frame.pcSeiten->setCurrentIndex(3);
    EXPECT_EQ(frame.mmSQL->toPlainText(), mine);
    EXPECT_EQ(column(frame.grSQL, QStringLiteral("TYP")), QStringList{QStringLiteral("3")});
    shot(&frame, "hvsFIBDBInfoFrame_SQL");
}

// "Daten": the text fields are offered below the grid and show the current row's text; binary
// blobs stay out. Every grid says when it holds only the first rows.
TEST_P(DeveloperViews, DataPageShowsTextFieldsAndGridsSayWhereTheyStop)
{
    // The umlaut and the line break must both survive the way from the blob into the memo. The
    // second address has no NOTIZ and serves as the empty case.
    p().exec(QStringLiteral("insert into KV_ADRESSE(ID,KURZ,NOTIZ,JOB) values(501,'Hof','Schlüssel beim Nachbarn\nHund',0)"));
    p().exec(QStringLiteral("insert into KV_ADRESSE(ID,KURZ,JOB) values(502,'Amt',0)"));
    ThvsFIBDBInfoFrame frame;
    frame.resize(1000, 560);
    frame.SetDef(&p().def, &p().db);
    frame.show();
    frame.SelectTable(QStringLiteral("KV_ADRESSE"));
    frame.pcSeiten->setCurrentIndex(1);
    ASSERT_TRUE(frame.cbTextfeld->isVisible()) << "a choice of the text fields";
    EXPECT_GE(frame.cbTextfeld->findText(QStringLiteral("NOTIZ")), 0);
    frame.cbTextfeld->setCurrentIndex(frame.cbTextfeld->findText(QStringLiteral("NOTIZ")));
    const QStringList ids = column(frame.grDaten, QStringLiteral("ID"));
    ASSERT_TRUE(ids.contains(QStringLiteral("501")) && ids.contains(QStringLiteral("502")));
    // The row is looked up by ID because the table may hold other addresses as well.
    frame.grDaten->setCurrentCell(int(ids.indexOf(QStringLiteral("501"))), 0);
    EXPECT_EQ(frame.mmTextfeld->toPlainText(), QStringLiteral("Schlüssel beim Nachbarn\nHund"));
    EXPECT_TRUE(frame.mmTextfeld->isVisible() && frame.mmTextfeld->isReadOnly());
    // The layout gives the memo its size only when pending events are handled, so the height is
    // measured after that.
    QApplication::processEvents();
    EXPECT_GE(frame.mmTextfeld->height(), 60) << "the memo takes room below the grid";
    frame.grDaten->setCurrentCell(int(ids.indexOf(QStringLiteral("502"))), 0);
    // A null field clears the memo; the text of address 501 must not remain beside address 502.
    EXPECT_EQ(frame.mmTextfeld->toPlainText(), QString());
    // the field's column stays hidden in the grid
    for (int c = 0; c < frame.grDaten->columnCount(); ++c) {
        if (frame.grDaten->horizontalHeaderItem(c)->text() == QStringLiteral("NOTIZ")) {
            EXPECT_TRUE(frame.grDaten->isColumnHidden(c));
        }
    }
    // These few rows fit into the grid, so the note about a cut list stays hidden.
    EXPECT_FALSE(hvsFIBDBInfoGrid::CutNote(frame.grDaten)->isVisible());
    shot(&frame, "hvsFIBDBInfoFrame_Textfeld");

    // a table without text fields offers none
    frame.SelectTable(QStringLiteral("KV_JOB"));
    EXPECT_FALSE(frame.cbTextfeld->isVisible());

    // one row more than a grid takes, and exactly as many
    struct Case {
        int rows;
        bool cut;
    };
    // Tests both sides of the limit. With 10000 as the limit, 10001 rows fill the grid and show
    // the note, while exactly 10000 fill it just as far and show none. A full grid alone is
    // therefore no sign that rows are missing.
    for (const Case c : {Case{hvsFIBDBInfoGrid::MaxRows + 1, true}, Case{hvsFIBDBInfoGrid::MaxRows, false}}) {
        frame.pcSeiten->setCurrentIndex(3);
        // Joining the system table with itself gives the square of its rows, so no test data is
        // needed: 101 rows already yield 10201, enough for the larger case.
        frame.mmSQL->setPlainText(
            QStringLiteral("select first %1 a.RDB$TYPE, b.RDB$TYPE from RDB$TYPES a cross join RDB$TYPES b").arg(c.rows));
        frame.btnAusfuehren->click();
        EXPECT_EQ(frame.grSQL->rowCount(), hvsFIBDBInfoGrid::MaxRows);
        QLabel *note = hvsFIBDBInfoGrid::CutNote(frame.grSQL);
        EXPECT_EQ(note->isVisible(), c.cut) << c.rows;
        if (c.cut) {
            EXPECT_EQ(note->text(), QStringLiteral("Es werden nur die ersten 10000 Zeilen angezeigt."));
            shot(&frame, "hvsFIBDBInfoFrame_gekappt");
        }
    }
}

TEST_P(DeveloperViews, HistoryWindowShowsOnlyChangedColumns)
{
    addRecipient();
    const TTableItem &t = *p().def.Table.Find(QStringLiteral("KV_INFOEMPF"));
    {
        // The record has not been changed yet, so there is no difference and not even the
        // history's own columns are shown. The block destroys this window before the update.
        TfmhvsFIBDBInfoHistory unchanged(nullptr, p().db, t, {{QStringLiteral("ID"), 500}});
        EXPECT_TRUE(unchanged.VisibleColumns().isEmpty()) << unchanged.VisibleColumns().join(',').toStdString();
    }
    p().exec(QStringLiteral("update KV_INFOEMPF set TYP=2 where ID=500"));
    TfmhvsFIBDBInfoHistory changed(nullptr, p().db, t, {{QStringLiteral("ID"), 500}});
    const QStringList visible = changed.VisibleColumns();
    EXPECT_TRUE(visible.contains(QStringLiteral("H$_ID")));
    // NUMMER has the same value in every version of the record and stays hidden, although the grid
    // contains the column.
    EXPECT_FALSE(visible.contains(QStringLiteral("NUMMER")));
    // The first row is the record as it stands now, labelled in place of a history number.
    // value(0) gives an empty string if the grid has no rows, so the test fails instead of
    // crashing.
    EXPECT_EQ(column(changed.grAenderungen, QStringLiteral("H$_ID")).value(0), QStringLiteral("Aktuell"));
    changed.show();
    shot(&changed, "fmhvsFIBDBInfoHistory");
}

TEST_P(DeveloperViews, TransactionListLeavesOutItsOwn)
{
    // Shares the view's connection but is not the view's own transaction, so it has to be listed.
    // It stays open until the end of the test, since a finished transaction would no longer be
    // active.
    kv::fb::Transaction other(p().db, "test", "other");
    other.start();
    kv::fb::Statement id(p().db, other, QStringLiteral("select current_transaction from rdb$database"));
    const QString otherId = id.scalar().toString();
    id.close();

    ThvsTransactionView view;
    view.resize(900, 300);
    view.SetDatabase(&p().db);
    view.show();
    const QStringList ids = column(view.grTrans, QStringLiteral("MON$TRANSACTION_ID"));
    EXPECT_TRUE(ids.contains(otherId));
    // Reading the monitoring tables needs a transaction too. The view leaves that one out of the
    // grid and names it in the status line instead.
    EXPECT_FALSE(ids.contains(QString::number(view.OwnTransaction())));
    EXPECT_EQ(view.sbStatus->text(), QStringLiteral("Aktuelle Transaktion: %1").arg(view.OwnTransaction()));
    shot(&view, "hvsTransactionView");
    // shown again, as its page is chosen again: read anew
    kv::fb::Transaction later(p().db, "test", "later");
    later.start();
    // Firebird keeps the monitoring data unchanged within one transaction after the first read.
    // The newer transaction can therefore appear only if showing the view again starts a fresh
    // reading.
    view.hide();
    view.show();
    EXPECT_TRUE(column(view.grTrans, QStringLiteral("MON$TRANSACTION_ID")).contains(QString::number(later.number())));
    later.rollback();
    other.rollback();
}

// A window on one of the kit's bases, whose transaction the base names.
class TfmArtikelListe : public TkvSelectListOf<ThvsFIBQuery> {
public:
    // Static, because the constructor hands the table to the base class before any member of the
    // derived object would exist. The two classes below do the same.
    static inline const kvui::TkvFieldTable Fields = {{.FieldName = "NUMMER", .Caption = "Nummer", .Width = 80, .Search = true}};
    explicit TfmArtikelListe(kv::fb::Database &db) : TkvSelectListOf(db, "select ID, NUMMER from KV_ARTIKEL order by NUMMER", Fields) {}
};

class TfmArtikelPflege : public TkvMasterDataFormOf<ThvsFIBExTable> {
public:
    static inline const kvui::TkvFieldTable Fields = {{.FieldName = "NUMMER", .Caption = "Nummer", .Width = 80}};
    explicit TfmArtikelPflege(kv::fb::Database &db)
        : TkvMasterDataFormOf(db, {.Table = "KV_ARTIKEL", .Key = "ID", .Generator = "KV_ARTIKEL"}, Fields) {}
};

class TfrGemeindeLesen : public TkvImportFrame {
public:
    static inline const kvui::TkvFieldTable Fields = {{.FieldName = "NAME", .Caption = "Gemeinde", .DataType = ftString, .Size = 40}};
    explicit TfrGemeindeLesen(kv::fb::Database &db) : TkvImportFrame(db, Fields) {}

protected:
    // Stays empty: the test needs the frame only for its transaction and never imports anything.
    void Import(const QString &, TMemData &, kv::Progress &) override {}
};

// The program's own transactions show who holds them, a window's by the window's class; those of
// other connections show nothing.
TEST_P(DeveloperViews, TransactionListNamesTheProgramsOwnHolders)
{
    kv::fb::Transaction named(p().db, QStringLiteral("dmDB"), QStringLiteral("trJob"));
    named.start();
    TfmArtikelListe window(p().db);
    // The window's transaction is started explicitly, so that it has a number and an entry in the
    // monitoring tables when the view reads them.
    window.Tr().start();
    TfmArtikelPflege master(p().db);
    master.Tr().start();
    TfrGemeindeLesen import(p().db);
    import.Tr().start();
    // A second connection to the same database with the same user. Its transaction also has a name
    // and lives in this very process, so an empty owner shows that names are given only for the
    // view's own connection.
    kv::fb::Database second;
    second.setDBName(p().db.dbName());
    second.setUserName(p().db.userName());
    second.setPassword(p().db.password());
    second.open();
    kv::fb::Transaction foreign(second, QStringLiteral("fmFremd"), QStringLiteral("tr"));
    foreign.start();
    EXPECT_NE(named.number(), 0);

    ThvsTransactionView view;
    view.resize(900, 300);
    view.SetDatabase(&p().db);
    view.show();
    // Looks up a transaction's row by number and reads the owner at the same position. A missing
    // row gives "<no row>" and not an empty string; otherwise the check of the foreign transaction
    // would also pass if it were not listed at all.
    auto ownerOf = [&](qint64 number) {
        const QStringList ids = column(view.grTrans, QStringLiteral("MON$TRANSACTION_ID"));
        const qsizetype row = ids.indexOf(QString::number(number));
        return row < 0 ? QStringLiteral("<no row>") : column(view.grTrans, QStringLiteral("Eigentümer")).value(row);
    };
    EXPECT_EQ(ownerOf(named.number()), QStringLiteral("dmDB-->trJob"));
    // The owner comes from the class name without its leading T and without the namespace:
    // TfmArtikelListe becomes fmArtikelListe, followed by the transaction's name Tr.
    EXPECT_EQ(ownerOf(window.Tr().number()), QStringLiteral("fmArtikelListe-->Tr"));
    EXPECT_EQ(ownerOf(master.Tr().number()), QStringLiteral("fmArtikelPflege-->Tr"));
    EXPECT_EQ(ownerOf(import.Tr().number()), QStringLiteral("frGemeindeLesen-->Tr"));
    EXPECT_EQ(ownerOf(foreign.number()), QString());
    shot(&view, "hvsTransactionView_Eigentuemer");
    // The transaction ends before its connection is closed.
    foreign.rollback();
    second.close();
}

// These tests concern the pages and not the connection, so they run on the embedded engine alone.
INSTANTIATE_TEST_SUITE_P(Embedded, DeveloperViews, ::testing::Values(FbMode::Embedded), fbModeName);

} // namespace

// The sample grids' road: the tour list filtered by its tabs with a tour picked by keys and by a
// double click; the tour editor moved through by keys, an inhibitor result from the tool bar's
// menu, a mark from the grid's context menu, its tabs and boxes, saved by its button and closed
// with changes answered by keys; the laboratory-file list and its editor; the additional-analysis
// import from its typed folder to its print page.
#include "walk_look.h"

#include "database/product/kvConstPWert.h"
#include "database/product/kvTools.h"
#include "foundation/kvWindowMessages.h"
#include "lab/files/dm_Labordaten.h"
#include "lab/files/dm_Tankwagen.h"
#include "lab_files/files_db.h"
#include "platform/core/kv_ansi.h"
#include "platform/ui/kv_grid.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QFile>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTemporaryDir>

using namespace walk;
using kvWindowMessages::TEntry;

namespace {

// Fixture for the sample-grid walks. Master data goes in by plain SQL, while tours and laboratory
// values come through the real import modules, so the editors open on rows as an import writes
// them. A test fills the database first, drives the windows inside Run, and then reads the tables
// again with stored() or count(), which checks what was saved and not just what the grid shows.
class SampleWalk : public WalkTest {
protected:
    // RDB$DATABASE holds exactly one row, so the select advances the generator once and returns
    // one number. A repeated call gives a new ID; keep the result when two rows must share it.
    int gen() { return scalar(QStringLiteral("select gen_id(KV_ID,1) from RDB$DATABASE")).toInt(); }
    // Address and dairy are two rows joined by the same ID, and the address goes in first. The
    // result is that ID, not the dairy number: dairy(77) writes NUMMER 77 and the name "Molkerei
    // 77" but returns the generated key, which is what supplier() needs.
    int dairy(int nr)
    {
        const int id = gen();
        exec(QStringLiteral("insert into KV_ADRESSE(ID,KURZ,JOB) values(%1,'Molkerei %2',0)").arg(id).arg(nr));
        exec(QStringLiteral("insert into KV_MOLKEREI(ID,NUMMER,AKTIV,ANMELDUNG,JOB) values(%1,%2,1,'2020-01-01',0)").arg(id).arg(nr));
        return id;
    }
    // Writes three rows: the address, the supplier under the same ID, and the membership that ties
    // the supplier to the dairy. The number a person sees stands in the membership, so supplier(m,
    // 702) puts 702 into KV_LIEF_MOLK.NUMMER and the supplier row itself has no number. The first
    // parameter is the dairy's ID.
    void supplier(int dairyId, int lnr)
    {
        const int id = gen();
        exec(QStringLiteral("insert into KV_ADRESSE(ID,KURZ,JOB) values(%1,'Hof %2',0)").arg(id).arg(lnr));
        exec(QStringLiteral("insert into KV_LIEFERANT(ID,ANMELDUNG,MOLKEREI,JOB) values(%1,'2020-01-01',%2,0)").arg(id).arg(dairyId));
        // The membership has its own generator and therefore an ID of its own. Queries that start
        // from a supplier number must go through this row, as the walk for a new tour does.
        const int lm = scalar(QStringLiteral("select gen_id(KV_LIEF_MOLK,1) from RDB$DATABASE")).toInt();
        exec(QStringLiteral("insert into KV_LIEF_MOLK(ID,MOLKEREI,LIEFERANT,NUMMER,ANMELDUNG,AKTIV,JOB) values(%1,%2,%3,%4,'2020-01-01',1,0)")
                 .arg(lm).arg(dairyId).arg(id).arg(lnr));
    }
    // A tanker file as the tanker import leaves it; its tours.
    QList<int> tanker(const QString &name, const QStringList &lines)
    {
        // The file is put together as bytes: each line is converted to the ANSI code page and
        // closed with CR LF, so no text-mode translation touches it.
        QByteArray b;
        for (const QString &l : lines)
            b += kv::toAnsi(l) + "\r\n";
        QFile f(QDir(dir_.path()).filePath(name));
        // EXPECT and not ASSERT, because the fatal macros return without a value and do not
        // compile in a function that returns a list. After a failure the helper runs on and may
        // return an empty list.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(b);
        f.close();
        // The import runs on the second connection's database, with an archive folder inside the
        // test's temporary directory, so the files it works with stay apart from those of other
        // tests.
        TdmTankwagen m(other_->db, 1, dir_.path() + QStringLiteral("/archiv"));
        EXPECT_TRUE(m.ImportFile(0, name, dir_.path())) << m.ErrorText().toStdString();
        QList<int> tours;
        for (const QString &t : m.ImportedTours())
            tours << t.toInt();
        // The IDs keep the order in which the import reports them. Callers take value(0), which
        // gives 0 for an empty list where an index would assert.
        return tours;
    }
    // An analyser file with fat 4,1 and protein 3,4 per barcode (8 digits), as the analyser
    // import leaves it; its laboratory file.
    int analyser(const QString &name, const QDate &udatum, const QList<QByteArray> &barcodes)
    {
        // The analyser's setup rows have to be there before the import reads the file. They are
        // inserted on each call, and the tests here call this helper once each.
        for (const QString &sql : kvtest::analyserSetupSql())
            exec(sql);
        // The date goes into the header as six digits without separators: 11 March 2026 becomes
        // "110326".
        QByteArray file = kvtest::labHeader1(QByteArray(), udatum.toString(QStringLiteral("ddMMyy")).toLatin1());
        int pnr = 0;
        for (const QByteArray &bc : barcodes) {
            // The two digits appended to the barcode are the sum of its four digit pairs modulo
            // 100. For "77000001" that is 77+0+0+1 = 78, giving "7700000178"; for "77999999" it is
            // 77+99+99+99 = 374, giving "7799999974". The padding keeps a sum below 10 two digits
            // wide.
            int s = 0;
            for (int i = 0; i < 8; i += 2)
                s += bc.mid(i, 2).toInt();
            file += kvtest::labRec("#F3", QByteArray::number(++pnr)) + kvtest::labRec("#69", bc + QByteArray::number(s % 100).rightJustified(2, '0')) +
                    kvtest::labRec("#01", "4,1") + kvtest::labRec("#02", "3,4");
        }
        QFile f(QDir(dir_.path()).filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(file);
        f.close();
        // A fresh module per file, like the tanker import. Mind the arguments: here the folder
        // comes first and the file name last, the other way round from TdmTankwagen::ImportFile.
        TdmLabordaten m(other_->db, 1, dir_.path() + QStringLiteral("/archiv"));
        m.SetProgress(nullptr);
        EXPECT_TRUE(m.ImportFile(dir_.path(), 2, name)) << m.ErrorText().toStdString();
        // max(ID) picks the newest entry should the name occur more than once. Without a matching
        // row the aggregate is NULL and toInt() makes it 0, which is why callers assert a result
        // above 0.
        return scalar(QStringLiteral("select max(ID) from KV_BATCHLAB where BATCH_LABOR='%1'").arg(name)).toInt();
    }
    // Dairy 77 with suppliers 701 to 703: tour 4 of three samples and tour 6 of one on
    // 10 March, tour 5 of an unknown dairy, all new.
    void tours()
    {
        // Dairy and suppliers are written before the tanker files are imported, so that the import
        // finds them. Call this before Run: the walks open the editor with tour4_, which stays 0
        // until then.
        const QDate d(2026, 3, 10);
        const int m = dairy(77);
        for (int l : {701, 702, 703})
            supplier(m, l);
        // One file with two headers yields two tours, and value(0) keeps the first, tour 4 with
        // its three samples. The ID of tour 6 is not kept; the list walk finds that tour by its
        // number. Barcode 77000004 belongs to tour 6 and is left out of the analyser files, so
        // that sample has no laboratory values.
        tour4_ = tanker(QStringLiteral("TW0310.DAT"), {kvtest::makHeader(4, 1, 1, 77, d, QStringLiteral("0500")),
                                                       kvtest::makSample(701, QStringLiteral("0510"), QStringLiteral("77000001"), 40, 1000),
                                                       kvtest::makSample(702, QStringLiteral("0520"), QStringLiteral("77000002"), 40, 1200),
                                                       kvtest::makSample(703, QStringLiteral("0530"), QStringLiteral("77000003"), 40, 800),
                                                       kvtest::makHeader(6, 1, 1, 77, d, QStringLiteral("0900")),
                                                       kvtest::makSample(701, QStringLiteral("0910"), QStringLiteral("77000004"), 40, 500)})
                     .value(0);
        // No row for dairy 99 is inserted anywhere, and that makes tour 5 the one shown under
        // "ohne Molkerei-Nr.". It comes in a file of its own so that the import of tours 4 and 6
        // does not depend on it.
        tour5_ = tanker(QStringLiteral("TW0311.DAT"), {kvtest::makHeader(5, 2, 2, 99, d, QStringLiteral("0600")),
                                                       kvtest::makSample(990, QStringLiteral("0610"), QStringLiteral("99000001"), 40, 700)})
                     .value(0);
    }
    // The sample refers to its barcode by ID, hence the join. A barcode that no sample carries
    // gives 0, and that matches no sample in later queries.
    int sampleOf(const char *barcode)
    {
        return scalar(QStringLiteral("select P.ID from KV_PROBE P join KV_BARCODE B on B.ID=P.BARCODE where B.NUMMER='%1'")
                          .arg(QLatin1String(barcode))).toInt();
    }
    // Reads one column of a sample's analysis value straight from the table, bypassing the grid
    // and its display texts. The kind is the row's ART: 1 is the fat value in these tests, and the
    // inhibitor's number is looked up by name. The column name is pasted into the statement, so it
    // has to be a literal such as "WERT", "BKZ" or "BGR".
    QVariant stored(int probe, int kind, const char *column)
    {
        return scalar(QStringLiteral("select %1 from KV_PROBE_AWERTE where PROBE=%2 and ART=%3").arg(QLatin1String(column)).arg(probe).arg(kind));
    }

    // Holds the import files, their archive and the typed urea folder. QTemporaryDir deletes the
    // directory with the fixture, and googletest builds a new fixture per test, so equal file
    // names in two tests do not meet.
    QTemporaryDir dir_;
    // KV_TOUR IDs, not tour numbers. They stay 0 until tours() has run.
    int tour4_ = 0, tour5_ = 0;
};

// ---- what the walks look at, on the window thread ------------------------------------------

// The entry of the open list whose text starts with the text.
QRect listEntry(const QString &start)
{
    // An empty rectangle means that no list is open or that no entry starts with the text; callers
    // poll with isEmpty() until the entry is there.
    return OpenListCell([&start](const QString &s) { return s.startsWith(start); }, 0);
}

// In front and taking input: the list reloads behind a modal wait form once an editor closes,
// and a click meanwhile is lost, as it would be for a person.
bool backIn(const QPointer<QWidget> &w)
{
    // The window itself may be the modal one, so a modal widget equal to it has to count as being
    // back. Rejecting every modal widget would make the wait time out for a list that is shown
    // modally.
    const QWidget *modal = QApplication::activeModalWidget();
    return !w.isNull() && QApplication::activeWindow() == w && (!modal || modal == w);
}

// The mark dialog: the reason picked from its drop-down list by the mouse, then OK.
void chooseReason(Walker &w, const QString &reason)
{
    // A failed ASSERT in here leaves this helper but not the test that called it. Callers
    // therefore wait afterwards for the editor to be the active window again, and that wait stops
    // the walk if the dialog never went away.
    const QPointer<QWidget> dlg = w.WaitForWindow<QWidget>(QStringLiteral("Bearbeitungskennzeichen setzen"));
    ASSERT_FALSE(dlg.isNull()) << "the mark dialog";
    w.Settle(60);
    EXPECT_EQ(w.Gui([] { return FocusCaption(); }), QStringLiteral("Bearbeitungsgrund"));
    // The position is handed over as a function and worked out when it is needed, because the
    // dialog can still move or lay itself out. The QPointer in the capture turns null if the
    // dialog is closed meanwhile.
    PickFromList(w, [dlg] {
        QWidget *box = FieldOf(dlg, QStringLiteral("Bearbeitungsgrund"));
        return box ? ScreenRect(box) : QRect();
    }, reason, QStringLiteral("samples_mark_reasons"));
    // the choice moves on as Return does: to OK, the default button, which takes it
    EXPECT_TRUE(w.WaitUntil([dlg] { return gone(dlg); }, 2000)) << "the chosen reason closes the mark dialog";
    // By now the failure is already recorded by the EXPECT above. Clicking OK merely gets the
    // dialog out of the way so that the rest of the walk can still report on the editor.
    if (!w.Gui([dlg] { return gone(dlg); })) {
        w.Shot(QStringLiteral("samples_mark_dialog_open"));
        ASSERT_TRUE(w.Click([dlg] { return dlg ? ButtonRect(dlg, QStringLiteral("OK")) : QRect(); })) << "OK of the mark dialog";
    }
}

// The tour editor on the tour once it shows its rows; null when it does not.
QPointer<QWidget> openTourEditor(Walker &w, int tour, int rows)
{
    // The entry is posted, and the window it opens is waited for separately below. The argument is
    // the tour's ID from the database, not its number.
    w.Post([tour] { kvWindowMessages::Call(TEntry::TourBearb, tour, 0); });
    QPointer<QWidget> ed;
    // ed is set anew on each poll to whatever window is active. After a timeout it can therefore
    // hold some other window, and the following check for the grid "vTour" with the expected rows
    // is what decides whether the editor is returned.
    w.WaitUntil([&ed] {
        ed = QApplication::activeWindow();
        return ed && ed->windowTitle().startsWith(QStringLiteral("Tour bearbeiten"));
    }, 5000);
    // The row count must match exactly, so a grid that is still empty or half filled does not
    // pass. For tour 4 the callers expect 3.
    if (!ed || !w.WaitUntil([ed, rows] {
            kvui::TkvGrid *g = gridOf(ed, "vTour");
            return g && g->Model()->rowCount() == rows;
        }, 3000))
        return nullptr;
    return ed;
}

// The grid of the laboratory-values editor.
kvui::TkvGrid *labGrid(QWidget *ed)
{
    // Looks for the grid by name first and falls back to the first grid inside the window. Without
    // a window the fallback gives null, so it can be polled before the editor exists.
    if (kvui::TkvGrid *g = gridOf(ed, "vLaborwerte"))
        return g;
    return ed ? ed->findChild<kvui::TkvGrid *>() : nullptr;
}

// The laboratory-values editor of the file, opened from the file list by a double click, once it
// shows its rows (the list in `list`); null when it does not.
QPointer<QWidget> openLabFileEditor(Walker &w, const QString &file, int rows, QPointer<QWidget> *list = nullptr)
{
    // Two windows follow one another here, first the file list and then the editor on top of it.
    // The list stays open underneath, so a caller that wants to close it later has to pass `list`.
    w.Post([] { kvWindowMessages::Call(TEntry::AuswLabBatch, 1, 0); });
    // The list is handed out before any check, so the caller has it even when the editor does not
    // open and null is returned.
    const QPointer<QWidget> files = w.WaitForWindow<QWidget>(QStringLiteral("Labordatei auswählen"));
    if (list)
        *list = files;
    // Grid and row are looked up afresh on each use instead of being kept, so neither a replaced
    // grid nor a row that moved on reload leaves a stale value behind.
    const auto grid = [files] { return gridOf(files, "vLabBatch"); };
    const auto fileRow = [grid, file] { return rowShowing(grid(), QStringLiteral("BATCH_LABOR"), file); };
    // grid() is tested before fileRow(), which would otherwise search a grid that does not exist
    // yet. A row of -1 means the file is not listed so far.
    if (!files || !w.WaitUntil([grid, fileRow] { return grid() && fileRow() >= 0; }, 3000))
        return nullptr;
    w.Settle(60);
    w.Shot(QStringLiteral("samples_lab_list"));
    // The last argument makes it a double click. The row is found by the file name, so the order
    // of the list does not matter.
    if (!w.Click([grid, fileRow] { return gridCell(grid(), fileRow(), QStringLiteral("BATCH_LABOR")); }, true))
        return nullptr;
    QPointer<QWidget> ed;
    w.WaitUntil([&ed] {
        ed = QApplication::activeWindow();
        return ed && ed->windowTitle().startsWith(QStringLiteral("Labordatei bearbeiten"));
    }, 5000);
    // Same pattern as in openTourEditor: the title wait may end on another window, and the grid
    // with its exact row count has the last word.
    if (!ed || !w.WaitUntil([ed, rows] { return labGrid(ed) && labGrid(ed)->Model()->rowCount() == rows; }, 3000))
        return nullptr;
    return ed;
}

// The mark dialog by keys: its reason's list opened with Alt+Down, the reason reached with the
// arrows, Return takes it and OK with it; without a reason Return takes the one the dialog offers
// (the one chosen last).
void chooseReasonByKeys(Walker &w, const QString &reason = QString())
{
    // The keyboard counterpart of chooseReason. It needs the dialog to be on its way already,
    // since it starts by waiting for it.
    const QPointer<QWidget> dlg = w.WaitForWindow<QWidget>(QStringLiteral("Bearbeitungskennzeichen setzen"));
    ASSERT_FALSE(dlg.isNull()) << "the mark dialog";
    w.Settle(60);
    // Fatal here, whereas the mouse version just notes it: the keys below go to whatever has the
    // focus, so with the cursor elsewhere they would operate another field.
    ASSERT_EQ(w.Gui([] { return FocusCaption(); }), QStringLiteral("Bearbeitungsgrund"));
    // Without a reason the outcome depends on the previous choice. In the keys walk "T - Tour
    // getauscht" is chosen for the first row, so the plain Return for the second row takes that
    // same reason.
    if (reason.isEmpty()) {
        w.Return();
        EXPECT_TRUE(w.WaitUntil([dlg] { return gone(dlg); }, 2000)) << "Return takes the reason offered";
        return;
    }
    w.Key(Qt::Key_Down, Qt::AltModifier);
    // The streamed part runs only when the assertion fails. It then lists the entries that were
    // offered, so a renamed reason can be told from a list that never opened.
    ASSERT_TRUE(w.WaitUntil([reason] { return !listEntry(reason).isEmpty(); }, 2000)) << "the reasons are listed: " << w.Gui([] {
        QStringList out;
        QAbstractItemView *v = OpenList();
        for (int r = 0; v && r < v->model()->rowCount(); ++r)
            out << v->model()->index(r, 0).data().toString();
        return (v ? out.join(QStringLiteral(" | ")) : QStringLiteral("<no list>")).toStdString();
    });
    // Tests the entry the list's cursor is on, not just whether the reason is listed, because
    // Return takes the current entry. No list or no current entry counts as not there.
    const auto onIt = [reason] {
        QAbstractItemView *v = OpenList();
        return v && v->currentIndex().isValid() && v->currentIndex().data().toString().startsWith(reason);
    };
    // The position is checked before each press, so a reason that is already current needs no key
    // at all. The limit of 15 ends the loop when the entry is not reached; the assertion below
    // then reports it.
    for (int i = 0; i < 15 && !w.Gui(onIt); ++i)
        w.Key(Qt::Key_Down);
    ASSERT_TRUE(w.Gui(onIt)) << "the arrows reach " << reason.toStdString();
    w.Return();
    EXPECT_TRUE(w.WaitUntil([dlg] { return gone(dlg); }, 2000)) << "Return on the reason takes it and closes the mark dialog";
}

// ---- the walks -------------------------------------------------------------------------------

TEST_P(SampleWalk, TheTourListFiltersByItsTabsAndOpensTheTourPickedByKeysOrADoubleClick)
{
    tours();
    Run([&](Walker &w) {
        // The data was imported before Run, so the list can load its tours as soon as it opens.
        w.Post([] { kvWindowMessages::Call(TEntry::AuswTour, 1, 0); });
        const QPointer<QWidget> list = w.WaitForWindow<QWidget>(QStringLiteral("Tour auswählen"));
        ASSERT_FALSE(list.isNull()) << "the tour list opens";
        const auto grid = [list] { return gridOf(list, "vTWagen"); };
        // Three rows are tours 4, 5 and 6. The exact count also relies on the database holding no
        // other tours at this point.
        ASSERT_TRUE(w.WaitUntil([grid] { return grid() && grid()->Model()->rowCount() == 3; }, 3000))
            << w.Gui([grid] { return columnTexts(grid(), QStringLiteral("TOUR_NR")).join(u',').toStdString(); });
        w.Shot(QStringLiteral("samples_tour_list"));

        // the unknown dairy's tab shows its one tour, "Alle" every tour again
        ASSERT_TRUE(ClickTab(w, list, QStringLiteral("ohne Molkerei-Nr."))) << "the tab ohne Molkerei-Nr.";
        w.Shot(QStringLiteral("samples_tour_list_unknown_dairy"));
        // The whole column is compared with a one-element list, so an extra tour under this tab
        // fails as surely as a missing one.
        EXPECT_EQ(w.Gui([grid] { return columnTexts(grid(), QStringLiteral("TOUR_NR")); }), QStringList{QStringLiteral("5")});
        ASSERT_TRUE(ClickTab(w, list, QStringLiteral("Alle")));
        EXPECT_EQ(w.Gui([grid] { return columnTexts(grid(), QStringLiteral("TOUR_NR")).size(); }), 3);

        // by keys: a click on the first row, down to tour 6, Return
        ASSERT_TRUE(w.Click([grid] { return gridCell(grid(), 0, QStringLiteral("TOUR_NR")); }));
        // The order of the rows is not assumed: the loop reads the tour number under the cursor
        // and stops at 6. With three rows two presses are enough from the top, and the limit keeps
        // a stuck cursor from looping for ever.
        for (int i = 0; i < 4 && w.Gui([grid] { return gridText(grid(), focusedRow(grid()), QStringLiteral("TOUR_NR")); }) != QLatin1String("6"); ++i)
            w.Key(Qt::Key_Down);
        ASSERT_EQ(w.Gui([grid] { return gridText(grid(), focusedRow(grid()), QStringLiteral("TOUR_NR")); }), QStringLiteral("6"))
            << "the arrows reach tour 6";
        w.Return();
        // ed is not const because the poll below replaces it. The first wait just needs some
        // window; the title check then settles that it is the tour editor.
        QPointer<QWidget> ed = w.WaitForWindow<QWidget>();
        ASSERT_TRUE(w.WaitUntil([&ed] {
            ed = QApplication::activeWindow();
            return ed && ed->windowTitle().startsWith(QStringLiteral("Tour bearbeiten"));
        }, 5000)) << "Return opens the tour editor";
        w.Settle(100);
        w.Shot(QStringLiteral("samples_tour_editor_by_keys"));
        // The number in the header and the single row belong together: tour 6 was imported with
        // one sample, tour 4 with three. Checking both shows that the editor loaded the tour under
        // the cursor and not its neighbour.
        EXPECT_EQ(w.Gui([ed] { return headerText(ed, "edTOUR_NR"); }), QStringLiteral("6"));
        EXPECT_EQ(w.Gui([ed] { return Need(gridOf(ed, "vTour"), "the tour grid")->Model()->rowCount(); }), 1);
        // Nothing was changed, so the editor is expected to close without the question that
        // appears when there are changes to throw away.
        ASSERT_TRUE(w.Click([ed] { return ButtonRect(ed, QStringLiteral("Abbrechen")); })) << "Abbrechen of the editor";
        // Without this wait the double click below could fall into the reload of the list and be
        // lost.
        ASSERT_TRUE(w.WaitUntil([list] { return backIn(list); }, 3000)) << "back in the list";

        // by the mouse: a double click on tour 4
        ASSERT_TRUE(w.Click([grid] { return gridCell(grid(), rowShowing(grid(), QStringLiteral("TOUR_NR"), QStringLiteral("4")), QStringLiteral("TOUR_NR")); },
                            true));
        // ed may still refer to the first editor's window. The title check keeps the list, which
        // is titled "Tour auswählen", from being taken for the new editor.
        ASSERT_TRUE(w.WaitUntil([&ed] {
            ed = QApplication::activeWindow();
            return ed && ed->windowTitle().startsWith(QStringLiteral("Tour bearbeiten"));
        }, 5000)) << "a double click opens the tour editor";
        w.Settle(100);
        EXPECT_EQ(w.Gui([ed] { return headerText(ed, "edTOUR_NR"); }), QStringLiteral("4"));
        EXPECT_EQ(w.Gui([ed] { return Need(gridOf(ed, "vTour"), "the tour grid")->Model()->rowCount(); }), 3);
        ASSERT_TRUE(w.Click([ed] { return ButtonRect(ed, QStringLiteral("Abbrechen")); }));
        ASSERT_TRUE(w.WaitUntil([list] { return backIn(list); }, 3000));
        ASSERT_TRUE(w.Click([list] { return ButtonRect(list, QStringLiteral("Ende")); })) << "Ende of the list";
        EXPECT_TRUE(w.WaitUntil([list] { return gone(list); }, 5000));
    });
}

// Two rounds on the same tour. The first sets an inhibitor result and a special-sample mark and
// saves; the tables are read in between. The second changes another sample and throws the change
// away, so it proves something only because the first round left that sample without an inhibitor
// result.
TEST_P(SampleWalk, TheTourEditorTakesMarksAndResultsByClicksAndKeysAndSavesThem)
{
    Reorganise();
    tours();
    // The three barcodes are the samples of tour 4. Their fat values have to be in place, because
    // the walk marks a fat cell.
    ASSERT_GT(analyser(QStringLiteral("LAB0311.DAT"), QDate(2026, 3, 11), {"77000001", "77000002", "77000003"}), 0);
    const int s1 = sampleOf("77000001"), s2 = sampleOf("77000002"), s3 = sampleOf("77000003");
    // The inhibitor's ART is looked up by name, and the assertion stops the test before a number
    // that was not found could turn the later database checks into empty queries.
    const int hemm = kvConstPWert::PWertByName(QStringLiteral("HEMM"), -1);
    ASSERT_GT(hemm, 0);
    Run([&](Walker &w) {
        const QPointer<QWidget> ed = openTourEditor(w, tour4_, 3);
        ASSERT_FALSE(ed.isNull()) << "the tour editor opens with its rows";
        const auto grid = [ed] { return gridOf(ed, "vTour"); };
        w.Settle(100);
        w.Shot(QStringLiteral("samples_tour_editor"));
        // Rows are addressed by supplier number, so the checks do not depend on how the editor
        // sorts. It touches the grid and so has to be called through Gui, as below.
        const auto rowOfSupplier = [grid](int lnr) {
            return rowShowing(grid(), QStringLiteral("LIEFERANT"), QString::number(lnr));
        };

        // the cursor is in the grid on the first row: a key typed lands there, not in the header's dairy
        EXPECT_EQ(w.Gui([grid] { return focusedRow(grid()); }), 0)
            << "the cursor is in " << w.Gui([] { return FocusCaption(); }).toStdString();
        // the germ layout, then by keys from the first row down and right to the inhibitor
        ASSERT_TRUE(ClickTab(w, ed, QStringLiteral("Keime"))) << "the layout tab Keime";
        const int second = w.Gui([&] { return rowOfSupplier(702); });
        ASSERT_GE(second, 0) << w.Gui([grid] { return columnTexts(grid(), QStringLiteral("LIEFERANT")).join(u',').toStdString(); });
        // The keys that follow start from row 0. If 701 were not on it, Down would end on some row
        // other than 702 and the result would go to the wrong sample.
        ASSERT_EQ(w.Gui([&] { return rowOfSupplier(701); }), 0);
        w.Key(Qt::Key_Down);
        // No click goes into the grid after the tab was changed, so this also shows that the
        // cursor is back in the grid by itself. The loop stops at the field HEMM, wherever the
        // layout puts the column; 40 presses are the upper limit.
        for (int i = 0; i < 40 && w.Gui([grid] { return focusedField(grid()); }) != QLatin1String("HEMM"); ++i)
            w.Key(Qt::Key_Right);
        ASSERT_EQ(w.Gui([grid] { return focusedField(grid()); }), QStringLiteral("HEMM")) << "the arrows reach Hemm.";
        EXPECT_EQ(w.Gui([grid] { return focusedRow(grid()); }), second) << "Down moved to the second row";
        w.Shot(QStringLiteral("samples_tour_editor_hemm_focused"));
        ASSERT_TRUE(w.Click([ed] { return ButtonRect(ed, QStringLiteral("Hemmstoff")); })) << "the tool button Hemmstoff";
        ASSERT_TRUE(w.WaitUntil([] { return !MenuEntryRect(QStringLiteral("positiv")).isEmpty(); }, 2000)) << "its menu";
        w.Shot(QStringLiteral("samples_tour_editor_hemm_menu"));
        // Checked while the menu is still open, as choosing an entry closes it.
        EXPECT_TRUE(w.Gui([] { return FrameInsideScreen(QApplication::activePopupWidget()); })) << "the menu lies inside the screen";
        ASSERT_TRUE(w.Click([] { return MenuEntryRect(QStringLiteral("positiv")); }));
        w.Settle(60);
        // Here it is enough that the cell shows some text. Which value it stands for is checked in
        // the table after saving, where "positiv" has to be 1.
        EXPECT_FALSE(w.Gui([grid, second] { return gridText(grid(), second, QStringLiteral("HEMM")); }).isEmpty())
            << "the result is shown";
        // The button's rectangle is empty while it is not on offer, so this also confirms that the
        // editor noticed the change.
        EXPECT_TRUE(w.Gui([ed] { return !ButtonRect(ed, QStringLiteral("Speichern")).isEmpty(); })) << "Speichern is offered";

        // the contents layout, the third row's fat marked a special sample from the context menu
        ASSERT_TRUE(ClickTab(w, ed, QStringLiteral("Inh."))) << "the layout tab Inh.";
        const int third = w.Gui([&] { return rowOfSupplier(703); });
        // The plain click comes first: it works with the cell brought into sight and puts the
        // cursor there. The context click then takes the cell's position as it is afterwards.
        ASSERT_TRUE(w.Click([&] { return cellInSight(grid(), third, QStringLiteral("FETT")); })) << "the third fat cell";
        w.ContextClickAt(w.Gui([&] { return gridCell(grid(), third, QStringLiteral("FETT")); }).center());
        // The result is kept instead of asserted at once, so that the picture is taken even when
        // the menu did not come up. The same order is used for the other menus and lists.
        const bool menu = w.WaitUntil([] { return !MenuEntryRect(QStringLiteral("Sonderprobe")).isEmpty(); }, 2000);
        w.Shot(QStringLiteral("samples_tour_editor_context_menu"));
        ASSERT_TRUE(menu) << "the context menu offers Sonderprobe";
        ASSERT_TRUE(w.Click([] { return MenuEntryRect(QStringLiteral("Sonderprobe")); }));
        chooseReason(w, QStringLiteral("T - Tour getauscht"));
        // The editor has to be active again before the next step. This is also where the test
        // stops if chooseReason gave up early, as its own assertions end just the helper.
        ASSERT_TRUE(w.WaitUntil([ed] { return QApplication::activeWindow() == ed; }, 2000));
        // the mark and the reason as their keys' short names: "6" Sonderprobe, "T" Tour getauscht
        EXPECT_EQ(w.Gui([grid, third] { return gridText(grid(), third, QStringLiteral("FETT_BKZ")); }), QStringLiteral("6"));
        EXPECT_EQ(w.Gui([grid, third] { return gridText(grid(), third, QStringLiteral("FETT_BGR")); }), QStringLiteral("T"));

        // the boxes (ticked as the user left them last time): each click turns one over, up to shown
        for (const QString &box : {QStringLiteral("letzter U-Wert"), QStringLiteral("Lieferanten Mehrfachproben")}) {
            // A box that is already ticked is left alone; an unticked one takes one click.
            // Example: before is false, the click makes it true, the loop condition ends it. The
            // second pass comes into play when the first click had no effect, and the comparison
            // with `before` reports that.
            for (int i = 0; i < 2 && !w.Gui([ed, box] { return Need(checkBoxOf(ed, box), "the check box")->isChecked(); }); ++i) {
                const bool before = w.Gui([ed, box] { return Need(checkBoxOf(ed, box), "the check box")->isChecked(); });
                ASSERT_TRUE(w.Click([ed, box] {
                    // its little box at the left
                    QCheckBox *b = checkBoxOf(ed, box);
                    // A rectangle of 10 by 8 pixels around the indicator. The middle of the whole
                    // widget may lie beyond the end of its text, where a click does not reach the
                    // box.
                    return b ? QRect(ScreenRect(b).left() + 2, ScreenRect(b).center().y() - 4, 10, 8) : QRect();
                })) << box.toStdString();
                EXPECT_NE(w.Gui([ed, box] { return Need(checkBoxOf(ed, box), "the check box")->isChecked(); }), before) << box.toStdString() << " turns over";
            }
        }
        w.Shot(QStringLiteral("samples_tour_editor_boxes"));
        EXPECT_TRUE(w.Gui([ed] { return Need(checkBoxOf(ed, QStringLiteral("letzter U-Wert")), "the check box")->isChecked(); }));
        // Being visible is not enough, since a panel can be visible and yet squeezed to almost
        // nothing; hence the minimum height.
        EXPECT_TRUE(w.Gui([ed] {
            QWidget *p = ed->findChild<QWidget *>(QStringLiteral("pMProbe"));
            return p && p->isVisible() && p->height() > 20;
        })) << "the multiple samples are shown";
        // A missing column gives a negative index, which has to be ruled out before the view is
        // asked whether it is hidden.
        EXPECT_TRUE(w.Gui([grid] {
            const int c = columnOf(grid(), QStringLiteral("VFETT"));
            return c >= 0 && !grid()->View()->isColumnHidden(c);
        })) << "the last values are shown";
        ASSERT_TRUE(ClickTab(w, ed, QStringLiteral("Fehler")));
        w.Shot(QStringLiteral("samples_tour_editor_fehler"));
        ASSERT_TRUE(ClickTab(w, ed, QStringLiteral("Tour")));
        // The tabs of the editor change the columns and leave the rows alone, unlike the tabs of
        // the tour list, which filter. All three samples must still be there.
        EXPECT_EQ(w.Gui([grid] { return grid()->Model()->rowCount(); }), 3);

        // "Speichern" writes and closes
        ASSERT_TRUE(w.Click([ed] { return ButtonRect(ed, QStringLiteral("Speichern")); })) << "Speichern";
        EXPECT_TRUE(w.WaitUntil([ed] { return gone(ed); }, 5000)) << "the editor closes";
    });
    // Read after the window has closed, straight from the table. The result was entered in the row
    // of supplier 702, whose sample is s2.
    EXPECT_EQ(stored(s2, hemm, "WERT").toInt(), 1) << "the inhibitor result is stored";
    // The table holds keys, not the signs the grid draws. The mark shown as "6" is stored as BKZ
    // 7, and the reason shown as "T" is stored as BGR 3. Do not align these numbers with the texts
    // checked above.
    EXPECT_EQ(stored(s3, 1, "BKZ").toInt(), 7) << "the special-sample mark is stored";
    EXPECT_EQ(stored(s3, 1, "BGR").toInt(), 3) << "with its reason";
    // Guards against a mark that is written to the whole column or to the wrong row.
    EXPECT_NE(stored(s1, 1, "BKZ").toInt(), 7) << "the other rows keep theirs";
    EXPECT_EQ(count(QStringLiteral("select STATUS from KV_TOUR where ID=%1").arg(tour4_)), 1) << "the tour is changed";

    // again: a result from the context menu's inhibitor menu, then "Abbrechen"; the question is
    // answered by keys, first keeping the window, then throwing the change away
    Run([&](Walker &w) {
        // A new editor on the same tour, loaded from what the first round saved. The rows are
        // looked up again because nothing from the earlier grid may be reused.
        const QPointer<QWidget> ed = openTourEditor(w, tour4_, 3);
        ASSERT_FALSE(ed.isNull()) << "the tour editor opens with its rows";
        const auto grid = [ed] { return gridOf(ed, "vTour"); };
        ASSERT_TRUE(ClickTab(w, ed, QStringLiteral("Keime")));
        // Supplier 701 is used because its sample s1 got no inhibitor result in the first round. A
        // value found there afterwards can come just from the change that should have been
        // dropped.
        const int first = w.Gui([grid] { return rowShowing(grid(), QStringLiteral("LIEFERANT"), QStringLiteral("701")); });
        ASSERT_TRUE(w.Click([&] { return cellInSight(grid(), first, QStringLiteral("HEMM")); }));
        w.ContextClickAt(w.Gui([&] { return gridCell(grid(), first, QStringLiteral("HEMM")); }).center());
        ASSERT_TRUE(w.WaitUntil([] { return !MenuEntryRect(QStringLiteral("Hemmstoff")).isEmpty(); }, 2000)) << "the context menu";
        // This entry opens a further menu and sets nothing yet; the result is chosen in that
        // second menu.
        ASSERT_TRUE(w.Click([] { return MenuEntryRect(QStringLiteral("Hemmstoff")); }));
        const bool sub = w.WaitUntil([] { return !MenuEntryRect(QStringLiteral("negativ")).isEmpty(); }, 2000);
        w.Shot(QStringLiteral("samples_tour_editor_hemm_submenu"));
        ASSERT_TRUE(sub) << "the inhibitor's menu";
        EXPECT_TRUE(w.Gui([] { return FrameInsideScreen(QApplication::activePopupWidget()); })) << "the menu lies inside the screen";
        ASSERT_TRUE(w.Click([] { return MenuEntryRect(QStringLiteral("negativ")); }));
        w.Settle(60);
        // Without a pending change "Abbrechen" would close at once and the question tested below
        // would not come.
        ASSERT_TRUE(w.Gui([ed] { return !ButtonRect(ed, QStringLiteral("Speichern")).isEmpty(); })) << "a change to save";

        ASSERT_TRUE(w.Click([ed] { return ButtonRect(ed, QStringLiteral("Abbrechen")); }));
        ASSERT_TRUE(w.WaitUntil([] { return ShownBox() != nullptr; }, 2000)) << "the close question";
        w.Settle(60);
        w.Shot(QStringLiteral("samples_tour_editor_close_question"));
        EXPECT_TRUE(w.Gui([] { return Need(ShownBox(), "a message box")->text(); }).contains(QStringLiteral("Änderungen verwerfen")));
        // With the cursor on "Nein", a Return pressed in haste keeps the changes. The Return that
        // follows relies on this.
        EXPECT_EQ(w.Gui([] { return focusText(); }), QStringLiteral("Nein")) << "the cursor is on Nein";
        w.Return();
        // Both conditions are needed: the box may be gone a moment before the editor is active
        // again, and the next click is meant for the editor.
        ASSERT_TRUE(w.WaitUntil([ed] { return ShownBox() == nullptr && QApplication::activeWindow() == ed; }, 2000))
            << "Nein keeps the editor";
        ASSERT_TRUE(w.Click([ed] { return ButtonRect(ed, QStringLiteral("Abbrechen")); }));
        ASSERT_TRUE(w.WaitUntil([] { return ShownBox() != nullptr; }, 2000));
        // The button is found by its text, so the order of the buttons does not matter. Three
        // presses are the limit; if "Ja" is not reached, the assertion stops before Return could
        // press something else.
        for (int i = 0; i < 3 && w.Gui([] { return focusText(); }) != QLatin1String("Ja"); ++i)
            w.Tab();
        ASSERT_EQ(w.Gui([] { return focusText(); }), QStringLiteral("Ja")) << "Tab reaches Ja";
        w.Return();
        EXPECT_TRUE(w.WaitUntil([ed] { return gone(ed); }, 3000)) << "Ja closes the editor";
    });
    // An empty QVariant says that no inhibitor value is stored for s1 at all. A test for 0 would
    // not do, because toInt() gives 0 both for a stored 0 and for nothing.
    EXPECT_EQ(stored(s1, hemm, "WERT"), QVariant()) << "the change thrown away is not stored";
    // Throwing the second change away must not touch what the first round saved.
    EXPECT_EQ(stored(s2, hemm, "WERT").toInt(), 1);
}

// The same marking as in the tour editor, but reached through the laboratory file: the list opens
// the editor, the tool bar cancels one fat value, and saving writes it to the sample behind the
// barcode. So the check afterwards reads the sample's value, not the file's rows.
TEST_P(SampleWalk, TheLaboratoryFileListOpensItsEditorWhoseMarkIsSaved)
{
    Reorganise();
    tours();
    // 77999999 belongs to no sample of any tour. The editor is still expected to show it, so the
    // file has four rows although tour 4 has three samples.
    const int lab = analyser(QStringLiteral("LAB0311.DAT"), QDate(2026, 3, 11), {"77000001", "77000002", "77000003", "77999999"});
    ASSERT_GT(lab, 0);
    const int s2 = sampleOf("77000002");
    Run([&](Walker &w) {
        QPointer<QWidget> list;
        const QPointer<QWidget> ed = openLabFileEditor(w, QStringLiteral("LAB0311.DAT"), 4, &list);
        ASSERT_FALSE(ed.isNull()) << "the laboratory-values editor opens from its list with its rows";
        const auto egrid = [ed] { return labGrid(ed); };
        w.Settle(100);
        w.Shot(QStringLiteral("samples_lab_editor"));
        EXPECT_EQ(w.Gui([egrid] { return focusedRow(egrid()); }), 0)
            << "the cursor is in " << w.Gui([] { return FocusCaption(); }).toStdString();

        // the second barcode's fat cancelled from the tool bar
        const int row = w.Gui([egrid] { return rowShowing(egrid(), QStringLiteral("BARCODE"), QStringLiteral("77000002")); });
        ASSERT_GE(row, 0) << w.Gui([egrid] { return columnTexts(egrid(), QStringLiteral("BARCODE")).join(u',').toStdString(); });
        ASSERT_TRUE(w.Click([&] { return cellInSight(egrid(), row, QStringLiteral("FETT")); })) << "the fat cell";
        // The button acts on the cell under the cursor, so the click on the fat cell has to come
        // first.
        ASSERT_TRUE(w.Click([ed] { return ButtonRect(ed, QStringLiteral("Stornieren")); })) << "the tool button Stornieren";
        chooseReason(w, QStringLiteral("L - leere Flasche"));
        ASSERT_TRUE(w.WaitUntil([ed] { return QApplication::activeWindow() == ed; }, 2000));
        // the mark and the reason as the mark dialog named them: "5" storniert, "L" leere Flasche
        EXPECT_EQ(w.Gui([&] { return gridText(egrid(), row, QStringLiteral("FETT_BKZ")); }), QStringLiteral("5"));
        EXPECT_EQ(w.Gui([&] { return gridText(egrid(), row, QStringLiteral("FETT_BGR")); }), QStringLiteral("L"));
        w.Shot(QStringLiteral("samples_lab_editor_marked"));
        ASSERT_TRUE(w.Click([ed] { return ButtonRect(ed, QStringLiteral("Speichern")); })) << "Speichern";
        EXPECT_TRUE(w.WaitUntil([ed] { return gone(ed); }, 5000)) << "the editor closes";
        // The list has to be in front again before its "Ende" can be clicked; it reloads after the
        // editor saved.
        ASSERT_TRUE(w.WaitUntil([list] { return backIn(list); }, 3000)) << "back in the list";
        ASSERT_TRUE(w.Click([list] { return ButtonRect(list, QStringLiteral("Ende")); }));
        EXPECT_TRUE(w.WaitUntil([list] { return gone(list); }, 2000));
    });
    // Again the stored keys differ from the signs: "5" in the grid is BKZ 6, and the reason "L" is
    // BGR 7. The kind is 1, the fat value.
    EXPECT_EQ(stored(s2, 1, "BKZ").toInt(), 6) << "the cancellation is stored";
    EXPECT_EQ(stored(s2, 1, "BGR").toInt(), 7) << "with its reason";
    // The first barcode of the same file was not touched and must not carry the cancellation.
    EXPECT_NE(stored(sampleOf("77000001"), 1, "BKZ").toInt(), 6);
}

// An urea file as the autoanalyzer gives it back: its header, then a line per (barcode, "ddMMyy", value).
void writeUreaFile(const QString &path, const std::vector<std::tuple<int, const char *, int>> &values)
{
    // Fixed columns of 124 characters per line. A value line is built as 11 + 27 + 16 characters,
    // so the barcode starts at offset 54; its 8 digits and the 43 characters after them put the
    // value at offset 105, and 19 more make 124 again. leftJustified does not shorten a text that
    // is too long, so an oversized entry would shift everything behind it.
    QByteArray b = QByteArray("0123KASS.-NR.").leftJustified(124, ' ') + "\r\n";
    for (const auto &[barcode, date, value] : values)
        b += QByteArray("20001").leftJustified(11, ' ') + QByteArray(date).leftJustified(27, ' ') + QByteArray("001").leftJustified(16, ' ') +
             QByteArray::number(barcode) + QByteArray("B1").leftJustified(43, ' ') + QByteArray::number(value).leftJustified(19, ' ') + "\r\n";
    // The file is flushed and closed when f goes out of scope, that is, before the caller starts
    // the import. A failed open ends this helper and not the test.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(b);
}

// Runs the import page by page: folder and kind of analysis, the files found, the lines not taken
// over, printing. One line of the first file fits a stored result and one does not, so a single
// run covers both the value written and the error page.
TEST_P(SampleWalk, TheAdditionalAnalysisImportRunsFromItsTypedFolderToItsPrintPage)
{
    // a dairy's autoanalyzer supplier with a March result of barcode 40009030
    exec(QStringLiteral("insert into KV_ADRESSE(ID,KURZ,NAME1,ORT,JOB) values(3003,'Molkerei 3','Meierei Nord','Husum',0)"));
    exec(QStringLiteral("insert into KV_MOLKEREI(ID,NUMMER,AKTIV,ANMELDUNG,JOB) values(3003,3,1,'2020-01-01',0)"));
    exec(QStringLiteral("insert into KV_ADRESSE(ID,KURZ,NAME1,ORT,JOB) values(4003,'Hof 3','Hof Ahrens','Bredstedt',0)"));
    exec(QStringLiteral("insert into KV_LIEFERANT(ID,ANMELDUNG,MOLKEREI,AUTOANALYZER,JOB) values(4003,'2020-01-01',3003,1,0)"));
    // The membership 5003 links dairy 3003 with supplier 4003. The result further down refers to
    // this ID and not to the supplier's.
    exec(QStringLiteral("insert into KV_LIEF_MOLK(ID,MOLKEREI,LIEFERANT,NUMMER,ANMELDUNG,AKTIV,JOB) values(5003,3003,4003,103,'2020-01-01',1,0)"));
    exec(QStringLiteral("insert into KV_BARCODE(ID,NUMMER,JOB) values(9030,'40009030',0)"));
    // The sample date is 10 March 2024, the same day as "100324" in the urea line, and the barcode
    // is the row 9030 inserted just above. Barcode and date of the file's line have to agree with
    // these if the fixture is changed.
    exec(QStringLiteral("insert into KV_UERGEBNIS(ID,LIEF_MOLK,PDATUM,BARCODE,P_BKZ,P_BGR,MMENGE,JOB) values(9030,5003,'2024-03-10 06:30',9030,1,1,1200,0)"));
    // The result already has a fat value, ART 1. The urea value checked at the end is a further
    // row of the same result.
    exec(QStringLiteral("insert into KV_UERG_AWERTE(ID,UERGEBNIS,UDATUM,ART,WERT,BKZ,BGR,JOB) values(90301,9030,'2024-03-11',1,4.0,1,1,0)"));
    // Set before the window opens, because the walk expects the urea box to be on its first page.
    dm_->AutoAnalyzer = true;
    // the folder the window remembers is another one: the person types the right one
    QTemporaryDir other;
    // The pair 1 and 19 addresses the same remembered folder that is read back at the end. The
    // folder stored here is empty, so the two files can appear just when the typed folder is
    // really used.
    kvTools::SetVerzeichnis(1, 19, other.path());
    const QString folder = dir_.path();
    // the second line's barcode has no sample
    writeUreaFile(QDir(folder).filePath(QStringLiteral("3_M.ar0")), {{40009030, "100324", 250}, {40009039, "100324", 300}});
    // This file is there to be listed and then unticked. Its barcode has no stored result either.
    writeUreaFile(QDir(folder).filePath(QStringLiteral("4_M.ar0")), {{40009031, "100324", 260}});

    Run([&](Walker &w) {
        w.Post([] { kvWindowMessages::Call(TEntry::Zusatzanalyse, 0, 0); });
        const QPointer<QWidget> z = w.WaitForWindow<QWidget>(QStringLiteral("Import Zusatzanalysedatei"));
        ASSERT_FALSE(z.isNull()) << "the import opens";
        w.Settle(100);
        // the folder typed where the cursor is, Tab to urea, ticked with the space bar
        ASSERT_TRUE(w.Click([z] {
            QWidget *e = FieldOf(z, QStringLiteral("Verzeichnis"));
            return e ? ScreenRect(e) : QRect();
        })) << "the field Verzeichnis";
        // Select everything first, so that the typing replaces the remembered folder instead of
        // being inserted into it.
        w.Key(Qt::Key_A, Qt::ControlModifier);
        w.Type(folder);
        EXPECT_EQ(w.Gui([z] { return ShownText(FieldOf(z, QStringLiteral("Verzeichnis"))); }), folder);
        const auto urea = [] { return focusText() == QLatin1String("Harnstoff (Autoanalyzer)"); };
        QStringList passed;
        // Each stop is noted on the way. The list serves both as the failure text and for the
        // check below that exactly one stop, the chooser "...", lies between the folder and the
        // urea box.
        for (int i = 0; i < 4 && !w.Gui(urea); ++i) {
            w.Tab();
            passed << w.Gui([] { return focusText(); });
        }
        w.Shot(QStringLiteral("samples_zusatz_tab"));
        ASSERT_TRUE(w.Gui(urea)) << "Tab reaches the urea box: " << passed.join(QStringLiteral(" -> ")).toStdString();
        EXPECT_EQ(passed.join(QStringLiteral(" -> ")), QStringLiteral("... -> Harnstoff (Autoanalyzer)"))
            << "the folder's chooser follows the folder";
        // The space bar turns the box over, so this counts on the box starting unticked.
        w.Key(Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        w.Shot(QStringLiteral("samples_zusatz_auswahl"));
        // The list widget can exist while its page is not shown yet. Treating a hidden list as
        // missing makes the waits below mean that the page has really changed.
        const auto files = [z] {
            auto *l = z->findChild<QListWidget *>();
            return l && l->isVisible() ? l : nullptr;
        };
        // Return on the box just ticked presses "Weiter >", the window's default button
        w.Return();
        w.Settle(60);
        // Two entries are the two files written above, so this also confirms the folder.
        ASSERT_TRUE(w.WaitUntil([files] { return files() && files()->count() == 2; }, 3000))
            << "Return moves on to the files of the typed folder";
        w.Settle(60);
        w.Shot(QStringLiteral("samples_zusatz_dateien"));
        // the second file unticked by a click on its box
        const auto itemBox = [files](const QString &name) {
            QListWidget *l = files();
            for (int i = 0; l && i < l->count(); ++i)
                if (l->item(i)->text().contains(name)) {
                    const QRect r = l->visualItemRect(l->item(i));
                    // the box is at the row's start
                    return GlobalRect(l->viewport(), QRect(r.left() + 2, r.top(), r.height() - 2, r.height()));
                }
            return QRect();
        };
        // A file that is not listed gives false as well. That is why both files are first expected
        // to be ticked: after that, false for "4_M.ar0" can be read as unticked.
        const auto ticked = [files](const QString &name) {
            QListWidget *l = files();
            for (int i = 0; l && i < l->count(); ++i)
                if (l->item(i)->text().contains(name))
                    return l->item(i)->checkState() == Qt::Checked;
            return false;
        };
        EXPECT_TRUE(w.Gui([&] { return ticked(QStringLiteral("3_M.ar0")) && ticked(QStringLiteral("4_M.ar0")); })) << "every file is ticked";
        ASSERT_TRUE(w.Click([&] { return itemBox(QStringLiteral("4_M.ar0")); }));
        EXPECT_FALSE(w.Gui([&] { return ticked(QStringLiteral("4_M.ar0")); })) << "a click on its box unticks the file";
        EXPECT_TRUE(w.Gui([&] { return ticked(QStringLiteral("3_M.ar0")); }));
        ASSERT_TRUE(w.Click([z] { return ButtonRect(z, QStringLiteral("Weiter >")); })) << "Weiter >";
        // the error page names the line not taken over
        const bool errors = w.WaitUntil([z] {
            for (QPlainTextEdit *e : z->findChildren<QPlainTextEdit *>())
                if (e->isVisible() && !e->toPlainText().isEmpty())
                    return true;
            return false;
        }, 5000);
        w.Settle(60);
        w.Shot(QStringLiteral("samples_zusatz_fehler"));
        ASSERT_TRUE(errors) << "the error page";
        // 40009039 is the second line of the ticked file, whose barcode was never inserted. The
        // line with 40009030 was taken over, which the database check at the end confirms.
        EXPECT_TRUE(w.Gui([z] {
            for (QPlainTextEdit *e : z->findChildren<QPlainTextEdit *>())
                if (e->isVisible())
                    return e->toPlainText();
            return QString();
        }).contains(QStringLiteral("40009039")));
        ASSERT_TRUE(w.Click([z] { return ButtonRect(z, QStringLiteral("Weiter >")); })) << "on to the print page";
        // A box that belongs to the print page serves as the sign that the page has been reached.
        ASSERT_TRUE(w.WaitUntil([z] { return checkBoxOf(z, QStringLiteral("Ausgabe als PDF-Datei")) != nullptr; }, 3000)) << "the print page";
        w.Shot(QStringLiteral("samples_zusatz_druck"));
        // the urea protocol is offered, ticked
        EXPECT_TRUE(w.Gui([z] {
            for (QCheckBox *b : z->findChildren<QCheckBox *>())
                if (b->isVisible() && b->text().contains(QStringLiteral("Harnstoff")))
                    return b->isEnabled() && b->isChecked();
            return false;
        }));
        ASSERT_TRUE(w.Click([z] { return ButtonRect(z, QStringLiteral("Ende")); })) << "&Ende";
        EXPECT_TRUE(w.WaitUntil([z] { return gone(z); }, 3000)) << "the window closes";
    });
    // The value arrives unscaled: 250 in the file is 250 in the table. It is filed under the
    // result 9030, found by way of the barcode, with ART 10.
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("select WERT from KV_UERG_AWERTE where UERGEBNIS=9030 and ART=10")).toDouble(), 250)
        << "the urea value is kept";
    // The folder was typed without a slash at the end and is given back with one.
    EXPECT_EQ(kvTools::GetVerzeichnis(1, 19), folder + QLatin1Char('/')) << "the typed folder is remembered";
}

// The heights of the grid's rows as drawn, top to bottom, and where the last one starts.
QString rowLayout(kvui::TkvGrid *g)
{
    // One entry per row, height and position joined by "@": three rows of 20 pixels give "20@0
    // 20@20 20@40". An extra line opening under the first row changes its height or moves the rows
    // below. Positions are relative to the viewport, so scrolling changes the text too; compare
    // two layouts only without scrolling in between.
    QStringList out;
    QTableView *v = g->View();
    for (int r = 0; r < v->model()->rowCount(); ++r)
        out << QStringLiteral("%1@%2").arg(v->rowHeight(r)).arg(v->rowViewportPosition(r));
    return out.join(u' ');
}

// Return twice in each of the row's cells, clicked first: nothing opens (a question is
// shown and answered with Escape so the walk goes on), the cursor stays in the cell.
void returnsInGrid(Walker &w, QWidget *ed, const std::function<kvui::TkvGrid *()> &grid, int row, const QStringList &fields)
{
    // The click selects the cell afresh for each field, so a cursor that went astray in one cell
    // does not spoil the check of the next. After the last field the cursor is left in that cell,
    // which a caller can build on.
    for (const QString &field : fields) {
        ASSERT_TRUE(w.Click([&] { return cellInSight(grid(), row, field); })) << field.toStdString();
        for (int i = 0; i < 2; ++i) {
            // Taken before Return, so that windows opened earlier do not count as opened by the
            // key.
            const int before = w.Opened();
            QString opened;
            w.Return();
            EXPECT_TRUE(w.NothingOpens(before, QStringLiteral("Return in the grid"), &opened))
                << "Return in " << field.toStdString() << " opens " << opened.toStdString();
            // A question here is already recorded as a failure. It is answered with Escape, and
            // the editor has to be active again, since otherwise the following keys would go to
            // the box.
            if (w.Gui([] { return ShownBox() != nullptr; })) {
                w.Shot(QStringLiteral("samples_kit_return_question"));
                w.Escape();
                ASSERT_TRUE(w.WaitUntil([ed] { return ShownBox() == nullptr && QApplication::activeWindow() == ed; }, 2000));
            }
            EXPECT_EQ(w.Gui([&] { return focusedField(grid()); }), field)
                << "Return took the cursor from " << field.toStdString() << " to " << w.Gui([] { return focusText(); }).toStdString();
        }
    }
}

// The tour and the laboratory-file editors by keys: Return in the grid confirms the cell and
// deletes nothing (no delete button is the default), the marks have keys (Ctrl with the sign the
// mark shows, the sign typed into a mark cell, "Bearbeitungsgrund" Ctrl+G), the grid's context
// menu opens with Shift+F10 and the menu key, and the current row opens no empty line.
TEST_P(SampleWalk, TheSampleGridsTakeReturnAndMarksByKeys)
{
    Reorganise();
    // Tours come before the analyser file, so that the samples exist when the laboratory values
    // arrive.
    tours();
    const int lab = analyser(QStringLiteral("LAB0311.DAT"), QDate(2026, 3, 11), {"77000001", "77000002", "77000003"});
    ASSERT_GT(lab, 0);
    const int s1 = sampleOf("77000001"), s2 = sampleOf("77000002");
    Run([&](Walker &w) {
        const QPointer<QWidget> ed = openTourEditor(w, tour4_, 3);
        ASSERT_FALSE(ed.isNull()) << "the tour editor opens with its rows";
        const auto grid = [ed] { return gridOf(ed, "vTour"); };
        ASSERT_TRUE(ClickTab(w, ed, QStringLiteral("Inh."))) << "the layout tab Inh.";
        const int first = w.Gui([grid] { return rowShowing(grid(), QStringLiteral("LIEFERANT"), QStringLiteral("701")); });
        const int second = w.Gui([grid] { return rowShowing(grid(), QStringLiteral("LIEFERANT"), QStringLiteral("702")); });
        ASSERT_GE(first, 0);
        ASSERT_GE(second, 0);

        // the rows stay where they are as the cursor moves down them (no empty line opens)
        ASSERT_TRUE(w.Click([&] { return cellInSight(grid(), first, QStringLiteral("FETT")); })) << "the first fat cell";
        // The layout is taken after the click, because bringing the cell into sight may scroll the
        // grid. Down and the comparison follow at once, and Up goes back to the first row.
        const QString rows = w.Gui([grid] { return rowLayout(grid()); });
        w.Shot(QStringLiteral("samples_kit_rows"));
        w.Key(Qt::Key_Down);
        EXPECT_EQ(w.Gui([grid] { return rowLayout(grid()); }), rows) << "the rows moved as the cursor went down";
        w.Key(Qt::Key_Up);

        // Return in a value cell and in its mark cell, once and again: nothing asks, nothing is
        // deleted, the cursor stays
        EXPECT_FALSE(w.Gui([ed] { return DefaultButtons(ed); }).contains(QStringLiteral("Tour löschen"))) << "a delete is the default";
        returnsInGrid(w, ed, grid, first, {QStringLiteral("FETT"), QStringLiteral("FETT_BKZ")});

        // Ctrl+6 marks the fat a special sample (the sign "6" the mark shows)
        ASSERT_TRUE(w.Click([&] { return cellInSight(grid(), first, QStringLiteral("FETT")); }));
        // The text "6" is passed along with the key, as a keyboard would send it. The digit is the
        // sign shown in the mark cell, not the stored key, which is 7.
        w.Key(Qt::Key_6, Qt::ControlModifier, QStringLiteral("6"));
        chooseReasonByKeys(w, QStringLiteral("T - Tour getauscht"));
        ASSERT_TRUE(w.WaitUntil([ed] { return QApplication::activeWindow() == ed; }, 2000));
        EXPECT_EQ(w.Gui([grid, first] { return gridText(grid(), first, QStringLiteral("FETT_BKZ")); }), QStringLiteral("6"));

        // in the second row's mark cell the sign "5" typed cancels the fat (the reason as before)
        ASSERT_TRUE(w.Click([&] { return cellInSight(grid(), second, QStringLiteral("FETT_BKZ")); })) << "the second fat's mark";
        // The cursor is in the mark cell now and not in the value cell. The tool bar has to offer
        // its marks there as well, or the typed sign would have nothing to act on.
        EXPECT_FALSE(w.Gui([ed] { return ButtonRect(ed, QStringLiteral("Stornieren")); }).isEmpty()) << "the marks act from a mark cell";
        w.Type(QStringLiteral("5"));
        // No reason is given, so the dialog's own suggestion is taken, which is the "T" chosen for
        // the first row a moment ago.
        chooseReasonByKeys(w);
        ASSERT_TRUE(w.WaitUntil([ed] { return QApplication::activeWindow() == ed; }, 2000));
        EXPECT_EQ(w.Gui([grid, second] { return gridText(grid(), second, QStringLiteral("FETT_BKZ")); }), QStringLiteral("5"));

        // the grid's context menu by keys
        for (const auto &[key, mods] : {std::pair{int(Qt::Key_F10), Qt::KeyboardModifiers(Qt::ShiftModifier)},
                                        std::pair{int(Qt::Key_Menu), Qt::KeyboardModifiers(Qt::NoModifier)}}) {
            // The loop runs once with Shift+F10 and once with the menu key, the cursor staying in
            // the same cell.
            w.Key(key, mods);
            const bool menu = w.WaitUntil([] { return !MenuEntryRect(QStringLiteral("Sonderprobe")).isEmpty(); }, 2000);
            w.Shot(QStringLiteral("samples_kit_context_menu_by_keys"));
            EXPECT_TRUE(menu) << "the context menu by the key " << std::hex << key;
            // Escape is pressed just when a menu is open, because otherwise it would go to the
            // editor. Waiting for the popup to vanish matters for the second pass, which could
            // otherwise find the first menu still there and pass without its own key working.
            if (menu) {
                w.Escape();
                w.WaitUntil([] { return QApplication::activePopupWidget() == nullptr; }, 2000);
            }
        }

        // Saving comes before the laboratory file is opened: the second half works on the fat
        // value cancelled here.
        ASSERT_TRUE(w.Click([ed] { return ButtonRect(ed, QStringLiteral("Speichern")); })) << "Speichern";
        EXPECT_TRUE(w.WaitUntil([ed] { return gone(ed); }, 5000)) << "the editor closes";

        // the laboratory file: Return deletes nothing, Ctrl+G gives the cancelled fat another reason
        const QPointer<QWidget> led = openLabFileEditor(w, QStringLiteral("LAB0311.DAT"), 3);
        ASSERT_FALSE(led.isNull()) << "the laboratory-values editor opens from its list with its rows";
        const auto egrid = [led] { return labGrid(led); };
        const int row = w.Gui([egrid] { return rowShowing(egrid(), QStringLiteral("BARCODE"), QStringLiteral("77000002")); });
        ASSERT_GE(row, 0);
        EXPECT_FALSE(w.Gui([led] { return DefaultButtons(led); }).contains(QStringLiteral("Labordatei löschen"))) << "a delete is the default";
        // The order of the fields is the other way round from the tour editor: FETT comes last, so
        // the cursor is on the fat value when Ctrl+G is pressed next.
        returnsInGrid(w, led, egrid, row, {QStringLiteral("FETT_BKZ"), QStringLiteral("FETT")});
        // Changes the reason and leaves the mark: at the end the value is still cancelled with BKZ
        // 6, and its reason is the one chosen here.
        w.Key(Qt::Key_G, Qt::ControlModifier, QStringLiteral("g"));
        chooseReasonByKeys(w, QStringLiteral("A - Probenwerte"));
        ASSERT_TRUE(w.WaitUntil([led] { return QApplication::activeWindow() == led; }, 2000));
        EXPECT_EQ(w.Gui([&] { return gridText(egrid(), row, QStringLiteral("FETT_BGR")); }), QStringLiteral("A"));
        w.Shot(QStringLiteral("samples_kit_lab_reason"));
        ASSERT_TRUE(w.Click([led] { return ButtonRect(led, QStringLiteral("Speichern")); })) << "Speichern";
        EXPECT_TRUE(w.WaitUntil([led] { return gone(led); }, 5000)) << "the editor closes";
    });
    // Tour and file are counted in the tables, since a closed editor alone would not show whether
    // one of the Returns had deleted something.
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_TOUR where ID=%1").arg(tour4_)), 1) << "the tour is still there";
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_BATCHLAB where ID=%1").arg(lab)), 1) << "the laboratory file is still there";
    // Stored keys once more: "6" in the grid is 7 in the table, "5" is 6, and the reason "A" is 4.
    EXPECT_EQ(stored(s1, 1, "BKZ").toInt(), 7) << "the special sample set by Ctrl+6";
    EXPECT_EQ(stored(s2, 1, "BKZ").toInt(), 6) << "the cancellation typed as its sign";
    EXPECT_EQ(stored(s2, 1, "BGR").toInt(), 4) << "the reason given with Ctrl+G (the one chosen before in the tour)";
}

// "Neue Tour" for a laboratory file of samples no tour holds: page 1 typed, then the supplier's
// cell of the sample offers the dairy's suppliers on F4, the one reached by the arrows lands in the
// cell, and the tour written holds it.
TEST_P(SampleWalk, NeueToursSupplierCellOpensItsListOnF4)
{
    Reorganise();
    tours();
    // Barcode 77000091 is in neither tanker file, so no tour holds its sample yet.
    const int lab = analyser(QStringLiteral("LAB0312.DAT"), QDate(2026, 3, 12), {"77000091"});
    ASSERT_GT(lab, 0);
    // Samples refer to the membership's ID, which comes from a generator, so it is looked up by
    // dairy number and supplier number. Both are needed, because a supplier number belongs to its
    // dairy.
    const int member = scalar(QStringLiteral("select L.ID from KV_LIEF_MOLK L join KV_MOLKEREI M on M.ID=L.MOLKEREI "
                                             "where M.NUMMER=77 and L.NUMMER=702")).toInt();
    const auto samplesOf702 = [this, member] { return count(QStringLiteral("select count(*) from KV_PROBE where LIEF_MOLK=%1").arg(member)); };
    // Tour 4 already brought a sample of supplier 702, so the walk expects one more than before
    // instead of a fixed number.
    const int before = samplesOf702();
    Run([&](Walker &w) {
        w.Post([] { kvWindowMessages::Call(TEntry::TourNeue, 0, 0); });
        const QPointer<QWidget> t = w.WaitForWindow<QWidget>(QStringLiteral("Neue Tour"));
        ASSERT_FALSE(t.isNull()) << "Neue Tour opens";
        w.Settle(100);
        // The dairy number is typed without a click, so the cursor has to be in this field from
        // the start.
        ASSERT_EQ(w.Gui([] { return FocusCaption(); }), QStringLiteral("Molkerei"));
        w.Type(QStringLiteral("77"));
        for (const auto &[field, typed] : {std::pair{QStringLiteral("Tour-Nr."), QStringLiteral("9")},
                                           std::pair{QStringLiteral("P-Datum"), QStringLiteral("11.03.26")},
                                           std::pair{QStringLiteral("Auswahl Batch-Labor"), QString::number(lab)}}) {
            // tabTo moves on by Tab until the field has the cursor and returns the stops passed,
            // which explain a failure. The laboratory file is entered by its ID, hence the number
            // in the last pair.
            const QString passed = tabTo(w, field);
            ASSERT_EQ(w.Gui([] { return FocusCaption(); }), field) << passed.toStdString();
            w.Type(typed);
        }
        w.Tab();
        ASSERT_TRUE(w.Click([t] { return ButtonRect(t, QStringLiteral("Weiter >")); })) << "Weiter >";
        const auto grid = [t] { return gridOf(t, "vProben"); };
        // The grid of page 2 can exist before its page is shown, so visibility is part of the
        // condition. One row is the single sample in the file.
        const bool rows = w.WaitUntil([grid] { return grid() && grid()->isVisible() && grid()->Model()->rowCount() == 1; }, 3000);
        // If page 2 did not come, a message box probably holds the reason. Its text goes into the
        // failure before the assertion below ends the walk.
        if (!rows)
            ADD_FAILURE() << "the file's sample on page 2: " << answerBoxes(w).join(QStringLiteral(" | ")).toStdString();
        ASSERT_TRUE(rows);
        ASSERT_TRUE(w.Click([grid] { return gridCell(grid(), 0, QStringLiteral("LIEF_MOLK")); })) << "the supplier's cell";
        w.Key(Qt::Key_F4);
        // Any column of the open list may contain the number, so the check does not depend on how
        // the list is laid out.
        const bool listed = w.WaitUntil([] { return !OpenListCell([](const QString &x) { return x.contains(QStringLiteral("702")); }).isEmpty(); }, 2000);
        w.Shot(QStringLiteral("samples_neue_tour_supplier_list"));
        ASSERT_TRUE(listed) << "F4 opens the dairy's suppliers: " << w.Gui([] { return OpenListTexts(); }).toStdString();
        // Moves the list's cursor up towards the start first, whatever entry the list opened on,
        // so that the search by keys does not begin below the wanted supplier.
        for (int i = 0; i < 3; ++i)
            w.Key(Qt::Key_PageUp);
        // The column may show the number or the name. The number has to match in full, so that a
        // longer number containing 702 is not taken.
        EXPECT_TRUE(ChooseInOpenListByKeys(w, [](const QString &x) { return x.trimmed() == QStringLiteral("702") || x.contains(QStringLiteral("Hof 702")); }));
        EXPECT_TRUE(w.WaitUntil([grid] { return gridText(grid(), 0, QStringLiteral("LIEF_MOLK")).contains(QStringLiteral("702")); }, 2000))
            << "the supplier chosen: " << w.Gui([grid] { return gridText(grid(), 0, QStringLiteral("LIEF_MOLK")); }).toStdString();
        w.Shot(QStringLiteral("samples_neue_tour_supplier_chosen"));
        ASSERT_TRUE(w.Click([t] { return ButtonRect(t, QStringLiteral("Übernehmen")); })) << "Übernehmen writes the tour";
        // Boxes that follow the button are answered here and their texts kept, so that a tour that
        // was refused can be explained by what the program said.
        const QStringList said = answerBoxes(w, 1000);
        // The table is polled and not the window, because the writing may finish some time after
        // the click. One more sample under the membership shows that the supplier chosen in the
        // cell was saved with it.
        EXPECT_TRUE(w.WaitUntil([&] { return samplesOf702() == before + 1; }, 5000))
            << "the tour written holds the supplier; said: " << said.join(QStringLiteral(" | ")).toStdString();
        closeWindow(w, t);
    });
}

// Tab through the headers of the tour and laboratory-file editors and through "Tour- und
// Labordaten bereinigen": the cursor stops only at what a person can change (the tour's dairy,
// buttons, the grid, the clean-up's settings), never at a value that only shows.
TEST_P(SampleWalk, TabStopsOnlyWhereAPersonCanChangeSomething)
{
    Reorganise();
    tours();
    ASSERT_GT(analyser(QStringLiteral("LAB0311.DAT"), QDate(2026, 3, 11), {"77000001", "77000002", "77000003"}), 0);
    // Gives the clean-up page a known minimum age, so the stop can be compared below with its
    // value as "Mindestalter der Probe [3650]".
    exec(QStringLiteral("update KV_LABOR set PROBEN_BEREINIGEN=3650, PROBEN_BEREINIGEN_WAS=1 where ID=1"));
    // tabStops describes a field that cannot be changed with "(read-only)" in its text. The
    // filtered list has to be empty.
    const auto readOnly = [](const QStringList &stops) { return stops.filter(QStringLiteral("(read-only)")); };
    Run([&](Walker &w) {
        // the tour editor: from its dairy, once round the header
        {
            const QPointer<QWidget> ed = openTourEditor(w, tour4_, 3);
            ASSERT_FALSE(ed.isNull()) << "the tour editor opens with its rows";
            // The starting point is set by a click, so the round does not depend on where the
            // editor puts the cursor when it opens.
            ASSERT_TRUE(w.Click([ed] { return ScreenRect(Need(ed->findChild<QWidget *>(QStringLiteral("edMolkerei")), "the dairy")); }));
            const QStringList stops = tabStops(w, 14);
            EXPECT_TRUE(readOnly(stops).isEmpty()) << stops.join(QStringLiteral(" -> ")).toStdString();
            closeWindow(w, ed);
        }
        // the laboratory-file editor: from its file name, a click still reaches it
        {
            QPointer<QWidget> list;
            const QPointer<QWidget> ed = openLabFileEditor(w, QStringLiteral("LAB0311.DAT"), 3, &list);
            ASSERT_FALSE(ed.isNull()) << "the laboratory-values editor opens";
            ASSERT_TRUE(w.Click([ed] { return ScreenRect(Need(ed->findChild<QWidget *>(QStringLiteral("edBatchLabor")), "the file name")); }));
            // Being left out of the Tab order must not make the field unreachable: a person can
            // still click into the file name. The Tab round afterwards starts from here.
            EXPECT_EQ(w.Gui([] { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(); }),
                      QStringLiteral("edBatchLabor"))
                << "a click reaches a value that only shows";
            const QStringList stops = tabStops(w, 14);
            EXPECT_TRUE(readOnly(stops).isEmpty()) << stops.join(QStringLiteral(" -> ")).toStdString();
            closeWindow(w, ed);
            // The list reloads after the editor has closed, so it is closed only once it takes
            // input again.
            ASSERT_TRUE(w.WaitUntil([list] { return backIn(list); }, 3000)) << "back in the list";
            closeWindow(w, list);
        }
        // the clean-up: its settings, then its result page
        w.Post([] { kvWindowMessages::Call(TEntry::ProbenBereinigen, 0, 0); });
        const QPointer<QWidget> clean = w.WaitForWindow<QWidget>(QStringLiteral("Tour- und Labordaten bereinigen"));
        ASSERT_FALSE(clean.isNull()) << "the clean-up opens";
        w.Settle(60);
        QStringList stops = tabStops(w, 6);
        EXPECT_TRUE(readOnly(stops).isEmpty()) << stops.join(QStringLiteral(" -> ")).toStdString();
        // Besides finding no read-only stop, the round must really have reached the setting, which
        // an empty list of stops would not show.
        EXPECT_TRUE(stops.contains(QStringLiteral("Mindestalter der Probe [3650]"))) << stops.join(QStringLiteral(" -> ")).toStdString();
        ASSERT_TRUE(w.Click([clean] { return ButtonRect(clean, QStringLiteral("Weiter >")); })) << "Weiter >";
        // The clean-up asks before it starts. The result page comes after "Ja", and its "Ende"
        // button is taken as the sign that it is there.
        ASSERT_TRUE(w.WaitUntil([] { return ShownBox() != nullptr; }, 3000)) << "the question";
        ASSERT_TRUE(w.Click([] { return ButtonRect(Need(ShownBox(), "the question"), QStringLiteral("Ja")); })) << "Ja";
        ASSERT_TRUE(w.WaitUntil([clean] { return !ButtonRect(clean, QStringLiteral("Ende")).isEmpty(); }, 5000)) << "the result page";
        // The question has to be gone and the window active again, or the Tab keys below would not
        // reach the result page.
        ASSERT_TRUE(w.WaitUntil([clean] { return QApplication::activeWindow() == clean; }, 3000));
        w.Settle(60);
        w.Shot(QStringLiteral("samples_clean_up_result"));
        stops = tabStops(w, 6);
        EXPECT_TRUE(readOnly(stops).isEmpty()) << stops.join(QStringLiteral(" -> ")).toStdString();
        ASSERT_TRUE(w.Click([clean] { return ButtonRect(clean, QStringLiteral("Ende")); }));
        EXPECT_TRUE(w.WaitUntil([clean] { return gone(clean); }, 3000));
    });
}

// The walks run once, with the embedded database; fbModeName puts that mode into the test names.
INSTANTIATE_TEST_SUITE_P(Embedded, SampleWalk, ::testing::Values(kvtest::FbMode::Embedded), kvtest::fbModeName);

} // namespace

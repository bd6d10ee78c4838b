// The wizards' road: a tour taken over and a tanker file read in ("Seite x von y" as the screen
// shows it while they run), the reorganisation's counter, the additional-analysis import's folder,
// the municipality import's folder, the new tour's first field; the tour list's buttons; and
// Return on "Weiter >" in the wizards and dialogs whose default it is, and on OK after a search box.
#include "walk_look.h"

#include "database/product/kvTools.h"
#include "foundation/kvWindowMessages.h"
#include "foundation/ui/hvs_tools_ui.h"
#include "lab_files/files_db.h"
#include "platform/core/kv_ansi.h"
#include "shell/ui/fm_About.h"
#include "shell/ui/fm_Anmeldung.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolButton>
#include <QPointer>
#include <QTimer>
#include <QScreen>

using namespace walk;

namespace {

// Drives wizards and dialogs by keys and clicks and judges them by what was painted, where the
// focus sits and which rows reached the database. Tests that need data fill the tables, files and
// folder settings first; then Run posts the message that opens a window, waits for it by its title
// and works in it. Where a counter runs, watchCounter hangs a PaintedTexts on its labels before
// the click that starts the run, and counterFault judges the collected texts at the end. The fixed
// IDs and numbers set in tour() come back in later checks.
class WizardWalk : public WalkTest {
protected:
    // A dairy with one supplier, a finished tour with one sample and its value, the rating's rules.
    void tour()
    {
        // Parents go in before the rows that point to them. LAND 9 is the link here: address 1
        // gets it, KV_BLAND row 900 carries it, and row 901 hangs on 900.
        exec(QStringLiteral("update KV_ADRESSE set LAND=9 where ID=1"));
        exec(QStringLiteral("insert into KV_BLAND(ID,LAND,MW_NACH_SPERRE,JOB) values(900,9,0,0)"));
        exec(QStringLiteral("insert into KV_BLAND_MW(ID,BLAND,ART,MW,ANZ_PROBEN,ANZ_MON,BESSERSTELLUNG,JOB) values(901,900,5,2,0,3,0,0)"));
        exec(QStringLiteral("insert into KV_ADRESSE(ID,KURZ,NAME1,ORT,JOB) values(3003,'Molkerei 3','Meierei Nord','Husum',0)"));
        exec(QStringLiteral("insert into KV_MOLKEREI(ID,NUMMER,AKTIV,ANMELDUNG,JOB) values(3003,3,1,'2020-01-01',0)"));
        exec(QStringLiteral("insert into KV_ADRESSE(ID,KURZ,NAME1,ORT,JOB) values(4003,'Hof 3','Hof Ahrens','Bredstedt',0)"));
        exec(QStringLiteral("insert into KV_LIEFERANT(ID,ANMELDUNG,MOLKEREI,JOB) values(4003,'2020-01-01',3003,0)"));
        // The supplier choice later types the number 103 and expects this row's ID 5003 to be
        // stored for the user.
        exec(QStringLiteral("insert into KV_LIEF_MOLK(ID,MOLKEREI,LIEFERANT,NUMMER,ANMELDUNG,AKTIV,JOB) values(5003,3003,4003,103,'2020-01-01',1,0)"));
        exec(QStringLiteral("insert into KV_TWAGEN(ID,BATCH_TW,JOB) values(9201,'TW1',0)"));
        // TOUR 12 is the text the tour list is searched for. The ID 9201 recurs in several tables,
        // so read it together with its table name.
        exec(QStringLiteral("insert into KV_TOUR(ID,TWAGEN,TOUR,STATUS,MOLKEREI,FAHRER,FAHRZEUG,JOB) values(9201,9201,12,2,3003,7,3,0)"));
        exec(QStringLiteral("insert into KV_PROBE(ID,LIEF_MOLK,ORG_LNR,PDATUM,STATUS,TOUR,PNR_TW,MMENGE,JOB) "
                            "values(9201,5003,0,'2024-05-03 06:30',1,9201,1,1000,0)"));
        // The only value of the only sample, which is why the tour list has to show 1 under "m.
        // Werten".
        exec(QStringLiteral("insert into KV_PROBE_AWERTE(ID,PROBE,ART,WERT,JOB) values(9201,9201,5,250,0)"));
    }
};

// The shown wizard counter of the window.
QString counter(QWidget *window) { return LabelStarting(window, QStringLiteral("Seite ")); }

// The active window with the title, once shown.
QWidget *windowTitled(Walker &w, const QString &title) { return w.WaitForWindow<QWidget>(title); }

// The texts a label painted on the screen, in turn (each change once): what a person saw of it,
// also while the window was busy; with `shots` the screen's picture of its window right after
// each change is kept too (a window that closes at its end leaves no picture otherwise).
class PaintedTexts : public QObject {
public:
    using QObject::QObject;
    // Neighbouring repeats are dropped: painting page 1, page 1, page 2 leaves two entries. All
    // watched labels write into this one list.
    QStringList texts;
    // Not parallel to texts: a text put in by watchCounter has no picture, and neither has one
    // whose window was gone before the timer fired.
    QList<QImage> pictures;
    // Has to be set before the run starts; texts logged earlier get no picture afterwards.
    bool shots = false;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The filter sees the paint event before the label does, so the text read here is the one
        // about to appear. A text set and replaced between two paints is never logged, as nobody
        // could have seen it.
        if (event->type() == QEvent::Paint)
            if (auto *l = qobject_cast<QLabel *>(watched); l && (texts.isEmpty() || texts.last() != l->text())) {
                texts << l->text();
                if (shots)
                    // after the paint: a picture taken within it would paint again
                    QTimer::singleShot(0, this, [this, win = QPointer<QWidget>(l->window())] {
                        // The timer fires on a later turn of the event loop, when the window may
                        // be hidden or freed; the QPointer turns a freed one into null and the
                        // picture is left out.
                        if (win && win->isVisible())
                            if (QScreen *s = win->screen()) {
                                // The window's rectangle is cut out of the screen's own picture
                                // instead of rendering the widget, so the widget is not asked to
                                // paint again.
                                const QRect f = Frame(win);
                                pictures << s->grabWindow(0, f.x(), f.y(), f.width(), f.height()).toImage();
                            }
                    });
            }
        // The base class returns false, so the event goes on and the label still paints itself.
        return QObject::eventFilter(watched, event);
    }
    // The pictures under KV_UI_SHOTS as walk_<name>_<n>.png.
    void Save(const QString &name) const
    {
        // Without the variable no file is written, and the pictures simply stay in memory.
        const QString dir = qEnvironmentVariable("KV_UI_SHOTS");
        if (dir.isEmpty())
            return;
        QDir().mkpath(dir);
        // Files count from 1: the first picture saved under tankwagen_counter becomes
        // walk_tankwagen_counter_1.png.
        for (qsizetype i = 0; i < pictures.size(); ++i)
            pictures[i].save(QStringLiteral("%1/walk_%2_%3.png").arg(dir, name).arg(i + 1));
    }
};

// Watches the wizard counter of the window.
PaintedTexts *watchCounter(Walker &w, QWidget *window)
{
    return w.Gui([window] {
        // Owned by the application and not by the window, so the log can still be read and saved
        // after the wizard has closed.
        auto *log = new PaintedTexts(qApp);
        // Finds hidden labels as well as the shown one. The shown one was painted before the
        // filter existed, so its text is entered by hand; otherwise the list could begin at page 2
        // and look like a jump.
        for (QLabel *l : window->findChildren<QLabel *>(QStringLiteral("status"))) {
            if (l->isVisible())
                log->texts << l->text();
            // Hidden labels get the filter too, since a label may first be shown in the middle of
            // the run.
            l->installEventFilter(log);
        }
        return log;
    });
}

// The counter went from page to page without a jump and ended on the last page it counted.
QString counterFault(const QStringList &painted)
{
    // Anchored at both ends, so a status text with anything before or after the counter does not
    // match and is skipped.
    static const QRegularExpression re(QStringLiteral("^Seite (\\d+) von (\\d+)$"));
    // Starting at 0 makes page 1 the only page a good run can begin with. "1 von 3", "2 von 3", "3
    // von 3" ends with 3 and 3 and gives an empty string; "1 von 3", "3 von 3" gives "from page 1
    // to 3". A list without any counter text compares 0 with 0 and also returns empty.
    int page = 0, total = 0;
    for (const QString &t : painted) {
        const QRegularExpressionMatch m = re.match(t);
        if (!m.hasMatch())
            continue;
        const int p = m.captured(1).toInt();
        // The same page may come again, for instance with a new total; a step back or a step of
        // two is a fault.
        if (p != page + 1 && p != page)
            return QStringLiteral("from page %1 to %2").arg(page).arg(p);
        page = p;
        total = m.captured(2).toInt();
    }
    // Only the last total counts here. Whether it changed on the way is for the caller to check,
    // as the takeover test does.
    if (page != total)
        return QStringLiteral("ended on page %1 of %2").arg(page).arg(total);
    return {};
}

TEST_P(WizardWalk, ATakeoverCountsThePagesItShows)
{
    tour();
    Run([&](Walker &w) {
        w.Post([] { kvWindowMessages::Call(kvWindowMessages::TEntry::ProbenUebernehmen, 1, 0); });
        QWidget *f = windowTitled(w, QStringLiteral("Tourenproben übernehmen"));
        ASSERT_NE(f, nullptr) << "the takeover opens";
        w.Settle(100);
        w.Shot(QStringLiteral("takeover_start"));
        // Read before the click, because this text must already name the full total of 3.
        const QString first = w.Gui([f] { return counter(f); });
        // The filter has to be in place before "Weiter >" is pressed, or pages that pass quickly
        // would be missing from the log.
        PaintedTexts *painted = watchCounter(w, f);
        ASSERT_TRUE(w.Click([f] { return ButtonRect(f, QStringLiteral("Weiter >")); }));
        // the takeover runs on its page and ends on the print page
        QStringList seen{first};
        // The condition also does work on each poll: it notes a changed counter and accepts a
        // message box that would hold up the run. The accept is queued, so the box closes only
        // after the poll has returned. Waiting ends when the "Ende" button is there and the
        // counter stands on page 3.
        w.WaitUntil([&] {
            const QString c = counter(f);
            if (!c.isEmpty() && seen.last() != c)
                seen << c;
            if (qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
                QMetaObject::invokeMethod(QApplication::activeModalWidget(), "accept", Qt::QueuedConnection);
            return ButtonOf(f, QStringLiteral("Ende")) != nullptr && c.startsWith(QStringLiteral("Seite 3"));
        }, 10000);
        answerBoxes(w);
        w.Shot(QStringLiteral("takeover_end"));
        // Compares the painted log, which holds pages a poll can miss; the list `seen` below has
        // only what the polls happened to meet.
        EXPECT_EQ(counterFault(w.Gui([painted] { return painted->texts; })), QString())
            << "the counter as painted: " << w.Gui([painted] { return painted->texts.join(QStringLiteral(" | ")); }).toStdString();
        EXPECT_EQ(seen.first(), QStringLiteral("Seite 1 von 3")) << "the run's total from its start: " << seen.join(QStringLiteral(" | ")).toStdString();
        EXPECT_EQ(seen.last(), QStringLiteral("Seite 3 von 3")) << seen.join(QStringLiteral(" | ")).toStdString();
        for (const QString &c : seen)
            EXPECT_TRUE(c.endsWith(QStringLiteral(" von 3"))) << "the total stays: " << seen.join(QStringLiteral(" | ")).toStdString();

        // Return on the last page finishes it, as on the others it goes on ("Ja": no list printed)
        const QPointer<QWidget> takeover(f);
        w.Return();
        // The question may or may not come, so a second without a box is no failure.
        if (w.Probe([] { return ShownBox() != nullptr; }, 1000)) {
            ASSERT_TRUE(w.Click([] { return ButtonRect(ShownBox(), QStringLiteral("Ja")); })) << "Ja";
        }
        // Return may hide the window or free it, and the raw pointer f could then dangle; the
        // QPointer covers both.
        EXPECT_TRUE(w.WaitUntil([takeover] { return takeover.isNull() || !takeover->isVisible(); }, 3000)) << "Return ends the takeover";
    });
}

// A tanker file of dairy 4711, tour 2 of yesterday, in the folder.
void tankerFile(const QString &folder)
{
    // Two lines, the tour's header and one sample, turned to ANSI and each ended by CR LF. The
    // header's date is yesterday as seen on the day of the run, so checks on it must compute the
    // date in the same way.
    QByteArray b;
    for (const QString &l : {kvtest::makHeader(2, 1, 1, 4711, QDate::currentDate().addDays(-1), QStringLiteral("0500")),
                             kvtest::makSample(701, QStringLiteral("0510"), QStringLiteral("47000001"), 40, 1000)})
        b += kv::toAnsi(l) + "\r\n";
    // The tests find this name again on the wizard's last page and in KV_TWAGEN.BATCH_TW.
    QFile f(QDir(folder).filePath(QStringLiteral("AB0310.DAT")));
    // A failed ASSERT returns from this helper only, and the calling test goes on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(b);
}

TEST_P(WizardWalk, ATankerFileCountsThePagesItShows)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString in = dir.filePath(QStringLiteral("tw")), archive = dir.filePath(QStringLiteral("archiv"));
    QDir().mkpath(in);
    QDir().mkpath(archive);
    tankerFile(in);
    // The dairy named in the file's header, made before the file is read.
    make(QStringLiteral("select ID from KVP_FIND_APPEND_MOLKEREI(4711, 1, 0)"));
    // The folder settings are stored before the window opens. The first one is the folder in which
    // tankerFile put its file.
    kvTools::SetVerzeichnis(0, 0, in);
    kvTools::SetVerzeichnis(1, 5, archive);
    Run([&](Walker &w) {
        w.Post([] { kvWindowMessages::Call(kvWindowMessages::TEntry::Tankwagen, 0, 0); });
        // Held as a QPointer because "Ende" closes the window while later lambdas still ask about
        // it.
        QPointer<QWidget> f = windowTitled(w, QStringLiteral("Tankwagendaten übernehmen"));
        ASSERT_FALSE(f.isNull()) << "the takeover of tanker files opens";
        w.Settle(100);
        PaintedTexts *painted = watchCounter(w, f);
        // Switched on after the watching began, so the text already showing is logged without a
        // picture, and each change from here on asks for one.
        w.Gui([painted] { painted->shots = true; });
        w.Shot(QStringLiteral("tankwagen_start"));
        ASSERT_TRUE(w.Click([f] { return ButtonRect(f, QStringLiteral("Weiter >")); })) << "on to the files";
        // Waits for exactly one entry, as the folder holds just the one file; only then does the
        // next "Weiter >" have something to read in.
        ASSERT_TRUE(w.WaitUntil([f] {
            auto *l = f->findChild<QListWidget *>();
            return l && l->isVisible() && l->count() == 1;
        }, 3000)) << "the file listed";
        w.Shot(QStringLiteral("tankwagen_dateien"));
        ASSERT_TRUE(w.Click([f] { return ButtonRect(f, QStringLiteral("Weiter >")); })) << "read in";
        QString taken;
        // Up to five rounds: look for the result text and, while it is empty, answer the boxes the
        // import may be waiting on. The count is tested first, so there is no sixth look.
        for (int i = 0; i < 5 && (taken = ImportTaken(w, QStringLiteral("Tankwagendaten übernehmen"), 2000)).isEmpty(); ++i)
            answerBoxes(w);
        // The text after "mit " is left open here; the end is checked on its own in the next line.
        EXPECT_TRUE(taken.startsWith(QStringLiteral("1 von 1 Datei übernommen: 1 Tour mit "))) << "the last page after a good file: " << taken.toStdString();
        // The same yesterday as in tankerFile, now with a two-digit year: a run on 4 May 2024
        // expects "Tour 2, 03.05.24".
        EXPECT_TRUE(taken.endsWith(QStringLiteral("\nTouren: Tour 2, %1\nDateien: AB0310.DAT").arg(QDate::currentDate().addDays(-1).toString(QStringLiteral("dd.MM.yy")))))
            << "the tour and the file by name: " << taken.toStdString();
        ASSERT_TRUE(w.Click([f] { return ButtonRect(f, QStringLiteral("Ende")); })) << "Ende";
        EXPECT_TRUE(w.WaitUntil([f] { return f.isNull() || !f->isVisible(); }, 3000)) << "Ende closes the window";
        // The window is closed by now; the log and its pictures outlive it because they belong to
        // the application.
        w.Gui([painted] { painted->Save(QStringLiteral("tankwagen_counter")); });
        EXPECT_EQ(counterFault(w.Gui([painted] { return painted->texts; })), QString())
            << "the counter as painted: " << w.Gui([painted] { return painted->texts.join(QStringLiteral(" | ")); }).toStdString();
    });
    // Exactly 1 shows that the file was taken and that it was not taken twice.
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_TWAGEN where BATCH_TW='AB0310.DAT'")), 1) << "the file is read in";
}

// Gone when its window closed (or was freed).
bool closedNow(const QPointer<QWidget> &w) { return w.isNull() || !w->isVisible(); }

// Return after what is typed (or ticked) presses "Weiter >" of a wizard: the municipality
// directory's folder, the tanker folder and its files, the analyser kinds, the barcode searched for.
TEST_P(WizardWalk, ReturnPressesWeiterWhereItIsTheDefault)
{
    // Brings supplier 103 and sample 9201, which the last two parts of this walk need.
    tour();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString gv = dir.filePath(QStringLiteral("gv")), tw = dir.filePath(QStringLiteral("tw")), msc = dir.filePath(QStringLiteral("msc"));
    for (const QString &d : {gv, tw, msc, dir.filePath(QStringLiteral("archiv"))})
        QDir().mkpath(d);
    {
        // The inner block closes the file at its end, so its content is on disk before the import
        // opens it.
        QFile f(QDir(gv).filePath(QStringLiteral("Gemeindeverzeichnis.csv")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // One heading and two data lines, 01 and 03; the check after the import therefore expects
        // 2 rows with TYP=1.
        f.write("Satzart,Textkennzeichen,Land,RB,Kreis,VB,Gem,Name\r\n10,,01,,,,,Schleswig-Holstein\r\n10,,03,,,,,Niedersachsen\r\n");
    }
    tankerFile(tw);
    make(QStringLiteral("select ID from KVP_FIND_APPEND_MOLKEREI(4711, 1, 0)"));
    kvTools::SetVerzeichnis(0, 0, tw);
    // All four kinds point to the same empty folder, so whichever of them is ticked, the wizard
    // finds no file and has to say so.
    for (int kind : {1, 2, 3, 4})
        kvTools::SetVerzeichnis(1, kind, msc);
    kvTools::SetVerzeichnis(1, 5, dir.filePath(QStringLiteral("archiv")));
    // Stored with leading zeros while the walk types only 4747, so the search has to match the
    // short form. The row comes before the update that links the sample to it.
    exec(QStringLiteral("insert into KV_BARCODE(ID,NUMMER,JOB) values(9301,'00004747',0)"));
    exec(QStringLiteral("update KV_PROBE set BARCODE=9301 where ID=9201"));
    Run([&](Walker &w) {
        // Ctrl+A makes the typed text replace what stands in the field. It acts on whatever has
        // the focus, so the right field must already have it.
        auto selectAllAndType = [&](const QString &text) {
            w.Key(Qt::Key_A, Qt::ControlModifier);
            w.Type(text);
        };
        // the municipality directory: the folder and Return
        w.Post([] { kvWindowMessages::Call(kvWindowMessages::TEntry::Gemeindeschluessel, 0, 0); });
        QPointer<QWidget> g = windowTitled(w, QStringLiteral("Gemeindeverzeichnis importieren"));
        ASSERT_FALSE(g.isNull());
        w.Settle(100);
        // No click beforehand: this also proves that the wizard opens with the cursor in the
        // folder field.
        selectAllAndType(gv);
        w.Return();
        answerBoxes(w);
        EXPECT_TRUE(w.WaitUntil([g] { return closedNow(g); }, 5000)) << "Return takes the folder's directory";
        EXPECT_EQ(w.Gui([&] { return count(QStringLiteral("select count(*) from KV_GEMEINDESCHL where TYP=1")); }), 2);

        // the tanker files: the folder and Return, the file and Return
        w.Post([] { kvWindowMessages::Call(kvWindowMessages::TEntry::Tankwagen, 0, 0); });
        QPointer<QWidget> t = windowTitled(w, QStringLiteral("Tankwagendaten übernehmen"));
        ASSERT_FALSE(t.isNull());
        w.Settle(100);
        selectAllAndType(tw);
        w.Return();
        EXPECT_TRUE(w.WaitUntil([t] {
            // The window may vanish between two polls, so the pointer is tested before its list is
            // looked up.
            auto *l = t ? t->findChild<QListWidget *>() : nullptr;
            return l && l->isVisible() && l->count() == 1;
        }, 3000)) << "Return on the folder shows its files";
        w.Shot(QStringLiteral("return_tankwagen_dateien"));
        // Nothing is clicked in the list; Return has to work with the file just as it is offered.
        w.Return();
        for (int i = 0; i < 5 && ImportTaken(w, QStringLiteral("Tankwagendaten übernehmen"), 2000).isEmpty(); ++i)
            answerBoxes(w);
        // The loop threw its text away, so the result is asked for once more to tell success from
        // five empty rounds.
        EXPECT_FALSE(ImportTaken(w, QStringLiteral("Tankwagendaten übernehmen"), 100).isEmpty()) << "Return on the files reads them in";
        w.Return();
        EXPECT_TRUE(w.WaitUntil([t] { return closedNow(t); }, 3000)) << "Return on the last page ends it";
        EXPECT_EQ(w.Gui([&] { return count(QStringLiteral("select count(*) from KV_TWAGEN where BATCH_TW='AB0310.DAT'")); }), 1);

        // the analyser files: Return on the kind ticked goes on (and finds no file)
        w.Post([] { kvWindowMessages::Call(kvWindowMessages::TEntry::Labor, 0, 0); });
        QPointer<QWidget> l = windowTitled(w, QStringLiteral("Labordaten übernehmen"));
        ASSERT_FALSE(l.isNull());
        w.Settle(100);
        // The walk ticks nothing itself; it relies on the kind that is ticked when the window
        // opens.
        w.Return();
        EXPECT_TRUE(w.WaitUntil([] { return ShownBox() != nullptr; }, 2000)) << "Return goes on to the files";
        // The box is looked up again and may be gone by now; an empty text then fails the
        // comparison instead of crashing.
        EXPECT_EQ(w.Gui([] { return ShownBox() ? ShownBox()->text() : QString(); }), QStringLiteral("Verzeichnis ist leer!"));
        answerBoxes(w);
        // Naming QDialog::done outright passes by any override in the wizard's own class, so the
        // window ends without further questions. On a freed window the cast gives null and nothing
        // happens.
        w.Gui([l] {
            if (auto *d = qobject_cast<QDialog *>(l.data()))
                d->QDialog::done(QDialog::Rejected);
        });
        w.WaitUntil([l] { return closedNow(l); }, 2000);

        // the barcode and Return
        w.Post([] { kvWindowMessages::Call(kvWindowMessages::TEntry::FindBarcode, 0, 0); });
        QPointer<QWidget> b = windowTitled(w, QStringLiteral("Barcode suchen"));
        ASSERT_FALSE(b.isNull());
        w.Settle(100);
        // Typed without a click or Ctrl+A, so the field must have the focus and be empty on
        // opening.
        w.Type(QStringLiteral("4747"));
        w.Return();
        answerBoxes(w);
        // The result page becoming visible is the sign that Return went on from the input page.
        EXPECT_TRUE(w.WaitUntil([b] {
            auto *page = b ? b->findChild<QWidget *>(QStringLiteral("wpErgebnis")) : nullptr;
            return page && page->isVisible();
        }, 3000)) << "Return searches the barcode";
        w.Shot(QStringLiteral("return_barcode"));
        w.Escape();
        w.WaitUntil([b] { return closedNow(b); }, 2000);

        // the supplier and month choice: Return takes the typed supplier, the next one presses OK
        w.Post([] { kvWindowMessages::Call(kvWindowMessages::TEntry::AuswLieferantMonat, 0, 0); });
        QPointer<QWidget> s = windowTitled(w, QStringLiteral("Lieferanten auswählen"));
        ASSERT_FALSE(s.isNull());
        w.Settle(100);
        // The supplier field is clicked first, since this dialog is not assumed to open with the
        // cursor there.
        ASSERT_TRUE(w.Click([s] { return ScreenRect(Need(FieldOf(s, QStringLiteral("Lieferant")), "Lieferant")); }));
        selectAllAndType(QStringLiteral("103"));
        // This Return belongs to the search box: it turns 103 into the supplier, whose address
        // must then show, and the dialog has to stay open.
        w.Return();
        w.Settle(100);
        EXPECT_TRUE(w.Gui([s] {
            auto *address = s ? s->findChild<QPlainTextEdit *>() : nullptr;
            return address && address->toPlainText().contains(QStringLiteral("Hof Ahrens"));
        })) << "the first Return takes the supplier";
        w.Shot(QStringLiteral("return_lieferant"));
        w.Return();
        EXPECT_TRUE(w.WaitUntil([s] { return closedNow(s); }, 3000)) << "the second Return presses OK";
        // 5003 is the KV_LIEF_MOLK row tour() made for number 103, so OK stored the supplier that
        // was typed.
        EXPECT_EQ(w.Gui([&] { return count(QStringLiteral("select count(*) from KV_NUTZER where I_LIEF_MOLK_AUSW=5003")); }), 1);
        // After a failed check the dialog would still be open at the end of the walk, so it is
        // ended here.
        if (!closedNow(s))
            w.Gui([s] {
                if (auto *d = qobject_cast<QDialog *>(s.data()))
                    d->QDialog::done(QDialog::Rejected);
            });
    });
}

TEST_P(WizardWalk, ImportsAndNewToursStartWhereAPersonBegins)
{
    tour();
    Run([&](Walker &w) {
        // the reorganisation: its one page is counted in full
        w.Post([] { kvWindowMessages::Call(kvWindowMessages::TEntry::Reorganisation, 0, 0); });
        QWidget *r = windowTitled(w, QStringLiteral("Reorganisation"));
        ASSERT_NE(r, nullptr);
        w.Settle(100);
        w.Shot(QStringLiteral("reorganisation"));
        EXPECT_EQ(w.Gui([r] { return counter(r); }), QStringLiteral("Seite 1 von 1"));
        EXPECT_TRUE(w.Gui([r] { return LabelWhole(r, QStringLiteral("Seite ")); })) << "the counter is cut";
        w.Escape();
        w.Settle(100);

        // the additional-analysis import: the folder has its chooser button
        w.Post([] { kvWindowMessages::Call(kvWindowMessages::TEntry::Zusatzanalyse, 0, 0); });
        QWidget *z = windowTitled(w, QStringLiteral("Import Zusatzanalysedatei"));
        ASSERT_NE(z, nullptr);
        w.Settle(100);
        w.Shot(QStringLiteral("zusatzanalyse_import"));
        EXPECT_TRUE(w.Gui([z] {
            QWidget *edit = FieldOf(z, QStringLiteral("Verzeichnis"));
            if (!edit)
                return false;
            const QRect e = ScreenRect(edit);
            // A button counts as beside the field if its middle lies less than one field height
            // off and its left edge runs from 2 pixels before the field's right edge to 19 beyond.
            // With the field ending at 300, that is 298 to 319.
            for (QToolButton *b : z->findChildren<QToolButton *>())
                if (b->isVisible() && b->isEnabled() && qAbs(ScreenRect(b).center().y() - e.center().y()) < e.height() &&
                    ScreenRect(b).left() >= e.right() - 2 && ScreenRect(b).left() - e.right() < 20)
                    return true;
            return false;
        })) << "a folder button beside \"Verzeichnis\"";
        w.Escape();
        w.Settle(100);

        // the municipality import starts in a folder that exists
        w.Post([] { kvWindowMessages::Call(kvWindowMessages::TEntry::Gemeindeschluessel, 0, 0); });
        QWidget *g = windowTitled(w, QStringLiteral("Gemeindeverzeichnis importieren"));
        ASSERT_NE(g, nullptr);
        w.Settle(100);
        w.Shot(QStringLiteral("gemeindeverzeichnis"));
        // Takes the first visible line edit as the folder field; an edit added before it in the
        // wizard would be read in its place.
        const QString folder = w.Gui([g] {
            for (QLineEdit *e : g->findChildren<QLineEdit *>())
                if (e->isVisible())
                    return e->text();
            return QString();
        });
        EXPECT_TRUE(QDir(folder).exists()) << folder.toStdString();
        w.Escape();
        w.Settle(100);

        // "neue Tour": the cursor is in "Molkerei"
        w.Post([] { kvWindowMessages::Call(kvWindowMessages::TEntry::TourNeue, 0, 0); });
        QWidget *t = windowTitled(w, QStringLiteral("Neue Tour"));
        ASSERT_NE(t, nullptr);
        // The focus is read only after the window has settled, as it may still move while the
        // window is being shown.
        w.Settle(150);
        w.Shot(QStringLiteral("neue_tour"));
        EXPECT_EQ(w.Gui([] { return FocusCaption(); }), QStringLiteral("Molkerei"));
        w.Escape();
        w.Settle(100);

        // the tour list: its delete buttons are never drawn as the one Return presses
        w.Post([] { kvWindowMessages::Call(kvWindowMessages::TEntry::AuswTour, 1, 0); });
        QWidget *a = windowTitled(w, QStringLiteral("Tour auswählen"));
        ASSERT_NE(a, nullptr);
        w.Settle(100);
        // the tour's row chosen: its commands are on
        w.Click([a] {
            // Looks for the cell showing 12, the tour number from tour(). Hidden columns are
            // passed over, since a match there has no place on the screen to click. Without a
            // match the rectangle is empty.
            for (QTableView *v : a->findChildren<QTableView *>())
                if (v->isVisible())
                    for (int r = 0; r < v->model()->rowCount(); ++r)
                        for (int c = 0; c < v->model()->columnCount(); ++c)
                            if (!v->isColumnHidden(c) && v->model()->index(r, c).data().toString() == QStringLiteral("12"))
                                return GlobalRect(v->viewport(), v->visualRect(v->model()->index(r, c)));
            return QRect();
        });
        w.Settle(100);
        w.Shot(QStringLiteral("tour_list"));
        // "m. Werten" counts the tour's samples with values, as "Anzahl" counts them all
        EXPECT_EQ(w.Gui([a] {
                      // The column is found by its heading, so its position may change. The
                      // fallback text can never equal "1" and tells a missing column from a wrong
                      // count.
                      for (QTableView *v : a->findChildren<QTableView *>())
                          if (v->isVisible())
                              for (int c = 0; c < v->model()->columnCount(); ++c)
                                  if (!v->isColumnHidden(c) && v->model()->headerData(c, Qt::Horizontal).toString() == QStringLiteral("m. Werten") &&
                                      v->model()->rowCount() > 0)
                                      return v->model()->index(0, c).data().toString();
                      return QStringLiteral("<no column>");
                  }),
                  QStringLiteral("1"));
        // In a Qt dialog an auto-default button becomes the default one as soon as it has the
        // focus, so one look at the start is not enough. The check comes before each Tab: round 0
        // sees the state after the click on the row, round 11 the state after eleven Tabs.
        for (int i = 0; i < 12; ++i) {
            EXPECT_FALSE(w.Gui([a] { return DefaultButtons(a).join(QLatin1Char(',')); }).contains(QStringLiteral("löschen")))
                << "after " << i << " Tab: " << w.Gui([a] { return DefaultButtons(a).join(QLatin1Char(',')); }).toStdString();
            // Keeps a picture of the moment that matters, a delete button holding the focus.
            if (w.Gui([] {
                    auto *b = qobject_cast<QPushButton *>(QApplication::focusWidget());
                    return b && b->text().contains(QStringLiteral("löschen"));
                }))
                w.Shot(QStringLiteral("tour_list_delete_focused"));
            w.Tab();
        }
        w.Escape();
        w.Settle(100);
    });
}

// The login and the about box end at their buttons: no empty strip below them.
TEST_P(WizardWalk, SmallDialogsEndAtTheirButtons)
{
    Run([&](Walker &w) {
        w.Post([] { fm_Anmeldung::Execute(); });
        QWidget *login = windowTitled(w, QStringLiteral("Anmeldung"));
        ASSERT_NE(login, nullptr);
        // The strip can be measured only once frame and layout are final; an earlier look would
        // measure a size that still changes.
        EXPECT_TRUE(w.WaitUntil([login] { return FramedAndLaidOut(login); })) << w.Gui([login] { return FrameAndSize(login); });
        w.Settle(150);
        w.Shot(QStringLiteral("login"));
        // Zero or less passes, so only space left over below the buttons fails.
        EXPECT_LE(w.Gui([login] { return StripBelow(login); }), 0) << "a strip below the login";
        // Escape leaves the login without signing anyone in; the about box further down is closed
        // with Return instead.
        w.Escape();
        w.Settle(100);

        w.Post([] { hvs_tools::ShowFormModal<TfmAbout>(); });
        QWidget *about = windowTitled(w, QStringLiteral("Über ..."));
        ASSERT_NE(about, nullptr);
        EXPECT_TRUE(w.WaitUntil([about] { return FramedAndLaidOut(about); })) << w.Gui([about] { return FrameAndSize(about); });
        w.Settle(150);
        w.Shot(QStringLiteral("about"));
        EXPECT_LE(w.Gui([about] { return StripBelow(about); }), 0) << "a strip below the about box";
        w.Return();
        w.Settle(100);
    });
}

// Without this line the TEST_P bodies above would never run. Each runs once, with the embedded
// database, and fbModeName supplies the ending of the test's name.
INSTANTIATE_TEST_SUITE_P(Embedded, WizardWalk, ::testing::Values(kvtest::FbMode::Embedded), kvtest::fbModeName);

} // namespace

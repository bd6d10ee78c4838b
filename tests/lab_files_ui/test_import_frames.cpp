// The tanker and analyser import wizards driven off screen on a real product database and files
// in a temporary folder; each page is kept as a picture (KV_UI_SHOTS).
#include "database/data/kvMessages.h"
#include "database/product/kvConstPWert.h"
#include "database/product/kvTools.h"
#include "database/product_db.h"
#include "database_dm/dm_test.h"
#include "foundation/Hvs_ini.h"
#include "foundation/kvException.h"
#include "foundation/kvWindowMessages.h"
#include "foundation/ui/fm_Leer.h"
#include "lab/files/ui/fr_DatenLabor.h"
#include "lab/files/ui/fr_DatenTWagen.h"
#include "lab/files/ui/kvFilesEntries.h"
#include "lab/files/ui/lab_files_ui.h"
#include "lab_files_ui/import_frames_db.h"
#include "platform/core/kv_ansi.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/fb/kv_fb_transaction.h"
#include "platform/ui/kv_folderbox.h"
#include "platform/ui/kv_grid.h"
#include "support/kv_test.h"

#include "shell/ui/fm_main.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

using namespace kvtest;

namespace {

// Renders the widget on each call, so a window that cannot be drawn fails the test even when no
// pictures are wanted; the PNG is written only when KV_UI_SHOTS names a folder. grab() paints
// synchronously, so it also works from inside a signal handler or a question callback while an
// import is running.
void KeepPicture(QWidget *w, const QString &name)
{
    const QImage img = w->grab().toImage();
    EXPECT_FALSE(img.isNull());
    if (const QString dir = qEnvironmentVariable("KV_UI_SHOTS"); !dir.isEmpty())
        img.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// Zero-pads a number to a fixed column width: num(7, 4) gives "0007". A number with more digits
// than w is not cut but comes out longer, and would shift the columns behind it, so callers keep
// their values within the width.
QString num(int v, int w)
{
    return QString::number(v).rightJustified(w, QLatin1Char('0'));
}

// Builds a tanker file of fixed-width lines: one header starting with "1" that carries the date,
// then 30 sample lines starting with "8". Sample i gets the number firstLnr + i and the barcode
// bcPrefix plus four digits, so 100 and "1000" give 100 to 129 and 10000000 to 10000029. Tests
// that import several files pass different prefixes to keep the barcodes apart.
QByteArray makFile(const QDate &d, int firstLnr, const QString &bcPrefix)
{
    // The date is spread over the header: month and day stand together, the two-digit year at the
    // end after five blanks. The written columns add up to 38 characters, and the padding brings
    // the line to 50 like the sample lines.
    QStringList lines = {(QStringLiteral("1") + num(1, 4) + num(2, 4) + num(3, 4) + QString(6, u' ') + num(4, 4) +
                          num(d.month(), 2) + num(d.day(), 2) + QStringLiteral("0600") + QString(5, u' ') + num(d.year() % 100, 2))
                             .leftJustified(50, u' ')};
    for (int i = 0; i < 30; ++i)
        lines << (QStringLiteral("8") + num(firstLnr + i, 6) + QStringLiteral("0610") + bcPrefix + num(i, 4) + QString(3, u' ') +
                  QStringLiteral("040") + QStringLiteral("001000"))
                     .leftJustified(50, u' ');
    // Lines are separated by CR LF with none after the last one, and the text is turned into ANSI
    // bytes because that is what gets written to disk.
    return kv::toAnsi(lines.join(QStringLiteral("\r\n")));
}

// One analyser record of exactly 14 bytes for a three-character code: the code, a blank and the
// value right-aligned in ten columns. The final left(14) keeps the size fixed by cutting a longer
// value at its end, so values must not exceed ten characters.
QByteArray labRec(const char *code, const QByteArray &value)
{
    return (QByteArray(code) + ' ' + value.rightJustified(10, ' ')).left(14);
}

// Builds an analyser file: a header of 384 bytes (128 with the type code, 252 starting with the
// date record, 4 blanks), then 20 samples of three 14-byte records each. That makes 384 + 20 * 42
// = 1224 bytes without line breaks, so a change to any padding moves everything behind it. The
// type code stands in the header, the value code in each sample.
QByteArray labFile(const char *typeCode, const char *valueCode)
{
    const QByteArray udatum = QDate::currentDate().toString(QStringLiteral("ddMMyy")).toLatin1();
    QByteArray b = (QByteArray("Lauf ") + typeCode).leftJustified(128, ' ') + labRec("#66", udatum).leftJustified(252, ' ') + "    ";
    // The samples are numbered 1 to 20 and carry 77001001 to 77001020, outside the barcode ranges
    // the tests give to makFile. The value is written with a decimal comma.
    for (int i = 1; i <= 20; ++i)
        b += labRec("#F3", QByteArray::number(i)) + labRec("#69", "7700" + QByteArray::number(1000 + i)) +
             labRec(valueCode, "4,1");
    return b;
}

// Creates or overwrites the file; the QFile closes it on leaving the function. The ASSERT ends
// only this helper, not the calling test, which goes on with the failure recorded.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Runs `open` while each frame dialog it shows is handed to `handle` once (with its place in the
// row, from 0), as the dialogs come one after the other; the titles of the dialogs shown.
QStringList DriveDialogs(int count, const std::function<void(TfmLeer &, int)> &handle, const std::function<void()> &open)
{
    // The titles double as the memory of which dialogs were handled: a dialog is recognised by its
    // window title, so two windows with the same title would count as one. The size of the list is
    // also the position passed to the handler.
    QStringList titles;
    QObject alive; // no step after the return
    // Polls for the active modal dialog. It schedules its next round only after the handler has
    // returned, so no second step can start while the handler itself processes events. Modal
    // windows that are not a TfmLeer are passed over and looked at again 20 ms later.
    std::function<void()> step = [&] {
        auto *dlg = qobject_cast<TfmLeer *>(QApplication::activeModalWidget());
        if (dlg && !titles.contains(dlg->windowTitle())) {
            titles << dlg->windowTitle();
            try {
                handle(*dlg, int(titles.size()) - 1);
            } catch (const std::exception &e) {
                // a failure the dialog did not catch: told, and the dialog ended, not left waiting
                ADD_FAILURE() << dlg->windowTitle().toStdString() << ": " << e.what();
                dlg->reject();
            }
        }
        // Polling stops once the expected number of dialogs has been seen. If fewer appear, the
        // timer still pending at the return is dropped together with its context object; otherwise
        // it would run with references to locals that are gone.
        if (titles.size() < count)
            QTimer::singleShot(20, &alive, step);
    };
    // The first step has to be queued before open(), because open() returns only after the dialogs
    // have ended and the steps run from the event loop of those dialogs.
    QTimer::singleShot(20, &alive, step);
    open();
    return titles;
}

} // namespace

// Walks the tanker wizard through all its pages with three files: one too old, one good and one
// that is no tanker file. ButtonClick(1) is the step forward; on the file page it runs the whole
// import before it returns, so the results can be checked on the next line.
TEST_F(ImportFrames, TankerWizardImportsAndListsRefusedFiles)
{
    // With the limit at 10, the file dated 20 days back triggers the age question and today's file
    // does not. The prefixes a_, b_ and c_ fix the order in which the refused files are expected
    // further down.
    p_->exec(QStringLiteral("update KV_LABOR set ALTER_PROBENAHME=10 where ID=1"));
    writeFile(QDir(folder()).filePath(QStringLiteral("a_alt.dat")), makFile(QDate::currentDate().addDays(-20), 100, QStringLiteral("1000")));
    writeFile(QDir(folder()).filePath(QStringLiteral("b_neu.dat")), makFile(QDate::currentDate(), 200, QStringLiteral("2000")));
    writeFile(QDir(folder()).filePath(QStringLiteral("c_fremd.txt")), "keine Tankwagendatei\r\n");
    QDir().mkpath(QDir(folder()).filePath(QStringLiteral("unterordner")));

    TfmLeer dlg;
    dlg.setWindowTitle(QStringLiteral("Tankwagendaten übernehmen"));
    auto *fr = new TfrDatenTWagen(p_->db, 1, archive(), &dlg);
    dlg.SetFrame(fr);
    fr->DoInit();
    dlg.resize(600, 440);
    dlg.show();
    EXPECT_FALSE(fr->edMolkerei->isEnabled()); // "TWagen Molk" is off
    fr->cbTWagen->setFolder(tmp_.file(QStringLiteral("fehlt")));
    // A refused step throws to the caller and leaves the wizard on its page, so the same window
    // can be used again with a valid folder.
    EXPECT_THROW(fr->Wizard()->ButtonClick(1), EkvExceptionEingabe);
    EXPECT_EQ(fr->Wizard()->ActivePage(), fr->wpVerzTWagen); // the folder does not exist
    fr->cbTWagen->setFolder(folder());
    KeepPicture(&dlg, QStringLiteral("twagen_1_verzeichnis"));
    fr->Wizard()->ButtonClick(1);
    ASSERT_EQ(fr->Wizard()->ActivePage(), fr->wpAuswDateien());
    EXPECT_EQ(fr->lbDaten()->count(), 3); // the subfolder is no file
    // Going forward also stores the chosen folder in the settings, where it is read back here.
    EXPECT_EQ(kvTools::GetVerzeichnis(0, 0), folder());
    KeepPicture(&dlg, QStringLiteral("twagen_2_dateien"));

    // the old file asks; the question comes while the import runs with the buttons off
    bool cancelEnabled = true;
    QString question;
    // Answering no makes the old file a refused one. The callback holds references to locals of
    // this test; the fixture's TearDown puts the saved presenter back after the test body has
    // ended.
    kvMessages::Presenter().YesNo = [&](const QString &q) {
        question = q;
        cancelEnabled = fr->Wizard()->BtnCancel()->Button()->isEnabled();
        KeepPicture(&dlg, QStringLiteral("twagen_3_uebernahme"));
        return false;
    };
    fr->Wizard()->ButtonClick(1);
    EXPECT_FALSE(cancelEnabled);
    EXPECT_TRUE(question.startsWith(QStringLiteral("Tankwagendatei \"a_alt.dat\" ist vom")));
    ASSERT_EQ(fr->Wizard()->ActivePage(), fr->wpFehler());
    EXPECT_EQ(fr->Wizard()->BtnCancel()->Caption(), QStringLiteral("&Ende"));
    // Two of three files are refused: the old one through the answered question, the text file
    // through its content. Only the 30 samples of b_neu.dat reach the database, while the overall
    // bar still ends at its maximum because refused files count as processed.
    ASSERT_EQ(fr->Rows().RecordCount(), 2);
    fr->Rows().First();
    EXPECT_EQ(fr->Rows().FieldByName(QStringLiteral("DATEI"))->AsString(), QStringLiteral("a_alt.dat"));
    EXPECT_EQ(fr->Rows().FieldByName(QStringLiteral("MELDUNG"))->AsString(), QStringLiteral("Tankwagendatei zu alt"));
    fr->Rows().Next();
    EXPECT_EQ(fr->Rows().FieldByName(QStringLiteral("MELDUNG"))->AsString(), QStringLiteral("keine Tankwagendatei"));
    EXPECT_EQ(fr->pbAlle()->value(), fr->pbAlle()->maximum());
    EXPECT_EQ(p_->count(QStringLiteral("select count(*) from KV_PROBE")), 30);
    // above the refused files: what was taken, the tour and the file by name, and where all three went
    EXPECT_EQ(fr->lErgebnis()->text().toStdString(), (QStringLiteral("1 von 3 Dateien übernommen: 1 Tour mit 30 Proben.\nTouren: Tour 1, %1\n"
                                                                   "Dateien: b_neu.dat\nDie Dateien wurden verschoben nach: ")
                                                        .arg(QDate::currentDate().toString(QStringLiteral("dd.MM.yy"))) +
                                                    archiveDay(QStringLiteral("TWagen")))
                                                       .toStdString());
    EXPECT_TRUE(fr->lErgebnis()->isVisible());
    EXPECT_TRUE(fr->Grid()->isVisible());
    KeepPicture(&dlg, QStringLiteral("twagen_4_fehler"));
}

// A tour none of whose suppliers is known has no dairy: the last page names it on its own below
// what was taken; a tour whose suppliers were found is not named.
TEST_F(ImportFrames, TheLastPageNamesToursWithoutDairy)
{
    // Draws a new ID from the database's generator on each call. The dairy and its address row
    // share one ID, and so do the supplier and its address row.
    auto id = [this] { return p_->scalar(QStringLiteral("select gen_id(KV_ID,1) from RDB$DATABASE")).toInt(); };
    const int dairy = id(), supplier = id();
    p_->exec(QStringLiteral("insert into KV_ADRESSE(ID,KURZ,JOB) values(%1,'M7',0)").arg(dairy));
    p_->exec(QStringLiteral("insert into KV_MOLKEREI(ID,NUMMER,AKTIV,ANMELDUNG,JOB) values(%1,7,1,'2020-01-01',0)").arg(dairy));
    p_->exec(QStringLiteral("insert into KV_ADRESSE(ID,KURZ,JOB) values(%1,'L100',0)").arg(supplier));
    p_->exec(QStringLiteral("insert into KV_LIEFERANT(ID,ANMELDUNG,MOLKEREI,JOB) values(%1,'2020-01-01',%2,0)").arg(supplier).arg(dairy));
    // Links the supplier to the dairy under the number 100. That is the number of the first sample
    // in a_bekannt.dat (100 to 129), and this single match is enough to give the tour its dairy;
    // b_fremd.dat runs from 300 to 329 and finds nobody.
    p_->exec(QStringLiteral("insert into KV_LIEF_MOLK(ID,MOLKEREI,LIEFERANT,NUMMER,ANMELDUNG,AKTIV,JOB) "
                            "values(gen_id(KV_LIEF_MOLK,1),%1,%2,100,'2020-01-01',1,0)").arg(dairy).arg(supplier));
    writeFile(QDir(folder()).filePath(QStringLiteral("a_bekannt.dat")), makFile(QDate::currentDate(), 100, QStringLiteral("1000")));
    writeFile(QDir(folder()).filePath(QStringLiteral("b_fremd.dat")), makFile(QDate::currentDate(), 300, QStringLiteral("3000")));
    TfmLeer dlg;
    auto *fr = new TfrDatenTWagen(p_->db, 1, archive(), &dlg);
    dlg.SetFrame(fr);
    fr->DoInit();
    dlg.show();
    fr->cbTWagen->setFolder(folder());
    fr->Wizard()->ButtonClick(1);
    fr->Wizard()->ButtonClick(1);
    ASSERT_EQ(fr->Wizard()->ActivePage(), fr->wpFehler());
    // Both tours read "Tour 1" with today's date, so the hint alone cannot tell which one is
    // meant. This count shows that exactly one tour got the dairy, and the exact comparison of the
    // hint shows that exactly one is named.
    EXPECT_EQ(p_->count(QStringLiteral("select count(*) from KV_TOUR where MOLKEREI=%1").arg(dairy)), 1);
    EXPECT_EQ(fr->lHinweis()->text().toStdString(),
              QStringLiteral("Ohne Molkerei (kein Lieferant der Tour gefunden): Tour 1, %1")
                  .arg(QDate::currentDate().toString(QStringLiteral("dd.MM.yy")))
                  .toStdString());
    EXPECT_TRUE(fr->lHinweis()->isVisible());
    EXPECT_TRUE(fr->lErgebnis()->text().startsWith(QStringLiteral("2 von 2 Dateien übernommen: 2 Touren mit 60 Proben.")))
        << fr->lErgebnis()->text().toStdString();
}

// Ticks only the first kind and offers one MSC and one BSC file from a shared folder. Both files
// are listed for selection; the kind is checked only during the import, where the BSC file is
// refused.
TEST_F(ImportFrames, AnalyserWizardRefusesKindsNotTicked)
{
    kvTools::SetVerzeichnis(1, 1, folder()); // MSC and BSC share the folder
    kvTools::SetVerzeichnis(1, 2, folder());
    writeFile(QDir(folder()).filePath(QStringLiteral("msc_01.lab")), labFile("#01", "#01"));
    writeFile(QDir(folder()).filePath(QStringLiteral("bsc_01.lab")), labFile("#DD", "#DD"));

    TfmLeer dlg;
    dlg.setWindowTitle(QStringLiteral("Labordaten übernehmen"));
    auto *fr = new TfrDatenLabor(p_->db, 1, archive(), &dlg);
    dlg.SetFrame(fr);
    fr->DoInit();
    dlg.resize(600, 440);
    dlg.show();
    // every kind starts ticked the first time; unticked, they are refused
    for (QCheckBox *c : fr->Arten) {
        EXPECT_TRUE(c->isChecked()) << c->text().toStdString();
        c->setChecked(false);
    }
    // Written as try and catch instead of EXPECT_THROW because the message text is checked too.
    // The ADD_FAILURE is reached only when the step forward did not throw.
    try {
        fr->Wizard()->ButtonClick(1);
        ADD_FAILURE() << "no kind ticked, but the page changed";
    } catch (const EkvExceptionEingabe &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Es wurde keine Labordatenart ausgewählt."));
    }
    EXPECT_EQ(fr->Wizard()->ActivePage(), fr->wpVerz);
    fr->Arten[0]->setChecked(true);
    KeepPicture(&dlg, QStringLiteral("labor_1_arten"));
    fr->Wizard()->ButtonClick(1);
    ASSERT_EQ(fr->Wizard()->ActivePage(), fr->wpAuswDateien());
    // Two kinds point to the same folder, yet each file is listed once.
    EXPECT_EQ(fr->lbDaten()->count(), 2);
    KeepPicture(&dlg, QStringLiteral("labor_2_dateien"));
    fr->Wizard()->ButtonClick(1);
    ASSERT_EQ(fr->Wizard()->ActivePage(), fr->wpFehler());
    ASSERT_EQ(fr->Rows().RecordCount(), 1);
    fr->Rows().First();
    EXPECT_EQ(fr->Rows().FieldByName(QStringLiteral("DATEI"))->AsString(), QStringLiteral("bsc_01.lab"));
    EXPECT_EQ(fr->Rows().FieldByName(QStringLiteral("MELDUNG"))->AsString(), QStringLiteral("BSC-Datei"));
    // Only the 20 samples of the MSC file are stored. The refused BSC file leaves the import
    // folder as well, which is why the folder is empty and the result text names an archive folder
    // for each of the two kinds.
    EXPECT_EQ(p_->count(QStringLiteral("select count(*) from KV_BATCHPROBE")), 20);
    EXPECT_TRUE(QDir(folder()).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(fr->lErgebnis()->text(), QStringLiteral("1 von 2 Dateien übernommen: 20 Proben, davon 0 einer Tour zugeordnet.\n"
                                                    "Dateien: msc_01.lab\nDie Dateien wurden verschoben nach: ") +
                                         archiveDay(QStringLiteral("Labor/BSC")) + QStringLiteral(", ") + archiveDay(QStringLiteral("Labor/MSC")));
    KeepPicture(&dlg, QStringLiteral("labor_4_fehler"));
    // The run passes over the import page before the test can look at it, so the page is brought
    // back afterwards just for its picture; hence number 3 is taken after number 4.
    fr->Wizard()->ShowPage(fr->wpUebernahme());
    KeepPicture(&dlg, QStringLiteral("labor_3_uebernahme"));
}

// "alle Dateien" comes back as the user left it in the last window of the same kind; each kind
// keeps its own.
TEST_F(ImportFrames, AllFilesComesBackAsLeftPerKind)
{
    // Creates a wizard, hands it to the caller and destroys it on return, so whatever the next
    // call finds has come through the settings and not from a living window. The cast gives both
    // branches of the conditional the common base type.
    auto open = [&](bool tanker, const std::function<void(TkvDatenWizard &)> &use) {
        TfmLeer dlg;
        TkvDatenWizard *fr = tanker ? static_cast<TkvDatenWizard *>(new TfrDatenTWagen(p_->db, 1, archive(), &dlg))
                                    : new TfrDatenLabor(p_->db, 1, archive(), &dlg);
        dlg.SetFrame(fr);
        fr->DoInit();
        use(*fr);
    };
    open(false, [](TkvDatenWizard &fr) {
        EXPECT_TRUE(fr.cbAlleDateien()->isChecked());
        // click() is used because it sends the clicked signal as a user's click does; setChecked()
        // would not.
        fr.cbAlleDateien()->click();
    });
    open(false, [](TkvDatenWizard &fr) { EXPECT_FALSE(fr.cbAlleDateien()->isChecked()); });
    open(true, [](TkvDatenWizard &fr) {
        EXPECT_TRUE(fr.cbAlleDateien()->isChecked());
        // Two clicks bring the box back to ticked, so the tanker stores a ticked state of its own
        // after the analyser has stored an unticked one. The last two windows then show that
        // neither overwrote the other.
        fr.cbAlleDateien()->click();
        fr.cbAlleDateien()->click();
    });
    open(true, [](TkvDatenWizard &fr) { EXPECT_TRUE(fr.cbAlleDateien()->isChecked()); });
    open(false, [](TkvDatenWizard &fr) { EXPECT_FALSE(fr.cbAlleDateien()->isChecked()); });
}

// Checks that the three import entries are registered and that OK on the tanker dialog leads to
// the analyser dialog. No file is imported; the dialogs are only shown, pictured and ended.
TEST_F(ImportFrames, EntryRoutinesOpenTheDialogs)
{
    kvFilesEntries::RegisterEntries();
    for (auto e : {kvWindowMessages::TEntry::TankLabordaten, kvWindowMessages::TEntry::Tankwagen, kvWindowMessages::TEntry::Labor})
        EXPECT_TRUE(kvWindowMessages::IsRegistered(e));
    const QStringList titles = DriveDialogs(
        2,
        [](TfmLeer &d, int i) {
            KeepPicture(&d, QStringLiteral("entry_%1").arg(i + 1));
            // OK on the first dialog shows the second one
            if (i == 0)
                d.SetModalResult(mrOk);
            else
                d.close();
        },
        [&] { lab_files_ui::ShowTankLabordaten(p_->db, 1, archive()); });
    EXPECT_EQ(titles, QStringList({QStringLiteral("Tankwagendaten übernehmen"), QStringLiteral("Labordaten übernehmen")}));
    // The registrations are global to the program, so they are removed again to keep them from
    // reaching the tests that follow.
    kvWindowMessages::UnregisterAll();
}

// An ADIS tanker file of one sample whose tour (40000) is beyond its column.
QByteArray adisTankerTourTooBig(const QDate &d)
{
    // The definition line announces five columns, and the widths in it (06, 08, 04, 08, 06) must
    // match the values written below: number, date, time, barcode and tour. Changing the length of
    // a value means changing its width here too.
    const QString def = QStringLiteral("DN884510" "00804014060" "00804316080" "00804319040" "00804396080" "00804824060");
    const QString line = QStringLiteral("VN884510") + num(101, 6) + d.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("0610") +
                         QStringLiteral("11111111") + QStringLiteral("040000");
    return kv::toAnsi(def + QStringLiteral("\r\n") + line + QStringLiteral("\r\n"));
}

// Three tanker files, the middle one refused for a value beyond its column: the third is imported
// all the same, the refusal is listed with its German reason and its file stays; "&Ende" on the
// error page lets the combined import go on to the analyser files.
TEST_F(ImportFrames, ARefusedTankerFileIsListedAndTheRunGoesOn)
{
    writeFile(QDir(folder()).filePath(QStringLiteral("a_tour.dat")), makFile(QDate::currentDate(), 100, QStringLiteral("1000")));
    writeFile(QDir(folder()).filePath(QStringLiteral("b_gross.ads")), adisTankerTourTooBig(QDate::currentDate()));
    writeFile(QDir(folder()).filePath(QStringLiteral("c_tour.dat")), makFile(QDate::currentDate(), 300, QStringLiteral("3000")));
    // The handler only collects into these locals, and the checks follow after DriveDialogs has
    // returned; an ASSERT inside the handler would leave just the handler and not the test.
    QStringList refused;
    bool errorPage = false;
    const QStringList titles = DriveDialogs(
        2,
        [&](TfmLeer &dlg, int) {
            auto *fr = qobject_cast<TfrDatenTWagen *>(dlg.Frame());
            // The analyser dialog has a different frame, so the cast yields null and the dialog is
            // simply closed. That it appeared at all is recorded by its title.
            if (!fr) {
                dlg.close();
                return;
            }
            fr->cbTWagen->setFolder(folder());
            fr->Wizard()->ButtonClick(1);
            fr->Wizard()->ButtonClick(1);
            errorPage = fr->Wizard()->ActivePage() == fr->wpFehler();
            for (fr->Rows().First(); !fr->Rows().Eof(); fr->Rows().Next())
                refused << fr->Rows().FieldByName(QStringLiteral("DATEI"))->AsString() + QStringLiteral(": ") +
                               fr->Rows().FieldByName(QStringLiteral("MELDUNG"))->AsString();
            KeepPicture(&dlg, QStringLiteral("twagen_5_abgelehnt"));
            if (dlg.isVisible())
                fr->Wizard()->BtnCancel()->Button()->click(); // "&Ende"
        },
        [&] { lab_files_ui::ShowTankLabordaten(p_->db, 1, archive()); });
    EXPECT_TRUE(errorPage);
    EXPECT_EQ(refused, QStringList{QStringLiteral("b_gross.ads: Datei \"b_gross.ads\", Datensatz 1 (Barcode 11111111): Der Wert "
                                                  "40000 für \"Tour\" liegt außerhalb des zulässigen Bereichs von -32768 bis 32767.")});
    EXPECT_EQ(titles, QStringList({QStringLiteral("Tankwagendaten übernehmen"), QStringLiteral("Labordaten übernehmen")}));
    // 30 samples each from the first and the third file; nothing of the refused file is stored.
    EXPECT_EQ(p_->count(QStringLiteral("select count(*) from KV_PROBE")), 60);
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files), QStringList{QStringLiteral("b_gross.ads")});
}

// After a clean tanker run, closing its window (the title bar's button) ends it as "&Ende" does:
// what it took stays and the analyser files follow; closed before an import, the analyser step
// ends the sequence without anything.
TEST_F(ImportFrames, ClosingTheFinishedTankerWindowGoesOnToTheAnalyser)
{
    writeFile(QDir(folder()).filePath(QStringLiteral("a_tour.dat")), makFile(QDate::currentDate(), 100, QStringLiteral("1000")));
    // The sequence lambda runs twice and reads this flag: first with an import before the window
    // is closed, then with the window closed at once on its folder page.
    bool import = true, lastPage = false;
    const auto sequence = [&] {
        return DriveDialogs(
            2,
            [&](TfmLeer &dlg, int) {
                if (auto *fr = qobject_cast<TfrDatenTWagen *>(dlg.Frame()); fr && import) {
                    fr->cbTWagen->setFolder(folder());
                    fr->Wizard()->ButtonClick(1);
                    fr->Wizard()->ButtonClick(1);
                    lastPage = fr->Wizard()->ActivePage() == fr->wpFehler();
                }
                dlg.close();
            },
            [&] { lab_files_ui::ShowTankLabordaten(p_->db, 1, archive()); });
    };
    EXPECT_EQ(sequence(), QStringList({QStringLiteral("Tankwagendaten übernehmen"), QStringLiteral("Labordaten übernehmen")}));
    EXPECT_TRUE(lastPage);
    EXPECT_EQ(p_->count(QStringLiteral("select count(*) from KV_PROBE")), 30);
    EXPECT_TRUE(QDir(folder()).entryList(QDir::Files).isEmpty());
    // closed on its folder page, the window is a cancel and nothing follows
    import = false;
    lastPage = false;
    // Only one dialog appears although the driver waits for two; its pending timer ends with the
    // call. The single title is the proof that the analyser step was not opened.
    EXPECT_EQ(sequence(), QStringList({QStringLiteral("Tankwagendaten übernehmen")}));
    EXPECT_FALSE(lastPage);
}

// The menu's way in: the registered routine on the central data module, both wizards driven to
// their end; the result tells the menu whether the dialogs closed with OK.
TEST(ImportEntries, TankerThenAnalyserFromTheMainMenu)
{
    FbDatabase fb(FbMode::Embedded);
    OwnSettings settings;
    // the menu's import entries ask for rights level 2
    settings.ini.WriteString(QStringLiteral("Nutzer"), QStringLiteral("Signum"), QStringLiteral("ADM"));
    RecordedBoxes boxes;
    DmDB dm(fb, freshProductDatabase(fb, QStringLiteral("entries")));
    ASSERT_TRUE(dm->DataModuleCreate()) << boxes.shown.join('\n').toStdString();
    TempDir tmp;
    const QString tw = tmp.file(QStringLiteral("tw")), lab = tmp.file(QStringLiteral("lab"));
    QDir().mkpath(tw);
    QDir().mkpath(lab);
    // The menu action takes no folders as arguments, so the analyser's folder and the archive are
    // stored in the settings beforehand. The tanker folder is chosen on the wizard's page by the
    // driver below.
    kvTools::SetVerzeichnis(1, 1, lab);
    kvTools::SetVerzeichnis(1, 5, tmp.file(QStringLiteral("archiv")));
    {
        // The set-up rows are committed before any window opens, because other transactions do not
        // see uncommitted rows.
        kv::fb::Transaction t(dm->db, "test", "t");
        // the laboratory takes over fat, protein and cells: without kinds an analyser file is refused
        QStringList sqls{QStringLiteral("update KV_LABOR set ALTER_PROBENAHME=10 where ID=1"),
                         QStringLiteral("insert into KV_PUEBERN(ID,ADRESSE,JOB) values(9001,1,0)")};
        for (int k : {1, 2, 5})
            sqls << QStringLiteral("insert into KV_PUEBERN_ART(ID,PUEBERN,ART,AKTIV,JOB) values(%1,9001,%2,1,0)").arg(9100 + k).arg(k);
        for (int k = 1; k <= kvConstPWert::KindCount; ++k)
            if (kvConstPWert::Kinds[k - 1].Scan > 0 && kvConstPWert::DefaultScanCode(k) > 0)
                sqls << QStringLiteral("update or insert into KV_SCHL_PWERT(ID,NAME,SCAN,SCANCODE,AKTIV,JOB) values(%1,'K%1',1,%2,1,0) matching(ID)")
                            .arg(k).arg(kvConstPWert::DefaultScanCode(k));
        for (const QString &sql : sqls) {
            kv::fb::Statement st(dm->db, t, sql);
            st.execute();
        }
        t.commit();
    }
    // Again 20 days old against a limit of 10, but here the question is answered with yes, so the
    // file is imported and nothing is refused.
    writeFile(QDir(tw).filePath(QStringLiteral("tour_alt.dat")), makFile(QDate::currentDate().addDays(-20), 300, QStringLiteral("3000")));
    writeFile(QDir(lab).filePath(QStringLiteral("msc_02.lab")), labFile("#01", "#01"));
    kvFilesEntries::RegisterEntries();

    QStringList pictures;
    QList<bool> cancelWhileImporting;
    // the import page once its bar has moved: progress shown, Cancel off
    auto watchImport = [&](TkvDatenWizard *fr, QWidget *dlg, const QString &name) {
        QObject::connect(fr->pbDaten(), &QProgressBar::valueChanged, dlg, [&, fr, dlg, name](int v) {
            if (v > 0 && !pictures.contains(name)) {
                pictures << name;
                cancelWhileImporting << fr->Wizard()->BtnCancel()->Button()->isEnabled();
                KeepPicture(dlg, name);
            }
        });
    };
    QString question;
    kvMessages::Presenter().YesNo = [&](const QString &q) {
        question = q;
        return true;
    };
    QStringList refused, taken;
    QList<bool> listShown;
    // every run ends on its last page: what it took noted, any refused file too, and "&Ende"
    auto endAtLastPage = [&](TkvDatenWizard *fr, TfmLeer *dlg) {
        if (fr->Wizard()->ActivePage() != fr->wpFehler()) {
            ADD_FAILURE() << dlg->windowTitle().toStdString() << ": the run did not end on its last page";
            dlg->reject();
            return;
        }
        // what was taken, without the folders
        taken << fr->lErgebnis()->text().section(QStringLiteral("\nDie Dateien wurden verschoben"), 0, 0);
        listShown << fr->Grid()->isVisible();
        for (fr->Rows().First(); !fr->Rows().Eof(); fr->Rows().Next())
            refused << fr->Rows().FieldByName(QStringLiteral("DATEI"))->AsString() + QStringLiteral(": ") +
                           fr->Rows().FieldByName(QStringLiteral("MELDUNG"))->AsString();
        KeepPicture(dlg, QStringLiteral("menu_%1_4_ende").arg(taken.size()));
        fr->Wizard()->BtnCancel()->Button()->click(); // "&Ende"
    };
    // Tells the two wizards apart by the type of their frame, so it serves both dialogs of the
    // sequence and does not need their position.
    auto drive = [&](TfmLeer &dlg, int) {
        if (auto *fr = qobject_cast<TfrDatenTWagen *>(dlg.Frame())) {
            fr->cbTWagen->setFolder(tw);
            KeepPicture(&dlg, QStringLiteral("menu_twagen_1_verzeichnis"));
            fr->Wizard()->ButtonClick(1);
            KeepPicture(&dlg, QStringLiteral("menu_twagen_2_dateien"));
            watchImport(fr, &dlg, QStringLiteral("menu_twagen_3_uebernahme"));
            fr->Wizard()->ButtonClick(1); // imports, then says what it took
            endAtLastPage(fr, &dlg);
        } else if (auto *fr = qobject_cast<TfrDatenLabor *>(dlg.Frame())) {
            for (QCheckBox *c : fr->Arten)
                c->setChecked(false);
            fr->Arten[0]->setChecked(true);
            KeepPicture(&dlg, QStringLiteral("menu_labor_1_arten"));
            fr->Wizard()->ButtonClick(1);
            KeepPicture(&dlg, QStringLiteral("menu_labor_2_dateien"));
            watchImport(fr, &dlg, QStringLiteral("menu_labor_3_uebernahme"));
            fr->Wizard()->ButtonClick(1);
            endAtLastPage(fr, &dlg);
        }
    };
    QStringList titles;
    {
        // from the running program's menu
        TfmMain main;
        main.OnAfterCreate = nullptr; // the login is the test's
        main.AfterLogin();
        QAction *a = main.Action(QStringLiteral("acTankLabordaten"));
        ASSERT_NE(a, nullptr);
        ASSERT_TRUE(a->isEnabled());
        titles = DriveDialogs(2, drive, [a] { a->trigger(); });
    }
    EXPECT_EQ(refused, QStringList());
    // Both results are compared as one text joined by "|". The tour carries the file's date of 20
    // days ago, not today's. None of the 20 analyser samples is assigned to a tour: their numbers
    // start with 7700, the tanker barcodes with 3000.
    EXPECT_EQ(taken.join(u'|').toStdString(),
              QStringLiteral("1 von 1 Datei übernommen: 1 Tour mit 30 Proben.\nTouren: Tour 1, %1\nDateien: tour_alt.dat|"
                             "1 von 1 Datei übernommen: 20 Proben, davon 0 einer Tour zugeordnet.\nDateien: msc_02.lab")
                  .arg(QDate::currentDate().addDays(-20).toString(QStringLiteral("dd.MM.yy")))
                  .toStdString());
    EXPECT_EQ(listShown, QList<bool>({false, false})) << "no refused file: no list of them";
    EXPECT_EQ(titles, QStringList({QStringLiteral("Tankwagendaten übernehmen"), QStringLiteral("Labordaten übernehmen")}));
    // Both names present means that the progress bar moved in each of the two imports; the next
    // check shows that Cancel was off at that moment.
    EXPECT_EQ(pictures, QStringList({QStringLiteral("menu_twagen_3_uebernahme"), QStringLiteral("menu_labor_3_uebernahme")}));
    EXPECT_EQ(cancelWhileImporting, QList<bool>({false, false}));
    EXPECT_TRUE(question.startsWith(QStringLiteral("Tankwagendatei \"tour_alt.dat\" ist vom")));
    {
        kv::fb::Transaction t(dm->db, "test", "t");
        kv::fb::Statement probes(dm->db, t, QStringLiteral("select count(*) from KV_PROBE"));
        EXPECT_EQ(probes.scalar().toInt(), 30);
        probes.close();
        kv::fb::Statement batch(dm->db, t, QStringLiteral("select count(*) from KV_BATCHPROBE"));
        EXPECT_EQ(batch.scalar().toInt(), 20);
    }
    EXPECT_TRUE(QDir(tw).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(QDir(lab).entryList(QDir::Files).isEmpty());

    // closed without OK: the menu learns nothing was done
    std::function<void()> closeIt = [&] {
        if (QWidget *w = QApplication::activeModalWidget())
            w->close();
        else
            QTimer::singleShot(20, closeIt);
    };
    for (auto e : {kvWindowMessages::TEntry::Tankwagen, kvWindowMessages::TEntry::Labor}) {
        QTimer::singleShot(20, closeIt);
        EXPECT_EQ(kvWindowMessages::Call(e), 0);
    }
    kvWindowMessages::UnregisterAll();
}

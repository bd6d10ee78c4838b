// The dialogs of the database tools, driven as a user would on a real database. KV_UI_SHOTS
// keeps their pictures.
#include "database/tools/ui/fm_DB_pruefen.h"
#include "database/tools/ui/fm_Datensicherung.h"
#include "database/tools/ui/fm_Reorganisation.h"
#include "database/product/kvListe.h"
#include "foundation/ui/hvsWizard.h"
#include "platform/ui/kv_folderbox.h"
#include "platform/ui/kv_gui_test.h"
#include "tools_db.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>

using namespace kvtest;
using namespace kvguitest;

namespace {

// The settings file goes into the test folders of QStandardPaths, never the user's own.
const bool kTestPaths = (QStandardPaths::setTestModeEnabled(true), true);

// Does nothing unless KV_UI_SHOTS names a folder, which is created if needed. The tests can thus
// call it anywhere without affecting their result.
void toolShot(QWidget *w, const char *name)
{
    if (const QString dir = qEnvironmentVariable("KV_UI_SHOTS"); !dir.isEmpty()) {
        QDir().mkpath(dir);
        w->grab().save(QDir(dir).filePath(QString::fromLatin1(name) + QStringLiteral(".png")));
    }
}

// Runs fn once the window's modal loop is running, then the loop itself; the modal result.
int runModal(THvsForm &form, std::function<void()> fn)
{
    // A timer of 0 ms fires when the event loop next runs, which is inside ShowModal().
    // ShowModal() blocks until the window closes, so fn must bring that about, and the locals it
    // captures by reference stay alive meanwhile.
    QTimer::singleShot(0, &form, [fn = std::move(fn)] { fn(); });
    return form.ShowModal();
}

class ToolWindows : public ToolsDbTest {};

TEST_P(ToolWindows, DatePruefenWritesTheReportAndEndsWithOk)
{
    // The year 1899 is the implausible date the check has to find, and ID 101 identifies the row
    // in the report.
    p().exec(QStringLiteral("insert into KV_PROBE(ID,LIEF_MOLK,PDATUM,STATUS,JOB) values(101,0,'1899-06-01 10:00:00',0,0)"));
    TempDir dir;
    // The clock is passed in as a function, so the window sees a fixed day, and the report goes to
    // the test's own folder.
    TfmDB_pruefen form(nullptr, p().def, p().db, [] { return QDate(2017, 6, 1); }, dir.path());
    BoxRecorder boxes;
    const int result = runModal(form, [&] {
        toolShot(&form, "fmDB_pruefen");
        form.btnStart->click();
    });
    // Nothing but the start button was clicked, so the window closes itself with OK when the check
    // is done.
    EXPECT_EQ(result, mrOk);
    EXPECT_FALSE(form.btnStart->isEnabled());
    EXPECT_EQ(form.pbTabellen->value(), form.pbTabellen->maximum());
    ASSERT_TRUE(QFileInfo(form.ReportFile()).isFile());
    EXPECT_EQ(QFileInfo(form.ReportFile()).path(), dir.path());
    // the box names the report, or the user never finds it
    EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("Die Datenprüfung ist abgeschlossen.\nDas Protokoll steht in der Datei\n") +
                                       form.ReportFile()});
    QFile f(form.ReportFile());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // the seeded job 0 is of today: its year corrects the sample's
    const QByteArray report = f.readAll();
    // The report shows the date as day.month.year while the statement writes month/day/year. The
    // comparison stops before the new year, which depends on the day of the run, and the next
    // check resumes right after it.
    EXPECT_TRUE(report.startsWith("KV_PROBE\r\nID:101,PDATUM:01.06.1899 10:00:00:000\r\nUPDATE KV_PROBE SET PDATUM='06/01/"));
    EXPECT_TRUE(report.endsWith(" 10:00:00:000' where ID=101\r\n"));
}

TEST_P(ToolWindows, DatensicherungBacksUpFromPageTwo)
{
    TempDir dir;
    // The folder is named but not created, which is what the first attempt needs.
    const QString missing = dir.file(QStringLiteral("fehlt"));
    TfmDatensicherung form(nullptr, fb().serviceTarget(), path_, [] { return QDate(2026, 12, 14); });
    BoxRecorder boxes;
    const int result = runModal(form, [&] {
        form.edVerzeichnis->setFolder(missing);
        // The same button leads from page 1 to page 2 and, once there, starts the backup.
        form.Wizard->ButtonClick(1);
        // a missing folder keeps page 1 without a word
        EXPECT_EQ(form.Wizard->ActivePage(), form.wpVerzeichnis);
        EXPECT_TRUE(boxes.texts.isEmpty());
        form.edVerzeichnis->setFolder(dir.path());
        toolShot(&form, "fmDatensicherung_1");
        form.Wizard->ButtonClick(1);
        EXPECT_EQ(form.Wizard->ActivePage(), form.wpAusgabe);
        // Leaving page 1 has stored the chosen folder, which is read back here through the
        // function and not from the form.
        EXPECT_EQ(fm_Datensicherung::Verzeichnis(), dir.path());
        // The handler must be in place before the click that follows, because the backup's message
        // box is modal and waits for its answer.
        OnNextModal<QMessageBox>([&](QWidget *box) {
            toolShot(&form, "fmDatensicherung_2");
            Click(box, QStringLiteral("OK"));
        });
        form.Wizard->ButtonClick(1);
    });
    EXPECT_EQ(result, mrOk);
    // The archive's name carries the date of the injected clock: 14 December 2026 gives 20261214.
    const QString archive = dir.file(QStringLiteral("Korvanel_20261214.zip"));
    EXPECT_EQ(form.Archive(), archive);
    EXPECT_TRUE(QFileInfo(archive).isFile());
    EXPECT_TRUE(form.mmAusgabe->toPlainText().contains(QStringLiteral("Datensicherung abgeschlossen")));
}

TEST_P(ToolWindows, DatensicherungFailureStaysOnPageTwoWithoutArchive)
{
    TempDir dir;
    kv::fb::ServiceTarget unreachable = fb().serviceTarget();
    // The server is replaced by a local port where none is expected to answer, so the backup fails
    // on connecting. Only this copy of the target changes.
    unreachable.server = QStringLiteral("127.0.0.1/1");
    TfmDatensicherung form(nullptr, unreachable, path_, [] { return QDate(2026, 12, 14); });
    form.edVerzeichnis->setFolder(dir.path());
    form.show();
    BoxRecorder boxes;
    form.Wizard->ButtonClick(1);
    // The first click went to page 2, this one starts the backup that fails.
    form.Wizard->ButtonClick(1);
    EXPECT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.Wizard->ActivePage(), form.wpAusgabe);
    EXPECT_FALSE(boxes.texts.value(0).isEmpty());
    // The output must repeat the error of the box; its first 20 characters are enough for the
    // comparison.
    EXPECT_TRUE(form.mmAusgabe->toPlainText().contains(boxes.texts.value(0).left(20))) << form.mmAusgabe->toPlainText().toStdString();
    // Hidden files are listed too, so a partial archive left under a hidden name would also be
    // noticed.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    toolShot(&form, "fmDatensicherung_Fehler");
}

TEST_P(ToolWindows, ReorganisationStartsOnlyWithAPartAndNamesFailedSteps)
{
    TfmReorganisation form(nullptr, p().db, 0);
    form.show();
    EXPECT_EQ(form.Wizard->BtnNext()->Button()->text(), QStringLiteral("&Start"));
    // No part is checked yet, so the click must neither close the window nor write any keys.
    form.Wizard->ButtonClick(1);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(p().count(QStringLiteral("select count(*) from KV_SCHLUESSEL")), 0);

    const QString name = QString::fromLatin1(kvListe::StandardLists[0].NAME);
    // These two rows make the list step fail: the first has a standard list's name, the second
    // that name in brackets.
    for (const auto &[id, n] : {std::pair{1001, name}, std::pair{1002, QLatin1Char('[') + name + QLatin1Char(']')}})
        p().exec(QStringLiteral("insert into KV_LISTE(ID,NAME,ART,TYP,SDRUCK,JOB) values(%1,'%2',%3,%4,1,0)")
                     .arg(id)
                     .arg(n)
                     .arg(kvListe::StandardLists[0].ART)
                     .arg(kvListe::StandardLists[0].TYP));
    form.cbSchluessel->setChecked(true);
    form.cbListen->setChecked(true);
    toolShot(&form, "fmReorganisation");
    // The recorder starts after the first click, so the single text expected below comes from the
    // run itself.
    BoxRecorder boxes;
    form.Wizard->ButtonClick(1);
    // A failed step does not keep the window open: it ends with OK, and the box names the step and
    // the list.
    EXPECT_EQ(form.result(), mrOk);
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts[0].contains(QStringLiteral("Standardlisten: "))) << boxes.texts[0].toStdString();
    EXPECT_TRUE(boxes.texts[0].contains(name));
    // The keys stay stored although the list step of the same run failed.
    EXPECT_GT(p().count(QStringLiteral("select count(*) from KV_SCHLUESSEL")), 97);
}

// The windows need no server of their own: the embedded engine shows them.
INSTANTIATE_TEST_SUITE_P(Embedded, ToolWindows, ::testing::Values(FbMode::Embedded), fbModeName);

} // namespace

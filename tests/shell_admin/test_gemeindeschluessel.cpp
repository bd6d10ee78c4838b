// The municipality directory import: the recursive reading of a Windows-1252 file, the checks
// that refuse a malformed file before anything is deleted, and the import window.
#include "admin_db.h"
#include "foundation/kvException.h"
#include "foundation/kvWindowMessages.h"
#include "platform/core/kv_ansi.h"
#include "platform/core/kv_progress.h"
#include "platform/ui/kv_folderbox.h"
#include "platform/ui/kv_gui_test.h"
#include "shell/admin/kvGemeindeschluessel.h"
#include "shell/admin/ui/fm_Gemeindeschluessel.h"
#include "shell/admin/ui/kvAdminEntries.h"

#include <QFile>

using admintest::AdminDb;
using namespace kvguitest;

namespace {

// Writes small directory files into temporary folders, imports them and compares the whole table,
// each row joined to its owner, with the expected rows. The refusal tests read the rows before the
// import and again after each failure, so a half-done replacement would show. The last test goes
// through the registered menu entry and its dialog instead of calling the import, and must end
// with the same rows.
const char *const kGemHeader = "Satzart,Textkennzeichen,Land,RB,Kreis,VB,Gem,Gemeindename,Fläche,Bev,m,w,Dichte,PLZ\n";

// A small directory: a district directly under its state, a skipped comment line, a postal
// code with a letter, and a complete chain from state to municipality.
const char *const kGemFile =
    "10,,01,,,,,Schleswig-Holstein\r\n"
    "40,,01,,001,,,Flensburg\r\n"
    "60,,01,,001,,000,\"Flensburg, Stadt\",,,,,,24937\r\n"
    "xx,,,,,,,Kommentar\r\n"
    "60,,01,,001,,002,Glücksburg,,,,,,01234 B\r\n"
    "10,,09,,,,,Bayern\r\n"
    "20,,09,1,,,,Oberbayern\r\n"
    "40,,09,1,162,,,München\r\n"
    "50,,09,1,162,5,,Verwaltungsgemeinschaft Ägidius\r\n"
    "60,,09,1,162,5,7,Öd,,,,,,80331\r\n";

// Returns the folder and not the file, because the import takes a folder and looks for the file
// itself. Opening with WriteOnly empties an existing file, so a second call with the same name
// replaces the text.
QString writeGemFile(const kvtest::TempDir &dir, const QString &name, const QString &text)
{
    QFile f(dir.file(name));
    f.open(QIODevice::WriteOnly);
    // The import expects Windows-1252; written as UTF-8, the "ü" of "Glücksburg" would be two
    // bytes and come back as two characters.
    f.write(kv::toAnsi(text));
    return dir.path();
}

QString gemText(const char *body) { return QString::fromUtf8(kGemHeader) + QString::fromUtf8(body); }

class Gemeindeschluessel : public AdminDb {
public:
    // Every row as "name|typ|owner name|plz|number" in id order.
    QStringList rows()
    {
        kv::fb::Transaction t(db(), "test", "t");
        // The left join keeps the states: their OWNER 0 finds no row, so the owner name stays
        // empty, as in "Bayern|1|||9". An inner join would drop them.
        kv::fb::Statement q(db(), t,
                            QStringLiteral("select c.NAME, c.TYP, p.NAME, c.PLZ, c.SCHLUESSEL from KV_GEMEINDESCHL c "
                                           "left join KV_GEMEINDESCHL p on p.ID = c.OWNER order by c.ID"));
        q.execute();
        QStringList out;
        while (q.next())
            out << QStringLiteral("%1|%2|%3|%4|%5")
                       .arg(q.field(0).asString(), q.field(1).asString(), q.field(2).asString(), q.field(3).asString(),
                            q.field(4).asString());
        return out;
    }
    // A state and a municipality below it, which a successful import must remove and a refused one
    // must leave as they are.
    void oldDirectory()
    {
        exec(QStringLiteral("insert into KV_GEMEINDESCHL(ID, OWNER, SCHLUESSEL, TYP, NAME) values (9001, 0, 5, 1, 'Alt-Land')"));
        exec(QStringLiteral("insert into KV_GEMEINDESCHL(ID, OWNER, SCHLUESSEL, TYP, NAME, PLZ) values (9002, 9001, 3, 5, 'Alt-Dorf', '12345')"));
    }
    int import(const QString &folder)
    {
        kv::SilentProgress progress;
        return kvGemeindeschluessel::Importieren(db(), folder, progress);
    }
};

// The ten lines of kGemFile give nine rows, as "xx" is skipped. The record types 10, 20, 40, 50
// and 60 become TYP 1 to 5, and the owner is the nearest higher level present: Flensburg hangs
// directly under its state, München under Oberbayern. Numbers lose their leading zeros (002 is 2),
// and the postal code "01234 B" is stored empty.
const QStringList kGemExpected = {
    QStringLiteral("Schleswig-Holstein|1|||1"),
    QStringLiteral("Flensburg|3|Schleswig-Holstein||1"),
    QStringLiteral("Flensburg, Stadt|5|Flensburg|24937|0"),
    QStringLiteral("Glücksburg|5|Flensburg||2"),
    QStringLiteral("Bayern|1|||9"),
    QStringLiteral("Oberbayern|2|Bayern||1"),
    QStringLiteral("München|3|Oberbayern||162"),
    QStringLiteral("Verwaltungsgemeinschaft Ägidius|4|München||5"),
    QStringLiteral("Öd|5|Verwaltungsgemeinschaft Ägidius|80331|7"),
};

TEST_P(Gemeindeschluessel, TheFileReplacesTheDirectoryWithOwnersByLevel)
{
    oldDirectory();
    kvtest::TempDir dir;
    // the name is found whatever its case
    const QString folder = writeGemFile(dir, QStringLiteral("gemeindeVERZEICHNIS.csv"), gemText(kGemFile));
    EXPECT_EQ(import(folder), 9);
    EXPECT_EQ(rows(), kGemExpected);
    // rows() shows an empty owner name for any OWNER without a row, so the zero itself is checked
    // here.
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_GEMEINDESCHL where OWNER = 0 and TYP = 1")), 2);

    // a header alone empties the directory and counts as done
    writeGemFile(dir, QStringLiteral("gemeindeVERZEICHNIS.csv"), gemText(""));
    EXPECT_EQ(import(folder), 0);
    EXPECT_TRUE(rows().isEmpty());
}

TEST_P(Gemeindeschluessel, AMalformedLineRefusesTheFileAndKeepsTheOldDirectory)
{
    oldDirectory();
    const QStringList before = rows();
    // Each bad line follows a valid state line, so it is met only after a line that could have
    // been imported. The third case lacks the municipality number, which a 60 record needs, while
    // its empty RB field is accepted, as it is in kGemFile.
    struct Case {
        const char *line;
        const char *message;
    } cases[] = {
        {"60,,01,,001,,002\n", "Zeile 3: zu wenige Felder"},
        {"40,,01,,abc,,,Flensburg\n", "Zeile 3: Nummer \"abc\" ist keine ganze Zahl"},
        {"60,,01,,001,,,Flensburg\n", "Zeile 3: Nummer \"\" ist keine ganze Zahl"},
        {"60,,01,,001,,002,\"Glücksburg,,,,,,24960\n", "Zeile 3: Anführungszeichen nicht geschlossen"},
    };
    for (const Case &c : cases) {
        kvtest::TempDir dir;
        const QString folder = writeGemFile(dir, kvGemeindeschluessel::DateiName,
                                            gemText("10,,01,,,,,Schleswig-Holstein\n") + QString::fromUtf8(c.line));
        try {
            import(folder);
            // Reached only when the import returns without an exception.
            ADD_FAILURE() << c.line << " was taken";
        } catch (const kv::Exception &e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.message))) << e.message().toStdString();
        }
        EXPECT_EQ(rows(), before) << c.line;
    }
    // every malformed line is named, not only the first
    kvtest::TempDir dir;
    const QString folder = writeGemFile(dir, kvGemeindeschluessel::DateiName,
                                        gemText("10,,01,,,,,SH\n60,,01\n99,,x\n40,,01,,x,,,K\n"));
    try {
        import(folder);
        ADD_FAILURE() << "file was taken";
    } catch (const kv::Exception &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("Zeile 3: zu wenige Felder")));
        EXPECT_FALSE(e.message().contains(QStringLiteral("Zeile 4")));
        EXPECT_TRUE(e.message().contains(QStringLiteral("Zeile 5: Nummer \"x\"")));
    }
    EXPECT_EQ(rows(), before);
}

TEST_P(Gemeindeschluessel, AFailureWhileWritingRollsBackAndMissingPlacesAreNamed)
{
    oldDirectory();
    const QStringList before = rows();
    kvtest::TempDir dir;
    // a municipality without name fails in the database after the deletion
    const QString folder = writeGemFile(dir, kvGemeindeschluessel::DateiName,
                                        gemText("10,,01,,,,,Schleswig-Holstein\n60,,01,,001,,002,,,,,,,24960\n"));
    EXPECT_THROW(import(folder), kv::Exception);
    // The state line before the bad one is valid, so a commit of the deletion or of single rows
    // would show here.
    EXPECT_EQ(rows(), before);

    try {
        import(dir.file(QStringLiteral("fehlt")));
        ADD_FAILURE();
    } catch (const EkvExceptionEingabe &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Verzeichnis ist nicht vorhanden!"));
    }
    kvtest::TempDir empty;
    try {
        import(empty.path());
        ADD_FAILURE();
    } catch (const EkvExceptionEingabe &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Datei 'Gemeindeverzeichnis.csv' ist nicht im Verzeichnis vorhanden!"));
    }
    EXPECT_EQ(rows(), before);
}

TEST_P(Gemeindeschluessel, TheWizardOpensFromTheMenuAndImports)
{
    kvtest::TempDir dir;
    const QString folder = writeGemFile(dir, kvGemeindeschluessel::DateiName, gemText(kGemFile));
    kvAdminEntries::RegisterEntries(&db());
    kvtest::TempDir empty;
    BoxRecorder boxes;
    // Set up before the entry is called, because the call returns only after the modal dialog has
    // closed; the clicks have to come from inside it.
    OnNextModal<TfmGemeindeschluessel>([&](QWidget *w) {
        auto *f = static_cast<TfmGemeindeschluessel *>(w);
        EXPECT_EQ(f->windowTitle(), QStringLiteral("Gemeindeverzeichnis importieren"));
        EXPECT_TRUE(f->edVerzeichnis->folder().endsWith(QLatin1Char('/')));
        admintest::keepShot(f, QStringLiteral("Gemeindeschluessel"));
        // a folder without the file keeps the dialog open
        f->edVerzeichnis->setFolder(empty.path());
        EXPECT_TRUE(Click(f, QStringLiteral("Übernehmen")));
        EXPECT_TRUE(f->isVisible());
        f->edVerzeichnis->setFolder(folder);
        EXPECT_TRUE(Click(f, QStringLiteral("Übernehmen")));
    });
    EXPECT_EQ(kvWindowMessages::Call(kvWindowMessages::TEntry::Gemeindeschluessel), 1);
    // The entries were registered with the address of this test's database, so they must not stay
    // behind for the next test.
    kvWindowMessages::UnregisterAll();
    // Exactly one box: the refused empty folder reports itself, the successful import says
    // nothing.
    EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("Datei 'Gemeindeverzeichnis.csv' ist nicht im Verzeichnis vorhanden!")});
    EXPECT_EQ(rows(), kGemExpected);
}

KV_FB_INSTANTIATE(Gemeindeschluessel);

} // namespace

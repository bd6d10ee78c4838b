// Importing tanker files into real product databases: result codes, one transaction per file,
// archive copies, tours and the link to waiting analyser values.
#include "files_db.h"
#include "lab/files/dm_Tankwagen.h"
#include "platform/core/kv_ansi.h"
#include "platform/core/kv_progress.h"

#include <QDirIterator>

using namespace kvtest;

namespace {

// The samples are dated relative to today because the import asks about files beyond an age limit
// and refuses dates after tomorrow. Yesterday lies within both limits whenever the tests run.
const QDate kDay = QDate::currentDate().addDays(-1);

// Encodes lines as Windows-1252 and puts the line end after each one, the last included. An empty
// list gives an empty array, not a lone line end.
QByteArray bytes(const QStringList &lines, const char *eol = "\r\n")
{
    QByteArray b;
    for (const QString &l : lines)
        b += kv::toAnsi(l) + eol;
    return b;
}

// One tour of two samples in the MAK layout: tour 1, driver 2, vehicle 3, dairy number 4. Barcodes
// are the prefix plus 0001 and 0002, so prefix 4000 gives 40000001 and 40000002. Callers that
// import several files into one database pass other numbers and prefixes, or the later file would
// count as already imported.
QStringList goodMak(int firstLnr = 100, const QString &bcPrefix = QStringLiteral("1000"))
{
    return {makHeader(1, 2, 3, 4, kDay, QStringLiteral("0600")),
            makSample(firstLnr, QStringLiteral("0610"), bcPrefix + QStringLiteral("0001"), 40, 1000),
            makSample(firstLnr + 1, QStringLiteral("0620"), bcPrefix + QStringLiteral("0002"), 41, 2000)};
}

// Paths are made relative to the root so that they can be compared with literals, and sorted
// because QDirIterator promises no order.
QStringList archivedFiles(const QString &root)
{
    QStringList out;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(root).relativeFilePath(it.next());
    out.sort();
    return out;
}

} // namespace

// Runs in the database mode given by the test parameter. The tests compare row counts before and
// after an import, which shows whether the transaction of a file was written as a whole or not at
// all.
class TankwagenImport : public FilesDb {
protected:
    // Adds up the batches, tours, samples and barcodes in one statement; RDB$DATABASE has exactly
    // one row, so the select yields one number. A caller takes it before the import and compares
    // afterwards, since earlier imports in the same test leave their rows behind.
    int rows() { return count(QStringLiteral("select (select count(*) from KV_TWAGEN) + (select count(*) from KV_TOUR) + "
                                             "(select count(*) from KV_PROBE) + (select count(*) from KV_BARCODE) from RDB$DATABASE")); }
    bool import(TdmTankwagen &m, const QString &name, int molkerei = 0) { return m.ImportFile(molkerei, name, in()); }
};

TEST_P(TankwagenImport, FileVariantsGiveTheirCodes)
{
    // All cases run one after the other in the same database, each with a fresh import module, so
    // a case is judged by what it adds and not by totals.
    struct Case {
        const char *name;
        QByteArray content;
        int code;              // -1: the reading fails
        const char *cause = ""; // said after the code's message
    };
    // One character less than the 50 of the MAK layout. All lines are cut, because a first line
    // starting with 1 may have another length and the file still be recognised when a full sample
    // line follows.
    QStringList shortLines;
    for (QString l : goodMak())
        shortLines << l.left(49);
    QStringList badNumbers = {dicoHeader(1, 1, 1, 1, kDay, QStringLiteral("0600"))};
    for (int i = 0; i < 40; ++i)
        badNumbers << dicoSample(QStringLiteral("0610"), 100 + i, i == 38 ? QStringLiteral("12a") : QStringLiteral("100"),
                                 QString::number(20000000 + i));
    // Each character goes in as two bytes in the machine's order. The line end needs its explicit
    // length of 4, since it contains zero bytes at which a plain C string would end.
    QByteArray utf16;
    for (const QString &l : goodMak())
        utf16 += QByteArray(reinterpret_cast<const char *>(l.utf16()), l.size() * 2) + QByteArray("\r\0\n\0", 4);
    // an umlaut in the free columns of a sample line: 50 characters, 51 bytes in UTF-8
    QStringList umlaut = goodMak(500, QStringLiteral("5000"));
    // Replacing one character by one keeps the line at 50 characters, so the file is good only if
    // lengths are measured after decoding. Joined without a final line end, this file also covers
    // a last line that simply stops.
    umlaut[1].replace(20, 1, QStringLiteral("ü"));
    // The good files share one header and differ in supplier numbers and barcodes, which is enough
    // for each to count as new. The expected codes are 0 for imported, 1 for a file no reader can
    // take and 4 for one that yields no samples.
    const Case cases[] = {
        {"good, CR LF", bytes(goodMak()), 0},
        {"UTF-8 with byte-order mark", "\xef\xbb\xbf" + bytes(goodMak(400, QStringLiteral("4000"))), 0},
        {"UTF-8 with an umlaut", umlaut.join(QStringLiteral("\r\n")).toUtf8(), 0},
        {"good, LF", bytes(goodMak(200, QStringLiteral("2000")), "\n"), 0},
        {"good, CR", bytes(goodMak(300, QStringLiteral("3000")), "\r"), 0},
        {"short lines", bytes(shortLines), 1},
        {"bad number in line 40", bytes(badNumbers), -1},
        {"wrong encoding", utf16, 1, "die Datei ist in UTF-16 geschrieben; gelesen werden Windows-1252 und UTF-8"},
        {"empty", QByteArray(), 1},
        {"only dropped samples", bytes({makHeader(1, 1, 1, 1, kDay, QStringLiteral("0600")),
                                        makSample(0, QStringLiteral("0610"), QString(), 0, 0)}), 4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TdmTankwagen m(db(), 1, archive());
        write(QStringLiteral("t.dat"), c.content);
        const int before = rows();
        // Here the import ends in an exception instead of a result code. Such a file stays in the
        // folder, whereas files with a code leave it, so the test removes it by hand before the
        // next case.
        if (c.code < 0) {
            EXPECT_THROW(import(m, QStringLiteral("t.dat")), kv::EConvertError);
            EXPECT_EQ(rows(), before); // no batch, tour, sample or barcode
            EXPECT_TRUE(inFolder(QStringLiteral("t.dat")));
            QFile::remove(QDir(in()).filePath(QStringLiteral("t.dat")));
            continue;
        }
        EXPECT_EQ(import(m, QStringLiteral("t.dat")), c.code == 0);
        EXPECT_EQ(m.ResultCode(), c.code);
        // An empty cause means the plain message of the code; otherwise the cause follows after a
        // colon and a blank.
        EXPECT_EQ(m.ErrorText(), *c.cause ? TdmTankwagen::ErrorText(c.code) + QStringLiteral(": ") + QString::fromUtf8(c.cause)
                                          : TdmTankwagen::ErrorText(c.code));
        // A refused file leaves the import folder too; it is then found in the archive.
        EXPECT_FALSE(inFolder(QStringLiteral("t.dat")));
        // A good file adds 1 batch, 1 tour, 2 samples and 2 barcodes, six rows in all.
        if (c.code == 0)
            EXPECT_EQ(rows(), before + 1 + 1 + 2 + 2);
        else
            EXPECT_EQ(rows(), before);
        // every archive copy holds the file's bytes
        for (const QString &a : m.ArchivedFiles()) {
            // Opened without text mode, so that line ends are compared as they were written; a
            // copy that had been decoded and written anew would differ for the UTF-8, LF and CR
            // files.
            QFile f(a);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), c.content) << a.toStdString();
        }
    }
    // The loop compares messages with the function that makes them, so one text is also pinned
    // literally, umlaut included.
    EXPECT_EQ(TdmTankwagen::ErrorText(4), QStringLiteral("Fehler bei Übernahme"));
}

TEST_P(TankwagenImport, ASecondImportWritesNothingAndKeepsEveryCopy)
{
    const QByteArray content = bytes(goodMak());
    write(QStringLiteral("t.dat"), content);
    {
        // The module goes out of scope before the next runs, so the later refusals must come from
        // what the database holds and not from the state of this object.
        TdmTankwagen m(db(), 1, archive());
        ASSERT_TRUE(import(m, QStringLiteral("t.dat")));
        EXPECT_EQ(m.ImportedTours().size(), 1);
    }
    const int before = rows();
    // Two refused runs are needed to see the numbering of archive names: the first takes t.dat,
    // the second finds that name in use and becomes t_1.dat.
    for (int run = 0; run < 2; ++run) {
        write(QStringLiteral("t.dat"), content);
        TdmTankwagen m(db(), 1, archive());
        EXPECT_FALSE(import(m, QStringLiteral("t.dat")));
        EXPECT_EQ(m.ResultCode(), 3);
        EXPECT_EQ(m.ErrorText(), QStringLiteral("Tankwagendaten schon übernommen"));
        EXPECT_EQ(rows(), before);
    }
    // The archive folder is named after the day of the import, not after the sampling day, which
    // is yesterday here.
    const QString day = QDate::currentDate().toString(QStringLiteral("yyyy_MM_dd"));
    const int batch = scalar(QStringLiteral("select max(ID) from KV_TWAGEN")).toInt();
    EXPECT_EQ(archivedFiles(archive()),
              QStringList({QStringLiteral("TWagen/%1/ID_%2.TW").arg(day).arg(batch), QStringLiteral("TWagen/%1/t.dat").arg(day),
                           QStringLiteral("TWagen/%1/t_1.dat").arg(day)}));
}

TEST_P(TankwagenImport, PartlyImportedFilesAndOldFiles)
{
    // tour 1 is imported before; the file also holds tour 2
    write(QStringLiteral("a.dat"), bytes(goodMak()));
    {
        TdmTankwagen m(db(), 1, archive());
        ASSERT_TRUE(import(m, QStringLiteral("a.dat")));
    }
    // The file starts with the two samples already imported from a.dat and adds a second tour with
    // a new barcode.
    QStringList both = goodMak();
    both << makHeader(2, 2, 3, 4, kDay, QStringLiteral("0900"))
         << makSample(300, QStringLiteral("0910"), QStringLiteral("10000003"), 40, 1000);
    write(QStringLiteral("b.dat"), bytes(both));
    {
        TdmTankwagen m(db(), 1, archive());
        // The import returns false although it wrote tour 2. Callers must look at the result code
        // to tell a partly taken file (5) from one wholly known (3); two tours in the table are
        // the one from a.dat and the new one.
        EXPECT_FALSE(import(m, QStringLiteral("b.dat")));
        EXPECT_EQ(m.ResultCode(), 5);
        EXPECT_EQ(m.ErrorText(), QStringLiteral("Tankwagendatei wurde nicht vollständig übernommen"));
        EXPECT_EQ(m.ArchivedFiles().size(), 2); // the import's copy and the file under its own name
        EXPECT_EQ(count(QStringLiteral("select count(*) from KV_TOUR")), 2);
    }
    // an old file: the question is asked once, No gives 2 and nothing is written
    exec(QStringLiteral("update KV_LABOR set ALTER_PROBENAHME=10 where ID=1"));
    // Eleven days is one more than the limit of 10 just set; ten.dat further down stands exactly
    // on the limit and passes without a question.
    const QDate old = QDate::currentDate().addDays(-11);
    // Two old tours in one file, so that a question put for each tour would show as two entries in
    // the list of questions.
    const QStringList oldFile = {makHeader(5, 1, 1, 1, old, QStringLiteral("0600")),
                                 makSample(1, QStringLiteral("0610"), QStringLiteral("30000001"), 40, 1000),
                                 makHeader(6, 1, 1, 1, old, QStringLiteral("0700")),
                                 makSample(2, QStringLiteral("0710"), QStringLiteral("30000002"), 40, 1000)};
    write(QStringLiteral("old.dat"), bytes(oldFile));
    const int before = rows();
    QStringList asked;
    {
        TdmTankwagen m(db(), 1, archive());
        // The module puts its question through this callback, and false stands for No. Collecting
        // the texts shows both how often it asked and in what words.
        m.AskOld = [&](const QString &q) {
            asked << q;
            return false;
        };
        EXPECT_FALSE(import(m, QStringLiteral("old.dat")));
        EXPECT_EQ(m.ResultCode(), 2);
        EXPECT_EQ(m.ErrorText(), QStringLiteral("Tankwagendatei zu alt"));
    }
    EXPECT_EQ(asked, QStringList({QStringLiteral("Tankwagendatei \"old.dat\" ist vom %1, trotzdem übernehmen?")
                                      .arg(old.toString(QStringLiteral("dd.MM.yy")))}));
    EXPECT_EQ(rows(), before);
    // ten days old is not asked about
    write(QStringLiteral("ten.dat"), bytes({makHeader(7, 1, 1, 1, QDate::currentDate().addDays(-10), QStringLiteral("0600")),
                                            makSample(1, QStringLiteral("0610"), QStringLiteral("30000003"), 40, 1000)}));
    TdmTankwagen m(db(), 1, archive());
    // Reaching this callback is itself the failure. ADD_FAILURE does not end the test, so an
    // answer still has to be returned.
    m.AskOld = [&](const QString &) {
        ADD_FAILURE() << "asked";
        return false;
    };
    EXPECT_TRUE(import(m, QStringLiteral("ten.dat")));
}

TEST_P(TankwagenImport, ToursTakeTheDairyOfTheirFirstKnownSupplier)
{
    // The numbers passed in are those used in the files; the returned values are the database IDs
    // that the tables refer to.
    const int d7 = dairy(7), d9 = dairy(9);
    const int lm7 = supplier(d7, 100), lm9 = supplier(d9, 200);
    exec(QStringLiteral("update KV_LABOR set SPROBE_NUR_BGR=1 where ID=1"));
    // 999 is nobody; 200 is of dairy 9 while the file's first supplier fixed dairy 7
    write(QStringLiteral("t.dat"), bytes({makHeader(1, 2, 3, 7, kDay, QStringLiteral("0600")),
                                          makSample(999, QStringLiteral("0605"), QStringLiteral("40000001"), 40, 1000),
                                          makSample(100, QStringLiteral("0610"), QStringLiteral("40000002"), 40, 1000),
                                          makSample(200, QStringLiteral("0615"), QStringLiteral("40000003"), 40, 1000)}));
    TdmTankwagen m(db(), 1, archive());
    ASSERT_TRUE(import(m, QStringLiteral("t.dat")));
    EXPECT_EQ(m.ImportedTours().size(), 1);
    // The tour holds both forms of the dairy: MOLKEREI the ID found through supplier 100, ORG_MNR
    // the number 7 from the header line.
    EXPECT_EQ(scalar(QStringLiteral("select MOLKEREI from KV_TOUR")).toInt(), d7);
    EXPECT_EQ(scalar(QStringLiteral("select ORG_MNR from KV_TOUR")).toInt(), 7);
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_PROBE where LIEF_MOLK=%1").arg(lm7)), 1);
    // Supplier 200 does exist, but in dairy 9, so it is treated like the unknown 999. These two
    // make up the count of 2 at the placeholder membership.
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_PROBE where LIEF_MOLK=%1").arg(lm9)), 0);
    // unknown suppliers go to the placeholder membership with status 2
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_PROBE where LIEF_MOLK=0 and STATUS=2")), 2);
    EXPECT_EQ(m.TestDoppelteBarcodes(), 0);
}

// A sample without supplier number beside two real suppliers: they keep their memberships and
// the tour its dairy. A file none of whose suppliers is known becomes a tour without dairy, and
// the import names it.
TEST_P(TankwagenImport, ASampleWithoutSupplierNumberTakesNoMembershipAway)
{
    // The sample without a number comes first in the file, where it would do most harm if it were
    // allowed to settle the dairy.
    const int d7 = dairy(7);
    const int lm1 = supplier(d7, 100), lm2 = supplier(d7, 200);
    write(QStringLiteral("t.dat"), bytes({makHeader(1, 2, 3, 7, kDay, QStringLiteral("0600")),
                                          makSample(0, QStringLiteral("0605"), QStringLiteral("41000001"), 40, 1000),
                                          makSample(100, QStringLiteral("0610"), QStringLiteral("41000002"), 40, 1000),
                                          makSample(200, QStringLiteral("0615"), QStringLiteral("41000003"), 40, 1000)}));
    TdmTankwagen m(db(), 1, archive());
    ASSERT_TRUE(import(m, QStringLiteral("t.dat")));
    EXPECT_EQ(scalar(QStringLiteral("select MOLKEREI from KV_TOUR")).toInt(), d7);
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_PROBE where LIEF_MOLK=%1").arg(lm1)), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_PROBE where LIEF_MOLK=%1").arg(lm2)), 1);
    // The supplier number 0 of the file is stored as null, while the sample itself is kept because
    // it has a barcode.
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_PROBE where LIEF_MOLK=0 and ORG_LNR is null and STATUS=2")), 1);
    EXPECT_TRUE(m.ToursWithoutDairyTexts().isEmpty());

    // Neither dairy 77 nor suppliers 900 and 901 exist. The same module is used again, so its list
    // of tours without dairy must describe this second file.
    write(QStringLiteral("u.dat"), bytes({makHeader(5, 2, 3, 77, kDay, QStringLiteral("0700")),
                                          makSample(900, QStringLiteral("0705"), QStringLiteral("42000001"), 40, 1000),
                                          makSample(901, QStringLiteral("0710"), QStringLiteral("42000002"), 40, 1000)}));
    ASSERT_TRUE(import(m, QStringLiteral("u.dat")));
    // A tour whose dairy is not found is stored under the dairy row with ID 3 instead of being
    // refused.
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_TOUR where MOLKEREI=3")), 1);
    const QStringList without = m.ToursWithoutDairyTexts();
    ASSERT_EQ(without.size(), 1);
    EXPECT_TRUE(without.front().startsWith(QStringLiteral("Tour 5"))) << without.front().toStdString();
}

// Tanker files dated where no laboratory can be stop with the date named; nothing is written and
// the file stays where it is.
TEST_P(TankwagenImport, AFileDatedWhereNoLaboratoryCanBeStops)
{
    for (const QDate &d : {QDate(2079, 3, 2), QDate::currentDate().addYears(1)}) {
        SCOPED_TRACE(d.toString(Qt::ISODate).toStdString());
        write(QStringLiteral("t.dat"), bytes({makHeader(1, 2, 3, 4, d, QStringLiteral("0600")),
                                              makSample(100, QStringLiteral("0610"), QStringLiteral("43000001"), 40, 1000)}));
        TdmTankwagen m(db(), 1, archive());
        const int before = rows();
        try {
            import(m, QStringLiteral("t.dat"));
            ADD_FAILURE() << "imported";
        } catch (const kv::EConvertError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Datei \"t.dat\", Zeile 2, Probenahmedatum: '%1 06:10' ist kein gültiges Datum")
                                       .arg(d.toString(QStringLiteral("dd.MM.yyyy"))));
        }
        EXPECT_EQ(rows(), before);
        EXPECT_TRUE(inFolder(QStringLiteral("t.dat")));
    }
}

TEST_P(TankwagenImport, ADairyChangeStartsANewTour)
{
    const int d7 = dairy(7), d9 = dairy(9);
    const int lm7 = supplier(d7, 100), lm9 = supplier(d9, 200);
    TdmTankwagen m(db(), 1, archive());
    // Builds records directly, without a file or a reader, to try BuildTours alone. All get tour
    // number 1, driver 2 and vehicle 3, so only the dairy can split them.
    auto rec = [](int molkerei, int lm, int lnr) {
        TTWRecord r;
        r.TOUR = 1;
        r.FAHRER = 2;
        r.FAHRZEUG = 3;
        r.MOLKEREI = molkerei;
        r.LIEF_MOLK = lm;
        r.LIEFERANT_TW = lnr;
        r.PDATUM = kv::TDateTime::fromDate(kDay);
        return r;
    };
    // The fields are emptied rather than left at 0, as a reader leaves them for a supplier it did
    // not find.
    TTWRecord unknown = rec(0, 0, 999);
    unknown.MOLKEREI.reset();
    unknown.LIEF_MOLK.reset();
    m.Records() = {rec(d7, lm7, 100), unknown, rec(d9, lm9, 200), rec(d9, 0, 200)};
    m.BuildTours();
    // Indexes of the records that open a tour. Record 1 has no dairy and continues d7; record 2
    // brings d9 and opens the second tour despite the same tour number.
    EXPECT_EQ(m.TourStarts(), (std::vector<size_t>{0, 2}));
    const auto &r = m.Records();
    EXPECT_EQ(r[1].MOLKEREI, d7); // a record without dairy stays in the running one
    EXPECT_EQ(r[1].LIEF_MOLK, 0);
    EXPECT_EQ(r[1].STATUS, 2);
    EXPECT_EQ(r[3].LIEF_MOLK, lm9); // looked up in its dairy
    // The status goes to the record that opens the second tour; the one following it in that tour
    // has none.
    EXPECT_EQ(r[2].Tour_Status, 1);
    EXPECT_FALSE(r[3].Tour_Status.has_value());
}

TEST_P(TankwagenImport, ATankerFileAfterItsAnalyserFileLinksTheWaitingValues)
{
    // an analyser batch with a fat value for barcode 60000001, examined the day after sampling
    const int bc = barcode(QStringLiteral("60000001"));
    ASSERT_GT(bc, 0);
    const int bl = gen("KV_BATCHLAB");
    exec(QStringLiteral("insert into KV_BATCHLAB(ID,BATCH_LABOR,UDATUM,STATUS,JOB) values(%1,'L','%2',0,0)")
             .arg(bl).arg(kDay.addDays(1).toString(Qt::ISODate)));
    const int bp = gen("KV_BATCHPROBE");
    // The analyser's sample knows just the barcode, and its value below has a null PROBE. That is
    // the waiting state the import has to resolve.
    exec(QStringLiteral("insert into KV_BATCHPROBE(ID,BATCHLAB,STATUS,BARCODE,PNR_LAB,JOB) values(%1,%2,0,%3,1,0)").arg(bp).arg(bl).arg(bc));
    exec(QStringLiteral("insert into KV_PROBE_AWERTE(ID,PROBE,ART,WERT,BATCHPROBE,JOB) values(gen_id(KV_PROBE_AWERTE,1),null,1,4.1,%1,0)").arg(bp));
    write(QStringLiteral("t.dat"), bytes({makHeader(1, 2, 3, 4, kDay, QStringLiteral("0600")),
                                          makSample(100, QStringLiteral("0610"), QStringLiteral("60000001"), 40, 1000)}));
    TdmTankwagen m(db(), 1, archive());
    ASSERT_TRUE(import(m, QStringLiteral("t.dat")));
    // Looking the sample up by the existing barcode ID also shows that the import reused this
    // barcode row and did not link the sample to another one.
    const int probe = scalar(QStringLiteral("select ID from KV_PROBE where BARCODE=%1").arg(bc)).toInt();
    ASSERT_GT(probe, 0);
    EXPECT_EQ(scalar(QStringLiteral("select PROBE from KV_PROBE_AWERTE where BATCHPROBE=%1").arg(bp)).toInt(), probe);
}

TEST_P(TankwagenImport, ProgressCountsAndCancelLeavesTheFile)
{
    write(QStringLiteral("t.dat"), bytes(goodMak()));
    // Declared before the module, which is given its address, so that it outlives the module.
    kv::SilentProgress progress;
    // Cancelled before the import begins, so the test does not depend on timing. The import
    // notices it through the progress bar and ends with EAbort, not with a result code.
    progress.Cancel();
    TdmTankwagen m(db(), 1, archive());
    m.SetProgressBar(&progress);
    const int before = rows();
    EXPECT_THROW(import(m, QStringLiteral("t.dat")), kv::EAbort);
    EXPECT_EQ(rows(), before);
    EXPECT_TRUE(inFolder(QStringLiteral("t.dat")));
}

TEST(TankwagenArchive, CopiesNeverReplaceAFile)
{
    TempDir tmp;
    QFile src(tmp.file(QStringLiteral("x.TW")));
    ASSERT_TRUE(src.open(QIODevice::WriteOnly));
    // Zero, CR LF and a byte above 127 would reveal a copy made as text. The length is given
    // because the data starts with a zero byte.
    src.write(QByteArray("\x00\x01\r\n\xff", 5));
    src.close();
    // Neither a nor b exists yet, so the first copy also has to create the folders.
    const QString folder = tmp.file(QStringLiteral("a/b"));
    EXPECT_EQ(TkvFileImport::ArchiveCopy(src.fileName(), folder, QStringLiteral("x.TW")), QDir(folder).filePath(QStringLiteral("x.TW")));
    // The counter goes before the extension, so the copy keeps its file type.
    EXPECT_EQ(TkvFileImport::ArchiveCopy(src.fileName(), folder, QStringLiteral("x.TW")), QDir(folder).filePath(QStringLiteral("x_1.TW")));
    EXPECT_EQ(TkvFileImport::ArchiveCopy(src.fileName(), folder, QStringLiteral("noext")), QDir(folder).filePath(QStringLiteral("noext")));
    QFile c(QDir(folder).filePath(QStringLiteral("x_1.TW")));
    ASSERT_TRUE(c.open(QIODevice::ReadOnly));
    EXPECT_EQ(c.readAll(), QByteArray("\x00\x01\r\n\xff", 5));
    EXPECT_THROW(TkvFileImport::ArchiveCopy(tmp.file(QStringLiteral("missing")), folder, QStringLiteral("m")), kv::Exception);
}

// The whole suite runs twice, with the embedded engine and against a server. The archive test
// above needs no database and runs once.
INSTANTIATE_TEST_SUITE_P(Embedded, TankwagenImport, ::testing::Values(FbMode::Embedded), fbModeName);
INSTANTIATE_TEST_SUITE_P(Server, TankwagenImport, ::testing::Values(FbMode::Server), fbModeName);

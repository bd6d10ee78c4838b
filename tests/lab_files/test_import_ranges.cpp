// Every import checks its values against the columns they go to before it writes: a value beyond
// its column refuses the file with a German message naming the place, the field, the value, the
// range (and the unit a kind counts in), writes nothing and leaves the file where it was.
#include "files_db.h"
#include "database/product/kvConstPWert.h"
#include "interchange/dm_AdisImport.h"
#include "lab/files/dm_Labordaten.h"
#include "lab/files/dm_Tankwagen.h"
#include "platform/core/kv_ansi.h"

#include <functional>

using namespace kvtest;

namespace {

// Feeds each importer a file with one value too large for its column and compares the refusal word
// for word. Small builders produce the tanker, analyser and result files; a case table pairs each
// file with the Run that imports it and the message expected. All cases share one database and one
// input folder, so the row count is taken afresh around each run and every case has its own file
// name. kRangeDay, yesterday, dates the tanker and analyser files.
const QDate kRangeDay = QDate::currentDate().addDays(-1);

// An ADIS tanker file: supplier, date, time, barcode, status, temperature, quantity and tour,
// with the widths the file declares for temperature, quantity and tour.
QByteArray adisTanker(int tempWidth, const QString &temp, int qtyWidth, const QString &qty, int tourWidth, const QString &tour)
{
    // After the entity, each field takes 11 characters: an eight-digit number, two digits of width
    // and one of decimals. With tempWidth 6 the temperature field reads "00804406" "06" "1", so
    // "050000" means 5000,0.
    const QString def = QStringLiteral("DN884510" "00804014060" "00804316080" "00804319040" "00804396080" "00804399010") +
                        QStringLiteral("00804406") + num(tempWidth, 2) + QStringLiteral("1") + QStringLiteral("00804475") +
                        num(qtyWidth, 2) + QStringLiteral("1") + QStringLiteral("00804824") + num(tourWidth, 2) + QStringLiteral("0");
    // Values follow in the order of the definition line with no separators, so each must fill
    // exactly its declared width. rightJustified pads but does not cut: a text longer than its
    // width would shift every field behind it.
    const QString line = QStringLiteral("VN884510") + num(101, 6) + kRangeDay.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("0610") +
                         QStringLiteral("11111111") + QStringLiteral("0") + temp.rightJustified(tempWidth, u'0') +
                         qty.rightJustified(qtyWidth, u'0') + tour.rightJustified(tourWidth, u'0');
    return kv::toAnsi(def) + "\r\n" + kv::toAnsi(line) + "\r\n";
}

// An analyser file of one sample with the values (code, text).
QByteArray rangeAnalyser(const QByteArray &barcode, std::initializer_list<std::pair<const char *, QByteArray>> values)
{
    // A record is 14 bytes and its value at most 10; labRec cuts anything longer at the right end.
    // The barcode record comes ahead of the values that belong to it.
    QByteArray b = labRec("#F3", "1") + labRec("#69", barcode);
    for (const auto &[code, v] : values)
        b += labRec(code, v);
    // The empty sampling date leaves out the "#64" record, so the header carries only the
    // examination date. It is padded to 128 + 252 + 4 = 384 bytes, after which the sample records
    // begin.
    return labHeader1(QByteArray(), kRangeDay.toString(QStringLiteral("ddMMyy")).toLatin1()) + b;
}

// An ADIS result file (entity 884412) of supplier 101: sampling date and a cell count.
QByteArray adisResults(const QString &cells, int width)
{
    // The cell count is declared with no decimals, so "300000" stands for 300000. The value line
    // is the second line of the file, which is the "Zeile 2" of the expected message.
    return (QStringLiteral("DN884412" "00804014120" "00804638080" "00900047") + num(width, 2) + QStringLiteral("0\r\n")).toLatin1() +
           (QStringLiteral("VN884412") + QStringLiteral("101").rightJustified(12, u' ') + QStringLiteral("20170306") +
            cells.rightJustified(width, u' ') + QStringLiteral("\r\n"))
               .toLatin1();
}

} // namespace

// The three using lines make protected members public. The Run lambdas reach them through an
// ImportRanges reference, and C++ does not let the derived test class use protected members
// through a reference to its base.
class ImportRanges : public FilesDb {
public:
    using FilesDb::archive;
    using FilesDb::db;
    using FilesDb::in;

protected:
    int rows()
    {
        // RDB$DATABASE holds exactly one row, so the select returns a single total over the eight
        // tables. A further table written by one of these imports has to be added here, or its
        // rows go unnoticed.
        return count(QStringLiteral("select (select count(*) from KV_TWAGEN) + (select count(*) from KV_TOUR) + "
                                    "(select count(*) from KV_PROBE) + (select count(*) from KV_BARCODE) + "
                                    "(select count(*) from KV_BATCHLAB) + (select count(*) from KV_PROBE_AWERTE) + "
                                    "(select count(*) from KV_UERGEBNIS) + (select count(*) from KV_UERG_AWERTE) from RDB$DATABASE"));
    }
};

TEST_P(ImportRanges, AValueBeyondItsColumnRefusesTheFileNamingFieldValueAndRange)
{
    const int m = dairy(6);
    supplier(m, 101);
    // the analyser takes over cell counts; its tour sample waits for them
    exec(QStringLiteral("insert into KV_PUEBERN(ID,ADRESSE,JOB) values(9001,1,0)"));
    // Kind 5 is the cell count, the same number that PWertText(5, false) turns into the field name
    // in the expected message.
    exec(QStringLiteral("insert into KV_PUEBERN_ART(ID,PUEBERN,ART,AKTIV,JOB) values(9105,9001,5,1,0)"));
    {
        // a tour sample waiting for the analyser's values
        const int lm = supplier(m, 102);
        // Must equal the barcode in big.dat, which is how the analyser's value is matched to this
        // waiting sample.
        const int bc = barcode(QStringLiteral("80000012"));
        const int tw = gen("KV_TWAGEN");
        exec(QStringLiteral("insert into KV_TWAGEN(ID,BATCH_TW,JOB) values(%1,'TW',0)").arg(tw));
        const int tour = gen("KV_TOUR");
        exec(QStringLiteral("insert into KV_TOUR(ID,TWAGEN,TOUR,STATUS,MOLKEREI,JOB) values(%1,%2,1,0,3,0)").arg(tour).arg(tw));
        // Sampled the day before kRangeDay, so the examination date in the analyser file is later
        // than the sampling.
        exec(QStringLiteral("insert into KV_PROBE(ID,LIEF_MOLK,PDATUM,STATUS,BARCODE,TOUR,JOB) values(gen_id(KV_PROBE,1),%1,'%2 06:00',1,%3,%4,0)")
                 .arg(lm).arg(kRangeDay.addDays(-1).toString(Qt::ISODate)).arg(bc).arg(tour));
    }
    // Kinds count from 1 but the array from 0, hence k - 1. Kinds without a scan flag or default
    // code get no row; "matching(ID)" overwrites a row already there instead of colliding with it.
    for (int k = 1; k <= kvConstPWert::KindCount; ++k)
        if (kvConstPWert::Kinds[k - 1].Scan > 0 && kvConstPWert::DefaultScanCode(k) > 0)
            exec(QStringLiteral("update or insert into KV_SCHL_PWERT(ID,NAME,SCAN,SCANCODE,AKTIV,JOB) values(%1,'K%1',1,%2,1,0) matching(ID)")
                     .arg(k).arg(kvConstPWert::DefaultScanCode(k)));

    using Run = std::function<void(ImportRanges &, const QString &file)>;
    const Run tanker = [](ImportRanges &t, const QString &file) {
        TdmTankwagen imp(t.db(), 1, t.archive());
        imp.ImportFile(0, file, t.in());
    };
    const Run lab = [](ImportRanges &t, const QString &file) {
        TdmLabordaten imp(t.db(), 1, t.archive());
        imp.SetProgress(nullptr);
        imp.ImportFile(t.in(), 2, file);
    };
    // Loading has to succeed, as the refusal is expected from TakeOver. A failed ASSERT_TRUE
    // leaves only the lambda, so the case would then report "imported" as well.
    const Run adis = [m](ImportRanges &t, const QString &file) {
        TdmAdisImport imp(t.db());
        ASSERT_TRUE(imp.LoadFile(m, QDir(t.in()).filePath(file)));
        imp.TakeOver(nullptr, QStringLiteral("884411"));
    };
    // Takes the same content as the case before it down the review path, which must refuse it with
    // the same text.
    const Run adisReview = [m](ImportRanges &t, const QString &file) {
        TdmAdisImport imp(t.db());
        ASSERT_TRUE(imp.LoadFile(m, QDir(t.in()).filePath(file)));
        imp.FillReview(4711);
    };
    // Only the field under test gets a wider declaration. The limits are those of the stored
    // integers: 5000,0 °C is 50000 tenths against 32767, a quantity of 300000000,0 is 3000000000
    // tenths against 2147483647, tour 40000 exceeds 32767, and 300000 cells in ten-thousandths is
    // 3000000000, again beyond 2147483647.
    const struct {
        const char *name;
        const char *file;
        QByteArray content;
        Run run;
        QString message;
    } cases[] = {
        {"tanker temperature", "tw1.ads", adisTanker(6, "050000", 6, "012345", 4, "0007"), tanker,
         QStringLiteral("Datei \"tw1.ads\", Datensatz 1 (Barcode 11111111): Der Wert 5000 für \"Temperatur\" liegt außerhalb des "
                        "zulässigen Bereichs von -3276,8 bis 3276,7 °C.")},
        {"tanker quantity", "tw2.ads", adisTanker(3, "045", 10, "3000000000", 4, "0007"), tanker,
         QStringLiteral("Datei \"tw2.ads\", Datensatz 1 (Barcode 11111111): Der Wert 300000000 für \"Milchmenge\" liegt außerhalb "
                        "des zulässigen Bereichs von -214748364,8 bis 214748364,7.")},
        {"tanker tour", "tw3.ads", adisTanker(3, "045", 6, "012345", 6, "040000"), tanker,
         QStringLiteral("Datei \"tw3.ads\", Datensatz 1 (Barcode 11111111): Der Wert 40000 für \"Tour\" liegt außerhalb des "
                        "zulässigen Bereichs von -32768 bis 32767.")},
        {"analyser cell count", "big.dat", rangeAnalyser("80000012", {{"#06", "300000"}}), lab,
         QStringLiteral("Datei \"big.dat\", Probe 1 (Barcode 80000012): Der Wert 300000 für \"%1\" liegt außerhalb des "
                        "zulässigen Bereichs von -214748,3648 bis 214748,3647 Tsd./ml.")
             .arg(kvConstPWert::PWertText(5, false))},
        {"ADIS result cell count", "guete.ads", adisResults(QStringLiteral("300000"), 6), adis,
         QStringLiteral("Güteproben, Zeile 2: Der Wert 300000 für \"Zellzahl\" liegt außerhalb des zulässigen Bereichs von "
                        "-214748,3648 bis 214748,3647 Tsd./ml.")},
        {"ADIS result cell count on the review path", "review.ads", adisResults(QStringLiteral("300000"), 6), adisReview,
         QStringLiteral("Güteproben, Zeile 2: Der Wert 300000 für \"Zellzahl\" liegt außerhalb des zulässigen Bereichs von "
                        "-214748,3648 bis 214748,3647 Tsd./ml.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        write(QString::fromLatin1(c.file), c.content);
        // Counted for each case after the fixture rows are in, so the comparison covers this
        // import alone.
        const int before = rows();
        // Returning normally is the failure here. Only kv::Exception is caught; any other
        // exception type leaves the loop and fails the test.
        try {
            c.run(*this, QString::fromLatin1(c.file));
            ADD_FAILURE() << "imported";
        } catch (const kv::Exception &e) {
            EXPECT_EQ(e.message().toStdString(), c.message.toStdString());
        }
        EXPECT_EQ(rows(), before) << "nothing written";
        // Looks in the input folder, since the tanker and laboratory importers are also given an
        // archive folder to which a file could go.
        EXPECT_TRUE(inFolder(QString::fromLatin1(c.file))) << "the file stays";
    }
}

INSTANTIATE_TEST_SUITE_P(Embedded, ImportRanges, ::testing::Values(FbMode::Embedded), fbModeName);
// The same cases on the server; FilesDb::SetUp passes KV_REQUIRE_SERVER_OR_SKIP first in this
// mode.
INSTANTIATE_TEST_SUITE_P(Server, ImportRanges, ::testing::Values(FbMode::Server), fbModeName);

// Additional-analysis order files (against golden files) and their import, embedded and on the server.
#include "results_db.h"

#include "lab/results/fm_ZuAnalyseExport.h"
#include "lab/results/fm_ZuAnalyseImport.h"
#include "platform/core/kv_progress.h"
#include "platform/data/kv_memdata.h"
#include "support/kv_test.h"

#include <QDir>
#include <QLocale>
#include <clocale>
#include <QFile>
#include <QTemporaryDir>

using namespace kvtest;
namespace ex = fm_ZuAnalyseExport;
namespace im = fm_ZuAnalyseImport;

namespace {

// Takes additional-analysis orders from sample rows to files and back into stored results. Export
// and BuildLines turn TProbe rows into one file per kind; fillUrea and fillClost play the device
// by writing values into those files, and TZuAnalyseImport reads them back into KV_UERG_AWERTE.
// Kinds are bits in a mask: 1 is urea (.ar0), 2 clostridia (.clo), 4 the .leu file, and Export
// returns the bits that failed. The reader and row-order tests need no database. An unopenable
// file reads as empty bytes here, so a content check fails on it.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces an existing file. It returns void because ASSERT_TRUE needs that; a failure leaves only
// this helper, and the calling test goes on.
void writeAll(const QString &path, const QByteArray &data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// the order file as the device gives it back: values into their columns
QByteArray fillUrea(const QByteArray &order, const std::vector<QByteArray> &values)
{
    // Splitting at the line feed alone leaves a carriage return on its line, so joining restores
    // the original line ends.
    QList<QByteArray> lines = order.split('\n');
    size_t v = 0;
    // Values are handed out in order to the lines beginning with 20001; other lines use none up.
    // Three bytes are replaced by three at offset 105, so each value must be exactly three
    // characters or the fixed line length breaks. Lines left over when the values run out stay as
    // they were.
    for (QByteArray &l : lines)
        if (l.startsWith("20001") && v < values.size())
            l.replace(105, 3, values[v++]);
    return lines.join('\n');
}

QByteArray fillClost(const QByteArray &order, const std::vector<char> &values)
{
    QByteArray out = order;
    size_t v = 0;
    // Only a question mark at the start of a line is a result field. The test for i == 0 comes
    // first so that out[i - 1] is not read before the beginning.
    for (qsizetype i = 0; i < out.size() && v < values.size(); ++i)
        if ((i == 0 || out[i - 1] == '\n') && out[i] == '?')
            out[i] = values[v++];
    return out;
}

class ZuAnalyse : public ResultsTest {
protected:
    // Builds the row in memory only; just the supplier's ID and number come from the database. The
    // barcode therefore need not exist there, which the round trip uses for a sample without a
    // result. Fixed dates keep the golden files stable.
    ex::TProbe probe(int lm, int batch, const QString &bc, int pnr, int bkz = 1, const QString &dairyText = QStringLiteral("Müller"))
    {
        ex::TProbe p;
        p.P_BKZ = bkz;
        p.LIEFERANT_ID = lieferant(lm);
        p.LIEF_MOLK = lnr(lm);
        p.PDATUM = QDate(2026, 3, 4);
        p.UDATUM = QDate(2026, 3, 5);
        p.PNR_LAB = pnr;
        p.BARCODE = bc;
        p.MOLKEREI = dairyText;
        p.BATCHLAB = batch;
        return p;
    }
};

TEST_P(ZuAnalyse, OrderFilesAgainstGoldenFiles)
{
    const int m = newDairy();
    const int auto1 = newSupplier(m, true), plain = newSupplier(m);
    // The running numbers of newSupplier depend on how many tests ran before, so fixed ones are
    // set for the byte comparison.
    run(QStringLiteral("update KV_LIEF_MOLK set NUMMER=4711 where ID=%1").arg(auto1));
    run(QStringLiteral("update KV_LIEF_MOLK set NUMMER=815 where ID=%1").arg(plain));
    const int b = batch(QStringLiteral("2026-03-05"), 8, QStringLiteral("ABCDEFGHIJK.txt"));
    // One row of each sort: a supplier with autoanalyzer, one without, and one with autoanalyzer
    // whose mark is 6.
    std::vector<ex::TProbe> rows = {probe(auto1, b, QStringLiteral("12345"), 7), probe(plain, b, QStringLiteral("00012346"), 8),
                                    probe(auto1, b, QStringLiteral("12347"), 9, 6)};
    rows[0].MOLKEREI.clear(); // the first dairy text found names the files
    QSet<int> suppliers;
    // Also fills the supplier set that Export receives below.
    EXPECT_TRUE(ex::HatAutoanalyzerProben(true, &suppliers, *tr_, rows));
    EXPECT_TRUE(suppliers.contains(lieferant(auto1)));
    EXPECT_FALSE(ex::HatAutoanalyzerProben(false, nullptr, *tr_, rows));

    QTemporaryDir dir;
    // Neither of the two folder levels exists yet; Export has to create them.
    const QString folder = dir.path() + QStringLiteral("/neu/auftrag");
    QStringList errors;
    // 7 is 1 + 2 + 4 and orders all three kinds; 0 means that none of them failed.
    EXPECT_EQ(ex::Export(7, folder, suppliers, *tr_, rows, &errors), 0);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    for (int k = 0; k < 3; ++k) {
        const QString name = QStringLiteral("%1/%2_Müller.%3").arg(folder).arg(b).arg(ex::KindExt(k));
        ASSERT_TRUE(QFile::exists(name)) << name.toStdString();
        expectGoldenBytes(readAll(name), QStringLiteral("lab_results/auftrag.") + ex::KindExt(k));
    }
    const QByteArray urea = readAll(QStringLiteral("%1/%2_Müller.ar0").arg(folder).arg(b));
    EXPECT_TRUE(urea.contains("ABCDEFGH   ")) << "the batch name without extension, 8 characters";
    // Checks the cut from the other side: the ninth letter of the batch name must not appear.
    EXPECT_FALSE(urea.contains("ABCDEFGHI"));
    EXPECT_TRUE(readAll(QStringLiteral("%1/%2_Müller.leu").arg(folder).arg(b)).contains("\xFC")) << "ü as Windows-1252";

    // every autoanalyzer sample marked 6 or more: no urea file, the kind is reported
    rows[0].P_BKZ = 7;
    QTemporaryDir dir2;
    // Row 0 now has mark 7, row 2 has mark 6, and row 1 belongs to a supplier without
    // autoanalyzer, so no row is left for urea. Bit 1 comes back and no empty file is written.
    EXPECT_EQ(ex::Export(1, dir2.path(), suppliers, *tr_, rows, &errors), 1);
    EXPECT_TRUE(QDir(dir2.path()).entryList(QDir::Files).isEmpty());
    // Turns the returned bits into the lines shown to the user.
    EXPECT_EQ(ex::FehlerZeilen(1), QStringList{QStringLiteral("- Zusatzanlyse Harnstoff")});
}

// The rows of the export window as read from a laboratory file: its samples with the supplier's
// number, the dairy's short name, the bottle and the barcode.
TEST_P(ZuAnalyse, BatchSamplesAsTheExportReadsThem)
{
    const int m = newDairy();
    const int lm = newSupplier(m, true);
    const int t = tour(m);
    const QString bcText = uniqueBarcode();
    const int bc = barcode(bcText);
    // The tour sample and the batch sample share the barcode ID. This is what connects the
    // laboratory number 7 with the supplier and the sampling date.
    const int p = sample(t, lm, QStringLiteral("2026-03-04 06:00"), bc, 1);
    const int b = batch(QStringLiteral("2026-03-05"), 8, QStringLiteral("LB.csv"));
    const int bp = batchSample(b, bc, 7);
    value(p, bp, 1, 4.1);
    const std::vector<ex::TProbe> rows = ex::LoadBatch(*tr_, b);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].LIEF_MOLK, lnr(lm));
    EXPECT_EQ(rows[0].LIEFERANT_ID, std::optional<int>(lieferant(lm)));
    // The laboratory number comes from the batch sample, not from the sample's 1 in its tour.
    EXPECT_EQ(rows[0].PNR_LAB, std::optional<int>(7));
    EXPECT_EQ(rows[0].BARCODE, bcText);
    EXPECT_EQ(rows[0].PDATUM, QDate(2026, 3, 4));
    EXPECT_EQ(rows[0].BATCHLAB, b);
    EXPECT_EQ(rows[0].MOLKEREI, val(QStringLiteral("select KURZ from KV_ADRESSE where ID=%1").arg(m)).toString());
    EXPECT_TRUE(ex::AutoanalyzerLieferanten(*tr_).contains(lieferant(lm)));
}

TEST_P(ZuAnalyse, FailuresNameTheirCause)
{
    const int m = newDairy();
    const int lm = newSupplier(m, true);
    const int b = batch(QStringLiteral("2026-03-05"), 8, QStringLiteral("X1"));
    std::vector<ex::TProbe> rows = {probe(lm, b, QStringLiteral("1"), 1)};
    QTemporaryDir dir;
    // a folder below a file cannot be made: every kind fails, the folder is named
    writeAll(dir.path() + QStringLiteral("/datei"), "x");
    QStringList errors;
    // Each of the three kinds fails, but the folder is reported only once.
    EXPECT_EQ(ex::Export(7, dir.path() + QStringLiteral("/datei/unter"), ex::AutoanalyzerLieferanten(*tr_), *tr_, rows, &errors), 7);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QStringLiteral("/datei/unter"))) << errors[0].toStdString();

    // a supplier number of seven digits does not fit the clostridia line: that kind stops, naming the sample
    rows[0].LIEF_MOLK = QStringLiteral("1234567");
    errors.clear();
    // 6 orders clostridia and the .leu file. Only bit 2 comes back, so one failing kind does not
    // stop the other. The supplier set may be empty, as urea is not ordered.
    EXPECT_EQ(ex::Export(6, dir.path(), {}, *tr_, rows, &errors), 2);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QStringLiteral("1234567"))) << errors[0].toStdString();
    // The line is refused before a file appears, so no partial order is left behind.
    EXPECT_FALSE(QFile::exists(QStringLiteral("%1/%2_Müller.clo").arg(dir.path()).arg(b)));
    EXPECT_TRUE(QFile::exists(QStringLiteral("%1/%2_Müller.leu").arg(dir.path()).arg(b)));
    // so does a counter above 999
    std::vector<ex::TProbe> many(1000, probe(lm, b, QStringLiteral("2"), 1));
    EXPECT_THROW(ex::BuildLines(ex::kClostridien, QStringLiteral("X1"), {}, many), kv::Exception);
    // One row fewer gives 999, the last counter that fits into three digits.
    many.pop_back();
    EXPECT_EQ(ex::BuildLines(ex::kClostridien, QStringLiteral("X1"), {}, many).size(), 999);
    // a dairy text cannot lead out of the folder
    EXPECT_EQ(ex::FileName(QStringLiteral("/x"), 5, QStringLiteral("../a/b"), 2), QStringLiteral("/x/5_.._a_b.leu"));
}

// The editor's rows sorted by the user give the files in the order the rows were loaded (the
// bottles), the clostridia counter with it; the sort stays on the rows.
TEST(ZuAnalyseExportRows, SortedRowsExportInTheirLoadedOrder)
{
    TMemData rows;
    rows.AddField(QStringLiteral("BARCODE"), ftString, 8);
    rows.AddField(QStringLiteral("PNR_LAB"), ftInteger);
    rows.AddField(QStringLiteral("P_BKZ"), ftInteger);
    rows.AddField(QStringLiteral("PDATUM"), ftDateTime);
    rows.AddField(QStringLiteral("UDATUM"), ftDateTime);
    rows.Open();
    // Deliberately not in ascending order, so that loaded order and sorted order differ.
    const QStringList bottles = {QStringLiteral("30000003"), QStringLiteral("10000001"), QStringLiteral("20000002")};
    for (int i = 0; i < bottles.size(); ++i) {
        rows.Append();
        rows.FieldByName(QStringLiteral("BARCODE"))->SetAsString(bottles[i]);
        // Bottle numbers 1 to 3 follow the loading order.
        rows.FieldByName(QStringLiteral("PNR_LAB"))->SetAsInteger(i + 1);
        rows.FieldByName(QStringLiteral("P_BKZ"))->SetAsInteger(1);
        rows.FieldByName(QStringLiteral("PDATUM"))->SetAsDate(QDate(2026, 3, 2));
        rows.FieldByName(QStringLiteral("UDATUM"))->SetAsDate(QDate(2026, 3, 3));
        rows.Post();
    }
    rows.SetSortedField(QStringLiteral("BARCODE"));
    rows.First();
    // Makes sure the sort took effect; otherwise the order check below would pass without proving
    // anything.
    ASSERT_EQ(rows.FieldByName(QStringLiteral("BARCODE"))->AsString(), QStringLiteral("10000001")) << "the grid is sorted";
    // Reads past the active sort and returns the rows as they were appended.
    const std::vector<ex::TProbe> got = ex::RowsOf(rows);
    ASSERT_EQ(got.size(), 3u);
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(got[i].BARCODE, bottles[int(i)]) << i;
    const QStringList clost = ex::BuildLines(1, QStringLiteral("LAB"), {}, got);
    ASSERT_EQ(clost.size(), 3);
    EXPECT_TRUE(clost[0].startsWith(QStringLiteral("? 001"))) << clost[0].toStdString();
    // Sorted by barcode, counter 1 would have gone to 10000001.
    EXPECT_TRUE(clost[0].endsWith(QStringLiteral("30000003"))) << "counter 1 is the first bottle: " << clost[0].toStdString();
    EXPECT_EQ(rows.SortedField(), QStringLiteral("BARCODE")) << "the user's sort stays";
}

TEST(ZuAnalyseReader, LinesOfBothLayouts)
{
    const QByteArray pad = QByteArray(124, ' ');
    // Builds a urea line of 124 characters from its value field: the date at offset 11, the
    // laboratory number at 38, the barcode at 54 and the value at 105.
    auto urea = [&](const QByteArray &cols106) {
        QByteArray l = "20001      040326" + QByteArray(38 - 17, ' ') + "007" + QByteArray(13, ' ') + "00012345";
        l = l.leftJustified(105, ' ') + cols106;
        return l.leftJustified(124, ' ');
    };
    const QByteArray file = QByteArray("0123KASS.-NR.").leftJustified(124, ' ') + "\r\n" // header
                            + urea("025") + "\r\n" + urea(" 31") + "\n" + urea("0  ") + "\r\n" // filler: no number
                            + urea("   ") + "\r\n" + urea("12").left(123) + "\r\n" + urea("12") + "x\r\n"
                            + QByteArray("20002").leftJustified(124, ' ') + "\r\n" + urea("+40");
    const im::TDatei u = im::ReadFile(im::kHarnstoff, file);
    EXPECT_EQ(u.Gelesen, 5);
    ASSERT_EQ(u.Werte.size(), 3u);
    // Leading zeros, a leading blank and a plus sign are accepted: 025, " 31" and +40 give 25, 31
    // and 40.
    EXPECT_EQ(u.Werte[0].WERT, 25);
    EXPECT_EQ(u.Werte[0].ID, 1);
    EXPECT_EQ(u.Werte[0].Zeile, 2);
    EXPECT_EQ(u.Werte[0].BARCODE, QStringLiteral("00012345"));
    EXPECT_EQ(u.Werte[0].PDATUM, QDate(2026, 3, 4));
    EXPECT_EQ(u.Werte[0].ART, 10);
    EXPECT_EQ(u.Werte[1].WERT, 31);
    EXPECT_EQ(u.Werte[2].WERT, 40);
    // The ID numbers the lines read, rejected ones included, so 40 gets 5. Zeile instead is the
    // position in the file, which starts at 2 here because of the header.
    EXPECT_EQ(u.Werte[2].ID, 5);
    ASSERT_EQ(u.Verworfen.size(), 2u);
    EXPECT_EQ(u.Verworfen[0].first, 4);
    EXPECT_EQ(u.Verworfen[1].first, 5);

    // Valid lines are 40 characters long, and the first character is the result.
    const QByteArray clo = "3 001   4711 04.03.26 05.03.26  00012345\r\n"
                           "? 002    815 04.03.26 05.03.26  00012346\r\n" // not analysed: not counted
                           "1 003    abc 04.03.26 05.03.26       123\n"
                           "2 004   4711 31.02.26 05.03.26  00012345\r\n" // no date
                           "1 005   4711 04.03.26 05.03.26  000123456\r\n"; // 41 characters
    const im::TDatei c = im::ReadFile(im::kClostridien, clo);
    EXPECT_EQ(c.Gelesen, 3);
    ASSERT_EQ(c.Werte.size(), 2u);
    EXPECT_EQ(c.Werte[0].WERT, 3);
    EXPECT_EQ(c.Werte[0].LIEF_NUMMER, 4711);
    EXPECT_EQ(c.Werte[0].PDATUM, QDate(2026, 3, 4));
    EXPECT_EQ(c.Werte[0].ART, 14);
    // A supplier number that cannot be read becomes 0 and does not reject the line.
    EXPECT_EQ(c.Werte[1].LIEF_NUMMER, 0);
    EXPECT_EQ(c.Werte[1].BARCODE, QStringLiteral("     123")) << "only trailing blanks go";
    EXPECT_EQ(c.Werte[1].ID, 2);
    ASSERT_EQ(c.Verworfen.size(), 1u);
    EXPECT_EQ(c.Verworfen[0].first, 4);
}

// The dates of both layouts read the same whatever locale the machine and the program run in.
TEST(ZuAnalyseReader, DatesAlikeUnderEveryLocale)
{
    const QByteArray clo = "3 001   4711 04.03.26 05.03.26  00012345\r\n";
    // Day 31 cannot be taken for a month, so a reader that swaps the two would show up.
    const QByteArray urea = (QByteArray("20001      311226").leftJustified(54, ' ') + "00012345").leftJustified(105, ' ') + "025";
    // The language setting and the default locale belong to the whole process; they are kept here
    // to be put back after the loop.
    const QByteArray lang = qgetenv("LANG");
    const QLocale before;
    for (const char *name : {"C", "de_DE.UTF-8", "en_US.UTF-8"}) {
        SCOPED_TRACE(name);
        qputenv("LANG", name);
        std::setlocale(LC_ALL, name); // may be missing on the machine: the program's default locale still changes
        // Cuts off the encoding: de_DE.UTF-8 becomes de_DE.
        QLocale::setDefault(QLocale(QString::fromLatin1(name).section(QLatin1Char('.'), 0, 0)));
        const im::TDatei c = im::ReadFile(im::kClostridien, clo);
        ASSERT_EQ(c.Werte.size(), 1u);
        // The two-digit year 26 has to become 2026.
        EXPECT_EQ(c.Werte[0].PDATUM, QDate(2026, 3, 4));
        const im::TDatei u = im::ReadFile(im::kHarnstoff, urea.leftJustified(124, ' '));
        ASSERT_EQ(u.Werte.size(), 1u);
        EXPECT_EQ(u.Werte[0].PDATUM, QDate(2026, 12, 31));
    }
    std::setlocale(LC_ALL, "C");
    QLocale::setDefault(before);
    qputenv("LANG", lang);
}

TEST_P(ZuAnalyse, RoundTripStoresValuesWithHistory)
{
    const int m = newDairy();
    const int lm1 = newSupplier(m, true), lm2 = newSupplier(m, true);
    // bc3 is only text: no barcode row and no result exist for it, so its lines cannot be assigned
    // on import.
    const QString bc1 = uniqueBarcode(), bc2 = uniqueBarcode(), bc3 = uniqueBarcode();
    const int u1 = result(lm1, QStringLiteral("2026-03-04 06:00"), 1000, 1, barcode(bc1));
    const int u2 = result(lm2, QStringLiteral("2026-03-04 07:00"), 1000, 1, barcode(bc2));
    rvalue(u1, 10, 180); // an older urea value goes into the history
    const int b = batch(QStringLiteral("2026-03-05"), 8, QStringLiteral("RT.csv"));
    std::vector<ex::TProbe> rows = {probe(lm1, b, bc1, 1), probe(lm2, b, bc2, 2), probe(lm2, b, bc3, 3)};
    commit();

    QTemporaryDir dir;
    // 3 orders urea and clostridia. Both suppliers have the autoanalyzer, so each file holds all
    // three samples.
    EXPECT_EQ(ex::Export(3, dir.path(), ex::AutoanalyzerLieferanten(*tr_), *tr_, rows), 0);
    const QString ar0 = QStringLiteral("%1/%2_Müller.ar0").arg(dir.path()).arg(b);
    const QString clo = QStringLiteral("%1/%2_Müller.clo").arg(dir.path()).arg(b);
    // The values meet the samples in the order of rows: 250 for u1, 300 for u2, blanks for the
    // third.
    writeAll(ar0, fillUrea(readAll(ar0), {"250", "300", "   "}));
    // The 0 for the second sample is a real finding and must be stored, unlike the question mark
    // of an unanalysed sample.
    writeAll(clo, fillClost(readAll(clo), {'1', '0', '2'}));

    const auto files = im::FillFileList(dir.path(), 3);
    ASSERT_EQ(files.size(), 2u);
    im::TZuAnalyseImport imp(*tr_, 9);
    kv::SilentProgress progress;
    imp.Import(dir.path(), files, &progress);
    EXPECT_EQ(progress.Position(), 8);
    // Both kinds were imported, 1 + 2.
    EXPECT_EQ(imp.PrintMask, 3);
    commit();

    EXPECT_DOUBLE_EQ(val(QStringLiteral("select WERT from KV_UERG_AWERTE where UERGEBNIS=%1 and ART=10").arg(u1)).toDouble(), 250);
    EXPECT_DOUBLE_EQ(val(QStringLiteral("select WERT from KV_UERG_AWERTE where UERGEBNIS=%1 and ART=10").arg(u2)).toDouble(), 300);
    EXPECT_DOUBLE_EQ(val(QStringLiteral("select WERT from KV_UERG_AWERTE where UERGEBNIS=%1 and ART=14").arg(u1)).toDouble(), 1);
    EXPECT_DOUBLE_EQ(val(QStringLiteral("select WERT from KV_UERG_AWERTE where UERGEBNIS=%1 and ART=14").arg(u2)).toDouble(), 0);
    // The value of 180 that 250 replaced must appear in the history exactly once.
    EXPECT_EQ(val(QStringLiteral("select count(*) from H$KV_UERG_AWERTE where UERGEBNIS=%1 and ART=10 and WERT=180").arg(u1)).toInt(), 1);
    // the third sample has no result; its blank urea line was counted, not stored
    const QString text = imp.Fehler.join('\n');
    EXPECT_TRUE(text.contains(QStringLiteral("2 von 3 Harnstoffuntersuchungen konnten übernommen werden."))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("2 von 3 Clostridienuntersuchungen konnten übernommen werden."))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("%1_Müller.ar0, Zeile 4: kein Harnstoffwert").arg(b))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("%1_Müller.clo, Zeile 3: keine Probe zu Barcode \"%2\"").arg(b).arg(bc3))) << text.toStdString();
}

TEST_P(ZuAnalyse, AFailingThirdFileStoresNothing)
{
    const int m = newDairy();
    const int lm = newSupplier(m, true);
    const QString bc = uniqueBarcode();
    const int u = result(lm, QStringLiteral("2026-03-04 06:00"), 1000, 1, barcode(bc));
    const int b = batch(QStringLiteral("2026-03-05"), 8, QStringLiteral("F3"));
    // Keeps the result out of the rollback further down; only what the import wrote may vanish.
    commit();
    QTemporaryDir dir;
    EXPECT_EQ(ex::Export(3, dir.path(), ex::AutoanalyzerLieferanten(*tr_), *tr_, {probe(lm, b, bc, 1)}), 0);
    const QString ar0 = QStringLiteral("%1/%2_Müller.ar0").arg(dir.path()).arg(b);
    writeAll(ar0, fillUrea(readAll(ar0), {"250"}));
    auto files = im::FillFileList(dir.path(), 3);
    // Names a file that does not exist and puts it last, so that a good file with the value 250
    // comes before it.
    files.push_back({QStringLiteral("weg.ar0"), im::kHarnstoff});
    im::TZuAnalyseImport imp(*tr_, 9);
    EXPECT_THROW(imp.Import(dir.path(), files, nullptr), kv::Exception);
    // Import works on the caller's transaction and leaves the rollback to it. The count of 0 below
    // shows that it did not commit after single files.
    tr_->rollback();
    tr_->start();
    EXPECT_EQ(val(QStringLiteral("select count(*) from KV_UERG_AWERTE where UERGEBNIS=%1").arg(u)).toInt(), 0);
    // a cancel ends the same way
    kv::SilentProgress cancelled;
    // Cancelled before the import begins, so the first check of the progress object must end it
    // with EAbort.
    cancelled.Cancel();
    im::TZuAnalyseImport imp2(*tr_, 9);
    EXPECT_THROW(imp2.Import(dir.path(), im::FillFileList(dir.path(), 3), &cancelled), kv::EAbort);
}

// Only the TEST_P cases are multiplied by this; the plain TEST cases above run once.
KV_FB_INSTANTIATE(ZuAnalyse);

} // namespace

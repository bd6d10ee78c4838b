// The tanker-file readers on lines the tests write, with the real lookups of the import module.
#include "files_db.h"
#include "lab/files/dm_Tankwagen.h"
#include "lab/files/kvTW_ADIS.h"
#include "lab/files/kvTW_DICO.h"
#include "lab/files/kvTW_MAK.h"

using namespace kvtest;
using kv::TDateTime;

namespace {

// A fixed day, so that expected dates can be written out: the ADIS lines below carry it as
// 20260302.
const QDate kReadDay(2026, 3, 2);

QDateTime at(const QDate &d, int h, int m)
{
    return QDateTime(d, QTime(h, m));
}

// The three flags are the expected answers of the three readers to the same lines. At most one is
// true in a case, because a file must belong to a single layout.
struct RecognitionCase {
    const char *name;
    QStringList lines;
    bool mak, dico, adis;
};

} // namespace

TEST(TankwagenRecognition, EachLayoutKnowsItsOwnLines)
{
    const QString mak1 = makHeader(1, 2, 3, 4, kReadDay, QStringLiteral("0600"));
    const QString mak8 = makSample(100, QStringLiteral("0610"), QStringLiteral("12345678"), 40, 1000);
    const QString dicoA = dicoHeader(1, 2, 3, 4, kReadDay, QStringLiteral("0600"));
    const QString dicoC = dicoSample(QStringLiteral("0610"), 100, QStringLiteral("1000"), QStringLiteral("12345678"));
    // The cases mark the limits of recognition. MAK needs a first line starting with 1, of
    // whatever length, with samples after it; DICO is also known by a sample line alone; ADIS goes
    // by the entity number, so 884510 is taken and 884511 is not.
    const RecognitionCase cases[] = {
        {"mak header and sample", {mak1, mak8}, true, false, false},
        {"49-character 2 line first", {QStringLiteral("2").leftJustified(49, u' '), mak8, mak8}, false, false, false},
        {"mak sample alone", {mak8}, false, false, false},
        {"mak first line starting with 1 of another length", {QStringLiteral("1x"), mak8}, true, false, false},
        {"dico header and sample", {dicoA, dicoC}, false, true, false},
        {"dico C line first", {dicoC, dicoC}, false, true, false},
        {"adis value line of 884510", {QStringLiteral("DN88451000804014060"), QStringLiteral("VN884510000100")}, false, false, true},
        {"adis other entity", {QStringLiteral("VN884511000100")}, false, false, false},
        {"empty", {}, false, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TCTW_MAK::Erkennen(c.lines), c.mak);
        EXPECT_EQ(TCTW_DICO::Erkennen(c.lines), c.dico);
        EXPECT_EQ(TCTW_Adis::Erkennen(c.lines), c.adis);
    }
}

TEST(TankwagenFields, SettersKeepOnlyWhatTheirRuleAllows)
{
    // Starts with a value, so that the loop below can tell clearing a field from leaving it alone.
    std::optional<int> n = 5;
    TCTankwagen::SetPositiveNumber(n, QStringLiteral(" 0042 "));
    EXPECT_EQ(n, 42);
    // Zero, a negative number, a letter among digits, nothing at all, and a number beyond the
    // range of int: each one empties the field instead of keeping the 5.
    for (const char *bad : {"0000", "-5", "12a", "", "99999999999"}) {
        n = 5;
        TCTankwagen::SetPositiveNumber(n, QString::fromLatin1(bad));
        EXPECT_FALSE(n.has_value()) << bad;
    }
    std::optional<QString> b = QStringLiteral("old");
    TCTankwagen::SetBarcodeText(b, QStringLiteral("  00123  "));
    EXPECT_EQ(b, QStringLiteral("123"));
    // Unlike a number, a barcode text that is not all digits leaves the earlier value in place.
    TCTankwagen::SetBarcodeText(b, QStringLiteral("12b"));
    EXPECT_EQ(b, QStringLiteral("123"));
    std::optional<double> f;
    TCTankwagen::SetFixed(f, 0);
    EXPECT_FALSE(f.has_value());
    // The argument is a fixed-point number with four decimals: 12345 / 10000 = 1.2345. Zero means
    // no value, so the field above stayed empty.
    TCTankwagen::SetFixed(f, 12345);
    EXPECT_DOUBLE_EQ(*f, 1.2345);
}

// Runs single readers against the real supplier and barcode lookups without importing. The readers
// append to records_, and the tests get copies, so the result of one read survives the next.
class TankwagenReaders : public FilesDb {
protected:
    // The file name has to be set before reading, because error messages quote it; the tests
    // expect tw.dat there.
    std::vector<TTWRecord> read(TCTankwagen &reader, const QStringList &lines)
    {
        reader.FileName = QStringLiteral("tw.dat");
        reader.Einlesen(lines);
        return records_;
    }
    // Callers name the layout as the template argument and pass settings where a test needs them;
    // the default settings fix no dairy in advance.
    template <class R>
    std::vector<TTWRecord> read(const QStringList &lines, const TTWSettings &s = {})
    {
        // The module serves only as the source of lookups here; its own import is not run.
        TdmTankwagen lookup(db(), 1, archive());
        records_.clear();
        R reader(lookup, s, records_);
        // This calls the overload above: R appears in no parameter, so the template cannot be
        // chosen without being named.
        return read(reader, lines);
    }
    std::vector<TTWRecord> records_;
};

TEST_P(TankwagenReaders, MidnightMovesTheDateOncePerDrop)
{
    // A time earlier than the one before it is taken as the next day. 23:55 follows 23:50 on 2
    // March, 00:10 is earlier and moves to 3 March, and 00:05 is earlier again and moves to 4
    // March.
    const auto mak = read<TCTW_MAK>({makHeader(1, 1, 1, 1, kReadDay, QStringLiteral("2350")),
                                     makSample(1, QStringLiteral("2355"), QStringLiteral("11111111"), 40, 100),
                                     makSample(2, QStringLiteral("0010"), QStringLiteral("22222222"), 40, 100),
                                     makSample(3, QStringLiteral("0005"), QStringLiteral("33333333"), 40, 100)});
    const auto dico = read<TCTW_DICO>({dicoHeader(1, 1, 1, 1, kReadDay, QStringLiteral("2350")),
                                       dicoSample(QStringLiteral("2355"), 1, QStringLiteral("100"), QStringLiteral("11111111")),
                                       dicoSample(QStringLiteral("0010"), 2, QStringLiteral("100"), QStringLiteral("22222222")),
                                       dicoSample(QStringLiteral("0005"), 3, QStringLiteral("100"), QStringLiteral("33333333"))});
    // Both layouts must give the same dates as long as no sample is dropped; the next test shows
    // where they part.
    for (const auto *recs : {&mak, &dico}) {
        ASSERT_EQ(recs->size(), 3u);
        EXPECT_EQ((*recs)[0].PDATUM->toDateTime(), at(kReadDay, 23, 55));
        EXPECT_EQ((*recs)[1].PDATUM->toDateTime(), at(kReadDay.addDays(1), 0, 10));
        EXPECT_EQ((*recs)[2].PDATUM->toDateTime(), at(kReadDay.addDays(2), 0, 5));
    }
}

TEST_P(TankwagenReaders, ADroppedSampleMovesTheDateInDicoOnly)
{
    // the sample at 00:10 has no supplier, barcode or quantity and is dropped
    const auto mak = read<TCTW_MAK>({makHeader(1, 1, 1, 1, kReadDay, QStringLiteral("2350")),
                                     makSample(0, QStringLiteral("0010"), QString(), 0, 0),
                                     makSample(5, QStringLiteral("0005"), QStringLiteral("11111111"), 40, 100)});
    const auto dico = read<TCTW_DICO>({dicoHeader(1, 1, 1, 1, kReadDay, QStringLiteral("2350")),
                                       dicoSample(QStringLiteral("0010"), 0, QStringLiteral("0"), QString()),
                                       dicoSample(QStringLiteral("0005"), 5, QStringLiteral("100"), QStringLiteral("11111111"))});
    ASSERT_EQ(mak.size(), 1u);
    ASSERT_EQ(dico.size(), 1u);
    // MAK skips the dropped line before looking at its time, so 00:05 is compared with 23:50 of
    // the header and moves one day. DICO compares the dropped line too: 00:10 moves the date once
    // and 00:05, being earlier than 00:10, a second time.
    EXPECT_EQ(mak[0].PDATUM->toDateTime(), at(kReadDay.addDays(1), 0, 5));
    EXPECT_EQ(dico[0].PDATUM->toDateTime(), at(kReadDay.addDays(2), 0, 5));
    // the sample number counts dropped lines too
    EXPECT_EQ(mak[0].PNR_TW, 2);
    EXPECT_EQ(dico[0].PNR_TW, 2);
}

TEST_P(TankwagenReaders, MakSampleFieldsAndCountingAcrossHeaders)
{
    // Temperature and quantity are written in tenths: 45 is read as 4.5 and 12345 as 1234.5. The
    // second header changes the tour number for the samples after it.
    const auto recs = read<TCTW_MAK>({makHeader(12, 34, 56, 78, kReadDay, QStringLiteral("0600")),
                                      makSample(4711, QStringLiteral("0610"), QStringLiteral("00123456"), 45, 12345),
                                      makHeader(13, 34, 56, 78, kReadDay, QStringLiteral("0700")),
                                      makSample(4712, QStringLiteral("0710"), QStringLiteral("12345678"), 0, 0),
                                      // a quantity that is no number counts as none in MAK files (DICO stops)
                                      makSample(4713, QStringLiteral("0720"), QStringLiteral("22345678"), 40, 0)
                                          .replace(25, 6, QStringLiteral("  12a "))});
    ASSERT_EQ(recs.size(), 3u);
    const TTWRecord &a = recs[0];
    EXPECT_EQ(a.TOUR, 12);
    EXPECT_EQ(a.FAHRER, 34);
    EXPECT_EQ(a.FAHRZEUG, 56);
    EXPECT_EQ(a.MOLKEREI_TW, 78);
    EXPECT_EQ(a.LIEFERANT_TW, 4711);
    // Leading zeros go, so 00123456 becomes 123456. BARCODE_TW keeps this text, while BARCODE is
    // filled from the lookup.
    EXPECT_EQ(a.BARCODE_TW, QStringLiteral("123456"));
    EXPECT_TRUE(a.BARCODE.has_value());
    EXPECT_DOUBLE_EQ(*a.MMENGE, 1234.5);
    EXPECT_DOUBLE_EQ(*a.TEMP, 4.5);
    EXPECT_EQ(a.PDATUM->toDateTime(), at(kReadDay, 6, 10));
    const TTWRecord &b = recs[1];
    EXPECT_EQ(b.TOUR, 13);
    // The sample number runs on through the file and does not begin again at the second header.
    EXPECT_EQ(b.PNR_TW, 2);
    // A zero in the file stands for not measured, so the fields stay empty instead of holding 0.
    EXPECT_FALSE(b.MMENGE.has_value());
    EXPECT_FALSE(b.TEMP.has_value());
    // The unreadable quantity costs the sample just that one value; its supplier and temperature
    // are still read.
    EXPECT_EQ(recs[2].LIEFERANT_TW, 4713);
    EXPECT_FALSE(recs[2].MMENGE.has_value());
    EXPECT_DOUBLE_EQ(*recs[2].TEMP, 4.0);
}

TEST_P(TankwagenReaders, FourDigitSuppliersGetTheDairyNumberInFront)
{
    // With this numbering type, a supplier number of up to four digits gets the dairy number put
    // before it: 12 * 10000 + 345 = 120345. The five digits of 54321 are looked up as they stand.
    const int d = dairy(12);
    exec(QStringLiteral("update KV_MOLKEREI set TW_TYP_LNR=1 where ID=%1").arg(d));
    const int lm = supplier(d, 120345);
    const int big = supplier(d, 54321);
    // The settings carry the dairy's ID, its number and the numbering type. The reader takes the
    // rule from them, so they must agree with the dairy row updated above.
    const auto recs = read<TCTW_MAK>({makHeader(1, 1, 1, 12, kReadDay, QStringLiteral("0600")),
                                      makSample(345, QStringLiteral("0610"), QString(), 40, 100),
                                      makSample(54321, QStringLiteral("0620"), QString(), 40, 100)},
                                     {d, 12, 1});
    ASSERT_EQ(recs.size(), 2u);
    EXPECT_EQ(recs[0].LIEF_MOLK, lm);
    EXPECT_EQ(recs[0].MOLKEREI, d);
    EXPECT_EQ(recs[1].LIEF_MOLK, big);
}

TEST_P(TankwagenReaders, TheFirstDairyFoundHoldsForTheFile)
{
    // Supplier 100 exists in dairy 7 alone and so settles the dairy. Supplier 200 exists in dairy
    // 9 alone, and 300 in both.
    const int d7 = dairy(7), d9 = dairy(9);
    const int lm7 = supplier(d7, 100);
    supplier(d9, 200);
    supplier(d7, 300);
    supplier(d9, 300);
    const auto recs = read<TCTW_DICO>({dicoHeader(1, 1, 1, 7, kReadDay, QStringLiteral("0600")),
                                       dicoSample(QStringLiteral("0610"), 100, QStringLiteral("10"), QString()),
                                       dicoSample(QStringLiteral("0620"), 200, QStringLiteral("10"), QString()),
                                       dicoSample(QStringLiteral("0630"), 300, QStringLiteral("10"), QString())});
    ASSERT_EQ(recs.size(), 3u);
    EXPECT_EQ(recs[0].LIEF_MOLK, lm7);
    EXPECT_EQ(recs[0].MOLKEREI, d7);
    EXPECT_FALSE(recs[1].LIEF_MOLK.has_value()); // only in dairy 9
    // Not even the dairy already settled decides between the two; the reader leaves the membership
    // open.
    EXPECT_FALSE(recs[2].LIEF_MOLK.has_value()); // in two dairies, none chosen
}

TEST_P(TankwagenReaders, MalformedLinesAreNamedAndStopTheFile)
{
    // The expected text is just a part of the message, enough to pin the line and the field.
    struct Case {
        const char *name;
        QStringList lines;
        bool dico;
        QString expected;
    };
    // The replaced characters keep the lines at full length, so the bad field is reported and not
    // the length of the line. A sample before any header has no date yet: day zero of TDateTime is
    // 30.12.1899, which the date rule refuses.
    const Case cases[] = {
        {"dico quantity", {dicoHeader(1, 1, 1, 1, kReadDay, QStringLiteral("0600")),
                           dicoSample(QStringLiteral("0610"), 1, QStringLiteral("12a"), QStringLiteral("11111111"))},
         true, QStringLiteral("Datei \"tw.dat\", Zeile 2, Milchmenge")},
        {"mak time", {makHeader(1, 1, 1, 1, kReadDay, QStringLiteral("0600")),
                      makSample(1, QStringLiteral("25x0"), QStringLiteral("11111111"), 1, 1)},
         false, QStringLiteral("Zeile 2, Probenahmezeit")},
        {"mak date", {makHeader(1, 1, 1, 1, kReadDay, QStringLiteral("0600")).replace(25, 2, QStringLiteral("32"))},
         false, QStringLiteral("Zeile 1, Tourdatum")},
        {"sample before the header", {makSample(1, QStringLiteral("0610"), QStringLiteral("11111111"), 1, 1)},
         false, QStringLiteral("Zeile 1, Probenahmedatum: '30.12.1899 06:10'")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The layout is a template argument and has to be known when compiling, hence the branch
        // on the flag instead of a variable.
        try {
            if (c.dico)
                read<TCTW_DICO>(c.lines);
            else
                read<TCTW_MAK>(c.lines);
            ADD_FAILURE() << "no error";
        } catch (const kv::EConvertError &e) {
            EXPECT_TRUE(e.message().contains(c.expected)) << e.message().toStdString();
        }
    }
}

TEST_P(TankwagenReaders, AdisStatusMarksAndItems)
{
    // items: supplier 6, date 8, time 4, barcode 8, status 1, temperature 3.1, quantity 6.1, tour 4
    const QString def = QStringLiteral("DN884510" "00804014060" "00804316080" "00804319040" "00804396080"
                                       "00804399010" "00804406031" "00804475061" "00804824040");
    // Writes a value line with exactly the widths defined above; a field of another width would
    // shift all that follow. 045 is read as 4.5, 012345 as 1234.5 and 0007 as tour 7.
    auto line = [](int lnr, const char *status, const char *bc) {
        return QStringLiteral("VN884510") + num(lnr, 6) + QStringLiteral("20260302") + QStringLiteral("0610") +
               QString::fromLatin1(bc).rightJustified(8, u' ') + QString::fromLatin1(status) + QStringLiteral("045") +
               QStringLiteral("012345") + QStringLiteral("0007");
    };
    // The reader carries the status from line to line, so the order of these five matters. A
    // question mark is an item without value, which here means the status of the line before.
    const auto recs = read<TCTW_Adis>({def, line(1, "0", "11111111"), line(2, "2", "22222222"), line(3, "?", "33333333"),
                                       line(4, "0", "44444444"), line(5, "1", "55555555")});
    ASSERT_EQ(recs.size(), 5u);
    EXPECT_FALSE(recs[0].P_BKZ.has_value());
    EXPECT_FALSE(recs[1].P_BKZ.has_value()); // status 2 marks the next line
    EXPECT_EQ(recs[2].P_BKZ, 6);             // after 2; repeats status 2 itself
    EXPECT_EQ(recs[3].P_BKZ, 6);             // after the repeated 2
    EXPECT_EQ(recs[4].P_BKZ, 6);             // status 1 marks itself
    EXPECT_EQ(recs[0].LIEFERANT_TW, 1);
    EXPECT_EQ(recs[0].TOUR, 7);
    EXPECT_DOUBLE_EQ(*recs[0].TEMP, 4.5);
    EXPECT_DOUBLE_EQ(*recs[0].MMENGE, 1234.5);
    EXPECT_EQ(recs[0].PDATUM->toDateTime(), at(kReadDay, 6, 10));
    // The definition has no item for the driver, so the field stays empty.
    EXPECT_FALSE(recs[0].FAHRER.has_value());
}

// A sampling date of year and month only ("?" for the day) is the first of that month; the
// sample is kept.
TEST_P(TankwagenReaders, AdisDateWithoutItsDayIsTheFirstOfTheMonth)
{
    // Status, temperature and tour are left out of this definition; a reader must cope with the
    // items a file defines.
    const QString def = QStringLiteral("DN884510" "00804014060" "00804316080" "00804319040" "00804396080" "00804475061");
    const auto recs = read<TCTW_Adis>({def, QStringLiteral("VN884510" "000001" "202603??" "0610" "11111111" "012345")});
    ASSERT_EQ(recs.size(), 1u);
    // Ends the test here if the date is missing, since the next line dereferences it.
    ASSERT_TRUE(recs[0].PDATUM.has_value());
    EXPECT_EQ(recs[0].PDATUM->toDateTime(), at(QDate(2026, 3, 1), 6, 10));
}

// A sample or header line of another length than its layout's (cut short inside the file or as
// its last line, or too long) stops the file, naming the line and the first field it cuts:
// nothing of the file is taken without it.
TEST_P(TankwagenReaders, ALineOfTheWrongLengthStopsTheFileNamingIt)
{
    // Complete lines first, 50 characters in MAK and 46 for a DICO sample; the cases cut or
    // lengthen them.
    const QString makHead = makHeader(1, 1, 1, 1, kReadDay, QStringLiteral("0600"));
    const QString mak1 = makSample(101, QStringLiteral("0610"), QStringLiteral("11111111"), 40, 100);
    const QString mak2 = makSample(102, QStringLiteral("0620"), QStringLiteral("22222222"), 40, 100);
    const QString dicoHead = dicoHeader(1, 1, 1, 1, kReadDay, QStringLiteral("0600"));
    const QString dico1 = dicoSample(QStringLiteral("0610"), 101, QStringLiteral("100"), QStringLiteral("11111111"));
    struct Case {
        const char *name;
        QStringList lines;
        bool dico;
        QString expected;
    };
    // The field named is the first one that is incomplete. In a MAK sample the quantity takes
    // columns 25 to 30 counted from 0, so a line of 28 characters breaks off inside it. A line
    // that is too long cuts no field and is reported under Zeilenlänge.
    const Case cases[] = {
        {"mak sample cut inside the file", {makHead, mak1.left(28), mak2}, false,
         QStringLiteral("Datei \"tw.dat\", Zeile 2, Milchmenge: Zeile hat 28 statt 50 Zeichen")},
        {"mak sample cut as the last line", {makHead, mak1, mak2.left(15)}, false,
         QStringLiteral("Datei \"tw.dat\", Zeile 3, Barcode: Zeile hat 15 statt 50 Zeichen")},
        {"mak sample cut before its time", {makHead, mak1.left(9), mak2}, false,
         QStringLiteral("Datei \"tw.dat\", Zeile 2, Probenahmezeit: Zeile hat 9 statt 50 Zeichen")},
        {"mak sample too long", {makHead, mak1 + QStringLiteral(" "), mak2}, false,
         QStringLiteral("Datei \"tw.dat\", Zeile 2, Zeilenlänge: Zeile hat 51 statt 50 Zeichen")},
        {"mak header of a second tour cut", {makHead, mak1, makHead.left(26), mak2}, false,
         QStringLiteral("Datei \"tw.dat\", Zeile 3, Tourdatum: Zeile hat 26 statt 50 Zeichen")},
        {"dico sample cut", {dicoHead, dico1.left(38)}, true,
         QStringLiteral("Datei \"tw.dat\", Zeile 2, Barcode: Zeile hat 38 statt 46 Zeichen")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            const auto recs = c.dico ? read<TCTW_DICO>(c.lines) : read<TCTW_MAK>(c.lines);
            // Reached only when no exception came; the number of samples tells how much was
            // wrongly taken.
            ADD_FAILURE() << "read with " << recs.size() << " samples";
        } catch (const kv::EConvertError &e) {
            EXPECT_EQ(e.message().toStdString(), c.expected.toStdString());
        }
    }
    // blank lines and lines of other kinds stay passed over
    const auto recs = read<TCTW_MAK>({makHead, QString(), QStringLiteral("9 Ende"), mak1, QStringLiteral("   ")});
    // The line "9 Ende" is far shorter than 50 characters but begins like neither header nor
    // sample, so its length is not checked.
    EXPECT_EQ(recs.size(), 1u);
}

// One rule for the dates of every import: before 2011 or after tomorrow stops the file, naming
// the date; tomorrow (a tour past midnight) is taken.
TEST_P(TankwagenReaders, ASamplingDateALaboratoryCannotHaveStopsTheFile)
{
    const QString adisDef = QStringLiteral("DN884510" "00804014060" "00804316080" "00804319040" "00804396080" "00804475061");
    // The date goes through UTF-8 because one case holds a letter outside Latin-1; the time is
    // plain digits.
    auto adis = [&](const char *date, const char *time = "0610") {
        return QStringList{adisDef, QStringLiteral("VN884510" "000001") + QString::fromUtf8(date) + QString::fromLatin1(time) +
                                        QStringLiteral("11111111" "012345")};
    };
    auto mak = [](const QDate &d) {
        return QStringList{makHeader(1, 1, 1, 1, d, QStringLiteral("0600")),
                           makSample(101, QStringLiteral("0610"), QStringLiteral("11111111"), 40, 100)};
    };
    TdmTankwagen lookup(db(), 1, archive());
    // Takes any reader, temporaries included, and sets its Today to the fixed day. The limit after
    // tomorrow is then 3 March 2026 whatever the clock says.
    auto readWith = [&](auto &&reader, const QStringList &lines) {
        reader.FileName = QStringLiteral("tw.dat");
        reader.Today = kReadDay;
        reader.Einlesen(lines);
        return records_.size();
    };
    struct Case {
        const char *name;
        QStringList lines;
        bool adis;
        const char *named; // empty: read
    };
    // Cases stand on both sides of the limits: 3 March 2026 is read and 4 March refused, 1 January
    // 2011 is read and 31 December 2010 refused. A date that exists but is out of range is quoted
    // with its time, one that cannot exist as the eight characters of the file. The midnight cases
    // have a time of zero, which must not let a bad date pass.
    const Case cases[] = {
        {"mak dated 2079", mak(QDate(2079, 3, 2)), false, "Zeile 2, Probenahmedatum: '02.03.2079 06:10' ist kein gültiges Datum"},
        {"mak dated a year ahead", mak(kReadDay.addYears(1)), false, "'02.03.2027 06:10' ist kein gültiges Datum"},
        {"mak dated the day after tomorrow", mak(kReadDay.addDays(2)), false, "'04.03.2026 06:10' ist kein gültiges Datum"},
        {"mak dated 2010", mak(QDate(2010, 12, 31)), false, "'31.12.2010 06:10' ist kein gültiges Datum"},
        {"adis dated 1925", adis("19250302"), true, "Zeile 2, Probenahmedatum: '02.03.1925 06:10' ist kein gültiges Datum"},
        {"adis dated 2079", adis("20790302"), true, "'02.03.2079 06:10' ist kein gültiges Datum"},
        {"adis dated 2125", adis("21250302"), true, "'02.03.2125 06:10' ist kein gültiges Datum"},
        {"adis dated 30 February", adis("20250230"), true, "Zeile 2, Probenahmedatum: '20250230' ist kein gültiges Datum"},
        {"adis dated 30 February at midnight", adis("20250230", "0000"), true, "'20250230' ist kein gültiges Datum"},
        {"adis dated month 13", adis("20251301"), true, "'20251301' ist kein gültiges Datum"},
        {"adis dated zeros at midnight", adis("00000000", "0000"), true, "'00000000' ist kein gültiges Datum"},
        // a letter of a UTF-8 file that Windows-1252 lacks must not turn into a missing day
        {"adis dated with a letter", adis("2025030ł"), true, "'2025030ł' ist kein gültiges Datum"},
        {"adis without date", adis("        "), true, "Zeile 2, Probenahmedatum: kein Datum angegeben"},
        {"adis without date at midnight", adis("????????", "0000"), true, "Probenahmedatum: kein Datum angegeben"},
        {"mak dated tomorrow", mak(kReadDay.addDays(1)), false, ""},
        {"adis dated 2011", adis("20110101"), true, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The readers append, and a case that stopped may have left records behind, so the count
        // starts from nothing.
        records_.clear();
        try {
            // The temporary reader lives until the end of this statement, long enough for
            // Einlesen; what remains is the count and records_.
            const size_t n = c.adis ? readWith(TCTW_Adis(lookup, {}, records_), c.lines) : readWith(TCTW_MAK(lookup, {}, records_), c.lines);
            // Coming this far is right only for the cases with an empty text, so one that should
            // have stopped fails here.
            EXPECT_STREQ(c.named, "") << "read with " << n << " samples";
            EXPECT_EQ(n, 1u);
        } catch (const kv::EConvertError &e) {
            // The test for a non-empty text must come first: any message contains the empty
            // string, so an unexpected error would otherwise pass.
            EXPECT_TRUE(*c.named && e.message().contains(QString::fromUtf8(c.named))) << e.message().toStdString();
        }
    }
}

// A sample without supplier number belongs to nobody: it must not find a membership of number 0
// (the seeded one of no dairy), which would make the file another dairy's and take the real
// suppliers' memberships away.
TEST_P(TankwagenReaders, ASampleWithoutSupplierNumberLeavesTheOthersTheirMemberships)
{
    // Both real suppliers belong to the same dairy and stand after the sample without number, so a
    // dairy wrongly settled by that sample would show in both.
    const int d = dairy(7);
    const int lm1 = supplier(d, 100), lm2 = supplier(d, 200);
    const auto recs = read<TCTW_MAK>({makHeader(1, 1, 1, 7, kReadDay, QStringLiteral("0600")),
                                      makSample(0, QStringLiteral("0605"), QStringLiteral("11111111"), 40, 100),
                                      makSample(100, QStringLiteral("0610"), QStringLiteral("22222222"), 40, 100),
                                      makSample(200, QStringLiteral("0620"), QStringLiteral("33333333"), 40, 100)});
    ASSERT_EQ(recs.size(), 3u);
    // Supplier 0 is read as no number, so no lookup is made for it. The sample itself stays in the
    // list, because it has a barcode and a quantity.
    EXPECT_FALSE(recs[0].LIEFERANT_TW.has_value());
    EXPECT_FALSE(recs[0].LIEF_MOLK.has_value());
    EXPECT_FALSE(recs[0].MOLKEREI.has_value());
    // Supplier 100 is the first with a membership and settles the dairy for the file; 200 then
    // fits it.
    EXPECT_EQ(recs[1].LIEF_MOLK, lm1);
    EXPECT_EQ(recs[1].MOLKEREI, d);
    EXPECT_EQ(recs[2].LIEF_MOLK, lm2);
    EXPECT_EQ(recs[2].MOLKEREI, d);
}

// The reader tests run with the embedded engine alone; the recognition and field tests above need
// no database and are not part of this suite.
INSTANTIATE_TEST_SUITE_P(Embedded, TankwagenReaders, ::testing::Values(FbMode::Embedded), fbModeName);

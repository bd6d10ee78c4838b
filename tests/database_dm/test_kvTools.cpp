// The product tools: numbers, dates, folders, value fields, barcodes and address blocks.
#include "dm_test.h"
#include "database/product/dm_Reorganisation.h"
#include "database/product/kvInitialData.h"
#include "foundation/hvs_SHFolder.h"
#include "platform/core/kv_format.h"
#include "platform/data/kv_memdata.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <gtest/gtest.h>

using namespace kvtest;
using kv::Fixed4;
namespace fb = kv::fb;

namespace {

// The parse result is dereferenced without a check, so pass well-formed literals with a decimal
// point.
Fixed4 fx(const char *s) { return *Fixed4::parse(QString::fromUtf8(s)); }

TEST(kvTools, RoundingAndComparisons)
{
    // The kind selects the number of decimals: 0 gives none, 14 one, 1 two and 8 three. Halves go
    // away from zero on both sides, so 2.5 becomes 3 and -2.5 becomes -3. Kind 129 is 128 + 1 and
    // must round like kind 1.
    struct R {
        int kind;
        const char *value, *expected;
    } rounds[] = {{1, "3.145", "3.15"}, {8, "0.1234", "0.123"}, {8, "0.1235", "0.124"}, {0, "2.5", "3"}, {0, "-2.5", "-3"},
                  {1, "-1.235", "-1.24"}, {14, "1.25", "1.3"}, {129, "3.145", "3.15"}};
    for (const R &r : rounds)
        EXPECT_EQ(kvTools::RoundPWert(r.kind, fx(r.value)), fx(r.expected)) << r.kind << " " << r.value;
    // The limit is passed before the value, but the comparison reads from the value's side: op 1
    // with limit 2 accepts 1.9999, and op 4 accepts 2.0001. Ops 2 and 5 let the limit itself
    // through, op 6 does not. Op 133 is 128 + 5 and gives the result of op 5.
    struct V {
        int op;
        const char *limit, *value;
        bool expected;
    } cmp[] = {{1, "2", "1.9999", true}, {2, "2", "2", true}, {3, "2", "2.0001", false}, {4, "2", "2.0001", true},
               {5, "2", "2", true}, {6, "2", "2", false}, {133, "2", "2", true}};
    for (const V &v : cmp)
        EXPECT_EQ(kvTools::Vergleich(v.op, fx(v.limit), fx(v.value)), v.expected) << v.op;
    // The arguments are the count and the sum: 10 / 4 = 2.5. The tie goes to the even neighbour 2,
    // whereas RoundPWert with kind 0 turns the same 2.5 into 3, so the two roundings can't replace
    // each other.
    EXPECT_EQ(kvTools::MeanText(4, fx("10")), "2");   // 2.5 to even
    EXPECT_EQ(kvTools::MeanText(2, fx("7")), "4");    // 3.5 to even
    // A count of zero gives an empty text instead of a division.
    EXPECT_EQ(kvTools::MeanText(0, fx("7")), "");
}

TEST(kvTools, NumbersAndTexts)
{
    // The kind sets the width the number is padded to: four digits for 0, six for 1, five for 2.
    // Kind 9 has no width and leaves 12 unpadded. Zero and negative numbers give an empty text,
    // not a row of zeros.
    struct N {
        int number, kind;
        const char *text;
    } nums[] = {{42, 1, "000042"}, {0, 1, ""}, {7, 0, "0007"}, {5, 2, "00005"}, {12, 9, "12"}, {-3, 0, ""}};
    for (const N &n : nums)
        EXPECT_EQ(kvTools::NummerText(n.number, n.kind), QString::fromUtf8(n.text)) << n.number;
    // The largest number of kind 1 fills the six digits NummerText pads to; a change of one width
    // needs the other.
    EXPECT_EQ(kvTools::MaxNummer(1), 999999);
    EXPECT_EQ(kvTools::MaxNummer(3), 0);
    EXPECT_EQ(kvTools::AdressTypText(4), "Infoempfänger");
    EXPECT_EQ(kvTools::AdressTypText(5), "");
    // The result is a code: 1 for an empty password, 2 for one that is too short, 0 for an
    // accepted one. Five and six characters pin the minimum length from both sides.
    EXPECT_EQ(kvTools::CheckPasswordText(""), 1);
    EXPECT_EQ(kvTools::CheckPasswordText("abcde"), 2);
    EXPECT_EQ(kvTools::CheckPasswordText("abcdef"), 0);
    EXPECT_EQ(kvTools::DotDecimal("1,5"), "1.5");
    EXPECT_TRUE(kvTools::AllDigits("0123"));
    EXPECT_FALSE(kvTools::AllDigits("12a"));
    EXPECT_EQ(kvTools::LaktFFTCaption(false), "FFT");
    EXPECT_EQ(kvTools::LaktFFTArt(true), 3);
    EXPECT_EQ(kvTools::JaNeinText(true), "ja");
}

TEST(kvTools, DatesOfFilesAndMonthInput)
{
    // Two-digit years turn over at 80: "80" and "99" become 1980 and 1999, while "79" becomes
    // 2079. Points are optional, and a year of four digits is taken as written.
    struct D {
        const char *text;
        int y, m, d;
    } dates[] = {{"01.02.17", 2017, 2, 1}, {"01022017", 2017, 2, 1}, {"311299", 1999, 12, 31}, {"010180", 1980, 1, 1},
                 {"280279", 2079, 2, 28}};
    for (const D &d : dates)
        EXPECT_EQ(kvTools::ParseDDMMYY(QString::fromUtf8(d.text)).date(), QDate(d.y, d.m, d.d)) << d.text;
    // A day the month doesn't have, letters, a text that is too short and a trailing character
    // each raise; no partly read date is returned.
    for (const char *bad : {"31.02.17", "ab0217", "0102", "010217x"})
        EXPECT_THROW(kvTools::ParseDDMMYY(QString::fromUtf8(bad)), kv::EConvertError) << bad;
    EXPECT_EQ(kvTools::ParseHHNN("0730").time(), QTime(7, 30));
    EXPECT_THROW(kvTools::ParseHHNN("2590"), kv::EConvertError);
    const QDate april(2017, 4, 10), february(2017, 2, 10);
    // The result is the first day of a month as DDMMYY. A month alone means its latest occurrence:
    // "3" entered in April 2017 is March 2017, but in February 2017 that month is still ahead, so
    // it becomes March 2016. "317" and "03/17" carry their own year, and "10317" just gains its
    // leading zero. "13" is no month and comes back unchanged, as does the seven-digit text, while
    // "x" gives an empty text.
    struct M {
        const char *text;
        QDate today;
        const char *expected;
    } months[] = {{"3", april, "010317"}, {"3", february, "010316"}, {"317", april, "010317"}, {"03/17", april, "010317"},
                  {"13", april, "13"}, {"10317", april, "010317"}, {"x", april, ""}, {"1234567", april, "1234567"}};
    for (const M &m : months)
        EXPECT_EQ(kvTools::CompleteMonthInput(QString::fromUtf8(m.text), m.today), QString::fromUtf8(m.expected)) << m.text;
    // Day and month differ, so a swap would show: the SQL texts put the month first. The short
    // form has a two-digit year and drops the milliseconds; the full form pads 45 to 045.
    const kv::TDateTime t = kv::TDateTime::encode(2026, 5, 4, 13, 2, 3, 45);
    EXPECT_EQ(kvTools::DateTimeToSQL(t), "'05/04/26 13:02:03'");
    EXPECT_EQ(kvTools::DateTimeToSQLFull(t), "'05/04/2026 13:02:03:045'");
    // A null value is formatted as the zero date of TDateTime, 30 December 1899, and doesn't give
    // an empty text.
    EXPECT_EQ(kvTools::DateToDDMMYY(QVariant()), "301299");
    EXPECT_EQ(kvTools::DateToDDMMYY(QDate(2026, 5, 4)), "040526");
}

// An imported date outside 2011 .. tomorrow is a misread file, never a laboratory's sample.
TEST(kvTools, ImportDatesFrom2011UpToTomorrow)
{
    // The day is handed in, so the limits below don't move with the clock of the machine running
    // the test.
    const QDate today(2026, 12, 18);
    // The upper limit goes by day, not by 24 hours: 23:59 on 19 December passes, midnight starting
    // the 20th does not. The zero date falls to the lower limit because it lies in 1899.
    struct C {
        const char *what;
        kv::TDateTime date;
        bool allowed;
    } cases[] = {
        {"the first day", kv::TDateTime::encode(2011, 1, 1), true},
        {"the day before it", kv::TDateTime::encode(2010, 12, 31, 23, 59, 59, 0), false},
        {"the zero date", kv::TDateTime(0), false},
        {"today late", kv::TDateTime::encode(2026, 12, 18, 23, 0, 0, 0), true},
        {"tomorrow late (a clock ahead)", kv::TDateTime::encode(2026, 12, 19, 23, 59, 0, 0), true},
        {"the day after tomorrow", kv::TDateTime::encode(2026, 12, 20), false},
        {"a year ahead", kv::TDateTime::encode(2027, 12, 18), false},
    };
    for (const C &c : cases)
        EXPECT_EQ(kvTools::ImportDateAllowed(c.date, today), c.allowed) << c.what;
}

TEST(kvTools, FieldHelpers)
{
    // One appended row serves the whole test, and each step works on the values the steps before
    // it left behind. Moving a step therefore changes what later ones see.
    TMemData ds;
    for (const char *f : {"D1", "D2"})
        ds.AddField(f, ftDate);
    ds.AddField("W", ftFixed);
    ds.AddField("G", ftFixed);
    ds.AddField("T", ftString, 20);
    ds.AddField("N", ftInteger);
    ds.Open();
    ds.Append();
    TField &d1 = *ds.FieldByName("D1"), &d2 = *ds.FieldByName("D2"), &w = *ds.FieldByName("W"), &t = *ds.FieldByName("T"),
           &n = *ds.FieldByName("N"), &g = *ds.FieldByName("G");
    d1.SetAsDate(QDate(2010, 12, 31));
    // If the check doesn't raise, FAIL leaves the test function; otherwise the message must name
    // the field and the limit.
    try {
        kvTools::CheckDateFields(ds);
        FAIL();
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.Message(), "D1 muss >= \"" + kv::DateToStr(kv::TDateTime::encode(2011, 1, 1)) + "\" !");
    }
    // CheckDateFields takes no reference day, so this uses the real clock. Tomorrow is refused
    // here, although ImportDateAllowed accepts it.
    d1.SetAsDate(QDate::currentDate().addDays(1));
    try {
        kvTools::CheckDateFields(ds);
        FAIL();
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.Message(), "D1 liegt in der Zukunft!");
    }
    d1.SetAsDate(QDate::currentDate());
    // 0.5 is noon on the zero date, so it stands for no date although the field isn't null. The
    // first check clears it and returns false to report the change; the second finds nothing to
    // correct and returns true.
    d2.SetAsDateTime(kv::TDateTime(0.5));
    EXPECT_FALSE(kvTools::CheckDateFields(ds));
    EXPECT_TRUE(d2.IsNull());
    EXPECT_TRUE(kvTools::CheckDateFields(ds));
    // typed values
    w.SetAsFixed(fx("1234"));
    // A whole number is shifted by the given decimals, 1234 to 12.34. The 12.5 below already has a
    // fraction and isn't shifted; the last argument makes it negative.
    kvTools::ScaleFloatField(w, 2, false);
    EXPECT_EQ(w.AsFixed(), fx("12.34"));
    w.SetAsFixed(fx("12.5"));
    kvTools::ScaleFloatField(w, 2, true);
    EXPECT_EQ(w.AsFixed(), fx("-12.5"));
    // The refused text leaves the field as it was: the next check still reads -12.5.
    EXPECT_THROW(kvTools::SetFloatFieldText(&w, "3.85", 2, false), kv::EConvertError);
    // SQL texts of numbers and dates only
    EXPECT_EQ(kvTools::FieldToSQL(w), "-12.5000");
    EXPECT_EQ(kvTools::FieldToSQL(n), "null");
    EXPECT_EQ(kvTools::FieldToSQL(d1), hvs_FIBTools::DateToSQL(QDate::currentDate()));
    t.SetAsString("1); drop table X; --");
    // A string field raises instead of being quoted, so its text doesn't reach a statement through
    // this helper.
    EXPECT_THROW(kvTools::FieldToSQL(t), EDatabaseError);
    n.SetAsInteger(3);
    // The leading comma lets the text be appended to a running SET list. The nullif stores null
    // when both values are equal.
    EXPECT_EQ(kvTools::NullIfAssignment(n, n, w), ",N=nullif(3,-12.5000)");
    // positive numbers, list fields, markers
    kvTools::SetPositiveNumberText(n, " 0042 ");
    EXPECT_EQ(n.AsInteger(), 42);
    kvTools::SetPositiveNumberText(n, "0");
    EXPECT_TRUE(n.IsNull());
    // The field stores the number attached to an entry, not its position: "Fax" is the second
    // entry but gives 4.
    hvs_FIBTools::TStringItems list;
    list.Add("Brief", 1);
    list.Add("Fax", 4);
    EXPECT_TRUE(kvTools::TextToListField(n, list, " Fax ", true));
    EXPECT_EQ(n.AsInteger(), 4);
    QString text = "vorher";
    kvTools::ListFieldToText(n, list, text, false);
    EXPECT_EQ(text, "Fax");
    // 9 belongs to no entry. With false the caller's text stays untouched, which is why it is
    // preset to "vorher"; with true the bare number is shown.
    n.SetAsInteger(9);
    text = "vorher";
    kvTools::ListFieldToText(n, list, text, false);
    EXPECT_EQ(text, "vorher");
    kvTools::ListFieldToText(n, list, text, true);
    EXPECT_EQ(text, "9");
    try {
        // A text without an entry clears the field before the error is raised, so the 9 from the
        // step above must be gone.
        kvTools::TextToListFieldOrError(n, list, "Mail", true);
        FAIL();
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.Message(), "N Mail wurde nicht gefunden!");
        EXPECT_TRUE(n.IsNull());
    }
    const std::pair<int, const char *> markers[] = {{0, ""}, {1, "*"}, {2, "D"}, {7, "7"}};
    for (auto [v, m] : markers) {
        n.SetAsInteger(v);
        kvTools::MarkerText(n, text, true);
        EXPECT_EQ(text, QString::fromUtf8(m));
    }
    // The field still holds 7; the false argument alone empties the text.
    kvTools::MarkerText(n, text, false);
    EXPECT_EQ(text, "");
    // Spaces count as no text. N still holds 7, so the error comes from T.
    t.SetAsString("  ");
    EXPECT_THROW(kvTools::CheckRequiredText({&n, &t}), EDatabaseError);
    EXPECT_FALSE(kvTools::FieldHasText(t));
    t.SetAsString("a@b");
    EXPECT_TRUE(kvTools::FieldIsEmail(t));
    // foreign water: freezing point -0.500 against a reference of -0.520
    g.SetAsFixed(fx("-0.5"));
    w.Clear();
    // (0.52 - 0.50) / 0.52 = 3.846 %, stored as 3.85. The result tells whether the field changed,
    // so repeating the call with the same values returns false.
    EXPECT_TRUE(kvTools::CalcFremdwasser(g, w, fx("-0.52")));
    EXPECT_EQ(w.AsFixed(), fx("3.85"));
    EXPECT_FALSE(kvTools::CalcFremdwasser(g, w, fx("-0.52")));
    // A freezing point below the reference would give a negative share, so the field is cleared.
    // That counts as a change once, and the repeat returns false.
    g.SetAsFixed(fx("-0.53"));
    EXPECT_TRUE(kvTools::CalcFremdwasser(g, w, fx("-0.52")));
    EXPECT_TRUE(w.IsNull());
    EXPECT_FALSE(kvTools::CalcFremdwasser(g, w, fx("-0.52")));
    // D2 has been null since the date check cleared it, and a range without a start gives an empty
    // text.
    EXPECT_EQ(kvTools::DateRangeText(d2, d1), "");
    d2.SetAsDate(QDate(2026, 1, 2));
    d1.SetAsDate(QDate(2026, 1, 5));
    EXPECT_EQ(kvTools::DateRangeText(d2, d1), "02.01.26 - 05.01.26");
}

TEST(kvTools, FoldersInTheSettingsFile)
{
    OwnSettings s;
    RecordedBoxes boxes;
    EXPECT_EQ(kvTools::VerzeichnisKey(6).Key, "Export ADIS Molkerei");
    EXPECT_EQ(kvTools::VerzeichnisKey(12).Section, "Drucker");
    // kinds count from 0 and -1 is "none" (VerzeichnisKind): a new folder or analysis type takes
    // the next free kind, never this one
    EXPECT_EQ(kvTools::VerzeichnisKey(-1).Key, "") << "a kind that is none has no key";
    // The number of the dairy is appended to the key, so dairy 2 writes "Export ADIS Molkerei_2".
    kvTools::SetVerzeichnis(2, 6, "/ablage/adis");
    EXPECT_EQ(s.ini.ReadString("Verzeichnis", "Export ADIS Molkerei_2", ""), "/ablage/adis");
    EXPECT_EQ(kvTools::GetVerzeichnis(2, 6), "/ablage/adis");
    // A blank path passes without a message; a path that is given must exist.
    EXPECT_TRUE(kvTools::CheckVerzeichnis("  ", "X"));
    EXPECT_TRUE(boxes.shown.isEmpty());
    EXPECT_FALSE(kvTools::CheckVerzeichnis(s.dir.file("fehlt"), "Export"));
    EXPECT_EQ(boxes.shown, QStringList{"E: Verzeichnis \"Export\" ist ungültig!"});
    // DAVID: control files first, then the subfolders are made
    const QString david = s.dir.file("david");
    QDir().mkpath(david);
    boxes.shown.clear();
    EXPECT_FALSE(kvTools::CheckDavidVerzeichnis(david));
    EXPECT_EQ(boxes.shown, QStringList{"E: Verzeichnis für DAVID-Ausgabe ist ungültig, Datei \"david_fax.txt\" ist nicht vorhanden!"});
    // Empty files are enough, since the check asks for their presence. It stops at the first
    // missing one, so the subfolders appear only after these three exist.
    for (const char *f : {"david_fax.txt", "david_mail.txt", "david_sms.txt"}) {
        QFile file(QDir(david).filePath(f));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    EXPECT_TRUE(kvTools::CheckDavidVerzeichnis(david));
    EXPECT_TRUE(QDir(david).exists("pdf2fax"));
    kvTools::SetVerzeichnis(1, 11, david);
    EXPECT_EQ(kvTools::DavidVerzeichnis(1, true), david + "/mail/");
    EXPECT_EQ(kvTools::DavidVerzeichnis(1, false), david + "/mail");
    // the fax page program: gs in the folder
    boxes.shown.clear();
    EXPECT_FALSE(kvTools::CheckIrfanViewVerzeichnis(david));
    EXPECT_EQ(boxes.shown, QStringList{"E: Programm \"gs\" ist im Verzeichnis \"" + david + "\" nicht vorhanden!"});
    QFile gs(QDir(david).filePath("gs"));
    // Opened before the permissions change, because the mode set next has no write permission and
    // would refuse an ordinary user's open for writing.
    ASSERT_TRUE(gs.open(QIODevice::WriteOnly));
    gs.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    gs.close();
    EXPECT_TRUE(kvTools::CheckIrfanViewVerzeichnis(david));
}

// Statements on a product database.
class kvToolsDb : public FbTest {
protected:
    // The product database must be a new file, so that the fixed IDs and barcodes used below meet
    // no rows from an earlier run.
    void SetUp() override
    {
        KV_SET_UP_BASE(FbTest);
        p_ = std::make_unique<ProductDb>(fb(), fb().siblingPath(QStringLiteral("product")));
        ASSERT_EQ(p_->open(), iboNewFile);
        kvInitialData::CreateInitialData(p_->tr);
    }
    void TearDown() override
    {
        // The product database was built on the base fixture's database, so it goes before the
        // base is torn down.
        p_.reset();
        FbTest::TearDown();
    }
    std::unique_ptr<ProductDb> p_;
};

TEST_P(kvToolsDb, BarcodesAddressBlocksAndTheCallersTransaction)
{
    ProductDb &p = *p_;
    RecordedBoxes boxes;
    fb::Transaction tr(p.db, "test", "tr");
    // The first four fail on their form: a value of zero, nine digits, a letter, a quote. 4711 is
    // well formed but unknown, and the false argument means no offer to create it.
    struct B {
        const char *text;
        const char *message;
    } bad[] = {{"00000000", "Barcode muss > 0 und max. 8-stellig sein!"}, {"123456789", "Barcode muss > 0 und max. 8-stellig sein!"},
               {"12a", "Barcode darf nur Ziffern enthalten!"}, {"1'2", "Barcode darf nur Ziffern enthalten!"},
               {"4711", "Barcode ist nicht vorhanden!"}};
    for (const B &b : bad) {
        boxes.shown.clear();
        EXPECT_EQ(kvTools::FindBarcode(tr, QString::fromUtf8(b.text), 0, false), -1) << b.text;
        EXPECT_EQ(boxes.shown, QStringList{"E: " + QString::fromUtf8(b.message)}) << b.text;
    }
    // With the last argument true an unknown barcode leads to a question. Declined, the result is
    // -1; accepted, the barcode is created and its ID returned.
    boxes.answer = false;
    EXPECT_EQ(kvTools::FindBarcode(tr, "4711", 0, true), -1);
    boxes.answer = true;
    const int id = kvTools::FindBarcode(tr, "00004711", 0, true);
    EXPECT_GT(id, 0);
    // Leading zeros and spaces don't count: "00004711" and " 4711 " are the same barcode.
    EXPECT_EQ(kvTools::FindBarcode(tr, " 4711 ", 0, false), id);
    EXPECT_TRUE(tr.active()) << "the caller commits";
    tr.commit();
    // address blocks of real rows
    p.exec("insert into KV_ADRESSE(ID,KURZ,NAME1,NAME2,NAME3,STRASSE,ORTSTEIL,PLZ,ORT,JOB) "
           "values(2000,'Hof','Hof Ahrens','Inh. J. Ahrens','z. Hd. Frau A.','Dorfstr. 4','Oberdorf','24103','Kiel',0)");
    p.exec("insert into KV_MOLKEREI(ID,NUMMER,ANMELDUNG,JOB) values(2000,7,current_date,0)");
    p.exec("update KV_ADRESSE set NAME1='Milchlabor Nord', STRASSE='Am Deich 1', PLZ='25813', ORT='Husum' where ID=1");
    QStringList lines;
    kvTools::LoadAdressBlock(tr, 2000, 0, lines);
    // Four lines stand above the blank one. Three names and the street fill them, so the district
    // "Oberdorf" is left out; it appears once NAME3 is null and goes again when a salutation takes
    // a line.
    EXPECT_EQ(lines, (QStringList{" Hof Ahrens", " Inh. J. Ahrens", " z. Hd. Frau A.", " Dorfstr. 4", "", " 24103 Kiel"}));
    p.exec("update KV_ADRESSE set NAME3=null where ID=2000");
    kvTools::LoadAdressBlock(tr, 2000, 0, lines);
    EXPECT_EQ(lines, (QStringList{" Hof Ahrens", " Inh. J. Ahrens", " Dorfstr. 4", " Oberdorf", "", " 24103 Kiel"}));
    // the salutation is the salutations' key of that number (every key group has a key 2), as
    // the database names it
    ASSERT_TRUE(TdmReorganisation(p.db, 0).ReorganiseKeys().ok());
    p.exec("update KV_ADRESSE set ANREDE=2 where ID=2000");
    p.exec("update KV_SCHLUESSEL set NAME='Frau Dr.' where GRUPPE=10 and SCHLUESSEL=2");
    kvTools::LoadAdressBlock(tr, 2000, 0, lines);
    EXPECT_EQ(lines, (QStringList{" Frau Dr.", " Hof Ahrens", " Inh. J. Ahrens", " Dorfstr. 4", "", " 24103 Kiel"}));
    kvTools::LoadLaborAdressBlock(tr, 1, lines);
    EXPECT_EQ(lines, (QStringList{" Milchlabor Nord", " Am Deich 1", "", " 25813 Husum"}));
    // The list still holds the laboratory's block, so an empty result shows that the call clears
    // it first.
    kvTools::LoadAdressBlock(tr, 2000, 7, lines);
    EXPECT_TRUE(lines.isEmpty());
    tr.commit();
    // a failing select leaves the caller's work in its transaction
    kvTools::ExecSQL(tr, "update KV_ADRESSE set KURZ='neu' where ID=2000");
    EXPECT_THROW(kvTools::QueryFloat(tr, "select NICHTDA from KV_ADRESSE", 0), std::exception);
    ASSERT_TRUE(tr.active());
    // The default of -1 differs from the expected count, so a lost update (0) and a missing result
    // (-1) can be told apart.
    EXPECT_EQ(kvTools::QueryFloat(tr, "select count(*) from KV_ADRESSE where KURZ='neu'", -1), 1.0);
    EXPECT_EQ(kvTools::QueryFloat(tr, "select NUMMER from KV_MOLKEREI where ID=-5", 2.5), 2.5);
    tr.commit();
    EXPECT_GT(kvTools::AppendJob(tr, 0, false, kv::TDateTime::now(), 0), 0);
    tr.rollback();
}

KV_FB_INSTANTIATE(kvToolsDb);

} // namespace

// A fresh installation: every folder kind defaults to one of its own in the program's data folder,
// made when first asked for; none is the documents folder, no two (nor the backups') are the same.
TEST(kvTools, FolderDefaultsAreDistinctOwnFoldersMadeOnFirstUse)
{
    kvtest::TempDir home;
    const QByteArray savedDataHome = qgetenv("XDG_DATA_HOME");
    // Set before the settings are made and restored after the inner block has destroyed them, so
    // defaults and folders stay in the temporary home.
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.file("daten")));
    {
        OwnSettings s;
        QString docs;
        hvs_SHFolder::GetMyDocumentsFolder(docs);
        QStringList folders{kvTools::DatensicherungStandard()};
        for (int kind = 0; kind <= 20; ++kind) {
            SCOPED_TRACE(kind);
            // The call itself makes the folder, so the checks below depend on it having run.
            const QString f = kvTools::GetVerzeichnis(1, kind);
            if (kind == 11 || kind == 12) {
                EXPECT_EQ(f, "") << "DAVID: letters on paper; Ghostscript: from the search path";
                continue;
            }
            EXPECT_TRUE(f.startsWith(kvTools::AppDataDir())) << f.toStdString();
            EXPECT_NE(QDir(f), QDir(docs));
            EXPECT_TRUE(QFileInfo(f).isDir()) << "made on first use";
            EXPECT_FALSE(s.ini.ValueExists(kvTools::VerzeichnisKey(kind).Section, kvTools::VerzeichnisKey(kind).Key))
                << "a default is not written as if the user had chosen it";
            folders << f;
        }
        // a second dairy's tanker folder is not the first one's either
        folders << kvTools::GetVerzeichnis(2, 0);
        // A set drops duplicates, so equal sizes mean that no two folders coincide.
        EXPECT_EQ(QSet<QString>(folders.begin(), folders.end()).size(), folders.size()) << folders.join(", ").toStdString();
        // The slash is part of the comparison, so a folder whose name merely begins with another's
        // isn't taken as lying inside it.
        for (const QString &f : folders)
            for (const QString &g : folders)
                EXPECT_TRUE(f == g || !f.startsWith(g + '/')) << f.toStdString() << " lies in " << g.toStdString();

        // a stored folder is taken as it is, also a missing one (the import says so)
        kvTools::SetVerzeichnis(1, 1, home.file("msc"));
        EXPECT_EQ(kvTools::GetVerzeichnis(1, 1), home.file("msc"));
        EXPECT_FALSE(QFileInfo::exists(home.file("msc")));
    }
    // qgetenv gives the same empty result for an unset and an empty variable; both end up unset
    // here.
    if (savedDataHome.isEmpty())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", savedDataHome);
}

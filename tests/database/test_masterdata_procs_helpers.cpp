// Month arithmetic, zero-padded numbers, key texts, barcode check numbers and article prices
// through real procedure calls.
#include "masterdata_procs_db.h"

using namespace kvtest;

namespace {

using HelpersProc = MasterDataProcTest;

// A table of calls run against the database. The month-end dates cover the leap-year rules: 2024
// and 2000 have a 29 February, 2023 and 2100 do not.
TEST_P(HelpersProc, MonthArithmetic)
{
    // months is passed to KVP_MONATE_ZURUECK alone. That procedure returns the first of the month
    // that many months back: 31 March 2017 less 13 months gives 1 February 2016, so the day of the
    // input has no influence.
    struct Case {
        const char *proc;
        QDate in;
        int months;
        QDate expected; // invalid: no row
    } cases[] = {
        {"KVP_MONATANFANG", QDate(2017, 3, 15), 0, QDate(2017, 3, 1)},
        {"KVP_MONATANFANG", QDate(2017, 3, 1), 0, QDate(2017, 3, 1)},
        {"KVP_MONATENDE", QDate(2024, 2, 10), 0, QDate(2024, 2, 29)},
        {"KVP_MONATENDE", QDate(2023, 2, 10), 0, QDate(2023, 2, 28)},
        {"KVP_MONATENDE", QDate(2000, 2, 1), 0, QDate(2000, 2, 29)},
        // 2100 is no leap year: the last day of its February is the 28th
        {"KVP_MONATENDE", QDate(2100, 2, 10), 0, QDate(2100, 2, 28)},
        {"KVP_MONATENDE", QDate(2017, 4, 1), 0, QDate(2017, 4, 30)},
        {"KVP_MONATENDE", QDate(2017, 12, 31), 0, QDate(2017, 12, 31)},
        {"KVP_MONATE_ZURUECK", QDate(2017, 3, 15), 1, QDate(2017, 2, 1)},
        {"KVP_MONATE_ZURUECK", QDate(2017, 3, 15), 3, QDate(2016, 12, 1)},
        {"KVP_MONATE_ZURUECK", QDate(2017, 3, 31), 13, QDate(2016, 2, 1)},
        {"KVP_MONATE_ZURUECK", QDate(2017, 3, 15), 0, QDate()},
        {"KVP_MONATE_ZURUECK", QDate(2017, 3, 15), -1, QDate()},
    };
    for (const Case &c : cases) {
        const bool zurueck = QByteArray(c.proc) == "KVP_MONATE_ZURUECK";
        // A procedure name cannot be bound as a parameter, so it goes into the text through arg(),
        // while the date and the month count stay bound. The number of question marks has to match
        // params below.
        const QString sql = zurueck ? QStringLiteral("select DATUM from %1(?, ?)").arg(QLatin1String(c.proc))
                                    : QStringLiteral("select DATUM from %1(?)").arg(QLatin1String(c.proc));
        QVariantList params{c.in};
        if (zurueck)
            params << c.months;
        const Rows r = query(tr(), sql, params);
        // A default QDate is invalid and stands for an empty result. That is expected for 0 and -1
        // months, since KVP_MONATE_ZURUECK answers for a positive count.
        if (!c.expected.isValid()) {
            EXPECT_TRUE(r.empty()) << c.proc << " " << c.months;
            continue;
        }
        // The assertion stops the test before r[0] is read from an empty result.
        ASSERT_EQ(r.size(), 1u) << c.proc;
        EXPECT_EQ(r[0].at(QStringLiteral("DATUM")).toDate(), c.expected) << c.proc << " " << c.in.toString().toStdString();
    }
    // A null date gives no row at all, not a row with a null DATUM.
    EXPECT_TRUE(rows("select * from KVP_MONATENDE(null)").empty());
    EXPECT_TRUE(rows("select * from KVP_MONATANFANG(null)").empty());
}

TEST_P(HelpersProc, NumberAndKeyTexts)
{
    // width is a minimum, not a limit: 12345 at width 4 keeps its five digits. A width of 0 or
    // null adds no zeros, and a text such as 0042 is filled up like a number, to 000042 at width
    // 6.
    struct Vornull {
        QVariant number, width;
        QVariant expected;
    } pads[] = {
        {7, 4, QStringLiteral("0007")}, {12345, 4, QStringLiteral("12345")}, {7, 0, QStringLiteral("7")},
        {7, QVariant(), QStringLiteral("7")}, {QVariant(), 4, QVariant()}, {QStringLiteral("0042"), 6, QStringLiteral("000042")},
    };
    for (const Vornull &c : pads) {
        const Rows r = rows("select SCHLUESSEL_S from KVP_STR_VORNULL(?, ?)", {c.number, c.width});
        // A null number still gives its one row, with a null text in it.
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].at(QStringLiteral("SCHLUESSEL_S")), c.expected) << c.number.toString().toStdString();
    }
    // The name decides whether the key is padded: 3 with Mitte at width 2 gives "03 - Mitte", but
    // with an empty name the bare "3" comes back. Without a key the name stands alone, and without
    // both the result is null.
    struct Schluessel {
        QVariant key, name, width;
        QVariant expected;
    } keys[] = {
        {3, QStringLiteral("Mitte"), 2, QStringLiteral("03 - Mitte")},
        {3, QStringLiteral(""), 2, QStringLiteral("3")},
        {QVariant(), QStringLiteral("Mitte"), 2, QStringLiteral("Mitte")},
        {QVariant(), QVariant(), 2, QVariant()},
        {12, QStringLiteral("Nord"), 0, QStringLiteral("12 - Nord")},
    };
    for (const Schluessel &c : keys) {
        const ProcRow r = one("select SCHLUESSEL, NAME from KVP_STR_SCHLUESSEL(?, ?, ?)", {c.key, c.name, c.width});
        EXPECT_EQ(r.at(QStringLiteral("NAME")), c.expected) << c.key.toString().toStdString();
        // The key is handed back as it was passed, without the zeros added in NAME.
        EXPECT_EQ(r.at(QStringLiteral("SCHLUESSEL")), c.key);
    }
    // A null text has length 0 like an empty one, so callers get a number in both cases.
    struct Len {
        QVariant text;
        int expected;
    } lens[] = {{QVariant(), 0}, {QStringLiteral(""), 0}, {QStringLiteral("abc"), 3}, {QString(60, QLatin1Char('x')), 60}};
    for (const Len &c : lens)
        EXPECT_EQ(value("select LAENGE from KVP_STRLEN(?)", {c.text}).toInt(), c.expected);
}

TEST_P(HelpersProc, BarcodeCheckNumbers)
{
    // The check number is the sum of the four digit pairs, cut to its last two digits: for
    // 12345678 that is 12+34+56+78 = 180, so 80. Eight digits come without a check number and get
    // the computed one; ten digits bring their own, and ok tells whether it matches.
    struct Case {
        const char *in;
        bool row;
        const char *nummer, *pz;
        int ok;
    } cases[] = {
        {"1234567880", true, "12345678", "80", 1},
        {"1234567881", true, "12345678", "80", 0},
        {"12345678", true, "12345678", "80", 1},
        {"234567880", true, "02345678", "70", 0}, // becomes 0234567880: 2+34+56+78 = 170
        {"234567870", true, "02345678", "70", 1},
        {"4711", true, "00004711", nullptr, 1},
        {"012345678", true, "12345678", nullptr, 1},
        {"0000", false, nullptr, nullptr, 0},
        {"", false, nullptr, nullptr, 0},
        {"0000000000", false, nullptr, nullptr, 0},
        {"9999999999", true, "99999999", "96", 0}, // 4 x 99 = 396
    };
    for (const Case &c : cases) {
        const Rows r = rows("select NUMMER, PZ, PZ_OK from KVP_BARCODE_PZ(?)", {QString::fromLatin1(c.in)});
        // An empty input or one of zeros alone gives no row, whereas a wrong check number does
        // give one, with PZ_OK 0.
        ASSERT_EQ(r.size(), c.row ? 1u : 0u) << c.in;
        if (!c.row)
            continue;
        EXPECT_EQ(r[0].at(QStringLiteral("NUMMER")).toString(), QString::fromLatin1(c.nummer)) << c.in;
        // A null pz in the table demands a null column: 4711 and 012345678 yield a number but no
        // check number, and still count as ok.
        if (c.pz)
            EXPECT_EQ(r[0].at(QStringLiteral("PZ")).toString(), QString::fromLatin1(c.pz)) << c.in;
        else
            EXPECT_FALSE(r[0].at(QStringLiteral("PZ")).isValid()) << c.in;
        EXPECT_EQ(r[0].at(QStringLiteral("PZ_OK")).toInt(), c.ok) << c.in;
    }
    // Letters raise an error instead of giving an empty result.
    EXPECT_ANY_THROW(rows("select * from KVP_BARCODE_PZ('12ab567880')"));
}

TEST_P(HelpersProc, BarcodeIsRegisteredOnceAndOnlyWithARightCheckNumber)
{
    // The check number of 12345678 is 80, so 81 is refused: no row comes back, and the count below
    // shows that nothing was stored.
    EXPECT_TRUE(rows("select * from KVP_FIND_APPEND_BARCODE('1234567881', 5)").empty());
    EXPECT_EQ(count("select count(*) from KV_BARCODE where NUMMER = '12345678'"), 0);
    const ProcRow first = one("select * from KVP_FIND_APPEND_BARCODE('1234567880', 5)");
    EXPECT_EQ(first.at(QStringLiteral("NEU")).toInt(), 1);
    EXPECT_EQ(first.at(QStringLiteral("STATUS")).toInt(), 1);
    EXPECT_EQ(first.at(QStringLiteral("NUMMER")).toString(), QStringLiteral("12345678"));
    // The same number without its check digits has to find the row made above. The other job, 6,
    // is passed so that an overwritten JOB would show.
    const ProcRow second = one("select * from KVP_FIND_APPEND_BARCODE('12345678', 6)");
    EXPECT_EQ(second.at(QStringLiteral("NEU")).toInt(), 0);
    EXPECT_EQ(second.at(QStringLiteral("ID")), first.at(QStringLiteral("ID")));
    EXPECT_EQ(count("select count(*) from KV_BARCODE where NUMMER = '12345678'"), 1);
    // Here count reads the JOB column itself, not a number of rows. It is still 5, the job that
    // created the barcode.
    EXPECT_EQ(count("select JOB from KV_BARCODE where NUMMER = '12345678'"), 5);
}

TEST_P(HelpersProc, GrossPriceKeepsTheWholeRate)
{
    // Rates with decimals show a rate cut to a whole number: 2.00 at 5.5 gives 2.11, but would
    // give 2.10 at 5. The others check rounding to cents, as 0.85 at 7 is 0.9095 and becomes 0.91.
    struct Case {
        int id;
        QVariant net, rate;
        QVariant gross;
    } cases[] = {
        {901, 1.00, 19.0, 1.19}, {902, 0.85, 7.0, 0.91}, {903, 2.00, 5.5, 2.11},
        {904, 10.00, 10.7, 11.07}, {905, QVariant(), 19.0, QVariant()}, {906, 0.99, 19.0, 1.18},
    };
    for (const Case &c : cases) {
        exec("insert into KV_ARTIKEL(ID,NUMMER,BEZEICHNUNG,PREIS,MWST,JOB) values(?,?,'Brief',?,?,0)",
             {c.id, QStringLiteral("A%1").arg(c.id), c.net, c.rate});
        const ProcRow r = one("select * from KVP_I_ARTIKEL_PREIS(?)", {c.id});
        // Without a net price the gross price has to be null, not 0.
        if (c.gross.isValid())
            EXPECT_DOUBLE_EQ(r.at(QStringLiteral("BPREIS")).toDouble(), c.gross.toDouble()) << c.id;
        else
            EXPECT_FALSE(r.at(QStringLiteral("BPREIS")).isValid());
        EXPECT_EQ(r.at(QStringLiteral("NUMMER")).toString(), QStringLiteral("A%1").arg(c.id));
    }
    // an unknown article still gives its row
    const ProcRow none = one("select * from KVP_I_ARTIKEL_PREIS(999999)");
    // The ID is the argument handed back, so callers must look at another column, such as NUMMER,
    // to tell whether the article exists.
    EXPECT_EQ(none.at(QStringLiteral("ID")).toInt(), 999999);
    EXPECT_FALSE(none.at(QStringLiteral("NUMMER")).isValid());
}

// GoogleTest runs TEST_P bodies for the parameters of an instantiation, so without this line none
// of the tests above would run.
KV_FB_INSTANTIATE(HelpersProc);

} // namespace

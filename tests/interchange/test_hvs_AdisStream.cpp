/*
 * Feeds small ADIS texts to the reader and checks the entities, values and errors that come out. A
 * DN line defines an entity by fragments of 11 characters (8 for the item number, 2 for the
 * length, 1 for the decimals), and later VN lines carry values cut by that definition. The stream
 * holds entities, an entity holds its lines and a cursor, and the typed item reads take the line
 * under that cursor, so First comes before them. Broken definitions raise an error while loading,
 * unreadable values when they are read.
 */
#include "interchange/hvs_AdisStream.h"

#include "support/kv_test.h"

#include <QBuffer>
#include <functional>
#include <limits>
#include <QFile>
#include "platform/core/kv_ansi.h"
#include "platform/core/kv_error.h"

#include <gtest/gtest.h>

using namespace hvs_AdisStream;

namespace {

// Entity 884404 with a 6- and a 20-character text, entity 884411 with numbers and a date.
const char kSample[] =
    "DN8844040080461406000804624200\n"
    "VN884404LAB001Milchlabor Nord     \n"
    "VN884404LAB002Zweites Labor       \n"
    "TN\n"
    "DN88441100804015060008046110600080500103200805005053\n"
    "VN884411123456201703412 1234\n"
    "TN\n"
    "ZN\n";

// The samples are written with a bare LF and converted here, so one text serves all three line
// ends. QByteArray(text) stops at the first NUL, so a NUL byte has to be inserted afterwards.
QByteArray withEnds(const char *text, const char *end)
{
    QByteArray b(text);
    b.replace("\n", end);
    return b;
}

std::unique_ptr<ThvsAdisStream> parse(const QByteArray &bytes)
{
    auto s = std::make_unique<ThvsAdisStream>();
    s->LoadFromBytes(bytes);
    return s;
}

// Puts an entity's number before its lines, which are stored without record type and entity
// number. kSample gives 5 entries: 884404, two lines, 884411, one line.
QStringList valueLines(const ThvsAdisStream &s)
{
    QStringList out;
    for (int i = 0; i < s.EntitaetCount(); ++i) {
        out << QString::number(s.Entitaet(i)->Nummer());
        out << s.Entitaet(i)->Zeilen;
    }
    return out;
}

TEST(AdisReader, LineEndsAndEndOfFileMarkGiveTheSameEntities)
{
    const QStringList expected = valueLines(*parse(withEnds(kSample, "\r\n")));
    ASSERT_EQ(expected.size(), 5);
    EXPECT_EQ(expected[1], QStringLiteral("LAB001Milchlabor Nord     ")); // blanks of the last item stay
    for (const char *end : {"\n", "\r", "\r\n"}) {
        SCOPED_TRACE(testing::PrintToString(end));
        EXPECT_EQ(valueLines(*parse(withEnds(kSample, end))), expected);
        EXPECT_EQ(valueLines(*parse(withEnds(kSample, end) + "\x1a")), expected);
    }
    // The eight bytes removed are the closing TN and ZN lines. The value line before them keeps
    // its CR LF, so this shows that the entities are complete without the closing lines.
    QByteArray noFinalEnd = withEnds(kSample, "\r\n");
    noFinalEnd.chop(8); // "TN\r\nZN\r\n"
    EXPECT_EQ(valueLines(*parse(noFinalEnd)), expected);
}

TEST(AdisReader, DropsNulBytesInsideLines)
{
    QByteArray b = withEnds(kSample, "\r\n");
    // A NUL left in the line would shift the characters after it by one and move them off their
    // offsets.
    b.insert(b.indexOf("Milch"), '\0');
    auto s = parse(b);
    EXPECT_EQ(s->FindEntitaet(884404)->Zeilen.at(0), QStringLiteral("LAB001Milchlabor Nord     "));
}

// The same item object reads lines of different layouts, since a line is cut by the definition in
// force when it was read. Item 804614 takes characters 1 to 6 of the first two lines but 5 to 10
// of the third, so UVWXYZ1234 gives YZ1234. Lines that come before their entity's definition, or
// whose entity has none, are dropped.
TEST(AdisReader, LatestDefinitionAppliesToTheLinesAfterIt)
{
    auto s = parse("VN884404LOST01Verloren\r\n"
                   "DN8844040080461406000804624040\r\n"
                   "VN884404ABCDEFGHIJ\r\n"
                   "DN8844040080461406000804624040\r\n" // identical: changes nothing
                   "VN884404KLMNOPQRST\r\n"
                   "dn8844040080462404000804614060\r\n" // the two items change places
                   "VN884404UVWXYZ1234\r\n"
                   "XY unknown line\r\n"
                   "VN999999no definition\r\n");
    ASSERT_EQ(s->EntitaetCount(), 1);
    ThvsEntitaet *e = s->Entitaet(0);
    ASSERT_EQ(e->RecordCount(), 3);
    ASSERT_EQ(e->ItemCount(), 2);
    // Item order and Definition() follow the latest definition, whose text keeps its lower-case
    // dn.
    EXPECT_EQ(e->GetItem(0)->Nummer, 804624);
    EXPECT_EQ(e->Definition(), QStringLiteral("dn8844040080462404000804614060"));
    hvs_AdisStream::ThvsAdisItem *six = e->FindItem(804614), *four = e->FindItem(804624);
    QStringList read;
    for (e->First(); !e->Eof(); e->Next())
        read << six->AsString() + QLatin1Char('/') + four->AsString();
    EXPECT_EQ(read, QStringList({"ABCDEF/GHIJ", "KLMNOP/QRST", "YZ1234/UVWX"}));
    // The cursor is past the last line here; GetValue(0) goes by line index and still reads the
    // first one.
    EXPECT_EQ(six->GetValue(0), QStringLiteral("ABCDEF"));
}

TEST(AdisReader, ItemsOfALaterDefinitionAreMissingInEarlierLines)
{
    auto s = parse("DN00000100000001020\r\nVN00000112\r\nDN0000010000000102000000002030\r\n"
                   "VN00000134567\r\n");
    ThvsEntitaet *e = s->Entitaet(0);
    // FindItem knows item 2 from the second definition on, although the first line has no such
    // field. Reading it there gives null, not an error.
    hvs_AdisStream::ThvsAdisItem *first = e->FindItem(1), *added = e->FindItem(2);
    ASSERT_TRUE(first && added);
    e->First();
    EXPECT_EQ(first->AsInteger(), 12);
    EXPECT_TRUE(added->IsNull());
    e->Next();
    EXPECT_EQ(first->AsInteger(), 34);
    EXPECT_EQ(added->AsInteger(), 567);
}

TEST(AdisReader, ItemsAreCutAtTheirOffsets)
{
    auto s = parse(withEnds(kSample, "\r\n"));
    ThvsEntitaet *e = s->FindEntitaet(884411);
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->ItemCount(), 4);
    // Offsets count from 1 after the entity number and add up the lengths before them: 6, 6 and 3
    // give 1, 7, 13 and 16.
    const int offsets[] = {1, 7, 13, 16};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(e->GetItem(i)->Offset, offsets[i]);
    e->First();
    EXPECT_EQ(e->FindItem(804015)->AsInteger(), 123456);
    EXPECT_EQ(e->FindItem(804611)->AsDate().date(), QDate(2017, 3, 1));
    EXPECT_EQ(e->FindItem(805001)->GetValue(0), QStringLiteral("4,12"));
    // Fixed4 keeps four decimals in an integer: the field 412 with two decimals is 4,12 and has
    // the raw value 41200.
    EXPECT_EQ(e->FindItem(805001)->AsCurrency(), kv::Fixed4::fromRaw(41200));
    EXPECT_THROW(e->FindItem(805001)->AsInteger(), EAdisError); // 4,12 is no whole number
    EXPECT_EQ(e->FindItem(805005)->AsCurrency(), kv::Fixed4::fromRaw(12340));
    EXPECT_EQ(e->FindItem(123), nullptr);
}

struct NumberCase {
    const char *field; // 6 characters
    int decimals;
    const char *raw;   // GetValue
    int64_t currency;  // AsCurrency raw
    int64_t integer;   // AsInteger; kFraction: a fraction, which it refuses
    bool broken;       // AsCurrency and AsInteger raise the reader's error, AsIntegerIfNumber gives none
};

// Stands for a value with a fraction. Six characters cannot hold a number this small, so it cannot
// be mistaken for a result.
constexpr int64_t kFraction = std::numeric_limits<int64_t>::min();

TEST(AdisReader, ReadsNumbersWithTheirDecimals)
{
    const NumberCase cases[] = {
        {"     5", 2, "0,05", 500, kFraction, false},  {" 12345", 2, "123,45", 1234500, kFraction, false},
        {"    -5", 1, "-0,5", -5000, kFraction, false}, {"   -50", 2, "-0,50", -5000, kFraction, false},
        {"  -123", 2, "-1,23", -12300, kFraction, false}, {"    +5", 1, "+0,5", 5000, kFraction, false},
        {"123456", 0, "123456", 1234560000, 123456, false}, {"    -7", 0, "-7", -70000, -7, false},
        {"   - 7", 0, "- 7", -70000, -7, false},       {"123456", 6, "0,123456", 1235, kFraction, false},
        // an integer item written with decimals reads as its value
        {" 10100", 2, "101,00", 1010000, 101, false},  {"-10100", 2, "-101,00", -1010000, -101, false},
        {"    00", 2, "0,00", 0, 0, false},            {"000000", 3, "000,000", 0, 0, false},
        {"??????", 2, "??????", 0, 0, false},          {"||||||", 0, "||||||", 0, 0, false},
        {"  ????", 0, "????", 0, 0, false},            {"      ", 2, "", 0, 0, false},
        {"  12a4", 2, "12,a4", 0, 0, true},            {"    0-", 0, "0-", 0, 0, true},
        {"12????", 0, "12????", 0, 0, true},           {"  47.1", 0, "47.1", 0, 0, true},
        {"  12??", 0, "12??", 0, 0, true},             {"  1 2 ", 0, "1 2", 0, 0, true},
        {"    --", 0, "--", 0, 0, true},               {"   ?|?", 1, "?|?", 0, 0, false},
    };
    for (const NumberCase &c : cases) {
        SCOPED_TRACE(c.field);
        const QByteArray file = QByteArray("DN0000010000000106") + char('0' + c.decimals) + "\r\nVN000001" +
                                QByteArray(c.field).left(6) + "\r\n";
        auto s = parse(file);
        ThvsEntitaet *e = s->Entitaet(0);
        e->First();
        hvs_AdisStream::ThvsAdisItem *item = e->GetItem(0);
        EXPECT_EQ(item->GetValue(0), QString::fromLatin1(c.raw));
        if (c.broken) {
            // The unary plus turns the lambdas into plain function pointers; two different closure
            // types could not share one initializer list.
            for (auto read : {+[](const hvs_AdisStream::ThvsAdisItem *i) { (void)i->AsInteger(); },
                              +[](const hvs_AdisStream::ThvsAdisItem *i) { (void)i->AsCurrency(); }}) {
                try {
                    read(item);
                    ADD_FAILURE() << "no error";
                } catch (const EAdisError &err) {
                    const QString text = QString::fromLatin1(c.field).trimmed();
                    EXPECT_EQ(err.message(), QStringLiteral("Strukturfehler in Adis: Entität 1, Item 1, Zeile 2: \"%1\"")
                                                 .arg(text));
                    EXPECT_EQ(err.lineNumber(), 2);
                }
            }
            EXPECT_EQ(item->AsString(), QString::fromLatin1(c.raw)); // a text may hold anything
            // Broken texts and fractions give nullopt here instead of an error, yet a missing
            // field still gives 0, as the rows of marks show.
            EXPECT_EQ(item->AsIntegerIfNumber(), std::nullopt);
            continue;
        }
        EXPECT_EQ(item->AsCurrency().raw(), c.currency);
        if (c.integer == kFraction) {
            EXPECT_THROW(item->AsInteger(), EAdisError);
            EXPECT_EQ(item->AsIntegerIfNumber(), std::nullopt);
            continue;
        }
        EXPECT_EQ(item->AsInteger(), c.integer);
        EXPECT_EQ(item->AsIntegerIfNumber(), c.integer);
    }
}

// The fields are 5, 6 and 5 characters long. Outer blanks are trimmed first, so one other
// character between or beside the marks is enough to make the field a text.
TEST(AdisReader, OnlyAFieldEntirelyOfMarksIsMissing)
{
    auto s = parse("DN000001000000010500000000206000000003050\r\nVN000001?????||||||Hof? \r\n"
                   "VN000001??? ?|| |||? ?  \r\n");
    ThvsEntitaet *e = s->Entitaet(0);
    e->First();
    hvs_AdisStream::ThvsAdisItem *question = e->GetItem(0), *bar = e->GetItem(1), *text = e->GetItem(2);
    EXPECT_EQ(question->GetValue(0), QStringLiteral("?????"));
    EXPECT_TRUE(question->IsNull());
    EXPECT_TRUE(bar->IsNull());
    EXPECT_EQ(bar->AsInteger(), 0);
    EXPECT_EQ(text->AsString(), QStringLiteral("Hof?"));
    e->Next();
    EXPECT_EQ(question->AsString(), QStringLiteral("??? ?")); // blanks inside: a text, not a mark
    EXPECT_EQ(bar->AsString(), QStringLiteral("|| |||"));
    EXPECT_EQ(text->AsString(), QStringLiteral("? ?"));
}

// A date or time reads every "?" as a blank (a date of year and month is the first of that
// month); the same field read as text keeps its marks.
TEST(AdisReader, DatesAndTimesReadAQuestionMarkAsABlank)
{
    struct Case {
        const char *date, *time;
        QDate day;
        QTime at;
    } cases[] = {
        {"202503??", "0930", QDate(2025, 3, 1), QTime(9, 30)},
        {"2025????", "09??", QDate(2025, 1, 1), QTime()},
        {"????????", "????", QDate(), QTime()},
        {"2025??15", "??30", QDate(), QTime()},
        {"20250315", "1745", QDate(2025, 3, 15), QTime(17, 45)},
    };
    QByteArray file("DN0000010000000108000000002040\r\n");
    for (const Case &c : cases)
        file += QByteArray("VN000001") + c.date + c.time + "\r\n";
    auto s = parse(file);
    ThvsEntitaet *e = s->Entitaet(0);
    hvs_AdisStream::ThvsAdisItem *dateItem = e->GetItem(0), *timeItem = e->GetItem(1);
    e->First();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.date);
        if (c.day.isValid()) {
            EXPECT_EQ(dateItem->AsDate().date(), c.day);
        } else {
            EXPECT_TRUE(dateItem->AsDate().isNull());
        }
        if (c.at.isValid()) {
            EXPECT_EQ(timeItem->AsTime().toDateTime().time(), c.at);
        } else {
            EXPECT_TRUE(timeItem->AsTime().isNull()) << c.time;
        }
        if (QByteArray(c.date) != "????????") {
            EXPECT_EQ(dateItem->AsString(), QString::fromLatin1(c.date));
        }
        e->Next();
    }
}

// The items are 3 and 5 characters long. The first line holds four characters for the second item,
// so its last one is unknown and the number is refused.
TEST(AdisReader, ANumberCutByTheLineEndIsAnErrorATextReadsPadded)
{
    auto s = parse("DN0000010000000103000000002050\r\nVN000001  1  12\r\nVN000001  1\r\nVN000001  \r\n");
    ThvsEntitaet *e = s->Entitaet(0);
    hvs_AdisStream::ThvsAdisItem *first = e->GetItem(0), *second = e->GetItem(1);
    e->First();
    try {
        (void)second->AsInteger();
        ADD_FAILURE() << "no error";
    } catch (const kv::Exception &err) {
        EXPECT_EQ(err.message(), QStringLiteral("Strukturfehler in Adis: Entität 1, Item 2, Zeile 2: \"12\""));
    }
    EXPECT_THROW(second->AsNumberText(), EAdisError);
    // Unlike a broken text, a cut field makes this read throw instead of giving nullopt.
    EXPECT_THROW(second->AsIntegerIfNumber(), EAdisError);
    // read as a text, the cut item is its field padded with blanks
    EXPECT_EQ(second->GetValue(0), QStringLiteral("12"));
    EXPECT_EQ(second->AsString(), QStringLiteral("12"));
    EXPECT_EQ(first->AsInteger(), 1);
    e->Next(); // the line ends where the second item would start: it has no value
    EXPECT_EQ(first->AsInteger(), 1);
    EXPECT_TRUE(second->IsNull());
    e->Next(); // the trailing blanks of the first item were stripped: an empty text, no number
    EXPECT_TRUE(first->IsNull());
    // IsNull does not rule out the error: the field is blank, but with two of its three characters
    // it is still cut short.
    EXPECT_THROW(first->AsInteger(), EAdisError);
}

// A file whose trailing blanks were stripped (an editor, a mail gateway): every kind of item at a
// line's end, cut short. Texts read as padded; numbers, decimals, dates and times are refused,
// as a shortened one would read as another value.
TEST(AdisReader, ItemsCutShortAtTheLineEnd)
{
    // item 1: text of 20; item 2..: the item under test
    const struct {
        const char *name;
        // The decimals decide what AsString does with a cut field: with 200 it reads as a text,
        // with 062 it is refused like a number.
        const char *def; // length and decimals of item 2
        const char *value;
        std::function<QString(const hvs_AdisStream::ThvsAdisItem &)> read;
        const char *expected; // nullptr: refused
    } cases[] = {
        {"text", "200", "Hauptstr. 5", [](const auto &i) { return i.AsString(); }, "Hauptstr. 5"},
        {"text as raw value", "200", "Hauptstr. 5", [](const auto &i) { return i.GetValue(0); }, "Hauptstr. 5"},
        {"number", "080", "1234", [](const auto &i) { return QString::number(i.AsInteger()); }, nullptr},
        {"number as text", "080", "1234", [](const auto &i) { return i.AsNumberText(); }, nullptr},
        {"decimal", "062", "123", [](const auto &i) { return i.AsCurrency().toString(); }, nullptr},
        {"decimal as text", "062", "123", [](const auto &i) { return i.AsString(); }, nullptr},
        {"date", "080", "202503", [](const auto &i) { return i.AsDate().date().toString(Qt::ISODate); }, nullptr},
        {"time", "060", "0930", [](const auto &i) { return i.AsTime().toDateTime().time().toString(); }, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Padding the first item to its full 20 characters makes the value start exactly at the
        // second item, so that item alone is cut. The date 202503 has six of its eight characters;
        // taken as it stands it would pass for 1 March.
        const QByteArray text = QByteArray("DN0000010000000120000000002") + c.def + "\r\nVN000001" +
                                QByteArray("Hof Linde").leftJustified(20, ' ') + c.value + "\r\n";
        auto s = parse(text);
        ThvsEntitaet *e = s->Entitaet(0);
        e->First();
        EXPECT_EQ(e->GetItem(0)->AsString(), QStringLiteral("Hof Linde"));
        if (c.expected)
            EXPECT_EQ(c.read(*e->GetItem(1)), QString::fromLatin1(c.expected));
        else
            EXPECT_THROW(c.read(*e->GetItem(1)), EAdisError);
    }
}

TEST(AdisReader, FirstNextVisitsEveryLineOnce)
{
    auto s = parse("DN00000100000001010\r\nVN0000011\r\nVN0000012\r\nVN0000013\r\n"
                             "DN00000200000001010\r\n");
    ThvsEntitaet *e = s->FindEntitaet(1);
    QString seen;
    for (e->First(); !e->Eof(); e->Next())
        seen += e->GetItem(0)->AsString();
    EXPECT_EQ(seen, QStringLiteral("123"));
    ThvsEntitaet *empty = s->FindEntitaet(2);
    // With a definition but no lines, First leaves the cursor at the end, and an item read there
    // is null.
    empty->First();
    EXPECT_TRUE(empty->Eof());
    EXPECT_TRUE(empty->GetItem(0)->IsNull());
}

// Sort compares the values of SortItem and without one keeps the order as read. By the second item
// the keys are a1, c2 and b3; by the first they are b2, A3 and a1, where a comparison with case
// would put A3 before a1.
TEST(AdisReader, SortsBySortItemWithoutCase)
{
    auto s = parse("DN0000010000000102000000002020\r\nVN000001b2a1\r\nVN000001A3c2\r\n"
                             "VN000001a1b3\r\n");
    ThvsEntitaet *e = s->Entitaet(0);
    e->Zeilen.Sort(); // no sort item: as read
    EXPECT_EQ(e->Zeilen, QStringList({"b2a1", "A3c2", "a1b3"}));
    e->Zeilen.SortItem = e->GetItem(1);
    e->Zeilen.Sort();
    EXPECT_EQ(e->Zeilen, QStringList({"b2a1", "a1b3", "A3c2"}));
    e->Zeilen.SortItem = e->GetItem(0);
    e->Zeilen.Sort();
    EXPECT_EQ(e->Zeilen, QStringList({"a1b3", "A3c2", "b2a1"}));

    // The raw value includes the separator: 5 with two decimals (0,05) comes before 12 (0,12).
    auto d = parse("DN00000100000001042\r\nVN000001  12\r\nVN000001   5\r\n");
    d->Entitaet(0)->Zeilen.SortItem = d->Entitaet(0)->GetItem(0);
    d->Entitaet(0)->Zeilen.Sort();
    EXPECT_EQ(d->Entitaet(0)->Zeilen, QStringList({"   5", "  12"}));
}

struct BrokenCase {
    const char *name;
    const char *text;
    int line;
};

TEST(AdisReader, StructureErrorsNameTheLine)
{
    const BrokenCase cases[] = {
        {"entity 000000", "DN000000000000010\r\n", 1},
        {"entity not a number", "DNABCDEF000000010\r\n", 1},
        {"negative entity", "DN-00001000000010\r\n", 1},
        {"length 00", "DN00000100000001000\r\n", 1},
        {"fragment without length", "DN00000100000001\r\n", 1},
        {"fragment with one length digit", "\r\nDN000001000000010", 2},
        {"second item broken", "ZN\nDN000001000000010100000002  0\n", 2},
        {"negative item number", "DN000001-0000001050\r\n", 1},
        {"negative length", "DN00000100000001-10\r\n", 1},
        {"CR only", "TN\rTN\rDN000001\x01\x02X\r", 3},
    };
    for (const BrokenCase &c : cases) {
        SCOPED_TRACE(c.name);
        ThvsAdisStream s;
        try {
            s.LoadFromBytes(QByteArray(c.text));
            ADD_FAILURE() << "no error";
        } catch (const EAdisError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Strukturfehler in Adis"));
            EXPECT_EQ(e.lineNumber(), c.line);
        }
    }
}

TEST(AdisReader, EntitiesBeforeABrokenDefinitionStay)
{
    ThvsAdisStream s;
    // The error comes at the third line, when the entity and its value line are already stored;
    // they are not rolled back.
    EXPECT_THROW(s.LoadFromBytes("DN00000100000001010\r\nVN0000011\r\nDN000000\r\n"), EAdisError);
    ASSERT_EQ(s.EntitaetCount(), 1);
    EXPECT_EQ(s.Entitaet(0)->RecordCount(), 1);
    // The second argument true adds to the entities already there. Without it a load replaces
    // them, so the next call leaves one.
    s.LoadFromBytes("DN00000200000001010\r\n", true);
    EXPECT_EQ(s.EntitaetCount(), 2);
    s.LoadFromBytes("DN00000300000001010\r\n");
    EXPECT_EQ(s.EntitaetCount(), 1);
}

TEST(AdisReader, ReadsFilesAndStreams)
{
    kvtest::TempDir dir;
    const QString name = dir.file(QStringLiteral("a.ads"));
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(withEnds(kSample, "\r\n"));
    f.close();
    ThvsAdisStream fromFile;
    fromFile.LoadFromFile(name);
    EXPECT_EQ(fromFile.EntitaetCount(), 2);

    QByteArray bytes = withEnds(kSample, "\r\n");
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    buffer.seek(10); // parsing starts at the beginning whatever the position
    ThvsAdisStream fromStream(&buffer);
    EXPECT_EQ(valueLines(fromStream), valueLines(fromFile));
    // A null device is accepted and gives no entities, whereas a missing file raises an error.
    ThvsAdisStream none(nullptr);
    EXPECT_EQ(none.EntitaetCount(), 0);

    EXPECT_THROW(fromFile.LoadFromFile(dir.file(QStringLiteral("missing.ads"))), kv::Exception);
}

TEST(AdisReader, TakesBytesAsWindows1252)
{
    // The eight bytes fill the eight-character field. Windows-1252 puts printable characters where
    // Latin-1 has control codes, such as the euro sign at 0x80; 0x81 is unassigned and comes
    // through as U+0081.
    auto s = parse("DN00000100000001080\r\nVN000001M\xfc\xdf\x80\x96\x84\x8a\x81\r\n");
    ThvsEntitaet *e = s->Entitaet(0);
    e->First();
    EXPECT_EQ(e->GetItem(0)->AsString(), QString::fromUtf8("Müß€–„Š\u0081"));
}

// A file is read in the encoding it is written in: UTF-8, with or without byte-order mark, gives
// what Windows-1252 gives (the first line still a definition, the fields where they belong), from
// bytes and from a file alike; UTF-16, with or without mark, is refused naming it.
TEST(AdisReader, ReadsTheEncodingTheFileIsWrittenIn)
{
    // The name and its blank fill the 14-character item. In UTF-8 the ü and the ß take two bytes
    // each, which makes the field 16 bytes long, so lengths must be applied to decoded characters.
    const QString text = QStringLiteral("DN8800210080401406000800603140\r\nVN880021000101Müller-Straße \r\nZN\r\n");
    kvtest::TempDir dir;
    const QString name = dir.file(QStringLiteral("u.ads"));
    const auto load = [&](const QByteArray &bytes, bool fromFile, ThvsAdisStream &s) {
        if (!fromFile)
            return s.LoadFromBytes(bytes);
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        s.LoadFromFile(name);
    };
    const struct {
        const char *name;
        QByteArray bytes;
    } readable[] = {
        {"Windows-1252", kv::toAnsi(text)},
        {"UTF-8", text.toUtf8()},
        {"UTF-8 with byte-order mark", "\xEF\xBB\xBF" + text.toUtf8()},
    };
    for (const bool fromFile : {false, true}) {
        for (const auto &c : readable) {
            SCOPED_TRACE(std::string(c.name) + (fromFile ? " (file)" : " (bytes)"));
            ThvsAdisStream s;
            load(c.bytes, fromFile, s);
            ThvsEntitaet *e = s.FindEntitaet(880021);
            ASSERT_NE(e, nullptr);
            ASSERT_EQ(e->RecordCount(), 1);
            e->First();
            EXPECT_EQ(e->FindItem(804014)->AsInteger(), 101);
            EXPECT_EQ(e->FindItem(800603)->AsString(), QStringLiteral("Müller-Straße"));
        }
    }
    // utf16() gives the units in the host's byte order, so le is little-endian on a little-endian
    // host, and the loop swaps the bytes of each unit for be. The variant without a mark has to be
    // recognised by its content.
    QByteArray le(reinterpret_cast<const char *>(text.utf16()), text.size() * 2), be;
    for (qsizetype i = 0; i + 1 < le.size(); i += 2)
        be += le.mid(i + 1, 1) + le.mid(i, 1);
    for (const bool fromFile : {false, true}) {
        for (const QByteArray &utf16 : {"\xFF\xFE" + le, "\xFE\xFF" + be, le}) {
            ThvsAdisStream s;
            try {
                load(utf16, fromFile, s);
                ADD_FAILURE() << "UTF-16 was read";
            } catch (const hvs_AdisStream::EAdisEncoding &e) {
                // A file is named without its directory; for bytes there is no name and the
                // placeholder becomes empty.
                EXPECT_EQ(e.message(), QStringLiteral("Die Datei%1 ist als UTF-16 gespeichert und kann nicht gelesen werden; ADIS-Dateien "
                                                      "werden als Windows-1252 oder UTF-8 gelesen.")
                                           .arg(fromFile ? QStringLiteral(" \"u.ads\"") : QString()));
            }
            EXPECT_EQ(s.EntitaetCount(), 0);
        }
    }
}

TEST(AdisReader, RecordsKeepTheirStatusLetter)
{
    // The second letter of a value line is its status, returned in upper case: vd gives D. DH and
    // VH work like DN and VN, and item number 00000000 is accepted here, whereas entity 000000 is
    // refused.
    auto s = parse("dn00000100000001010\r\nVN0000013\r\nvd0000011\r\nVF0000014\r\nvn0000012\r\n"
                   "DH99000100000000020\r\nVH990001DD\r\n");
    ThvsEntitaet *e = s->FindEntitaet(1);
    ASSERT_NE(e, nullptr);
    const auto walk = [e] {
        // Joins value, status letter and flags, so 1Dd is value 1 with status D and deleted, and
        // 4Ff is value 4 with status F and faulty.
        QString seen;
        for (e->First(); !e->Eof(); e->Next())
            seen += e->GetItem(0)->AsString() + e->Status() + (e->IsDeleted() ? "d" : "") +
                    (e->IsFaulty() ? "f" : "");
        return seen;
    };
    EXPECT_EQ(walk(), QStringLiteral("3N1Dd4Ff2N"));
    e->Zeilen.SortItem = e->GetItem(0);
    e->Zeilen.Sort(); // each line takes its letter along
    EXPECT_EQ(walk(), QStringLiteral("1Dd2N3N4Ff"));

    ThvsEntitaet *header = s->FindEntitaet(990001);
    header->First();
    EXPECT_EQ(header->Status(), QLatin1Char('H'));
    EXPECT_EQ(header->GetItem(0)->AsString(), QStringLiteral("DD"));
}

} // namespace

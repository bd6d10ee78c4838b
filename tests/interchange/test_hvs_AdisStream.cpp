#include "interchange/hvs_AdisStream.h"

#include "support/kv_test.h"

#include <QBuffer>
#include <QFile>
#include "platform/core/kv_error.h"
#include "adis_test_print.h"

#include <gtest/gtest.h>

using namespace hvs_AdisStream;

namespace {

// Entity 884404 with a 6- and a 20-character text, entity 884411 with numbers and a date.
const char kSample[] =
    "DN88440400804614060008046242000\n"
    "VN884404LAB001Milchlabor Nord     \n"
    "VN884404LAB002Zweites Labor       \n"
    "TN\n"
    "DN88441100804015060008046110600080500103200805005053\n"
    "VN884411123456201703412 1234\n"
    "TN\n"
    "ZN\n";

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
    EXPECT_EQ(expected[1], QStringLiteral("LAB001Milchlabor Nord"));
    for (const char *end : {"\n", "\r", "\r\n"}) {
        SCOPED_TRACE(testing::PrintToString(end));
        EXPECT_EQ(valueLines(*parse(withEnds(kSample, end))), expected);
        EXPECT_EQ(valueLines(*parse(withEnds(kSample, end) + "\x1a")), expected);
    }
    QByteArray noFinalEnd = withEnds(kSample, "\r\n");
    noFinalEnd.chop(8); // "TN\r\nZN\r\n"
    EXPECT_EQ(valueLines(*parse(noFinalEnd)), expected);
}

TEST(AdisReader, DropsNulBytesInsideLines)
{
    QByteArray b = withEnds(kSample, "\r\n");
    b.insert(b.indexOf("Milch"), '\0');
    auto s = parse(b);
    EXPECT_EQ(s->FindEntitaet(884404)->Zeilen.at(0), QStringLiteral("LAB001Milchlabor Nord"));
}

TEST(AdisReader, FirstDefinitionWinsAndValuesBeforeDefinitionAreLost)
{
    auto s = parse("VN884404LOST01Verloren\r\n"
                                   "DN88440400804614060008046242000\r\n"
                                   "DN88440400804614030\r\n"
                                   "VN884404ABCDEFGHIJ\r\n"
                                   "XY unknown line\r\n"
                                   "VN999999no definition\r\n");
    ASSERT_EQ(s->EntitaetCount(), 1);
    ThvsEntitaet *e = s->Entitaet(0);
    ASSERT_EQ(e->RecordCount(), 1);
    ASSERT_EQ(e->ItemCount(), 2);
    e->First();
    EXPECT_EQ(e->GetItem(0)->AsString(), QStringLiteral("ABCDEF"));
    EXPECT_EQ(e->GetItem(1)->AsString(), QStringLiteral("GHIJ"));
}

TEST(AdisReader, ItemsAreCutAtTheirOffsets)
{
    auto s = parse(withEnds(kSample, "\r\n"));
    ThvsEntitaet *e = s->FindEntitaet(884411);
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->ItemCount(), 4);
    const int offsets[] = {1, 7, 13, 16};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(e->GetItem(i)->Offset, offsets[i]);
    e->First();
    EXPECT_EQ(e->FindItem(804015)->AsInteger(), 123456);
    EXPECT_EQ(e->FindItem(804611)->AsDate().date(), QDate(2017, 3, 1));
    EXPECT_EQ(e->FindItem(805001)->GetValue(0), QStringLiteral("4,12"));
    EXPECT_EQ(e->FindItem(805001)->AsCurrency(), kv::Fixed4::fromRaw(41200));
    EXPECT_EQ(e->FindItem(805001)->AsInteger(), 0); // the separator makes it no integer
    EXPECT_EQ(e->FindItem(805005)->AsCurrency(), kv::Fixed4::fromRaw(12340));
    EXPECT_EQ(e->FindItem(123), nullptr);
}

struct NumberCase {
    const char *field; // 6 characters
    int decimals;
    const char *raw;   // GetValue
    int64_t currency;  // AsCurrency raw
    int64_t integer;   // AsInteger
};

TEST(AdisReader, ReadsNumbersWithTheirDecimals)
{
    const NumberCase cases[] = {
        {"     5", 2, "0,05", 500, 0},          {" 12345", 2, "123,45", 1234500, 0},
        {"    -5", 1, "-0,5", -5000, 0},        {"   -50", 2, "-0,50", -5000, 0},
        {"  -123", 2, "-1,23", -12300, 0},      {"    +5", 1, "+0,5", 5000, 0},
        {"123456", 0, "123456", 1234560000, 123456}, {"    -7", 0, "-7", -70000, -7},
        {"??????", 2, "??????", 0, 0},          {"      ", 2, "", 0, 0},
        {"  12a4", 2, "12,a4", 0, 0},           {"123456", 6, "0,123456", 1235, 0},
        {"    0-", 0, "0-", 0, 0},
    };
    for (const NumberCase &c : cases) {
        SCOPED_TRACE(c.field);
        const QByteArray file = QByteArray("DN0000010000000106") + char('0' + c.decimals) + "\r\nVN000001" +
                                c.field + "\r\n";
        auto s = parse(file);
        ThvsEntitaet *e = s->Entitaet(0);
        e->First();
        ThvsAdisItem *item = e->GetItem(0);
        EXPECT_EQ(item->GetValue(0), QString::fromLatin1(c.raw));
        EXPECT_EQ(item->AsCurrency().raw(), c.currency);
        EXPECT_EQ(item->AsInteger(), c.integer);
    }
}

TEST(AdisReader, MissingValuesReadAsEmpty)
{
    auto s = parse("DN00000100000001052000000020600\r\nVN000001?????\r\n");
    ThvsEntitaet *e = s->Entitaet(0);
    e->First();
    ThvsAdisItem *marked = e->GetItem(0), *beyond = e->GetItem(1);
    EXPECT_EQ(marked->GetValue(0), QStringLiteral("?????"));
    EXPECT_EQ(marked->AsString(), QString());
    EXPECT_TRUE(marked->IsNull());
    EXPECT_EQ(marked->AsInteger(), 0);
    EXPECT_EQ(marked->AsCurrency(), kv::Fixed4());
    EXPECT_TRUE(beyond->IsNull()); // the line ends before the item
    EXPECT_TRUE(marked->AsDate().isNull());
    EXPECT_EQ(marked->GetValue(5), QString()); // no such line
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
    empty->First();
    EXPECT_TRUE(empty->Eof());
    EXPECT_TRUE(empty->GetItem(0)->IsNull());
}

TEST(AdisReader, SortsBySortItemWithoutCase)
{
    auto s = parse("DN00000100000001020000000020200\r\nVN000001b2a1\r\nVN000001A3c2\r\n"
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
    EXPECT_THROW(s.LoadFromBytes("DN00000100000001010\r\nVN0000011\r\nDN000000\r\n"), EAdisError);
    ASSERT_EQ(s.EntitaetCount(), 1);
    EXPECT_EQ(s.Entitaet(0)->RecordCount(), 1);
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
    ThvsAdisStream none(nullptr);
    EXPECT_EQ(none.EntitaetCount(), 0);

    EXPECT_THROW(fromFile.LoadFromFile(dir.file(QStringLiteral("missing.ads"))), kv::Exception);
}

TEST(AdisReader, TakesBytesAsLatin1)
{
    auto s = parse("DN00000100000001040\r\nVN000001M\xfc\xdf\x80\r\n");
    ThvsEntitaet *e = s->Entitaet(0);
    e->First();
    EXPECT_EQ(e->GetItem(0)->AsString(), QString::fromUtf8("Müß\u0080"));
}

} // namespace

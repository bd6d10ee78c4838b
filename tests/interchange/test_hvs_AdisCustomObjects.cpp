/*
 * Drives the ADIS writer through small files built in memory and compares the fixed-width lines it
 * produces. A value set on an item stays there unformatted until Post on its entity turns all the
 * items into one value line and clears them. FillEntities writes the header line and hands the
 * other entities to a callback that sets and posts values; the save methods then put definitions,
 * value lines and end marks together. Two tables cover the formatting of single fields, one for
 * accepted values and one for refused values; the remaining tests look at whole files, lookups and
 * conversions.
 */
#include "interchange/hvs_AdisCustomObjects.h"

#include "support/kv_test.h"

#include <QBuffer>
#include <QFile>
#include <functional>

#include <gtest/gtest.h>

using namespace hvs_AdisCustomObjects;

namespace {

using kv::Fixed4;
using kv::TDateTime;

// A file with the header entity and one entity of one item.
class OneItemFile : public ThvsCustomAdisDatei {
public:
    // Takes the shape of the one item under test. The default numbers 1 and 2 give value lines the
    // prefix VN000001; other numbers matter where they show up in an error message.
    OneItemFile(quint8 typ, quint8 laenge, quint8 dezimalen, qint32 entity = 1, qint32 item = 2)
    {
        // The order of the AddItem calls is the order of the columns, so date and time end the
        // header line here. The widths add up to 70 characters: five times 8, then 24 and 6.
        header = AddEntitaet(kHeaderEntity, kHeaderEntity);
        AddItem(header, 0, 0, atText, 8, 0);
        for (qint32 n : {900002, 900006, 900008, 900009})
            AddItem(header, n, n, atText, n == 900006 ? 24 : 8, 0);
        AddItem(header, 900003, 900003, atDatum, 8, 0);
        AddItem(header, 900004, 900004, atZeit, 6, 0);
        data = AddEntitaet(entity, entity);
        // The parameter hides the member of the same name, hence this->.
        this->item = AddItem(data, item, item, typ, laenge, dezimalen);
        // A fixed clock keeps the date and time in the header line the same on every run.
        Clock = [] { return TDateTime::encode(2017, 3, 15, 9, 5, 7); };
    }
    ThvsAdisEntitaet *header;
    ThvsAdisEntitaet *data;
    ThvsAdisItem *item;
};

// One value and the exact characters expected for it, without the line prefix. The width of the
// item is also the length of the expected field.
struct FieldCase {
    const char *name;
    quint8 typ, laenge, dezimalen;
    std::function<void(ThvsAdisItem &)> set;
    QString field;
};

// Formats one value per case in a fresh file, so no value or line carries over from the case
// before.
TEST(AdisWriter, WritesEachFieldType)
{
    // Wednesday 15 March 2017, 09:05:07: month, hour, minute and second have one digit, so a
    // missing leading zero would show.
    const TDateTime stamp = TDateTime::encode(2017, 3, 15, 9, 5, 7);
    // Raw Fixed4 values count ten-thousandths. With decimals the surplus digits are cut: 123490 is
    // 12.349 and gives 1234 at two decimals, where rounding would give 1235. Without decimals the
    // value is rounded half to even, so 2.5 gives 2 and 3.5 gives 4. Question marks fill the field
    // when there is no value, and also when a date or timestamp has a width without a format or
    // the type is unknown. Text that is too long loses its beginning.
    const FieldCase cases[] = {
        {"text padded", atText, 5, 0, [](auto &i) { i.SetAsString("Abc"); }, "Abc  "},
        {"empty text is no value", atText, 5, 0, [](auto &i) { i.SetAsString(""); }, "?????"},
        {"no value", atZahl, 3, 1, [](auto &) {}, "???"},
        {"long text keeps its end", atText, 20, 0,
         [](auto &i) { i.SetAsString("abcdefghij1234567890ABCDEFGHIJ"); }, "1234567890ABCDEFGHIJ"},
        {"line breaks become blanks", atText, 5, 0, [](auto &i) { i.SetAsString("a\r\nb"); }, "a  b "},
        {"Windows-1252 text", atText, 4, 0, [](auto &i) { i.SetAsString(QString::fromUtf8("€ü")); },
         QString::fromUtf8("€ü  ")},
        {"character outside the code page", atText, 3, 0,
         [](auto &i) { i.SetAsString(QString::fromUtf8("a\U0001F600b")); }, "a?b"},
        {"number in text item", atText, 4, 0, [](auto &i) { i.SetAsCurrency(Fixed4::fromRaw(15000)); }, "1,5 "},
        {"decimals are truncated", atZahl, 4, 2, [](auto &i) { i.SetAsCurrency(Fixed4::fromRaw(123490)); }, "1234"},
        {"negative with decimals", atZahl, 4, 2, [](auto &i) { i.SetAsCurrency(Fixed4::fromRaw(-15000)); }, "-150"},
        {"no decimal point", atZahl, 3, 2, [](auto &i) { i.SetAsCurrency(Fixed4::fromRaw(34560)); }, "345"},
        {"small negative truncates to 0", atZahl, 4, 2, [](auto &i) { i.SetAsCurrency(Fixed4::fromRaw(-40)); },
         "   0"},
        {"integer right-aligned", atZahl, 6, 0, [](auto &i) { i.SetAsInteger(42); }, "    42"},
        {"negative integer", atZahl, 2, 0, [](auto &i) { i.SetAsInteger(-5); }, "-5"},
        {"integer with decimals", atZahl, 6, 1, [](auto &i) { i.SetAsInteger(12); }, "   120"},
        {"currency without decimals, half to even", atZahl, 3, 0,
         [](auto &i) { i.SetAsCurrency(Fixed4::fromRaw(25000)); }, "  2"},
        {"currency without decimals, 3.5", atZahl, 3, 0, [](auto &i) { i.SetAsCurrency(Fixed4::fromRaw(35000)); },
         "  4"},
        {"numeric text", atZahl, 5, 3, [](auto &i) { i.SetAsString("-1,5"); }, "-1500"},
        {"twelve digits", atZahl, 12, 0, [](auto &i) { i.SetAsInteger(276000012345LL); }, "276000012345"},
        {"date yyyymmdd", atDatum, 8, 0, [&](auto &i) { i.SetAsDateTime(stamp); }, "20170315"},
        {"date yyyymm", atDatum, 6, 0, [&](auto &i) { i.SetAsDateTime(stamp); }, "201703"},
        {"date 0", atDatum, 6, 0, [](auto &i) { i.SetAsDateTime(TDateTime()); }, "??????"},
        {"date of length 4", atDatum, 4, 0, [&](auto &i) { i.SetAsDateTime(stamp); }, "????"},
        {"time", atZeit, 6, 0, [&](auto &i) { i.SetAsDateTime(stamp); }, "090507"},
        {"midnight", atZeit, 6, 0, [](auto &i) { i.SetAsDateTime(TDateTime::encode(2017, 3, 15)); }, "000000"},
        {"time in a wider item", atZeit, 8, 0, [&](auto &i) { i.SetAsDateTime(stamp); }, "090507  "},
        {"timestamp 17", atZeitstempel, 17, 0, [&](auto &i) { i.SetAsDateTime(stamp); }, "20170315090507000"},
        {"timestamp 14", atZeitstempel, 14, 0, [&](auto &i) { i.SetAsDateTime(stamp); }, "20170315090507"},
        {"timestamp 12", atZeitstempel, 12, 0, [&](auto &i) { i.SetAsDateTime(stamp); }, "????????????"},
        {"unknown type", 9, 3, 0, [](auto &i) { i.SetAsInteger(1); }, "???"},
    };
    for (const FieldCase &c : cases) {
        SCOPED_TRACE(c.name);
        OneItemFile f(c.typ, c.laenge, c.dezimalen);
        c.set(*f.item);
        f.data->Post();
        ASSERT_EQ(f.data->ValueLineCount(), 1);
        EXPECT_EQ(f.data->ValueLine(0), QStringLiteral("VN000001") + c.field);
        EXPECT_TRUE(f.item->IsEmpty()); // Post clears the values
    }
}

// A value that must not reach the file, with the full message that names entity, item and value.
struct RefusalCase {
    const char *name;
    quint8 typ, laenge, dezimalen;
    std::function<void(ThvsAdisItem &)> set;
    const char *message;
};

// Text may be shortened to fit, but a shortened number would be a different number, so Post raises
// an error instead.
TEST(AdisWriter, RefusesValuesThatWouldBeWrittenWrong)
{
    // The width is compared after scaling, while the message shows the value as it was set. At two
    // decimals 123,45 needs the five characters 12345 and does not fit into 4; -5 becomes -500,
    // four characters where 3 are allowed.
    const RefusalCase cases[] = {
        {"integer too wide", atZahl, 1, 0, [](auto &i) { i.SetAsInteger(12); },
         "Entität 884411, Item 805008: der Wert \"12\" ist länger als 1 Zeichen"},
        {"decimals too wide", atZahl, 4, 2, [](auto &i) { i.SetAsCurrency(Fixed4::fromRaw(1234500)); },
         "Entität 884411, Item 805008: der Wert \"123,45\" ist länger als 4 Zeichen"},
        {"negative too wide", atZahl, 3, 2, [](auto &i) { i.SetAsCurrency(Fixed4::fromRaw(-50000)); },
         "Entität 884411, Item 805008: der Wert \"-5\" ist länger als 3 Zeichen"},
        {"text in a number item", atZahl, 4, 0, [](auto &i) { i.SetAsString("abc"); },
         "Entität 884411, Item 805008: der Wert \"abc\" passt nicht zum Typ 1"},
        {"text in a date item", atDatum, 8, 0, [](auto &i) { i.SetAsString("morgen"); },
         "Entität 884411, Item 805008: der Wert \"morgen\" passt nicht zum Typ 2"},
        {"time in a short item", atZeit, 4, 0, [](auto &i) { i.SetAsDateTime(TDateTime::encode(2017, 1, 1, 9)); },
         "Entität 884411, Item 805008: der Wert \"01.01.17 09:00:00\" ist länger als 4 Zeichen"},
    };
    for (const RefusalCase &c : cases) {
        SCOPED_TRACE(c.name);
        // These numbers differ from the defaults so that the message proves which entity and item
        // it refers to.
        OneItemFile f(c.typ, c.laenge, c.dezimalen, 884411, 805008);
        c.set(*f.item);
        try {
            f.data->Post();
            ADD_FAILURE() << "no error";
        } catch (const EhvsAdisException &e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
        }
        // The refusal comes before the line is stored, so no partial record stays behind.
        EXPECT_EQ(f.data->ValueLineCount(), 0);
    }
}

// Without a callback only the header gets a value line, and the data entity, having none, is left
// out together with its definition.
TEST(AdisWriter, HeaderOnlyFileHasFourLines)
{
    OneItemFile f(atText, 3, 0);
    f.SetHeader("Sender", "1.2.3.4", "AGRO2009");
    // Writes the header's value line, so the header texts have to be set before it.
    f.FillEntities(nullptr);
    EXPECT_EQ(f.ValueLineCount(), 1);
    QStringList lines;
    f.SaveToStrings(lines, false);
    ASSERT_EQ(lines.size(), 4);
    // After the prefix come groups of eleven digits: eight for the item number, two for the width,
    // one for the decimals. 00900006240 is item 900006, 24 wide, no decimals.
    EXPECT_EQ(lines[0], QStringLiteral("DH990001"
                                       "00000000080" "00900002080" "00900006240" "00900008080"
                                       "00900009080" "00900003080" "00900004060"));
    EXPECT_EQ(lines[1], QStringLiteral("VH990001DD:     1996    Sender                  1.2.3.4 AGRO2009"
                                       "20170315090507"));
    EXPECT_EQ(lines[2], QStringLiteral("TN"));
    EXPECT_EQ(lines[3], QStringLiteral("ZN"));
    f.SaveToStrings(lines, true);
    // The list still held four lines, so a count of 3 also shows that saving replaces its content.
    // Passing true yields one line less.
    EXPECT_EQ(lines.size(), 3);
}

// Filling twice must not double the records: the second run drops the lines of the first.
TEST(AdisWriter, FillingStartsAfreshAndCallsBackPerEntity)
{
    OneItemFile f(atZahl, 3, 0);
    int calls = 0;
    auto fill = [&](ThvsAdisEntitaet &e) {
        ++calls;
        for (int i = 1; i <= 2; ++i) {
            e.FindItem(2, true)->SetAsInteger(i);
            e.Post();
        }
    };
    f.FillEntities(fill);
    f.FillEntities(fill);
    // Two fills with one data entity each; the callback is not called for the header.
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(f.data->ValueLineCount(), 2);
    // The header's line counts too: one plus two.
    EXPECT_EQ(f.ValueLineCount(), 3);
    QStringList lines;
    f.WriteLines(lines);
    // The first three lines belong to the header block: definition, values and its TN. WriteLines
    // ends with the TN of the last entity and adds no ZN.
    EXPECT_EQ(lines.mid(3), QStringList({"DN00000100000002030", "VN000001  1", "VN000001  2", "TN"}));
    f.data->Clear();
    EXPECT_EQ(f.data->ValueLineCount(), 0);
}

TEST(AdisWriter, SavesWindows1252WithCrLf)
{
    OneItemFile f(atText, 3, 0);
    f.FillEntities([](ThvsAdisEntitaet &e) {
        // Four characters in an item three wide: the end is kept, so the M is lost and the bytes
        // fc df 80 remain, one per character.
        e.Item(0)->SetAsString(QString::fromUtf8("Müß€"));
        e.Post();
    });
    kvtest::TempDir dir;
    const QString name = dir.file(QStringLiteral("out.ads"));
    f.SaveToFile(name, false);
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.endsWith("\r\nDN00000100000002030\r\nVN000001\xfc\xdf\x80\r\nTN\r\nZN\r\n"));
    // As many line feeds as CR LF pairs means that no line feed stands alone.
    EXPECT_EQ(bytes.count('\n'), bytes.count("\r\n"));

    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    f.SaveToStream(buffer, false);
    EXPECT_EQ(buffer.data(), bytes);
    // Saving does not create folders; a path that cannot be opened raises an error instead of
    // losing the file silently.
    EXPECT_THROW(f.SaveToFile(dir.file(QStringLiteral("no/such/folder/x.ads")), false), kv::Exception);
}

// The second argument of FindItem decides what a miss does: false returns null, true raises an
// error.
TEST(AdisWriter, LookupErrors)
{
    OneItemFile f(atText, 3, 0);
    EXPECT_EQ(f.data->FindItem(800601, false), nullptr);
    try {
        f.data->FindItem(800601, true);
        ADD_FAILURE() << "no error";
    } catch (const EhvsAdisException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Item 800601 nicht gefunden"));
    }
    try {
        f.AddEntitaet(1, 1);
        ADD_FAILURE() << "no error";
    } catch (const EhvsAdisException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Eintrag doppelt"));
    }
    // The refused duplicate left the first entity in place. FindEntitaet has no such switch and
    // returns null on a miss.
    EXPECT_EQ(f.FindEntitaet(1), f.data);
    EXPECT_EQ(f.FindEntitaet(7), nullptr);
    // A definition line has two digits for the width, so 99 is the most it can express.
    EXPECT_THROW(f.AddItem(f.data, 3, 3, atText, 100, 0), EhvsAdisException);
    // The first number with seven digits is refused as the number to be written; the lookup number
    // 3 is a valid one.
    EXPECT_THROW(f.AddItem(f.data, 3, 1000000, atText, 10, 0), EhvsAdisException);
}

// The item keeps what was set and converts on reading, whatever its own type and decimals are.
TEST(AdisWriter, ItemGettersConvert)
{
    OneItemFile f(atZahl, 5, 2);
    ThvsAdisItem &i = *f.item;
    // Blanks around the number are ignored and the comma is the decimal separator: 12,5 is raw
    // 125000.
    i.SetAsString(" 12,5 ");
    EXPECT_EQ(i.GetAsCurrency(), Fixed4::fromRaw(125000));
    EXPECT_EQ(i.GetAsInt64(), 12);
    i.SetAsCurrency(Fixed4::fromRaw(-12500));
    EXPECT_EQ(i.GetAsString(), QStringLiteral("-1,25"));
    EXPECT_EQ(i.GetAsInteger(), -1);
    i.SetAsInteger(7);
    EXPECT_EQ(i.GetAsCurrency(), Fixed4::fromInt(7));
    // The two decimals of the item do not show here; they take effect when the field is written.
    EXPECT_EQ(i.GetAsString(), QStringLiteral("7"));
    // A number item accepts this text; the error comes only when a number is asked for.
    i.SetAsString("x");
    EXPECT_THROW(i.GetAsCurrency(), kv::EConvertError);
    i.Clear();
    EXPECT_TRUE(i.IsEmpty());
    EXPECT_EQ(i.GetAsString(), QString());
}

TEST(AdisWriterHelpers, PadAndKeep)
{
    EXPECT_EQ(PadRight("ab", 4, '.'), QStringLiteral("ab.."));
    EXPECT_EQ(PadLeft("ab", 4, '0'), QStringLiteral("00ab"));
    // Padding never shortens, so a text that is too long comes back whole and its length has to be
    // checked or cut separately.
    EXPECT_EQ(PadLeft("abcde", 4, '0'), QStringLiteral("abcde"));
    EXPECT_EQ(KeepRight("abcde", 3), QStringLiteral("cde"));
    // The counterpart: cutting never pads a shorter text.
    EXPECT_EQ(KeepRight("ab", 3), QStringLiteral("ab"));
}

} // namespace

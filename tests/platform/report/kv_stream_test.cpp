// The component stream: extended numbers, the text-type rule, binary and text forms.
#include "platform/report/kv_stream.h"

#include <gtest/gtest.h>
#include <clocale>
#include <cmath>
#include <limits>

using namespace kv::report;

namespace {

QByteArray hex(const char *h) { return QByteArray::fromHex(h); }

// One property for each kind of value the stream handles, shared by the round-trip and text-form
// tests. TextFormDetails looks properties up by name in the written text, so renaming one here
// breaks it there.
SObject sample()
{
    SObject o;
    o.className = "ThvsPrint";
    auto add = [&](const char *n, SValue v) { o.props.push_back({n, std::move(v)}); };
    // The four integers need one, two, four and eight bytes: -128 just fits a signed byte, 300
    // needs two, -100000 four and 2^40 eight.
    add("Int8", SValue::integer(-128));
    add("Int16", SValue::integer(300));
    add("Int32", SValue::integer(-100000));
    add("Int64", SValue::integer(qint64(1) << 40));
    add("E1", SValue::extended(0.1));
    add("E2", SValue::extended(29.7));
    add("E3", SValue::extended(-1.5));
    // Negative zero compares equal to 0.0, so a sign lost in reading shows up in the rewritten
    // bytes, not in a comparison of doubles.
    add("E4", SValue::extended(-0.0));
    add("Ascii", SValue::text(QStringLiteral("It's")));
    // 300 characters exceed the 255 that a one-byte length can hold, so this takes the long string
    // type.
    add("Long", SValue::text(QString(300, QLatin1Char('x'))));
    add("Utf8", SValue::text(QStringLiteral("Gebühren für Müller")));
    add("Wide", SValue::text(QStringLiteral("äöü")));
    add("Empty", SValue::text(QString()));
    add("Ctrl", SValue::text(QStringLiteral("a\r\nb\tc")));
    add("Id", SValue::ident(QStringLiteral("clRed")));
    add("F", SValue::boolean(false));
    add("T", SValue::boolean(true));
    add("S0", SValue::set({}));
    add("S2", SValue::set({QStringLiteral("fsBold"), QStringLiteral("fsItalic")}));
    add("Lines.Strings", SValue::stringList({QStringLiteral("eins"), QString(), QStringLiteral("drei")}));
    // The explicit length is needed because the data starts with a zero byte; without it the array
    // would be empty.
    add("Bin", SValue::binary(QByteArray("\x00\x01\xfe\xff", 4)));
    // A collection inside an item of another collection. Each level is copied into its parent, so
    // it must be filled before it is pushed.
    SValue nested = SValue::collection();
    SCollectionItem item;
    item.props.push_back({"Level", SValue::integer(0)});
    SValue inner = SValue::collection();
    inner.items.push_back({});
    item.props.push_back({"Item.Columns", inner});
    nested.items.push_back(item);
    add("Coll", nested);
    add("EmptyColl", SValue::collection());
    return o;
}

} // namespace

// Extended is ten bytes, little-endian: a 64-bit mantissa with its leading one stored, then sign
// and exponent biased by 16383. So -1.5 has mantissa C000000000000000 and exponent word BFFF,
// which is 3FFF with the sign bit set.
TEST(KvStream, ExtendedConversionIsExactAndPortable)
{
    struct Case { double v; const char *bytes; };
    const Case cases[] = {
        {0.0, "00000000000000000000"},
        {1.0, "0000000000000080ff3f"},
        {-1.5, "00000000000000c0ffbf"},
        {0.1, "00d0cccccccccccc fb3f"},
        {29.7, "00989999999999ed 0340"},
    };
    for (const Case &c : cases) {
        // The spaces in the table only set the exponent apart from the mantissa and are removed
        // before decoding.
        QByteArray want = hex(QByteArray(c.bytes).replace(' ', ""));
        EXPECT_EQ(doubleToExtended(c.v).toHex(), want.toHex()) << c.v;
        EXPECT_EQ(extendedToDouble(want), c.v);
    }
    // Extended has a longer mantissa and a wider exponent than double, so finite doubles must
    // survive the trip exactly, even the smallest denormal. That is why the comparison allows no
    // tolerance.
    for (double v : {std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::max(), -3.25e-300, 1e300, 123456.789})
        EXPECT_EQ(extendedToDouble(doubleToExtended(v)), v) << v;
    EXPECT_TRUE(std::isinf(extendedToDouble(doubleToExtended(HUGE_VAL))));
    // an extended value beyond double range becomes infinite; one below it zero
    EXPECT_TRUE(std::isinf(extendedToDouble(hex("0000000000000080fe7f"))));
    EXPECT_EQ(extendedToDouble(hex("00000000000000800100")), 0.0);
    // 64-bit mantissa rounds to nearest: 1 + 2^-53 + 2^-63 is closer to 1 + 2^-52
    EXPECT_EQ(extendedToDouble(hex("0104000000000080ff3f")), 1.0 + std::ldexp(1.0, -52));
}

// ASCII text goes by length, with 255 as the last short one. Other text is expected as UTF-8 only
// where that is strictly shorter than UTF-16: Müller takes 7 bytes against 12, while ää ties at 4
// and € needs 3 against 2, so both stay wide. Empty text is wide as well.
TEST(KvStream, TextTypeRule)
{
    struct Case { QString text; VaType type; };
    const Case cases[] = {
        {QString(), vaWString},
        {QStringLiteral("abc"), vaString},
        {QString(255, QLatin1Char('a')), vaString},
        {QString(256, QLatin1Char('a')), vaLString},
        {QStringLiteral("Müller"), vaUTF8String},
        {QStringLiteral("ää"), vaWString},
        {QStringLiteral("€"), vaWString},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SValue::text(c.text).type, c.type) << c.text.toStdString();
}

TEST(KvStream, BinaryRoundTripIsByteExact)
{
    const SObject o = sample();
    const QByteArray bin = writeBinary(o);
    // The signature is followed by the class name with its length in front: 9 for ThvsPrint.
    EXPECT_TRUE(bin.startsWith("TPF0\x09ThvsPrint\x00"));
    const SObject back = readBinary(bin);
    EXPECT_EQ(back, o);
    EXPECT_EQ(writeBinary(back), bin);
    // the text form reads back to the same bytes
    const QByteArray text = writeText(o);
    // The text form carries no type tags for integers and strings, so its reader has to pick the
    // same types the binary writer used, or the bytes differ.
    EXPECT_EQ(textToBinary(text), bin) << text.toStdString();
    EXPECT_EQ(binaryToText(bin), text);
}

TEST(KvStream, TextFormDetails)
{
    const QByteArray text = writeText(sample());
    EXPECT_TRUE(text.contains("EmptyColl = <>"));
    // Characters outside ASCII leave the quotes and appear as decimal codes; ü is 252.
    EXPECT_TRUE(text.contains("Utf8 = 'Geb'#252'hren f'#252'r M'#252'ller'"));
    EXPECT_TRUE(text.contains("Ascii = 'It''s'"));
    EXPECT_TRUE(text.contains("Ctrl = 'a'#13#10'b'#9'c'"));
    EXPECT_TRUE(text.contains("S0 = []"));
    // The line end belongs to the check: without it a longer expansion such as 0.10000000000000001
    // would match too.
    EXPECT_TRUE(text.contains("E1 = 0.1\r\n"));
    EXPECT_TRUE(text.contains("Bin = {\r\n"));
}

TEST(KvStream, TextReaderForms)
{
    // German uses a decimal comma, so number parsing that follows the C locale would stop at the
    // point in 0.5. The call returns null if the locale is not installed; the test then runs in
    // the current one and has nothing to reset.
    const char *prev = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    const QByteArray text =
        "object ThvsPrint\r\n  A = 0.5\r\n  B = $FF\r\n  C = 'ab' +\r\n    'cd'#65\r\n  D = 1.5s\r\n  E = 2.25c\r\n"
        "  F = 3.0d\r\n  G = TRUE\r\n  H = nil\r\n  I = <\r\n    item [3]\r\n      X = 1\r\n    end>\r\n"
        "  J = ( 1 'x' )\r\n  K = { 00 ff\r\n  10 }\r\nend\r\n";
    const SObject o = readText(text);
    if (prev)
        std::setlocale(LC_NUMERIC, "C");
    ASSERT_EQ(o.props.size(), 11u);
    EXPECT_EQ(o.props[0].value.type, vaExtended);
    EXPECT_EQ(o.props[0].value.toDouble(), 0.5);
    EXPECT_EQ(o.props[1].value.i, 255);
    // The plus sign joins strings across lines, and #65 adds the character A directly after the
    // closing quote.
    EXPECT_EQ(o.props[2].value.s, QStringLiteral("abcdA"));
    EXPECT_EQ(o.props[3].value.type, vaSingle);
    EXPECT_EQ(o.props[4].value.type, vaCurrency);
    // Currency is held as an integer scaled by 10000, so 2.25 becomes 22500.
    EXPECT_EQ(o.props[4].value.i, 22500);
    EXPECT_EQ(o.props[5].value.type, vaDate);
    EXPECT_EQ(o.props[6].value.type, vaTrue);
    EXPECT_EQ(o.props[7].value.type, vaNil);
    ASSERT_EQ(o.props[8].value.items.size(), 1u);
    EXPECT_TRUE(o.props[8].value.items[0].hasIndex);
    EXPECT_EQ(o.props[8].value.items[0].index, 3);
    EXPECT_EQ(o.props[9].value.list.size(), 2u);
    EXPECT_EQ(o.props[10].value.raw, QByteArray("\x00\xff\x10", 3));
    // an indexed item survives the binary form too
    EXPECT_EQ(readText(binaryToText(writeBinary(o))), o);
}

TEST(KvStream, TextErrorsNameLineAndKind)
{
    struct Case { const char *text; const char *message; };
    const Case cases[] = {
        {"object ThvsPrint\n  A = 'abc\n  def'\nend", "Ungültige Stringkonstante in Zeile 2"},
        {"object ThvsPrint\n  A = ;\nend", "Ungültiger Eigenschaftswert in Zeile 2"},
        {"object ThvsPrint\n  A 1\nend", "'=' erwartet in Zeile 2"},
        {"ThvsPrint\nend", "'object' erwartet in Zeile 1"},
        {"object ThvsPrint\n  A = <\n   item\n", "'end' erwartet"},
    };
    for (const Case &c : cases) {
        try {
            readText(c.text);
            // Reached only when nothing was thrown. The failure is recorded without ending the
            // test, so the remaining cases still run.
            ADD_FAILURE() << c.text;
        } catch (const StreamError &e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.message))) << e.message().toStdString();
        }
    }
}

TEST(KvStream, HostileBinaryIsRefusedWithPosition)
{
    struct Case { QByteArray bytes; const char *message; };
    QByteArray deep("TPF0\x09ThvsPrint\x00\x01X", 17);
    // Each added byte opens one more value inside the previous one. The reader must stop at a
    // depth limit instead of descending 100 levels.
    for (int k = 0; k < 100; ++k) deep += '\x01';
    // The lengths are given explicitly because the data contains zero bytes. Two cases claim huge
    // sizes, 0x7FFFFFFF and 0x40000000, with no data behind them; the last has one byte more than
    // the object needs.
    const Case cases[] = {
        {QByteArray("TPF1"), "Ungültiges Stream-Format"},
        {QByteArray("TPF0\x09ThvsPrint\x00\x01X\x0a\xff\xff\xff\x7f", 22), "Eigenschaft X"},
        {QByteArray("TPF0\x09ThvsPrint\x00\x01X\x63", 18), "Ungültiger Werttyp 99"},
        {deep, "zu tief geschachtelt"},
        {QByteArray("TPF0\x09ThvsPrint\x00\x01X\x12\x00\x00\x00\x40", 22), "über das Ende"},
        {QByteArray("TPF0\x09ThvsPrint\x00\x00\x00\x00", 18), "nach dem Ende"},
    };
    for (const Case &c : cases) {
        try {
            readBinary(c.bytes);
            ADD_FAILURE() << c.bytes.toHex().toStdString();
        } catch (const StreamError &e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.message))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QStringLiteral("Position"))) << e.message().toStdString();
        }
    }
}

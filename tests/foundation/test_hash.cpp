/*
 * Pins the password hash to fixed values, from raw bytes in HashBuffer through text in HashString
 * down to the mixing step MixState. One table of byte strings feeds both the byte and the text
 * tests, so the two entry points must agree. The text tests also fix the conversion to
 * Windows-1252 that comes before hashing, since another encoding would give other bytes and so
 * other hashes.
 */
#include "foundation/hvs_hash.h"

#include "platform/core/kv_ansi.h"

#include <gtest/gtest.h>

namespace {

quint32 hashBytes(const QByteArray &bytes)
{
    // HashBuffer delivers its result through the first argument, not as a return value.
    quint32 h = 0;
    hvs_hash::HashBuffer(h, bytes.constData(), bytes.size());
    return h;
}

struct HashCase {
    const char *name;
    QByteArray bytes;
    quint32 expected;
};

// Values from an independent implementation of the algorithm; stored passwords depend on them.
const HashCase kHashCases[] = {
    {"empty gives the start value of W3", QByteArray(), 0x37E05B93u},
    {"one byte", QByteArrayLiteral("a"), 0xC414C79Cu},
    {"tail byte wraps without carry", QByteArrayLiteral("\x8a"), 0xF7F9ADA5u},
    {"15 bytes of 0xFF", QByteArray(15, '\xff'), 0xCCD07E03u},
    {"15 bytes, tail only", QByteArrayLiteral("0123456789abcde"), 0xB045800Du},
    {"16 bytes, one block", QByteArrayLiteral("0123456789abcdef"), 0xF514F61Fu},
    {"17 bytes, block and tail", QByteArrayLiteral("0123456789abcdefg"), 0xBCB27C26u},
    {"a-umlaut as byte 228", QByteArrayLiteral("\xe4"), 0x29157534u},
    {"word with umlaut", QByteArrayLiteral("K\xe4se"), 0x49395D84u},
    {"plain password", QByteArrayLiteral("Passwort"), 0x653D6701u},
    {"31 bytes", QByteArray(31, 'x'), 0x4E99E3B2u},
    {"32 bytes, two blocks", QByteArray(32, 'x'), 0x4FAD9D2Fu},
    {"33 bytes", QByteArray(33, 'x'), 0x29350C4Au},
};

TEST(HashBuffer, GivesTheFixedValues)
{
    for (const auto &c : kHashCases)
        EXPECT_EQ(hashBytes(c.bytes), c.expected) << c.name;
}

TEST(HashBuffer, BinaryBytesIncludingZero)
{
    // Forty bytes starting with zero: the length is passed explicitly, so a zero byte must not end
    // the input. They make two 16-byte blocks and a tail of 8.
    QByteArray bytes;
    for (int i = 0; i < 40; ++i)
        bytes.append(char(i));
    EXPECT_EQ(hashBytes(bytes), 0x5F3002FEu);
}

TEST(HashString, HashesWindows1252BytesWhateverTheTextCameFrom)
{
    for (const auto &c : kHashCases) {
        // The same bytes become text directly and by way of UTF-8. Both strings must turn back
        // into the original bytes, so the byte table's values hold here too. The cast to quint32
        // compares the bit pattern, as HashString returns a signed number.
        const QString fromAnsi = kv::fromAnsi(c.bytes);
        const QString fromUtf8 = QString::fromUtf8(kv::fromAnsi(c.bytes).toUtf8());
        EXPECT_EQ(quint32(hvs_hash::HashString(fromAnsi)), c.expected) << c.name;
        EXPECT_EQ(quint32(hvs_hash::HashString(fromUtf8)), c.expected) << c.name;
    }
}

TEST(HashString, UmlautIsOneByteNotTwo)
{
    const QString ae = QString::fromUtf8("\xc3\xa4"); // "ä" arriving as UTF-8
    EXPECT_EQ(quint32(hvs_hash::HashString(ae)), 0x29157534u);
    // Hashing the UTF-8 form directly feeds in two bytes, C3 and A4, and gives a different value.
    EXPECT_NE(quint32(hvs_hash::HashString(ae)), hashBytes(QByteArrayLiteral("\xc3\xa4")));
}

TEST(HashString, StoredAsSignedWithTheSameBits)
{
    // 0xC414C79C does not fit a positive int: the database column holds the negative number.
    EXPECT_EQ(hvs_hash::HashString(QStringLiteral("a")), -1005271140);
    // 0x653D6701 has its top bit clear, so the signed value stays positive.
    EXPECT_EQ(hvs_hash::HashString(QStringLiteral("Passwort")), 1698522881);
}

TEST(HashString, NoFoldingNoTrimming)
{
    const qint32 plain = hvs_hash::HashString(QStringLiteral("Passwort"));
    // Case and outer blanks are part of the input; folding or trimming them would change the hash
    // of an existing password.
    EXPECT_NE(hvs_hash::HashString(QStringLiteral("passwort")), plain);
    EXPECT_NE(hvs_hash::HashString(QStringLiteral("Passwort ")), plain);
    EXPECT_NE(hvs_hash::HashString(QStringLiteral(" Passwort")), plain);
}

TEST(HashString, CharacterOutsideWindows1252HashesAsQuestionMark)
{
    EXPECT_EQ(hvs_hash::HashString(QString::fromUtf8("x\xce\xa9y")), // "xΩy"
              hvs_hash::HashString(QStringLiteral("x?y")));
    EXPECT_EQ(hvs_hash::HashString(QString::fromUtf8("x\xf0\x9f\x98\x80y")), // one character, two UTF-16 units
              hvs_hash::HashString(QStringLiteral("x?y")));
    // The euro sign is in Windows-1252 (0x80), not a question mark.
    EXPECT_EQ(quint32(hvs_hash::HashString(QString::fromUtf8("\xe2\x82\xac"))), hashBytes("\x80"));
}

TEST(MixState, MixesAllFourWordsInPlace)
{
    struct {
        hvs_hash::THashState in, out;
    } const cases[] = {
        {{1u, 2u, 3u, 4u}, {0x03F37DC9u, 0xF96D90F7u, 0xFCF0EB44u, 0xC9E4E3BBu}},
        {{0xFFFFFFFFu, 0x80000000u, 0x12345678u, 0xDEADBEEFu},
         {0xDFFFE75Cu, 0x2EE6A197u, 0xC5C8A30Au, 0x7BFEEDD5u}},
    };
    for (const auto &c : cases) {
        // MixState overwrites its argument, so it works on a copy and the table row stays intact.
        hvs_hash::THashState s = c.in;
        hvs_hash::MixState(s);
        EXPECT_EQ(s, c.out);
    }
}

} // namespace

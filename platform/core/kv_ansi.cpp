/*
 * Converts between QString and Windows-1252 through one 32-entry table, since the other byte
 * values equal their Unicode code points. decodeText guesses the encoding of foreign bytes in a
 * fixed order: UTF-8 mark, UTF-16, valid multi-byte UTF-8, and Windows-1252 for the rest. The last
 * step cannot fail, because every byte has a character.
 */
#include "platform/core/kv_ansi.h"

#include <algorithm>

namespace kv {

namespace {
// 0x80..0x9F; the five undefined positions map to their C1 control as Windows does.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
} // namespace

QChar ansiChar(unsigned char byte)
{
    if (byte >= 0x80 && byte < 0xA0)
        return QChar(kHigh[byte - 0x80]);
    return QChar(char16_t(byte));
}

char ansiByte(QChar c)
{
    const char16_t u = c.unicode();
    // U+0080 to U+009F are left out here because those bytes stand for other characters. Only the
    // five the table maps to themselves are found below: U+0081 gives 0x81, but U+0080 gives '?'.
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return char(u);
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == u)
            return char(0x80 + i);
    return '?';
}

QByteArray toAnsi(const QString &text)
{
    QByteArray out;
    // Enough in every case, as a UTF-16 unit yields at most one byte.
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // a surrogate pair is one character and becomes one '?'
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        out.append(ansiByte(c));
    }
    return out;
}

QString fromAnsi(const char *bytes, qsizetype size)
{
    QString out(size, Qt::Uninitialized);
    QChar *d = out.data();
    for (qsizetype i = 0; i < size; ++i)
        d[i] = ansiChar(static_cast<unsigned char>(bytes[i]));
    return out;
}

QString fromAnsi(const QByteArray &bytes) { return fromAnsi(bytes.constData(), bytes.size()); }

namespace {
// Valid UTF-8 (no overlong forms, surrogates or values past U+10FFFF) with at least one
// multi-byte sequence.
bool isMultiByteUtf8(const QByteArray &bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype n = bytes.size();
    bool multi = false;
    for (qsizetype i = 0; i < n;) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int len;
        char32_t cp;
        // C0 and C1 could only start overlong forms and F5 upwards would pass U+10FFFF, so neither
        // is a lead byte. For C3 BC the lead leaves 3, and (3 << 6) | 0x3C gives 0xFC, "ü".
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        // A sequence cut off at the end makes the whole text invalid, so it is not read as UTF-8.
        if (i + len > n)
            return false;
        for (int k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // The lead byte alone cannot rule these out: E0 80 80 has the right shape but decodes to
        // 0, which is below 0x800 and thus overlong.
        if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
            (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        multi = true;
        i += len;
    }
    return multi;
}

bool looksUtf16(const QByteArray &bytes)
{
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return true;
    // UTF-16 without a mark: plain Latin text has a NUL in every second byte
    const qsizetype n = std::min<qsizetype>(bytes.size(), 512) & ~qsizetype(1);
    if (n < 2)
        return false;
    qsizetype evenNul = 0, oddNul = 0;
    for (qsizetype i = 0; i < n; i += 2) {
        evenNul += bytes.at(i) == '\0';
        oddNul += bytes.at(i + 1) == '\0';
    }
    const qsizetype pairs = n / 2;
    // More than half the pairs must have the NUL on the same side, which covers both byte orders.
    // 41 00 42 00 has 2 odd NULs in 2 pairs, and 4 > 2 holds; exactly half is not enough.
    return evenNul * 2 > pairs || oddNul * 2 > pairs;
}
} // namespace

DecodedText decodeText(const QByteArray &bytes)
{
    DecodedText out;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        out.encoding = TextEncoding::Utf8;
        out.byteOrderMark = true;
        out.text = QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
        return out;
    }
    // Must come before the fallback, which would accept UTF-16 bytes and return text full of NULs.
    if (looksUtf16(bytes)) {
        out.encoding = TextEncoding::Utf16;
        out.byteOrderMark = bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
        return out;
    }
    if (isMultiByteUtf8(bytes)) {
        out.encoding = TextEncoding::Utf8;
        out.text = QString::fromUtf8(bytes);
        return out;
    }
    // Pure ASCII also ends here and is reported as Ansi; the text is the same in either encoding.
    out.text = fromAnsi(bytes);
    return out;
}

QString encodingName(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8: return QStringLiteral("UTF-8");
    case TextEncoding::Utf16: return QStringLiteral("UTF-16");
    case TextEncoding::Ansi: break;
    }
    return QStringLiteral("Windows-1252");
}

} // namespace kv

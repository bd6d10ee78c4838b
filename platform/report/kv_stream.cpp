/*
 * Converts object trees between a tagged binary form, which starts with TPF0, and an indented text
 * form. Both readers build the same SObject tree of SProperty and SValue entries, and both writers
 * walk such a tree, so a conversion is one read followed by one write. An SValue made from text
 * carries the encoded bytes in raw and the decoded characters in s; the binary writer emits raw,
 * while the text writer quotes s. Malformed input ends in a StreamError that names the byte
 * position (binary) or the line (text).
 */
#include "platform/report/kv_stream.h"

#include "platform/core/kv_ansi.h"

#include <QStringDecoder>
#include <QtEndian>
#include <bit>
#include <cmath>
#include <cstring>

namespace kv::report {

namespace {

// Shared by both readers so that deeply nested input ends in a StreamError instead of exhausting
// the stack. Objects and values count together: an object at depth 32 is still accepted, but a
// property value inside it would be at depth 33 and is refused.
constexpr int maxDepth = 32;

// memcpy is the defined way to see the bits of a double; a pointer cast would break the aliasing
// rules.
quint64 doubleBits(double v) { quint64 b; std::memcpy(&b, &v, 8); return b; }
double bitsDouble(quint64 b) { double v; std::memcpy(&v, &b, 8); return v; }

} // namespace

// Builds the 80-bit extended form: 8 bytes of mantissa, then 2 bytes of sign and exponent, both
// little-endian. Unlike a double, the mantissa stores its leading 1 explicitly, and the exponent
// bias is 16383 instead of 1023. For 1.0 the exponent field 1023 becomes 16383 (0x3FFF) and the
// mantissa is 0x8000000000000000, giving seven zero bytes, then 80 FF 3F. Every double fits
// without loss.
QByteArray doubleToExtended(double value)
{
    const quint64 bits = doubleBits(value);
    const bool negative = bits >> 63;
    const int exp = int((bits >> 52) & 0x7ff);
    const quint64 frac = bits & ((quint64(1) << 52) - 1);
    quint64 mant = 0;
    int biased = 0;
    if (exp == 0 && frac == 0) {
        // zero keeps its sign only
    } else if (exp == 0x7ff) {
        // Infinity has a zero fraction and NaN a non-zero one; shifting the fraction by 11 keeps
        // that difference, which extendedToDouble tests.
        biased = 0x7fff;
        mant = (quint64(1) << 63) | (frac << 11);
    } else if (exp == 0) {
        // A subnormal double has no implied leading 1, so the fraction is shifted until its top
        // bit is set and the exponent is lowered to match. The smallest one has frac 1: the shift
        // is 63 and the exponent is -1011 - 63 = -1074. countl_zero is below 64 here because a
        // zero fraction was handled above.
        const int shift = std::countl_zero(frac);
        mant = frac << shift;
        biased = -1011 - shift + 16383;
    } else {
        mant = (quint64(1) << 63) | (frac << 11);
        biased = exp - 1023 + 16383;
    }
    QByteArray out(10, '\0');
    qToLittleEndian<quint64>(mant, out.data());
    qToLittleEndian<quint16>(quint16(biased | (negative ? 0x8000 : 0)), out.data() + 8);
    return out;
}

// Reverses doubleToExtended, but the mantissa has 64 bits and a double keeps 53, so values written
// with the full precision are rounded. Any length other than 10 bytes is refused before the fixed
// offsets are read.
double extendedToDouble(const QByteArray &b)
{
    if (b.size() != 10)
        throw StreamError(QStringLiteral("Ungültiger Gleitkommawert"));
    const quint64 mant = qFromLittleEndian<quint64>(b.constData());
    const quint16 se = qFromLittleEndian<quint16>(b.constData() + 8);
    const bool negative = se & 0x8000;
    const int biased = se & 0x7fff;
    double v;
    // The shift drops the explicit leading bit, leaving only the fraction: zero means infinity,
    // anything else NaN.
    if (biased == 0x7fff)
        v = (mant << 1) == 0 ? HUGE_VAL : std::nan("");
    else if (mant == 0)
        v = 0.0;
    else // the conversion of the 64-bit mantissa rounds to nearest; ldexp is exact or overflows
        v = std::ldexp(double(mant), (biased == 0 ? 1 : biased) - 16383 - 63);
    // The sign is applied last, so that a negative zero and a negative infinity keep it.
    return negative ? -v : v;
}

// ---- values -------------------------------------------------------------------------------------

SValue SValue::integer(qint64 v)
{
    SValue r;
    r.i = v;
    r.type = v >= -128 && v <= 127 ? vaInt8 : v >= -32768 && v <= 32767 ? vaInt16
           : v >= INT32_MIN && v <= INT32_MAX ? vaInt32 : vaInt64;
    return r;
}

SValue SValue::boolean(bool v)
{
    SValue r;
    r.type = v ? vaTrue : vaFalse;
    return r;
}

SValue SValue::binary(const QByteArray &bytes)
{
    SValue r;
    r.type = vaBinary;
    r.raw = bytes;
    return r;
}

SValue SValue::collection()
{
    SValue r;
    r.type = vaCollection;
    return r;
}

SValue SValue::extended(double v)
{
    SValue r;
    r.type = vaExtended;
    r.raw = doubleToExtended(v);
    return r;
}

// Chooses the string type from the content. "Maße" has 5 UTF-8 bytes against 8 in UTF-16 and
// becomes vaUTF8String; "ä" has 2 against 2 and becomes vaWString; plain ASCII becomes vaString up
// to 255 bytes and vaLString beyond. Both raw and s must be filled, since the two writers use
// different ones.
SValue SValue::text(const QString &v)
{
    SValue r;
    r.s = v;
    const QByteArray utf8 = v.toUtf8();
    if (utf8.size() >= 2 * v.size()) { // also the empty text
        r.type = vaWString;
        r.raw = QByteArray(reinterpret_cast<const char *>(v.utf16()), v.size() * 2);
        // raw holds UTF-16 in little-endian order on every host, as the binary reader expects, so
        // a big-endian host swaps each pair.
        if constexpr (QSysInfo::ByteOrder == QSysInfo::BigEndian)
            for (qsizetype k = 0; k + 1 < r.raw.size(); k += 2)
                std::swap(r.raw[k], r.raw[k + 1]);
        return r;
    }
    r.raw = utf8;
    bool high = false;
    for (char c : utf8)
        if (uchar(c) >= 0x80) { high = true; break; }
    // The reader decodes vaString and vaLString through the ANSI code page, so text with bytes
    // from 0x80 up must be marked as UTF-8. The 255 limit comes from the single length byte of a
    // vaString.
    r.type = high ? vaUTF8String : utf8.size() <= 255 ? vaString : vaLString;
    return r;
}

SValue SValue::ident(const QString &v)
{
    SValue r;
    r.type = vaIdent;
    r.s = v;
    r.raw = v.toUtf8();
    return r;
}

// Element names must not be empty: in the binary form a zero length ends the set.
SValue SValue::set(const QStringList &elements)
{
    SValue r;
    r.type = vaSet;
    for (const QString &e : elements)
        r.names.append(e.toUtf8());
    return r;
}

SValue SValue::stringList(const QStringList &lines)
{
    SValue r;
    r.type = vaList;
    for (const QString &l : lines)
        r.list.push_back(text(l));
    return r;
}

// Decodes according to type, and raw must have the matching length: 10 bytes for extended, 4 for
// single, 8 for double and date. Currency is an integer in ten-thousandths, so i = 125000 gives
// 12.5. Types not listed return i.
double SValue::toDouble() const
{
    switch (type) {
    case vaExtended: return extendedToDouble(raw);
    case vaSingle: { float f; std::memcpy(&f, raw.constData(), 4); return f; }
    case vaDouble: case vaDate: return bitsDouble(qFromLittleEndian<quint64>(raw.constData()));
    case vaCurrency: return double(i) / 10000.0;
    default: return double(i);
    }
}

QStringList SValue::setElements() const
{
    QStringList r;
    for (const QByteArray &n : names)
        r.append(QString::fromUtf8(n));
    return r;
}

// Compares the stored form, not the meaning: the integer 5 as vaInt8 differs from 5 as vaInt16,
// and floats are compared by their bytes. The sizes are checked before std::equal because it is
// given no end for the second range.
bool SValue::operator==(const SValue &o) const
{
    return type == o.type && i == o.i && raw == o.raw && s == o.s && names == o.names && list == o.list
        && items.size() == o.items.size()
        && std::equal(items.begin(), items.end(), o.items.begin(), [](const SCollectionItem &a, const SCollectionItem &b) {
               return a.hasIndex == b.hasIndex && a.index == b.index && a.props == b.props;
           });
}

bool SObject::operator==(const SObject &o) const
{
    return flags == o.flags && index == o.index && className == o.className && name == o.name
        && props == o.props && children == o.children;
}

// ---- binary form --------------------------------------------------------------------------------

namespace {

// Recursive descent over the bytes with pos_ as the single cursor. Each read checks the remaining
// length first and then advances, so a helper leaves pos_ on the first byte it did not consume.
class BinaryReader {
public:
    explicit BinaryReader(const QByteArray &b) : b_(b) {}

    SObject readRoot()
    {
        if (!hasBinarySignature(b_))
            fail(QStringLiteral("Ungültiges Stream-Format"));
        pos_ = 4;
        SObject o = readObject(0);
        // Bytes left over after the root object count as damage and are not ignored.
        if (pos_ != b_.size())
            fail(QStringLiteral("Daten nach dem Ende des Objekts"));
        return o;
    }

private:
    [[noreturn]] void fail(const QString &what) const
    {
        // The property name comes from the input itself, so it is cut to 64 bytes and its control
        // characters are replaced before it goes into the message.
        QString msg = QStringLiteral("Fehler beim Lesen des Streams an Position %1").arg(pos_);
        if (!prop_.isEmpty()) {
            QString name = QString::fromUtf8(prop_.left(64));
            for (QChar &c : name)
                if (c.unicode() < 32) c = QLatin1Char('?');
            msg += QStringLiteral(", Eigenschaft %1").arg(name);
        }
        throw StreamError(msg + QStringLiteral(": ") + what);
    }
    void need(qint64 n) const
    {
        // Compares n with what is left instead of adding it to pos_, so a huge length cannot
        // overflow the sum. Because bytes() calls this first, a false length fails before anything
        // is copied.
        if (n < 0 || n > b_.size() - pos_)
            fail(QStringLiteral("Stream-Lesefehler (Länge %1 über das Ende hinaus)").arg(n));
    }
    quint8 u8() { need(1); return quint8(b_[pos_++]); }
    template <typename T> T le()
    {
        need(sizeof(T));
        T v = qFromLittleEndian<T>(b_.constData() + pos_);
        pos_ += sizeof(T);
        return v;
    }
    QByteArray bytes(qint64 n)
    {
        need(n);
        QByteArray r = b_.mid(pos_, n);
        pos_ += n;
        return r;
    }
    QByteArray shortString() { return bytes(u8()); }

    SObject readObject(int depth)
    {
        if (depth > maxDepth)
            fail(QStringLiteral("zu tief geschachtelt"));
        SObject o;
        need(1);
        // An optional prefix byte has its high four bits set and the flags in the low four. 0xF6
        // gives flags 6: inline (4) with an index (2), which then follows as an ordinary integer
        // value. A first byte below 0xF0 is not consumed here, as it is the length of the class
        // name.
        if ((quint8(b_[pos_]) & 0xf0) == 0xf0) {
            o.flags = u8() & 0x0f;
            if (o.flags & 2) {
                SValue v = readValue(depth + 1);
                if (!v.isInteger())
                    fail(QStringLiteral("Ungültiger Eigenschaftswert"));
                o.index = v.i;
            }
        }
        o.className = shortString();
        o.name = shortString();
        o.props = readProps(depth);
        for (;;) {
            need(1);
            // A zero byte where a child would begin closes the object. The byte is only looked at,
            // since otherwise it belongs to the child as its prefix or name length.
            if (b_[pos_] == 0) { ++pos_; break; }
            o.children.push_back(readObject(depth + 1));
        }
        return o;
    }

    // Reads name and value pairs until an empty name, which is consumed as the terminator. Used
    // for objects and for collection items alike.
    std::vector<SProperty> readProps(int depth)
    {
        std::vector<SProperty> props;
        for (;;) {
            QByteArray name = shortString();
            if (name.isEmpty())
                return props;
            // prop_ names the innermost property being read, for fail(). It is put back after the
            // value, so an error after a nested collection is reported under the enclosing
            // property again.
            const QByteArray outer = prop_;
            prop_ = name;
            SProperty p{name, readValue(depth + 1)};
            prop_ = outer;
            props.push_back(std::move(p));
        }
    }

    SValue readValue(int depth)
    {
        if (depth > maxDepth)
            fail(QStringLiteral("zu tief geschachtelt"));
        SValue v;
        // Remembers where the type byte stood, so that an unknown type is reported at its own
        // position and not one byte later.
        const qsizetype at = pos_;
        const quint8 t = u8();
        v.type = VaType(t);
        switch (t) {
        case vaNull: case vaFalse: case vaTrue: case vaNil: break;
        case vaList:
            for (;;) {
                need(1);
                // A zero byte in place of an element's type ends the list, so no count is stored.
                if (b_[pos_] == 0) { ++pos_; break; }
                v.list.push_back(readValue(depth + 1));
            }
            break;
        // The cast to qint8 restores the sign: byte 0xFF becomes -1, not 255.
        case vaInt8: v.i = qint8(u8()); break;
        case vaInt16: v.i = le<qint16>(); break;
        case vaInt32: v.i = le<qint32>(); break;
        case vaInt64: v.i = le<qint64>(); break;
        case vaExtended: v.raw = bytes(10); break;
        case vaSingle: v.raw = bytes(4); break;
        case vaCurrency: v.i = le<qint64>(); break;
        case vaDate: case vaDouble: v.raw = bytes(8); break;
        // raw keeps the bytes as read next to the decoded s, so writing the value back in binary
        // form reproduces them even where the code page has no exact counterpart.
        case vaString: v.raw = shortString(); v.s = kv::fromAnsi(v.raw); break;
        case vaLString: v.raw = bytes(le<quint32>()); v.s = kv::fromAnsi(v.raw); break;
        case vaUTF8String: v.raw = bytes(le<quint32>()); v.s = QString::fromUtf8(v.raw); break;
        case vaWString: {
            const quint32 n = le<quint32>();
            // The stored count is in UTF-16 units. It is widened before doubling because
            // 0x80000000 * 2 would wrap to 0 in 32 bits. The bytes are fetched before s is
            // resized, so a false count fails without a large allocation.
            v.raw = bytes(qint64(n) * 2);
            v.s.resize(n);
            for (quint32 k = 0; k < n; ++k)
                v.s[k] = QChar(qFromLittleEndian<quint16>(v.raw.constData() + 2 * k));
            break;
        }
        case vaIdent: v.raw = shortString(); v.s = QString::fromUtf8(v.raw); break;
        case vaBinary: v.raw = bytes(le<quint32>()); break;
        case vaSet:
            for (;;) {
                QByteArray n = shortString();
                if (n.isEmpty()) break;
                v.names.append(n);
            }
            break;
        case vaCollection:
            for (;;) {
                need(1);
                const quint8 k = quint8(b_[pos_]);
                if (k == 0) { ++pos_; break; }
                SCollectionItem item;
                // An item may begin with its index; one of these three integer types announces it.
                // The byte is still unread here, so readValue takes type and number together.
                // Without an index the item starts directly with the vaList byte checked below.
                if (k == vaInt8 || k == vaInt16 || k == vaInt32) {
                    item.hasIndex = true;
                    item.index = readValue(depth + 1).i;
                }
                if (u8() != vaList)
                    fail(QStringLiteral("Ungültiger Eigenschaftswert"));
                item.props = readProps(depth + 1);
                v.items.push_back(std::move(item));
            }
            break;
        default:
            pos_ = at;
            fail(QStringLiteral("Ungültiger Werttyp %1").arg(t));
        }
        return v;
    }

    // Only a reference: the caller's bytes must outlive the reader.
    const QByteArray &b_;
    qsizetype pos_ = 0;
    QByteArray prop_;
};

// Mirrors BinaryReader step by step, appending to out; a change to the layout has to be made in
// both classes. Values are written with the type they carry, so i must fit that type, as
// SValue::integer ensures.
class BinaryWriter {
public:
    QByteArray out;

    void shortString(const QByteArray &s)
    {
        // The length is a single byte, so a longer name could not be read back.
        if (s.size() > 255)
            throw StreamError(QStringLiteral("Name zu lang: %1").arg(QString::fromUtf8(s.left(40))));
        out.append(char(s.size()));
        out.append(s);
    }
    template <typename T> void le(T v)
    {
        char b[sizeof(T)];
        qToLittleEndian<T>(v, b);
        out.append(b, sizeof(T));
    }
    void object(const SObject &o)
    {
        // Without flags no prefix byte is written and the object starts with its class name. The
        // flags must fit in four bits, as the high four mark the prefix.
        if (o.flags) {
            out.append(char(0xf0 | o.flags));
            if (o.flags & 2)
                value(SValue::integer(o.index));
        }
        shortString(o.className);
        shortString(o.name);
        props(o.props);
        for (const SObject &c : o.children)
            object(c);
        out.append('\0');
    }
    void props(const std::vector<SProperty> &ps)
    {
        for (const SProperty &p : ps) {
            // A zero length is the end mark of the property list, so an empty name would cut the
            // list short for the reader.
            if (p.name.isEmpty())
                throw StreamError(QStringLiteral("Eigenschaft ohne Namen"));
            shortString(p.name);
            value(p.value);
        }
        out.append('\0');
    }
    void value(const SValue &v)
    {
        out.append(char(v.type));
        switch (v.type) {
        case vaNull: case vaFalse: case vaTrue: case vaNil: break;
        case vaList:
            for (const SValue &e : v.list)
                value(e);
            out.append('\0');
            break;
        case vaInt8: out.append(char(qint8(v.i))); break;
        case vaInt16: le<qint16>(qint16(v.i)); break;
        case vaInt32: le<qint32>(qint32(v.i)); break;
        case vaInt64: case vaCurrency: le<qint64>(v.i); break;
        // No length is stored for these types; the reader takes 10, 4 or 8 bytes by type, so raw
        // must have exactly that size.
        case vaExtended: case vaSingle: case vaDate: case vaDouble: out.append(v.raw); break;
        case vaString: case vaIdent: shortString(v.raw); break;
        case vaLString: case vaUTF8String: case vaBinary:
            le<quint32>(quint32(v.raw.size()));
            out.append(v.raw);
            break;
        case vaWString:
            // The count is in characters, not bytes, matching the doubling in the reader.
            le<quint32>(quint32(v.raw.size() / 2));
            out.append(v.raw);
            break;
        case vaSet:
            for (const QByteArray &n : v.names)
                shortString(n);
            out.append('\0');
            break;
        case vaCollection:
            for (const SCollectionItem &item : v.items) {
                if (item.hasIndex)
                    value(SValue::integer(item.index));
                out.append(char(vaList));
                props(item.props);
            }
            out.append('\0');
            break;
        }
    }
};

} // namespace

bool hasBinarySignature(const QByteArray &bytes) { return bytes.startsWith("TPF0"); }

SObject readBinary(const QByteArray &bytes) { return BinaryReader(bytes).readRoot(); }

QByteArray writeBinary(const SObject &root)
{
    BinaryWriter w;
    w.out = "TPF0";
    w.object(root);
    return w.out;
}

// ---- text form ----------------------------------------------------------------------------------

namespace {

// Writes printable ASCII inside quotes and every other UTF-16 unit as # with its decimal number,
// so the result is pure ASCII. "Größe" becomes 'Gr'#246#223'e', and a quote inside the text is
// doubled. A character outside the 16-bit range appears as its two surrogates.
QByteArray quoteString(const QString &s)
{
    QByteArray out;
    bool inRun = false;
    for (QChar c : s) {
        const ushort u = c.unicode();
        if (u >= 32 && u < 127) {
            if (!inRun) { out += '\''; inRun = true; }
            if (c == QLatin1Char('\''))
                out += "''";
            else
                out += char(u);
        } else {
            if (inRun) { out += '\''; inRun = false; }
            out += '#' + QByteArray::number(u);
        }
    }
    if (inRun)
        out += '\'';
    // The empty text still needs a token, or the property would have no value to read.
    if (out.isEmpty())
        out = "''";
    return out;
}

// Infinity and NaN have no notation in the text form and raise an error. Other values get as few
// digits as read back exactly: 12.0 fails with one digit (1e+01), succeeds with two as "12", and
// is then given ".0".
QByteArray floatText(double v)
{
    if (!std::isfinite(v))
        throw StreamError(QStringLiteral("Ungültiger Gleitkommawert"));
    if (v == 0)
        return std::signbit(v) ? QByteArray("-0.0") : QByteArray("0.0");
    QByteArray t = QByteArray::number(v, 'g', 17);
    // the shortest text that reads back to the same double
    for (int prec = 1; prec <= 17; ++prec) {
        QByteArray c = QByteArray::number(v, 'g', prec);
        if (c.toDouble() == v) { t = c; break; }
    }
    // Without a point or an exponent the reader would take the number for an integer and change
    // the value's type.
    if (!t.contains('.') && !t.contains('e') && !t.contains('E'))
        t += ".0";
    return t;
}

// Produces text that TextReader accepts, with two spaces per level and CRLF line ends. A nested
// value does not end its own last line; property() does that once for the whole value.
class TextWriter {
public:
    QByteArray out;

    void indent(int level) { out.append(QByteArray(level * 2, ' ')); }
    void object(const SObject &o, int level)
    {
        indent(level);
        // Only one keyword can be written, so inherited wins over inline if both flags are set.
        // The index flag is shown separately in brackets.
        out += o.flags & 1 ? "inherited " : o.flags & 4 ? "inline " : "object ";
        if (!o.name.isEmpty())
            out += o.name + ": ";
        out += o.className;
        if (o.flags & 2)
            out += " [" + QByteArray::number(o.index) + "]";
        out += "\r\n";
        for (const SProperty &p : o.props)
            property(p, level + 1);
        for (const SObject &c : o.children)
            object(c, level + 1);
        indent(level);
        out += "end\r\n";
    }
    void property(const SProperty &p, int level)
    {
        indent(level);
        out += p.name + " = ";
        value(p.value, level);
        out += "\r\n";
    }
    void value(const SValue &v, int level)
    {
        switch (v.type) {
        case vaNull: out += "Null"; break;
        case vaNil: out += "nil"; break;
        case vaFalse: out += "False"; break;
        case vaTrue: out += "True"; break;
        case vaIdent: out += v.raw; break;
        case vaInt8: case vaInt16: case vaInt32: case vaInt64: out += QByteArray::number(v.i); break;
        // Double and extended look the same in the text, both without a suffix, and read back as
        // extended. An extended value passes through a double here, so at most 53 bits of its
        // mantissa reach the text.
        case vaExtended: case vaDouble: out += floatText(v.toDouble()); break;
        // The suffix tells the reader which type to rebuild. A single is widened first and printed
        // as a double, so 0.1 held as a single shows as 0.10000000149011612s.
        case vaSingle: out += floatText(v.toDouble()) + 's'; break;
        case vaDate: out += floatText(v.toDouble()) + 'd'; break;
        case vaCurrency: out += floatText(v.toDouble()) + 'c'; break;
        case vaString: case vaLString: case vaWString: case vaUTF8String: out += quoteString(v.s); break;
        case vaSet: {
            out += '[';
            for (qsizetype k = 0; k < v.names.size(); ++k)
                out += (k ? ", " : "") + v.names[k];
            out += ']';
            break;
        }
        case vaBinary: {
            out += '{';
            const QByteArray hex = v.raw.toHex().toUpper();
            // 64 digits are 32 bytes per line. Empty data gives {} without a line break.
            for (qsizetype k = 0; k < hex.size(); k += 64) {
                out += "\r\n";
                indent(level + 2);
                out += hex.mid(k, 64);
            }
            out += '}';
            break;
        }
        case vaList:
            out += '(';
            for (const SValue &e : v.list) {
                out += "\r\n";
                indent(level + 2);
                value(e, level + 1);
            }
            out += ')';
            break;
        case vaCollection:
            out += '<';
            for (const SCollectionItem &item : v.items) {
                out += "\r\n";
                indent(level + 1);
                out += "item";
                if (item.hasIndex)
                    out += " [" + QByteArray::number(item.index) + "]";
                out += "\r\n";
                for (const SProperty &p : item.props)
                    property(p, level + 2);
                indent(level + 1);
                out += "end";
            }
            out += '>';
            break;
        }
    }
};

enum TokKind { tkEOF, tkSymbol, tkIdent, tkString, tkInteger, tkFloat };

// Recursive descent with one token of lookahead. The constructor loads the first token; each read
// method expects its first token to be current and leaves the token after its construct current.
class TextReader {
public:
    explicit TextReader(const QByteArray &t) : t_(t) { next(); }

    SObject readRoot()
    {
        SObject o = readObject(0);
        if (kind_ != tkEOF)
            error(QStringLiteral("Dateiende erwartet"));
        return o;
    }

private:
    // Files written by the program carry only ASCII inside quotes; a file written elsewhere may
    // hold its letters raw, as UTF-8 or in the Windows code page: UTF-8 when the bytes are that.
    static QString runText(const QByteArray &run)
    {
        // Stateless makes a sequence cut off at the end of the run an error instead of keeping it
        // for a later call. The bytes C3 A4 decode as "ä"; a lone E4 is not valid UTF-8, so that
        // run goes through the code page. Each quoted run is decided on its own.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = utf8(run);
        return utf8.hasError() ? kv::fromAnsi(run) : text;
    }
    [[noreturn]] void error(const QString &what) const
    {
        throw StreamError(QStringLiteral("%1 in Zeile %2").arg(what).arg(tokLine_));
    }
    bool isSym(char c) const { return kind_ == tkSymbol && sym_ == c; }
    bool isKeyword(const char *k) const { return kind_ == tkIdent && token_.compare(k, Qt::CaseInsensitive) == 0; }
    void expectSym(char c)
    {
        if (!isSym(c))
            error(QStringLiteral("'%1' erwartet").arg(QLatin1Char(c)));
        next();
    }
    QByteArray expectIdent()
    {
        if (kind_ != tkIdent)
            error(QStringLiteral("Bezeichner erwartet"));
        QByteArray r = token_;
        next();
        return r;
    }
    qint64 expectInteger()
    {
        if (kind_ != tkInteger)
            error(QStringLiteral("Ganzzahl erwartet"));
        qint64 r = int_;
        next();
        return r;
    }

    void next()
    {
        const qsizetype n = t_.size();
        // Everything up to the space character separates tokens. Only the line feed counts lines,
        // so CRLF counts once.
        while (p_ < n && uchar(t_[p_]) <= ' ') {
            if (t_[p_] == '\n') ++line_;
            ++p_;
        }
        tokLine_ = line_;
        token_.clear();
        if (p_ >= n) { kind_ = tkEOF; return; }
        const char c = t_[p_];
        auto isAlpha = [](char ch) { return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || ch == '_'; };
        auto isDigit = [](char ch) { return ch >= '0' && ch <= '9'; };
        if (isAlpha(c)) {
            const qsizetype s = p_;
            while (p_ < n && (isAlpha(t_[p_]) || isDigit(t_[p_]))) ++p_;
            token_ = t_.mid(s, p_ - s);
            kind_ = tkIdent;
        } else if (c == '\'' || c == '#') {
            str_.clear();
            wide_ = false;
            // Quoted runs and # codes that touch form one string token: 'Gr'#246#223'e' is read as
            // "Größe". White space ends the token.
            while (p_ < n && (t_[p_] == '\'' || t_[p_] == '#')) {
                if (t_[p_] == '#') {
                    ++p_;
                    const qsizetype s = p_;
                    while (p_ < n && isDigit(t_[p_])) ++p_;
                    bool ok = false;
                    const uint code = t_.mid(s, p_ - s).toUInt(&ok);
                    if (!ok || code > 0xffff)
                        error(QStringLiteral("Ungültige Stringkonstante"));
                    if (code >= 128) wide_ = true;
                    str_ += QChar(ushort(code));
                } else {
                    ++p_;
                    QByteArray run;
                    for (;;) {
                        // A string may not run over a line end, so a missing quote is reported on
                        // its own line instead of swallowing the following text.
                        if (p_ >= n || t_[p_] == '\r' || t_[p_] == '\n')
                            error(QStringLiteral("Ungültige Stringkonstante"));
                        if (t_[p_] == '\'') {
                            if (p_ + 1 < n && t_[p_ + 1] == '\'') { run += '\''; p_ += 2; continue; }
                            ++p_;
                            break;
                        }
                        run += t_[p_++];
                    }
                    str_ += runText(run);
                }
            }
            kind_ = tkString;
        } else if (c == '$') {
            ++p_;
            const qsizetype s = p_;
            while (p_ < n && std::isxdigit(uchar(t_[p_]))) ++p_;
            bool ok = false;
            // Read as unsigned and then reinterpreted, so all 64 bits can be given:
            // $FFFFFFFFFFFFFFFF is -1. A $ without digits fails the conversion.
            int_ = qint64(t_.mid(s, p_ - s).toULongLong(&ok, 16));
            if (!ok)
                error(QStringLiteral("Ungültiger Eigenschaftswert"));
            kind_ = tkInteger;
        } else if (isDigit(c) || (c == '-' && p_ + 1 < n && isDigit(t_[p_ + 1]))) {
            const qsizetype s = p_++;
            bool isFloat = false;
            while (p_ < n) {
                const char d = t_[p_];
                if (isDigit(d)) { ++p_; continue; }
                if (d == '.' || d == 'e' || d == 'E') {
                    isFloat = true;
                    ++p_;
                    if ((d == 'e' || d == 'E') && p_ < n && (t_[p_] == '+' || t_[p_] == '-')) ++p_;
                    continue;
                }
                break;
            }
            const QByteArray num = t_.mid(s, p_ - s);
            bool ok = false;
            if (isFloat) {
                float_ = num.toDouble(&ok); // C locale: always "."
                suffix_ = 0;
                // strchr also finds the terminating zero of its list, so a zero byte in the text
                // must be excluded separately. Only floats take a suffix, so a currency amount
                // needs its point or exponent: 12.0c.
                if (p_ < n && std::strchr("sScCdD", t_[p_]) && t_[p_] != '\0')
                    suffix_ = char(std::tolower(uchar(t_[p_++])));
                kind_ = tkFloat;
            } else {
                int_ = num.toLongLong(&ok);
                kind_ = tkInteger;
            }
            if (!ok)
                error(QStringLiteral("Ungültiger Eigenschaftswert"));
        } else if (std::strchr("=.:,()[]<>{}+", c)) {
            sym_ = c;
            ++p_;
            kind_ = tkSymbol;
        } else {
            ++p_;
            sym_ = c;
            kind_ = tkSymbol;
        }
    }

    SObject readObject(int depth)
    {
        if (depth > maxDepth)
            error(QStringLiteral("zu tief geschachtelt"));
        SObject o;
        if (isKeyword("inherited"))
            o.flags = 1;
        else if (isKeyword("inline"))
            o.flags = 4;
        else if (!isKeyword("object"))
            error(QStringLiteral("'object' erwartet"));
        next();
        QByteArray first = expectIdent();
        // The first identifier is the object's name only if a colon follows; otherwise it is
        // already the class name.
        if (isSym(':')) {
            next();
            o.name = first;
            o.className = expectIdent();
        } else {
            o.className = first;
        }
        if (isSym('[')) {
            next();
            o.flags |= 2;
            o.index = expectInteger();
            expectSym(']');
        }
        // Properties come before children. At the end of the text neither loop can hang:
        // readProperty fails for want of an identifier, and readObject for want of a keyword.
        while (!isKeyword("end") && !isKeyword("object") && !isKeyword("inherited") && !isKeyword("inline"))
            o.props.push_back(readProperty(depth));
        while (!isKeyword("end"))
            o.children.push_back(readObject(depth + 1));
        next();
        return o;
    }

    SProperty readProperty(int depth)
    {
        SProperty p;
        p.name = expectIdent();
        // The tokenizer returns a dot as a symbol of its own, so a dotted name such as Font.Size
        // is put together here.
        while (isSym('.')) {
            next();
            p.name += '.' + expectIdent();
        }
        // The same limit as the length byte of the binary form, reported here with its line.
        if (p.name.size() > 255)
            error(QStringLiteral("Name zu lang"));
        expectSym('=');
        p.value = readValue(depth + 1);
        return p;
    }

    SValue readValue(int depth)
    {
        if (depth > maxDepth)
            error(QStringLiteral("zu tief geschachtelt"));
        SValue v;
        switch (kind_) {
        case tkIdent: {
            const QByteArray id = token_;
            next();
            if (id.compare("False", Qt::CaseInsensitive) == 0) v.type = vaFalse;
            else if (id.compare("True", Qt::CaseInsensitive) == 0) v.type = vaTrue;
            else if (id.compare("Null", Qt::CaseInsensitive) == 0) v.type = vaNull;
            else if (id.compare("nil", Qt::CaseInsensitive) == 0) v.type = vaNil;
            else v = SValue::ident(QString::fromUtf8(id));
            return v;
        }
        case tkString: {
            QString s = str_;
            next();
            // Only a plus sign joins strings across white space or lines. Inside a list, two
            // strings without it remain two elements.
            while (isSym('+')) {
                next();
                if (kind_ != tkString)
                    error(QStringLiteral("Ungültige Stringkonstante"));
                s += str_;
                next();
            }
            return SValue::text(s);
        }
        case tkInteger: {
            v = SValue::integer(int_);
            next();
            return v;
        }
        case tkFloat: {
            const double d = float_;
            const char suffix = suffix_;
            next();
            if (suffix == 's') {
                v.type = vaSingle;
                const float f = float(d);
                v.raw = QByteArray(reinterpret_cast<const char *>(&f), 4);
            } else if (suffix == 'c') {
                v.type = vaCurrency;
                // Rounds instead of cutting off, because the product with 10000 can land just
                // beside a whole number: 12.3456c has to give 123456.
                v.i = qint64(std::llround(d * 10000.0));
            } else if (suffix == 'd') {
                v.type = vaDate;
                v.raw.resize(8);
                qToLittleEndian<quint64>(doubleBits(d), v.raw.data());
            } else {
                v = SValue::extended(d);
            }
            return v;
        }
        case tkSymbol:
            break;
        case tkEOF:
            error(QStringLiteral("Ungültiger Eigenschaftswert"));
        }
        if (isSym('(')) {
            next();
            v.type = vaList;
            while (!isSym(')')) {
                if (kind_ == tkEOF) error(QStringLiteral("')' erwartet"));
                // Elements follow each other without commas; a comma would be refused as a value.
                v.list.push_back(readValue(depth + 1));
            }
            next();
        } else if (isSym('[')) {
            next();
            v.type = vaSet;
            if (!isSym(']')) {
                // After a comma another name is required, so [a,] is an error while [] is an empty
                // set.
                for (;;) {
                    v.names.append(expectIdent());
                    if (isSym(']')) break;
                    expectSym(',');
                }
            }
            next();
        } else if (isSym('{')) {
            // the hexadecimal digits are read straight from the text, over line breaks
            v.type = vaBinary;
            // The current token is the opening brace and p_ stands right behind it. No next() may
            // come before this loop, or the first digits would be consumed as a number or
            // identifier. Line feeds are counted here so that later errors name the right line.
            QByteArray hex;
            const qsizetype n = t_.size();
            for (;;) {
                if (p_ >= n) error(QStringLiteral("'}' erwartet"));
                const char c = t_[p_++];
                if (c == '}') break;
                if (c == '\n') { ++line_; continue; }
                if (uchar(c) <= ' ') continue;
                if (!std::isxdigit(uchar(c))) error(QStringLiteral("Ungültiger Binärwert"));
                hex += c;
            }
            // Two digits make a byte, so an odd count means damaged data. fromHex skips invalid
            // characters silently, which is why digits and count are checked beforehand.
            if (hex.size() % 2)
                error(QStringLiteral("Ungültiger Binärwert"));
            v.raw = QByteArray::fromHex(hex);
            next();
        } else if (isSym('<')) {
            next();
            v.type = vaCollection;
            while (!isSym('>')) {
                if (!isKeyword("item"))
                    error(QStringLiteral("'item' erwartet"));
                next();
                SCollectionItem item;
                if (isSym('[')) {
                    next();
                    item.hasIndex = true;
                    item.index = expectInteger();
                    expectSym(']');
                }
                while (!isKeyword("end")) {
                    if (kind_ == tkEOF) error(QStringLiteral("'end' erwartet"));
                    item.props.push_back(readProperty(depth + 1));
                }
                next();
                v.items.push_back(std::move(item));
            }
            next();
        } else {
            error(QStringLiteral("Ungültiger Eigenschaftswert"));
        }
        return v;
    }

    // Only a reference, so the text must stay alive as long as the reader.
    const QByteArray &t_;
    qsizetype p_ = 0;
    int line_ = 1;
    // The line on which the current token began, used for messages; line_ may already be further
    // on.
    int tokLine_ = 1;
    TokKind kind_ = tkEOF;
    // This and the following value fields belong to the current token, and kind_ tells which one
    // is valid. The others may hold leftovers, so a value must be copied before next() replaces
    // it.
    QByteArray token_;
    QString str_;
    bool wide_ = false;
    qint64 int_ = 0;
    double float_ = 0;
    char suffix_ = 0;
    char sym_ = 0;
};

} // namespace

SObject readText(const QByteArray &text) { return TextReader(text).readRoot(); }

QByteArray writeText(const SObject &root)
{
    TextWriter w;
    w.object(root, 0);
    return w.out;
}

// Types are chosen anew from the text, so binary data taken through the text form and back need
// not match byte for byte: a double returns as extended, and an ASCII vaWString as vaString.
QByteArray textToBinary(const QByteArray &text) { return writeBinary(readText(text)); }
QByteArray binaryToText(const QByteArray &bytes) { return writeText(readBinary(bytes)); }

} // namespace kv::report

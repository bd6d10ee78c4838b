/*
 * Turns numbers, dates and times into text and parses them back, with a FormatSettings supplying
 * separators, names and patterns. Number output first passes through digitsOf(), which reduces a
 * double to 15 decimal digits and an exponent; the later steps round and lay out that digit
 * string, and FormatFloat() does the same for pattern sections. Dates go through appendDateTime(),
 * which walks a pattern and calls itself for patterns held in the settings. Parsing moves a Cursor
 * or an index over the text and demands that the whole text is used up. The Try functions report
 * failure by returning false, while their throwing partners raise EConvertError. The German
 * settings are one shared, changeable object, so altering them affects later calls that use them.
 */
#include "platform/core/kv_format.h"

#include <QLocale>
#include <cmath>
#include <cstdio>

namespace kv {

namespace {

// The name lists are read by position: months by month number minus one, days with Sunday at 0.
// Their order must therefore stay as it is.
FormatSettings makeGerman()
{
    FormatSettings fs;
    fs.decimalSeparator = QLatin1Char(',');
    fs.thousandSeparator = QLatin1Char('.');
    fs.dateSeparator = QLatin1Char('.');
    fs.timeSeparator = QLatin1Char(':');
    // Serves parsing too: dateOrder() takes the order of day, month and year from here. The dots
    // are literal characters, so a new dateSeparator changes what scanDate() accepts but not what
    // this pattern prints.
    fs.shortDateFormat = QStringLiteral("dd.mm.yy");
    fs.longDateFormat = QStringLiteral("dd.mm.yyyy");
    fs.shortTimeFormat = QStringLiteral("hh:nn");
    fs.longTimeFormat = QStringLiteral("hh:nn:ss");
    fs.shortMonthNames = {QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("Mrz"), QStringLiteral("Apr"),
                          QStringLiteral("Mai"), QStringLiteral("Jun"), QStringLiteral("Jul"), QStringLiteral("Aug"),
                          QStringLiteral("Sep"), QStringLiteral("Okt"), QStringLiteral("Nov"), QStringLiteral("Dez")};
    fs.longMonthNames = {QStringLiteral("Januar"),   QStringLiteral("Februar"), QStringLiteral("März"),
                         QStringLiteral("April"),    QStringLiteral("Mai"),     QStringLiteral("Juni"),
                         QStringLiteral("Juli"),     QStringLiteral("August"),  QStringLiteral("September"),
                         QStringLiteral("Oktober"),  QStringLiteral("November"), QStringLiteral("Dezember")};
    fs.shortDayNames = {QStringLiteral("So"), QStringLiteral("Mo"), QStringLiteral("Di"), QStringLiteral("Mi"),
                        QStringLiteral("Do"), QStringLiteral("Fr"), QStringLiteral("Sa")};
    fs.longDayNames = {QStringLiteral("Sonntag"),    QStringLiteral("Montag"),  QStringLiteral("Dienstag"),
                       QStringLiteral("Mittwoch"),   QStringLiteral("Donnerstag"), QStringLiteral("Freitag"),
                       QStringLiteral("Samstag")};
    fs.currencyString = QStringLiteral("€");
    return fs;
}

// Starts from the German values and overrides them, so a field set in makeGerman() and not
// repeated here carries its German value over.
FormatSettings makeInvariant()
{
    FormatSettings fs = makeGerman();
    fs.decimalSeparator = QLatin1Char('.');
    fs.thousandSeparator = QLatin1Char(',');
    fs.dateSeparator = QLatin1Char('/');
    fs.timeSeparator = QLatin1Char(':');
    // The slashes are replaced by dateSeparator on output, and the capital MM works because
    // appendDateTime() compares letters in lower case.
    fs.shortDateFormat = QStringLiteral("yyyy/MM/dd");
    fs.longDateFormat = QStringLiteral("yyyy/MM/dd");
    fs.shortTimeFormat = QStringLiteral("hh:nn");
    fs.longTimeFormat = QStringLiteral("hh:nn:ss");
    fs.timeAMString = QStringLiteral("AM");
    fs.timePMString = QStringLiteral("PM");
    fs.shortMonthNames = {QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("Mar"), QStringLiteral("Apr"),
                          QStringLiteral("May"), QStringLiteral("Jun"), QStringLiteral("Jul"), QStringLiteral("Aug"),
                          QStringLiteral("Sep"), QStringLiteral("Oct"), QStringLiteral("Nov"), QStringLiteral("Dec")};
    fs.longMonthNames = {QStringLiteral("January"), QStringLiteral("February"), QStringLiteral("March"),
                         QStringLiteral("April"),   QStringLiteral("May"),      QStringLiteral("June"),
                         QStringLiteral("July"),    QStringLiteral("August"),   QStringLiteral("September"),
                         QStringLiteral("October"), QStringLiteral("November"), QStringLiteral("December")};
    fs.shortDayNames = {QStringLiteral("Sun"), QStringLiteral("Mon"), QStringLiteral("Tue"), QStringLiteral("Wed"),
                        QStringLiteral("Thu"), QStringLiteral("Fri"), QStringLiteral("Sat")};
    fs.longDayNames = {QStringLiteral("Sunday"),   QStringLiteral("Monday"), QStringLiteral("Tuesday"),
                       QStringLiteral("Wednesday"), QStringLiteral("Thursday"), QStringLiteral("Friday"),
                       QStringLiteral("Saturday")};
    fs.currencyString = QStringLiteral("$");
    fs.currencyFormat = 0;
    fs.negCurrFormat = 1;
    return fs;
}

// ---- decimal digits of a double -------------------------------------------------------------

// 15 significant digits and the power of ten of the first: value = d.ddd… × 10^exp.
struct Digits {
    bool neg = false;
    // Also stays true for NaN and the infinities, with d left empty, so d may be indexed only once
    // this has been checked.
    bool zero = true;
    QByteArray d; // 15 digits
    int exp = 0;
};

// Rounds once to 15 significant digits, and all later rounding starts from these decimal digits
// instead of the binary value. So 1.005, stored slightly below that number, yields 100500000000000
// and becomes 1.01 at two places.
Digits digitsOf(double v)
{
    Digits r;
    // Minus zero counts as positive, so no sign can appear from it.
    r.neg = std::signbit(v) && v != 0;
    if (v == 0 || !std::isfinite(v))
        return r;
    char buf[64];
    // At most 21 characters: one digit, the point, 14 digits, 'e', a sign and up to three exponent
    // digits. The fixed offsets below rely on this layout, with the exponent's sign at index 17.
    std::snprintf(buf, sizeof buf, "%.14e", std::fabs(v));
    // "d.dddddddddddddde±XX"
    r.d.append(buf[0]);
    r.d.append(buf + 2, 14);
    r.exp = std::atoi(buf + 17);
    r.zero = false;
    return r;
}

// Adds one to a string of decimal digits, growing it on carry.
void increment(QByteArray &s)
{
    // Works from the last digit to the left and stops at the first one that isn't 9: 1299 becomes
    // 1300.
    for (qsizetype i = s.size() - 1; i >= 0; --i) {
        if (s[i] != '9') {
            s[i] = char(s[i] + 1);
            return;
        }
        s[i] = '0';
    }
    // Reached when all digits were 9: 999 has become 000 and now 1000. The extra length is how
    // significant() notices the carry.
    s.prepend('1');
}

// |value| rounded half away from zero to `decimals` places, as integer digits and exactly
// `decimals` fraction digits.
void fixedParts(const Digits &dg, int decimals, QByteArray &intPart, QByteArray &fracPart)
{
    QByteArray r;
    if (!dg.zero) {
        // Number of leading digits that survive the rounding. 1234.567 with two places has exp 3,
        // so keep is 6: 123456 is followed by a 7, giving 123457, which splits into 1234 and 57.
        // With 0.005 keep is 0 and the first digit alone decides, giving 0.01; a negative keep
        // means the value lies too far below the last place to round up.
        const int keep = dg.exp + 1 + decimals;
        if (keep < 0)
            r = "0";
        else if (keep == 0)
            r = dg.d[0] >= '5' ? "1" : "0";
        else if (keep >= dg.d.size())
            r = dg.d + QByteArray(keep - dg.d.size(), '0');
        else {
            r = dg.d.left(keep);
            if (dg.d[keep] >= '5')
                increment(r);
        }
    } else {
        r = "0";
    }
    // Leading zeros guarantee one integer digit besides the fraction, so the split below works for
    // small values: 1 with two places becomes 001, then 0 and 01.
    if (r.size() < decimals + 1)
        r.prepend(QByteArray(decimals + 1 - r.size(), '0'));
    intPart = r.left(r.size() - decimals);
    fracPart = r.right(decimals);
    // Leaves at least one digit, so a value below one has the integer part "0" and never an empty
    // one; applySection() tests for exactly that text.
    while (intPart.size() > 1 && intPart[0] == '0')
        intPart.remove(0, 1);
}

// Applied to digits already rounded, to find values that show as zero although they aren't zero.
bool allZero(const QByteArray &a, const QByteArray &b)
{
    for (char c : a)
        if (c != '0')
            return false;
    for (char c : b)
        if (c != '0')
            return false;
    return true;
}

QString groupThousands(const QByteArray &intPart, QChar sep)
{
    QString out;
    const qsizetype n = intPart.size();
    for (qsizetype i = 0; i < n; ++i) {
        // A separator goes where the number of digits still to come is a multiple of three:
        // 1234567 gets one before the 2 and one before the 5. A null separator switches grouping
        // off.
        if (i > 0 && (n - i) % 3 == 0 && !sep.isNull())
            out += sep;
        out += QLatin1Char(intPart[i]);
    }
    return out;
}

// |value| rounded half away from zero in fixed notation; negative tells whether the rounded value
// is below zero (a value that rounds to zero carries no sign).
QString fixedMagnitude(double v, int decimals, const FormatSettings &fs, bool thousands, bool &negative)
{
    QByteArray ip, fp;
    const Digits dg = digitsOf(v);
    fixedParts(dg, decimals, ip, fp);
    // Must follow the rounding: -0.004 with two places gives 0 and 00, and so loses its minus.
    negative = dg.neg && !allZero(ip, fp);
    QString s = thousands ? groupThousands(ip, fs.thousandSeparator) : QString::fromLatin1(ip);
    if (decimals > 0)
        s += fs.decimalSeparator + QString::fromLatin1(fp);
    return s;
}

QString fixedText(double v, int decimals, const FormatSettings &fs, bool thousands)
{
    bool negative = false;
    const QString s = fixedMagnitude(v, decimals, fs, thousands, negative);
    return negative ? QLatin1Char('-') + s : s;
}

// Significant digits rounded to `precision`: returns digits and the (possibly carried) exponent.
QByteArray significant(const Digits &dg, int precision, int &exp)
{
    exp = dg.exp;
    // The upper limit is the number of digits that digitsOf() delivers. The digits must not be
    // empty here, so callers sort out zero values first.
    precision = std::clamp(precision, 1, 15);
    QByteArray r = dg.d.left(precision);
    if (precision < dg.d.size() && dg.d[precision] >= '5') {
        const qsizetype before = r.size();
        increment(r);
        if (r.size() > before) {
            // A carry out of the top digit leaves one digit too many. 9.996 at three digits goes
            // from 999 to 1000, is cut to 100, and the exponent rises from 0 to 1, meaning 10.0.
            r.chop(1);
            ++exp;
        }
    }
    return r;
}

// Here precision counts all digits, including the one before the separator: 1234.5 with precision
// 4 and a comma gives 1,235E+003.
QString scientificText(double v, int precision, const FormatSettings &fs)
{
    const Digits dg = digitsOf(v);
    if (precision <= 0 || precision > 15)
        precision = 15;
    int exp = 0;
    QByteArray r = dg.zero ? QByteArray(precision, '0') : significant(dg, precision, exp);
    if (r.size() < precision)
        r.append(QByteArray(precision - r.size(), '0'));
    QString s = QString(QLatin1Char(r[0]));
    if (precision > 1)
        s += fs.decimalSeparator + QString::fromLatin1(r.mid(1));
    // The exponent is padded to three digits and carries its sign in both directions, unlike the
    // bare one in generalText().
    s += QLatin1String(exp < 0 ? "E-" : "E+") + QStringLiteral("%1").arg(std::abs(exp), 3, 10, QLatin1Char('0'));
    return dg.neg ? QLatin1Char('-') + s : s;
}

// Picks the shorter plain form or an exponent by the position of the decimal point. NaN and
// infinity are handled first because digitsOf() would report them as zero.
QString generalText(double v, int precision, const FormatSettings &fs)
{
    if (std::isnan(v))
        return QStringLiteral("NAN");
    if (std::isinf(v))
        return v > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    const Digits dg = digitsOf(v);
    if (dg.zero)
        return QStringLiteral("0");
    if (precision <= 0 || precision > 15)
        precision = 15;
    int exp = 0;
    QByteArray r = significant(dg, precision, exp);
    // Has to come after the rounding, which can create new trailing zeros. The zeros needed to
    // reach the decimal point are put back further down.
    while (r.size() > 1 && r.endsWith('0'))
        r.chop(1);
    const int pointPos = exp + 1; // digits before the decimal point
    QString s;
    // With precision 15, 1E14 is still written out in full while 1E15 takes the exponent form. On
    // the small side 0.0001 has pointPos -3 and stays plain, and 0.00001 has -4 and becomes 1E-5.
    if (pointPos > precision || pointPos < -3) {
        s = QString(QLatin1Char(r[0]));
        if (r.size() > 1)
            s += fs.decimalSeparator + QString::fromLatin1(r.mid(1));
        s += QLatin1String("E") + QString::number(exp);
    } else if (pointPos <= 0) {
        // 0.00012 has pointPos -3 and the digits 12, hence three zeros between the separator and
        // the digits.
        s = QLatin1Char('0') + QString(fs.decimalSeparator) + QString(-pointPos, QLatin1Char('0')) +
            QString::fromLatin1(r);
    } else if (pointPos >= r.size()) {
        // The digits end before the decimal point: 1200 was trimmed to 12 and gets its two zeros
        // back.
        s = QString::fromLatin1(r) + QString(pointPos - r.size(), QLatin1Char('0'));
    } else {
        s = QString::fromLatin1(r.left(pointPos)) + fs.decimalSeparator + QString::fromLatin1(r.mid(pointPos));
    }
    return dg.neg ? QLatin1Char('-') + s : s;
}

QString currencyText(double v, int decimals, const FormatSettings &fs)
{
    bool neg = false;
    const QString num = fixedMagnitude(v, decimals, fs, true, neg);
    QString s;
    switch (fs.currencyFormat) {
    case 0: s = fs.currencyString + num; break;
    case 1: s = num + fs.currencyString; break;
    case 2: s = fs.currencyString + QLatin1Char(' ') + num; break;
    default: s = num + QLatin1Char(' ') + fs.currencyString; break;
    }
    // The minus stands before the whole text, so it precedes a leading currency symbol as well.
    return neg ? QLatin1Char('-') + s : s;
}

// Being noreturn, it can end branches that would otherwise have to produce a value, such as the
// one in takeArg.
[[noreturn]] void badFormat(const QString &format)
{
    throw EConvertError(QStringLiteral("Format '%1' ungültig oder nicht kompatibel mit Argument").arg(format));
}

} // namespace

// Hands out the one shared object, created on the first call. A change made through the reference
// reaches later callers, including the Format() overload without settings.
FormatSettings &germanSettings()
{
    static FormatSettings fs = makeGerman();
    return fs;
}

// Const, so unlike the German settings it can't be adjusted by a caller.
const FormatSettings &invariantSettings()
{
    static const FormatSettings fs = makeInvariant();
    return fs;
}

// ---- Format ---------------------------------------------------------------------------------

QString Format(const QString &format, std::initializer_list<FormatArg> args)
{
    return Format(format, std::vector<FormatArg>(args), germanSettings());
}

QString Format(const QString &format, std::initializer_list<FormatArg> args, const FormatSettings &fs)
{
    return Format(format, std::vector<FormatArg>(args), fs);
}

// Copies plain text and replaces each placeholder by the next argument. Too few arguments, an
// argument of the wrong kind or a broken placeholder throws; surplus arguments are ignored.
QString Format(const QString &format, const std::vector<FormatArg> &args, const FormatSettings &fs)
{
    QString out;
    out.reserve(format.size() + 16);
    size_t next = 0;
    const qsizetype n = format.size();
    // Shared by values and by '*' numbers, so both draw from the same sequence. "%*d" takes the
    // width first and then the value.
    auto takeArg = [&]() -> const FormatArg & {
        if (next >= args.size())
            badFormat(format);
        return args[next++];
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = format.at(i);
        if (c != u'%') {
            out += c;
            continue;
        }
        if (++i >= n)
            badFormat(format);
        if (format.at(i) == u'%') {
            out += u'%';
            continue;
        }
        // [index:][-][width][.prec]type
        auto readNumber = [&](int &value) -> bool {
            if (i < n && format.at(i) == u'*') {
                const FormatArg &a = takeArg();
                if (!a.isInt())
                    badFormat(format);
                value = int(a.toInt());
                ++i;
                return true;
            }
            bool any = false;
            value = 0;
            while (i < n && format.at(i).isDigit()) {
                value = value * 10 + format.at(i).digitValue();
                // Stops the growth of value long before an int could overflow, and bounds widths
                // and precisions written in the format.
                if (value > 100000)
                    badFormat(format);
                ++i;
                any = true;
            }
            return any;
        };
        int number = 0;
        bool have = readNumber(number);
        // A number read first may be an index or a width, and the colon decides. An index moves
        // next for good: after "%1:s" a plain "%s" takes argument 2.
        if (have && i < n && format.at(i) == u':') {
            next = size_t(number);
            ++i;
            have = readNumber(number);
        }
        bool left = false;
        // The '-' stands before the width, so it is looked for only when no width has been read
        // yet, as in "%-8s" or "%0:-8s".
        if (!have && i < n && format.at(i) == u'-') {
            left = true;
            ++i;
            have = readNumber(number);
        }
        // Without a width, -1 keeps the padding below from happening; a negative number from '*'
        // has the same effect.
        const int width = have ? number : -1;
        int prec = -1;
        if (i < n && format.at(i) == u'.') {
            ++i;
            // A point without digits means precision 0, which differs from no precision at all
            // (-1), where each type uses its own default.
            if (!readNumber(prec))
                prec = 0;
        }
        if (i >= n)
            badFormat(format);
        const QChar type = format.at(i).toLower();
        QString s;
        // Taken after width and precision, because their '*' arguments come before the value in
        // the list.
        const FormatArg &a = takeArg();
        switch (type.unicode()) {
        case u'd':
        case u'u': {
            if (!a.isInt())
                badFormat(format);
            int64_t v = a.toInt();
            uint64_t mag;
            bool neg = false;
            // For 'u' a negative value in the 32-bit range shows its 32-bit pattern, so -1 gives
            // 4294967295; lower values show the 64-bit pattern.
            if (type == u'u')
                mag = (v < 0 && v >= INT32_MIN) ? uint64_t(uint32_t(int32_t(v))) : uint64_t(v);
            else {
                neg = v < 0;
                // Negating in unsigned arithmetic also covers the lowest int64_t, whose positive
                // counterpart doesn't fit the signed type.
                mag = neg ? uint64_t(0) - uint64_t(v) : uint64_t(v);
            }
            s = QString::number(mag);
            // For integers the precision is a minimum number of digits. The sign is added
            // afterwards and doesn't count: "%.5d" turns -42 into -00042.
            if (prec > s.size())
                s.prepend(QString(prec - s.size(), QLatin1Char('0')));
            if (neg)
                s.prepend(QLatin1Char('-'));
            break;
        }
        case u'x': {
            if (!a.isInt())
                badFormat(format);
            const int64_t v = a.toInt();
            // Same 32-bit rule as for 'u': -1 gives FFFFFFFF and not sixteen F.
            const uint64_t u = (v < 0 && v >= INT32_MIN) ? uint64_t(uint32_t(int32_t(v))) : uint64_t(v);
            s = QString::number(u, 16).toUpper();
            if (prec > s.size())
                s.prepend(QString(prec - s.size(), QLatin1Char('0')));
            break;
        }
        case u'e':
        case u'f':
        case u'g':
        case u'n':
        case u'm': {
            // Integers are accepted for the floating-point types and converted; text is refused.
            if (a.isString())
                badFormat(format);
            const double v = a.isInt() ? double(a.toInt()) : a.toFloat();
            switch (type.unicode()) {
            case u'e': s = scientificText(v, prec < 0 ? 15 : prec, fs); break;
            // At most 18 places. Places beyond the 15 significant digits are filled with zeros by
            // fixedParts().
            case u'f': s = fixedText(v, prec < 0 ? 2 : std::min(prec, 18), fs, false); break;
            case u'g': s = generalText(v, prec < 0 ? 15 : prec, fs); break;
            case u'n': s = fixedText(v, prec < 0 ? 2 : std::min(prec, 18), fs, true); break;
            default: s = currencyText(v, prec < 0 ? fs.currencyDecimals : std::min(prec, 18), fs); break;
            }
            break;
        }
        case u's': {
            if (!a.isString())
                badFormat(format);
            s = a.toString();
            // For text the precision is a maximum length, and longer text is cut.
            if (prec >= 0 && prec < s.size())
                s.truncate(prec);
            break;
        }
        default:
            badFormat(format);
        }
        // The width is a minimum; longer text passes uncut.
        if (width > s.size()) {
            const QString pad(width - s.size(), QLatin1Char(' '));
            s = left ? s + pad : pad + s;
        }
        out += s;
    }
    return out;
}

// ---- FormatFloat ----------------------------------------------------------------------------

namespace {

// Splits at semicolons outside quotes. The quotes stay in the sections because analyse() and
// applySection() must still recognise literal text. There is at least one section, even for an
// empty format.
QStringList splitSections(const QString &format)
{
    QStringList sections;
    QString cur;
    QChar quote;
    for (const QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u';') {
            sections << cur;
            cur.clear();
            continue;
        }
        cur += c;
    }
    sections << cur;
    return sections;
}

struct Section {
    int intPlaces = 0;   // 0/# before the point
    int minInt = 0;      // from the first '0' before the point
    int decPlaces = 0;   // 0/# after the point
    int minDec = 0;      // up to the last '0' after the point
    bool thousands = false;
    bool scientific = false;
    bool expPlus = false;
    int expDigits = 0;
};

// Counts the placeholders before any output, since applySection() needs the totals to align digits
// with the point. "#,##0.0#" gives intPlaces 4, minInt 1, decPlaces 2, minDec 1 and thousands set.
Section analyse(const QString &sec)
{
    Section s;
    bool point = false;
    bool firstZeroSeen = false;
    QChar quote;
    for (qsizetype i = 0; i < sec.size(); ++i) {
        const QChar c = sec.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'0' || c == u'#') {
            if (!point) {
                ++s.intPlaces;
                // From the first '0' on, each further placeholder before the point counts as
                // required, even a '#': "0##" needs three digits.
                if (c == u'0' && !firstZeroSeen) {
                    firstZeroSeen = true;
                    s.minInt = 1;
                } else if (firstZeroSeen) {
                    ++s.minInt;
                }
            } else {
                ++s.decPlaces;
                if (c == u'0')
                    s.minDec = s.decPlaces;
            }
        } else if (c == u'.') {
            point = true;
        } else if (c == u',') {
            if (!point)
                s.thousands = true;
        } else if ((c == u'E' || c == u'e') && i + 1 < sec.size() &&
                   (sec.at(i + 1) == u'+' || sec.at(i + 1) == u'-')) {
            // An 'E' is an exponent only with a sign directly behind it; otherwise it is plain
            // text. The number of zeros after the sign is the minimum exponent length.
            s.scientific = true;
            s.expPlus = sec.at(i + 1) == u'+';
            i += 2;
            while (i < sec.size() && sec.at(i) == u'0') {
                ++s.expDigits;
                ++i;
            }
            --i;
            // placeholders after the exponent belong to it
            break;
        }
    }
    return s;
}

// Writes the digits into the section's pattern; the sign is the caller's.
QString applySection(const QString &sec, const Section &s, QByteArray ip, QByteArray fp, const FormatSettings &fs,
                     const QString &expText)
{
    // fraction: drop trailing zeros beyond the required decimals
    while (fp.size() > s.minDec && fp.endsWith('0'))
        fp.chop(1);
    // Without a required integer digit, a value below one shows no zero: 0.5 with "#.##" prints
    // just the separator and the 5.
    if (ip == "0" && s.minInt == 0)
        ip.clear();
    if (ip.size() < s.minInt)
        ip.prepend(QByteArray(s.minInt - ip.size(), '0'));

    QString out;
    bool point = false;
    int intSeen = 0, decSeen = 0;
    QChar quote;
    const qsizetype digits = ip.size();
    // The grouping depends on the digits left to write, not on where the comma stands in the
    // pattern.
    auto emitIntDigit = [&](qsizetype idx) {
        out += QLatin1Char(ip[idx]);
        const qsizetype remaining = digits - idx - 1;
        if (s.thousands && remaining > 0 && remaining % 3 == 0)
            out += fs.thousandSeparator;
    };
    for (qsizetype i = 0; i < sec.size(); ++i) {
        const QChar c = sec.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                out += c;
            continue;
        }
        if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'0' || c == u'#') {
            if (!point) {
                // Digits are aligned to the right. For 12345 in "##-##" the first placeholder has
                // slot 4, so the surplus 1 is written first and then the 2; the result is 123-45.
                // With fewer digits than placeholders idx is negative and the placeholder stays
                // empty.
                const int slot = s.intPlaces - intSeen; // position counted from the point
                if (intSeen == 0) // digits that have no placeholder come first
                    for (qsizetype k = 0; k < digits - slot; ++k)
                        emitIntDigit(k);
                const qsizetype idx = digits - slot;
                if (idx >= 0)
                    emitIntDigit(idx);
                ++intSeen;
            } else {
                if (decSeen < fp.size())
                    out += QLatin1Char(fp[decSeen]);
                ++decSeen;
            }
        } else if (c == u'.') {
            if (!point) {
                // A pattern such as ".00" has no place for integer digits, so they are all written
                // before the separator: 12.5 gives 12,50 with a comma.
                if (s.intPlaces == 0)
                    for (qsizetype k = 0; k < digits; ++k)
                        emitIntDigit(k);
                point = true;
                // No fraction left means no separator either: 3 with "0.##" is simply 3.
                if (!fp.isEmpty())
                    out += fs.decimalSeparator;
            }
        } else if (c == u',') {
            // thousands flag, placed by the digits
        } else if ((c == u'E' || c == u'e') && s.scientific && i + 1 < sec.size() &&
                   (sec.at(i + 1) == u'+' || sec.at(i + 1) == u'-')) {
            // The letter keeps the case it has in the pattern; expText already holds the sign.
            out += c + expText;
            i += 2;
            while (i < sec.size() && sec.at(i) == u'0')
                ++i;
            --i;
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

// The sections stand for positive, negative and zero values, and a missing or empty second or
// third one falls back. NaN, infinity and an empty format go to FloatToStr().
QString FormatFloat(const QString &format, double value, const FormatSettings &fs)
{
    if (format.isEmpty())
        return FloatToStr(value, fs);
    if (!std::isfinite(value))
        return FloatToStr(value, fs);
    const QStringList sections = splitSections(format);
    QString sec = sections.at(0);
    Section s = analyse(sec);
    const bool negative = value < 0;
    bool addMinus = false;
    // A section of its own for negative values gets the magnitude without a minus and must mark
    // the sign itself: -5 with "0.00;(0.00)" gives (5,00). Otherwise the first section is used
    // with a minus in front.
    if (negative) {
        if (sections.size() > 1 && !sections.at(1).isEmpty())
            sec = sections.at(1);
        else
            addMinus = true;
        s = analyse(sec);
    }

    const Digits dg = digitsOf(value);
    QByteArray ip, fp;
    QString expText;
    if (s.scientific && !dg.zero) {
        // As many digits stand before the point as there are integer placeholders, at least one.
        // 12345 with "##0.0E+0" has lead 3 and exp10 2, so the mantissa 123.45 is rounded to
        // 123.5.
        const int lead = std::max(1, s.intPlaces);
        int exp10 = dg.exp - (lead - 1);
        const double mant = std::fabs(value) / std::pow(10.0, exp10);
        Digits md = digitsOf(mant);
        fixedParts(md, s.decPlaces, ip, fp);
        if (ip.size() > lead) { // rounding carried into a new digit
            ++exp10;
            // 9.996 with "0.00E+00" first rounds to 10.00, one digit too wide. The mantissa is
            // then formed again from the original value with the higher exponent, giving 1.00 and
            // E+01.
            md = digitsOf(std::fabs(value) / std::pow(10.0, exp10));
            fixedParts(md, s.decPlaces, ip, fp);
        }
        QString e = QString::number(std::abs(exp10));
        if (e.size() < s.expDigits)
            e.prepend(QString(s.expDigits - e.size(), QLatin1Char('0')));
        expText = (exp10 < 0 ? QStringLiteral("-") : (s.expPlus ? QStringLiteral("+") : QString())) + e;
    } else {
        // Zero has no exponent to derive, so it gets one made of zeros, at least one digit long.
        fixedParts(dg, s.decPlaces, ip, fp);
        if (s.scientific)
            expText = (s.expPlus ? QStringLiteral("+") : QString()) + QString(std::max(1, s.expDigits), QLatin1Char('0'));
    }

    // Tested on the rounded digits, so 0.004 with "0.00" counts as zero here and uses the third
    // section if there is one.
    if (allZero(ip, fp)) {
        if (sections.size() > 2 && !sections.at(2).isEmpty()) {
            const QString zs = sections.at(2);
            const Section z = analyse(zs);
            QByteArray zi = "0", zf(z.decPlaces, '0');
            return applySection(zs, z, zi, zf, fs, expText);
        }
        // A value shown as zero gets no automatic minus.
        addMinus = false;
    }
    const QString body = applySection(sec, s, ip, fp, fs, expText);
    return addMinus ? QLatin1Char('-') + body : body;
}

// ---- FormatDateTime -------------------------------------------------------------------------

namespace {

bool hasAmPm(const QString &f)
{
    const QString l = f.toLower();
    return l.contains(QLatin1String("am/pm")) || l.contains(QLatin1String("a/p")) || l.contains(QLatin1String("ampm"));
}

// Walks the pattern, treating a run of equal letters as one token whose length picks the form.
// Letters are compared without regard to case, and characters without a meaning are copied.
void appendDateTime(QString &out, const QString &format, TDateTime value, const FormatSettings &fs, int depth)
{
    // The patterns in the settings may contain tokens such as 'c' or "ddddd" that lead back to
    // themselves; this limit ends such a recursion.
    if (depth > 3)
        return;
    int y, mo, d, h, mi, sec, ms;
    value.decodeDate(y, mo, d);
    value.decodeTime(h, mi, sec, ms);
    // Found out in advance because the hour comes before the marker in the text. Each nested
    // pattern decides this for itself.
    const bool twelve = hasAmPm(format);
    QChar lastToken;
    const qsizetype n = format.size();
    qsizetype i = 0;
    auto count = [&](QChar letter) {
        qsizetype k = i;
        while (k < n && format.at(k).toLower() == letter)
            ++k;
        const int c = int(k - i);
        i = k;
        return c;
    };
    auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    while (i < n) {
        const QChar c = format.at(i);
        QChar token = c.toLower();
        if (token.isLetter() && token.unicode() < 128) {
            // An 'm' means minutes when the last letter token was an hour. Separators and quoted
            // text don't reset that, so "hh:mm" gives hours and minutes, whereas the "mm" in
            // "dd.mm" is the month.
            if (token == u'm' && lastToken == u'h')
                token = u'n';
            lastToken = token;
        }
        switch (token.unicode()) {
        case u'"':
        case u'\'': {
            const qsizetype end = format.indexOf(c, i + 1);
            // An opening quote without a partner makes the whole rest literal.
            if (end < 0) {
                out += format.mid(i + 1);
                i = n;
            } else {
                out += format.mid(i + 1, end - i - 1);
                i = end + 1;
            }
            break;
        }
        case u'c':
            ++i;
            appendDateTime(out, fs.shortDateFormat, value, fs, depth + 1);
            // At exactly midnight just the date is written.
            if (h || mi || sec || ms) {
                out += u' ';
                appendDateTime(out, fs.longTimeFormat, value, fs, depth + 1);
            }
            break;
        case u'd': {
            const int k = count(QLatin1Char('d'));
            // Qt numbers Monday to Sunday as 1 to 7; the remainder moves Sunday to 0, where the
            // name lists begin.
            const int dow = value.date().dayOfWeek() % 7; // 0 = Sunday
            switch (k) {
            case 1: out += QString::number(d); break;
            case 2: out += two(d); break;
            case 3: out += fs.shortDayNames.value(dow); break;
            case 4: out += fs.longDayNames.value(dow); break;
            case 5: appendDateTime(out, fs.shortDateFormat, value, fs, depth + 1); break;
            default: appendDateTime(out, fs.longDateFormat, value, fs, depth + 1); break;
            }
            break;
        }
        case u'y': {
            const int k = count(QLatin1Char('y'));
            // One or two letters give the last two digits of the year, three or more give four
            // digits.
            out += k <= 2 ? two(y % 100) : QStringLiteral("%1").arg(y, 4, 10, QLatin1Char('0'));
            break;
        }
        case u'm': {
            const int k = count(QLatin1Char('m'));
            switch (k) {
            case 1: out += QString::number(mo); break;
            case 2: out += two(mo); break;
            case 3: out += fs.shortMonthNames.value(mo - 1); break;
            default: out += fs.longMonthNames.value(mo - 1); break;
            }
            break;
        }
        case u'n': {
            // "n" or an "m" right after an hour
            const QChar letter = c.toLower();
            // Must count the letter actually written: for an 'm' read as minutes, counting 'n'
            // would find nothing and i would not advance.
            const int k = count(letter);
            out += k == 1 ? QString::number(mi) : two(mi);
            break;
        }
        case u'h': {
            const int k = count(QLatin1Char('h'));
            int hh = h;
            // Midnight and noon show as 12, and 13 becomes 1.
            if (twelve) {
                hh = h % 12;
                if (hh == 0)
                    hh = 12;
            }
            out += k == 1 ? QString::number(hh) : two(hh);
            break;
        }
        case u's': {
            const int k = count(QLatin1Char('s'));
            out += k == 1 ? QString::number(sec) : two(sec);
            break;
        }
        case u'z': {
            const int k = count(QLatin1Char('z'));
            out += k <= 2 ? QString::number(ms) : QStringLiteral("%1").arg(ms, 3, 10, QLatin1Char('0'));
            break;
        }
        case u't': {
            const int k = count(QLatin1Char('t'));
            appendDateTime(out, k == 1 ? fs.shortTimeFormat : fs.longTimeFormat, value, fs, depth + 1);
            break;
        }
        case u'a': {
            const QString rest = format.mid(i);
            if (rest.startsWith(QLatin1String("am/pm"), Qt::CaseInsensitive)) {
                // Copies the half that applies out of the pattern itself, so its upper or lower
                // case is kept. The form "ampm" takes the texts from the settings instead.
                const QString word = h < 12 ? rest.left(2) : QString(rest.at(3)) + rest.at(4);
                out += word;
                i += 5;
            } else if (rest.startsWith(QLatin1String("a/p"), Qt::CaseInsensitive)) {
                out += h < 12 ? rest.at(0) : rest.at(2);
                i += 3;
            } else if (rest.startsWith(QLatin1String("ampm"), Qt::CaseInsensitive)) {
                out += h < 12 ? fs.timeAMString : fs.timePMString;
                i += 4;
            } else {
                out += c;
                ++i;
            }
            break;
        }
        case u'/':
            out += fs.dateSeparator;
            ++i;
            break;
        case u':':
            out += fs.timeSeparator;
            ++i;
            break;
        default:
            out += c;
            ++i;
            break;
        }
    }
}

} // namespace

QString FormatDateTime(const QString &format, TDateTime value, const FormatSettings &fs)
{
    QString out;
    // An empty pattern means "c", the short date plus the time if it isn't midnight.
    appendDateTime(out, format.isEmpty() ? QStringLiteral("c") : format, value, fs, 0);
    return out;
}

QString DateToStr(TDateTime value, const FormatSettings &fs) { return FormatDateTime(fs.shortDateFormat, value, fs); }
QString TimeToStr(TDateTime value, const FormatSettings &fs) { return FormatDateTime(fs.longTimeFormat, value, fs); }
QString DateTimeToStr(TDateTime value, const FormatSettings &fs) { return FormatDateTime(QStringLiteral("c"), value, fs); }
QString FloatToStr(double value, const FormatSettings &fs) { return generalText(value, 15, fs); }

// ---- parsing --------------------------------------------------------------------------------

namespace {

struct Cursor {
    // A reference, not a copy: the text must outlive the cursor.
    const QString &t;
    qsizetype i = 0;
    void blanks()
    {
        while (i < t.size() && t.at(i) == u' ')
            ++i;
    }
    // Reads up to five digits and fails on a sixth, which also rules out overflow. The digit count
    // goes back to the caller because scanDate() must tell 24 from 0024.
    bool number(int &value, int &digits)
    {
        value = 0;
        digits = 0;
        while (i < t.size() && t.at(i).unicode() >= u'0' && t.at(i).unicode() <= u'9') {
            if (digits >= 5)
                return false;
            value = value * 10 + (t.at(i).unicode() - u'0');
            ++digits;
            ++i;
        }
        return digits > 0;
    }
    bool take(QChar c)
    {
        if (i < t.size() && t.at(i) == c) {
            ++i;
            return true;
        }
        return false;
    }
    bool atEnd() const { return i >= t.size(); }
};

// Order of day, month and year in the short date format: "DMY", "MDY" or "YMD".
QString dateOrder(const QString &fmt)
{
    // Keeps the first occurrence of each letter, so "yyyy/MM/dd" gives YMD. A pattern lacking one
    // of the three falls back to DMY, so callers can rely on three distinct letters.
    QString order;
    for (const QChar c : fmt.toUpper())
        if ((c == u'D' || c == u'M' || c == u'Y') && !order.contains(c))
            order += c;
    if (order.size() != 3)
        return QStringLiteral("DMY");
    return order;
}

bool scanDate(Cursor &cur, TDateTime &out, const FormatSettings &fs)
{
    cur.blanks();
    int n[3] = {0, 0, 0}, len[3] = {0, 0, 0};
    if (!cur.number(n[0], len[0]) || !cur.take(fs.dateSeparator) || !cur.number(n[1], len[1]))
        return false;
    int parts = 2;
    // The year may be missing, with or without a final separator: "24.12" and "24.12." both take
    // the current year.
    if (cur.take(fs.dateSeparator)) {
        if (cur.number(n[2], len[2]))
            parts = 3;
    }
    const QString order = dateOrder(fs.shortDateFormat);
    // A length of 4 keeps the current year, used when none is given, out of the two-digit rule
    // below.
    int y = QDate::currentDate().year(), m = 0, d = 0, ylen = 4;
    if (parts == 3) {
        for (int k = 0; k < 3; ++k) {
            if (order.at(k) == u'D') d = n[k];
            else if (order.at(k) == u'M') m = n[k];
            else { y = n[k]; ylen = len[k]; }
        }
    } else {
        const QString dm = QString(order).remove(QLatin1Char('Y'));
        for (int k = 0; k < 2; ++k) {
            if (dm.at(k) == u'D') d = n[k];
            else m = n[k];
        }
    }
    if (ylen <= 2) {
        // Places a short year in the hundred years starting at base. With a window of 50 in the
        // year 2030 base is 1980: 85 becomes 1985, while 24 first becomes 1924, lies before base
        // and moves to 2024. A window of 0 leaves it in the current century.
        const int base = QDate::currentDate().year() - fs.twoDigitYearCenturyWindow;
        y += base / 100 * 100;
        if (fs.twoDigitYearCenturyWindow > 0 && y < base)
            y += 100;
    }
    return TDateTime::tryEncode(y, m, d, out);
}

bool scanTime(Cursor &cur, double &out, const FormatSettings &fs)
{
    cur.blanks();
    int h = 0, m = 0, s = 0, len = 0;
    if (!cur.number(h, len) || !cur.take(fs.timeSeparator) || !cur.number(m, len))
        return false;
    // Seconds are optional, but a second separator must be followed by them.
    if (cur.take(fs.timeSeparator) && !cur.number(s, len))
        return false;
    if (h > 23 || m > 59 || s > 59)
        return false;
    // Yields the time as a plain number, so that TryStrToDateTime() can combine it with a day
    // value.
    out = TDateTime::fromTime(QTime(h, m, s)).value();
    return true;
}

[[noreturn]] void notADate(const QString &text)
{
    throw EConvertError(QStringLiteral("'%1' ist kein gültiges Datum").arg(text));
}

} // namespace

// Surrounding blanks are allowed, any other remainder is an error. out is written on success
// alone, so a caller's earlier value survives a failure.
bool TryStrToDate(const QString &text, TDateTime &out, const FormatSettings &fs)
{
    Cursor cur{text};
    TDateTime d;
    if (!scanDate(cur, d, fs))
        return false;
    cur.blanks();
    if (!cur.atEnd())
        return false;
    out = d;
    return true;
}

TDateTime StrToDate(const QString &text, const FormatSettings &fs)
{
    TDateTime d;
    if (!TryStrToDate(text, d, fs))
        notADate(text);
    return d;
}

bool TryStrToTime(const QString &text, TDateTime &out, const FormatSettings &fs)
{
    Cursor cur{text};
    double t = 0;
    if (!scanTime(cur, t, fs))
        return false;
    cur.blanks();
    if (!cur.atEnd())
        return false;
    out = TDateTime(t);
    return true;
}

bool TryStrToDateTime(const QString &text, TDateTime &out, const FormatSettings &fs)
{
    Cursor cur{text};
    TDateTime d;
    if (!scanDate(cur, d, fs))
        return false;
    double t = 0;
    cur.blanks();
    // A date on its own is enough and leaves the time at 0; whatever follows must be a complete
    // time.
    if (!cur.atEnd() && !scanTime(cur, t, fs))
        return false;
    cur.blanks();
    if (!cur.atEnd())
        return false;
    // For days before zero the time is subtracted so that the integer part still names the day:
    // day -2 with 0.25 becomes -2.25, whereas adding would give -1.75.
    out = TDateTime(d.value() >= 0 ? d.value() + t : d.value() - t);
    return true;
}

TDateTime StrToDateTime(const QString &text, const FormatSettings &fs)
{
    TDateTime d;
    if (!TryStrToDateTime(text, d, fs))
        notADate(text);
    return d;
}

// Rebuilds the number in C notation while checking it. Thousands separators aren't accepted: with
// German settings "1.234,5" stops at the dot and fails.
bool TryStrToFloat(const QString &text, double &out, const FormatSettings &fs)
{
    const QString t = text.trimmed();
    QString norm;
    qsizetype i = 0;
    const qsizetype n = t.size();
    auto digits = [&]() {
        qsizetype k = 0;
        while (i < n && t.at(i).unicode() >= u'0' && t.at(i).unicode() <= u'9') {
            norm += t.at(i++);
            ++k;
        }
        return k;
    };
    if (i < n && (t.at(i) == u'+' || t.at(i) == u'-'))
        norm += t.at(i++);
    qsizetype mant = digits();
    if (i < n && t.at(i) == fs.decimalSeparator) {
        norm += u'.';
        ++i;
        mant += digits();
    }
    // A digit is needed on at least one side of the separator, so a lone sign or separator is
    // refused.
    if (mant == 0)
        return false;
    if (i < n && (t.at(i) == u'e' || t.at(i) == u'E')) {
        norm += u'e';
        ++i;
        if (i < n && (t.at(i) == u'+' || t.at(i) == u'-'))
            norm += t.at(i++);
        if (digits() == 0)
            return false;
    }
    if (i != n)
        return false;
    bool ok = false;
    // norm now uses '.' whatever the settings say, hence the C locale.
    const double v = QLocale::c().toDouble(norm, &ok);
    if (!ok)
        return false;
    out = v;
    return true;
}

double StrToFloat(const QString &text, const FormatSettings &fs)
{
    double v = 0;
    if (!TryStrToFloat(text, v, fs))
        throw EConvertError(QStringLiteral("'%1' ist kein gültiger Gleitkommawert").arg(text));
    return v;
}

// Accepts a sign followed by decimal digits, or by hexadecimal digits after '$' or "0x": "-$1F"
// gives -31.
bool TryStrToInt(const QString &text, int64_t &out)
{
    QString t = text.trimmed();
    bool neg = false;
    if (!t.isEmpty() && (t.at(0) == u'-' || t.at(0) == u'+')) {
        neg = t.at(0) == u'-';
        t.remove(0, 1);
    }
    int base = 10;
    if (t.startsWith(u'$')) {
        base = 16;
        t.remove(0, 1);
    } else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        t.remove(0, 2);
    }
    if (t.isEmpty())
        return false;
    // With sign and prefix removed, only digits may remain. This refuses a second sign, as in
    // "--5", and inner blanks before toLongLong() sees them.
    for (const QChar c : t)
        if (!(c.unicode() < 128 && (c.isDigit() || (base == 16 && QStringLiteral("abcdefABCDEF").contains(c)))))
            return false;
    bool ok = false;
    // Reads the magnitude without its sign; one above the largest int64_t fails here. Since v
    // can't be negative, negating it below can't overflow.
    const qint64 v = t.toLongLong(&ok, base);
    if (!ok)
        return false;
    out = neg ? -v : v;
    return true;
}

int64_t StrToInt(const QString &text)
{
    int64_t v = 0;
    if (!TryStrToInt(text, v))
        throw EConvertError(QStringLiteral("'%1' ist kein gültiger Integerwert").arg(text));
    return v;
}

// Text that can't be read gives def instead of an exception, and that includes empty text and
// numbers out of range.
int64_t StrToIntDef(const QString &text, int64_t def)
{
    int64_t v = 0;
    return TryStrToInt(text, v) ? v : def;
}

} // namespace kv

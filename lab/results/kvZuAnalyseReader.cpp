/*
 * Turns the bytes of a laboratory file into values, line by line. The text is decoded and split, a
 * line has to match the fixed length and start of its kind, and its columns are then cut out by
 * position. A matching line is counted and ends up either among the values or among the rejected
 * lines with a reason, so both lists together add up to the counter.
 */
#include "lab/results/kvZuAnalyseReader.h"

#include "platform/core/kv_ansi.h"

namespace fm_ZuAnalyseImport {

namespace {

// Delphi's StrToInt: leading blanks and a sign, then digits to the end
std::optional<int> integerAsItStands(const QString &s)
{
    int i = 0;
    while (i < s.size() && s[i] == QLatin1Char(' '))
        ++i;
    bool neg = false;
    if (i < s.size() && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+')))
        neg = s[i++] == QLatin1Char('-');
    // Blanks or a sign alone are no number.
    if (i == s.size())
        return std::nullopt;
    int v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < QLatin1Char('0') || s[i] > QLatin1Char('9'))
            return std::nullopt;
        // Overflow is not tested; the callers pass three or six characters, which always fit.
        v = v * 10 + (s[i].unicode() - '0');
    }
    return neg ? -v : v;
}

// Leading blanks stay, only the padding at the end goes.
QString trimRight(const QString &s)
{
    int n = s.size();
    while (n > 0 && s[n - 1].isSpace())
        --n;
    return s.left(n);
}

// "ddmmyy" for six characters, else the short date "dd.mm.yy", both fixed to the German form
std::optional<QDate> dateOf(const QString &text)
{
    QString s = text;
    // Without the dots the length decides on the form: "05.03.24" becomes six digits, "05.03.2024"
    // eight with a full year.
    s.remove(QLatin1Char('.'));
    if (s.size() != 6 && s.size() != 8)
        return std::nullopt;
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    const int day = s.left(2).toInt(), month = s.mid(2, 2).toInt();
    int year = s.mid(4).toInt();
    // Two-digit years turn at 80: 79 becomes 2079 and 80 becomes 1980.
    if (s.size() == 6)
        year += year < 80 ? 2000 : 1900;
    const QDate d(year, month, day);
    return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
}

// CR, LF and the pair CR LF each end one line. Empty lines are kept, since the line numbers
// reported later are counted from this list.
QStringList splitLines(const QByteArray &data)
{
    const QString text = kv::fromAnsi(data);
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines << text.mid(start, i - start);
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                ++i;
            start = i + 1;
        }
    }
    // A break at the very end does not produce another empty line.
    if (start < text.size())
        lines << text.mid(start);
    return lines;
}

} // namespace

// An index other than kHarnstoff counts as clostridia, here as in the functions below.
QString KindCaption(int index)
{
    return index == kHarnstoff ? QStringLiteral("Harnstoff (Autoanalyzer)") : QStringLiteral("Clostridien");
}

QString KindExt(int index) { return index == kHarnstoff ? QStringLiteral("ar0") : QStringLiteral("clo"); }
int KindArt(int index) { return index == kHarnstoff ? 10 : 14; }

TDatei ReadFile(int kind, const QByteArray &data)
{
    TDatei out;
    const QStringList lines = splitLines(data);
    for (int n = 0; n < lines.size(); ++n) {
        const QString &l = lines[n];
        TWert w;
        w.Zeile = n + 1;
        w.ART = KindArt(kind);
        std::optional<int> value;
        if (kind == kHarnstoff) {
            if (l.size() != 124 || !l.startsWith(QLatin1String("20001")))
                continue;
            ++out.Gelesen;
            // Leading blanks are accepted, but a blank after the digits rejects the line: " 25" is
            // 25, "25 " is no value.
            value = integerAsItStands(l.mid(105, 3));
            if (!value) {
                out.Verworfen.emplace_back(w.Zeile, QStringLiteral("kein Harnstoffwert"));
                continue;
            }
            const auto d = dateOf(l.mid(11, 6));
            if (!d) {
                out.Verworfen.emplace_back(w.Zeile, QStringLiteral("ungültiges P-Datum \"%1\"").arg(l.mid(11, 6)));
                continue;
            }
            w.PDATUM = *d;
            w.BARCODE = trimRight(l.mid(54, 8));
        } else {
            // The length is tested first so that l[0] exists. isDigit also accepts digits of other
            // scripts, hence the upper limit '9'.
            if (l.size() != 40 || !l[0].isDigit() || l[0].unicode() > '9')
                continue;
            ++out.Gelesen;
            value = l[0].unicode() - '0';
            const auto d = dateOf(l.mid(13, 8));
            if (!d) {
                out.Verworfen.emplace_back(w.Zeile, QStringLiteral("ungültiges P-Datum \"%1\"").arg(l.mid(13, 8)));
                continue;
            }
            w.PDATUM = *d;
            // A supplier number that cannot be read becomes 0 and does not reject the line; for
            // urea the field stays empty.
            w.LIEF_NUMMER = integerAsItStands(trimRight(l.mid(6, 6))).value_or(0);
            w.BARCODE = trimRight(l.mid(32, 8));
        }
        // Rejected lines use up a number as well: if the second of three is rejected, the values
        // get 1 and 3.
        w.ID = out.Gelesen;
        w.WERT = *value;
        out.Werte.push_back(w);
    }
    return out;
}

} // namespace fm_ZuAnalyseImport

/*
 * Cuts, pads, counts, splits, joins and converts text without keeping state between calls. Results
 * come back as new values, except where the splitting routines and ReplaceAllIn() write into the
 * caller's parameters. SplitCsvLine() builds on trimBlanks() and, when asked, on
 * OemUmlautsToAnsi(); the number routines take their separators from the kv settings.
 */
#include "foundation/HVS_Str.h"

#include "platform/core/kv_format.h"

namespace HVS_Str {

namespace {

// Trims like the rest of the system: every character up to the blank counts as white space.
QString trimBlanks(const QString &s)
{
    // Unlike QString::trimmed(), this also drops control characters such as NUL and keeps a
    // no-break space (U+00A0).
    qsizetype first = 0;
    qsizetype last = s.size();
    while (first < last && s.at(first).unicode() <= u' ')
        ++first;
    while (last > first && s.at(last - 1).unicode() <= u' ')
        --last;
    return s.mid(first, last - first);
}

} // namespace

bool IsInteger(const QString &S)
{
    // Checks the form only: a text of forty digits passes although it fits no int.
    if (S.isEmpty())
        return false;
    for (qsizetype i = 0; i < S.size(); ++i) {
        const QChar c = S.at(i);
        if (c >= u'0' && c <= u'9')
            continue;
        if (i == 0 && (c == u'+' || c == u'-'))
            continue;
        return false;
    }
    return true;
}

QString RightStr(const QString &S, int Count)
{
    // QString::right() returns the whole text for a negative count, so such counts are caught
    // here.
    return Count <= 0 ? QString() : S.right(Count);
}

QString LeftStr(const QString &S, int Count)
{
    return Count <= 0 ? QString() : S.left(Count);
}

QString PadRight(const QString &S, int N)
{
    return S.leftJustified(N, u' ');
}

QString PadZeroLeft(const QString &S, int N)
{
    return S.rightJustified(N, u'0');
}

QString TrimLeadingZeros(const QString &S)
{
    qsizetype i = 0;
    while (i < S.size() && S.at(i) == u'0')
        ++i;
    return S.mid(i);
}

QString RepeatChar(QChar C, int N)
{
    return N < 1 ? QString() : QString(N, C);
}

QString ReplaceChar(const QString &S, QChar Old, QChar New)
{
    QString r = S;
    return r.replace(Old, New);
}

QString DeleteChar(QChar C, const QString &S)
{
    QString r = S;
    return r.remove(C);
}

QString RemoveChars(const QString &Set, const QString &S)
{
    QString r;
    r.reserve(S.size());
    for (QChar c : S)
        if (!Set.contains(c))
            r.append(c);
    return r;
}

int CountChar(QChar C, const QString &S)
{
    return int(S.count(C));
}

int PosOfNthChar(QChar C, const QString &S, int N)
{
    if (N < 1)
        return 0;
    // N counts down at each hit: for the second ";" in "a;b;c" it reaches 0 at index 3, returned
    // as 4.
    for (qsizetype i = 0; i < S.size(); ++i)
        if (S.at(i) == C && --N == 0)
            return int(i + 1);
    return 0;
}

QString GetField(QChar Sep, const QString &S, int N)
{
    if (N < 0)
        return QString();
    // Each round moves start behind the next separator; N = 1 in "a;b;c" gives start 2 and end 3,
    // hence "b".
    qsizetype start = 0;
    for (int k = 0; k < N; ++k) {
        const qsizetype p = S.indexOf(Sep, start);
        if (p < 0)
            return QString();
        start = p + 1;
    }
    const qsizetype end = S.indexOf(Sep, start);
    return end < 0 ? S.mid(start) : S.mid(start, end - start);
}

void SplitAt(const QString &S, QString &Before, QString &After, const QString &Delimiter)
{
    const qsizetype p = Delimiter.isEmpty() ? -1 : S.indexOf(Delimiter);
    if (p < 0) {
        Before = S;
        After = S;
        return;
    }
    const QString whole = S; // S may be Before or After itself
    Before = whole.left(p);
    After = whole.mid(p + Delimiter.size());
}

void SplitToList(const QString &S, QStringList &List, QChar Sep, const QString &Quotes)
{
    List.clear();
    // A Quotes text of any length other than two is ignored and the plain split below runs.
    if (Quotes.size() == 2) {
        const QChar open = Quotes.at(0);
        const QChar close = Quotes.at(1);
        bool inside = false;
        QString piece;
        for (QChar c : S) {
            if (c == open)
                inside = true;
            else if (c == close)
                inside = false;
            if (c == Sep && !inside) {
                List.append(piece);
                piece.clear();
            } else {
                piece.append(c);
            }
        }
        if (!piece.isEmpty())
            List.append(piece);
        return;
    }
    // Empty pieces in the middle are kept: "a;;b;" gives "a", "" and "b".
    qsizetype start = 0;
    for (qsizetype p = S.indexOf(Sep); p >= 0; p = S.indexOf(Sep, start)) {
        List.append(S.mid(start, p - start));
        start = p + 1;
    }
    if (start < S.size())
        List.append(S.mid(start));
}

void SplitCsvLine(const QString &Line, QStringList &List, QChar QuoteChar, QChar Sep, bool OemFix)
{
    List.clear();
    const QString line = trimBlanks(Line);
    if (line.isEmpty())
        return;

    auto addField = [&](const QString &raw) {
        // Blanks are trimmed before the quotes are removed, so blanks inside the quotes survive.
        QString field = trimBlanks(raw);
        if (OemFix)
            field = OemUmlautsToAnsi(field);
        if (field.size() > 1 && field.at(0) == QuoteChar) {
            field.remove(0, 1);
            // An unclosed quote keeps its last character.
            if (field.endsWith(QuoteChar))
                field.chop(1);
        }
        List.append(field);
    };

    bool inside = false;
    qsizetype start = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        // A doubled quote flips the state twice and so leaves it as it was; inside a field both
        // characters stay.
        if (c == QuoteChar)
            inside = !inside;
        else if (c == Sep && !inside) {
            addField(line.mid(start, i - start));
            start = i + 1;
        }
    }
    // A separator at the end of the line adds no empty field: "a;b;" gives two fields.
    if (start < line.size())
        addField(line.mid(start));
}

QString JoinLines(const QStringList &List, const QString &Sep)
{
    qsizetype n = List.size();
    // Only the end is cut; blank lines in between remain and keep their separators.
    while (n > 0 && trimBlanks(List.at(n - 1)).isEmpty())
        --n;
    return List.mid(0, n).join(Sep);
}

QString JoinWithSep(const QString &A, const QString &B, const QString &Sep)
{
    if (A.isEmpty() || B.isEmpty())
        return A + B;
    return A + Sep + B;
}

bool Contains(const QString &S, const QString &Sub)
{
    return S.contains(Sub);
}

void ReplaceAllIn(const QString &Old, const QString &New, QString &S)
{
    // An empty Old would make QString::replace() insert New around every character.
    if (!Old.isEmpty())
        S.replace(Old, New, Qt::CaseSensitive);
}

double StrToFloatDefPoint(const QString &S, double Default)
{
    // Text with a blank or control character at either end counts as malformed and is not trimmed.
    if (S.isEmpty() || S.front().unicode() <= u' ' || S.back().unicode() <= u' ')
        return Default;
    QString s = S;
    const qsizetype comma = s.indexOf(u',');
    if (comma >= 0)
        s[comma] = u'.';
    double v = 0;
    return kv::TryStrToFloat(s, v, kv::invariantSettings()) ? v : Default;
}

QString FixDecimalSeparator(const QString &S)
{
    const QChar own = kv::germanSettings().decimalSeparator;
    return ReplaceChar(S, own == u',' ? u'.' : u',', own);
}

QString IntsToStr(std::initializer_list<int> Values)
{
    // The explicit QList picks the other overload; passing Values on as it is would call this one
    // again without end.
    return IntsToStr(QList<int>(Values));
}

QString IntsToStr(const QList<int> &Values)
{
    QStringList parts;
    parts.reserve(Values.size());
    for (int v : Values)
        parts.append(QString::number(v));
    return parts.join(u';');
}

QString OemUmlautsToAnsi(const QString &S)
{
    QString r = S;
    for (QChar &c : r) {
        // The case values are what Windows-1252 makes of the DOS bytes: "ä" is byte 132 in code
        // page 850 and reads as character 8222. A genuine character with one of these codes is
        // changed too, so the text must really come from DOS.
        switch (c.unicode()) {
        case 129: c = u'ü'; break;
        case 225: c = u'ß'; break;
        case 353: c = u'Ü'; break;
        case 381: c = u'Ä'; break;
        case 8221: c = u'ö'; break;
        case 8222: c = u'ä'; break;
        case 8482: c = u'Ö'; break;
        default: break;
        }
    }
    return r;
}

} // namespace HVS_Str

/*
 * Cuts text or bytes into lines in one pass, with a shared template so that both overloads treat
 * line breaks alike.
 */
#include "platform/core/kv_lines.h"

namespace kv {

namespace {
template <typename Str, typename List, typename Ch>
List split(const Str &text, Ch cr, Ch lf)
{
    List out;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const auto c = text.at(i);
        if (c != cr && c != lf)
            continue;
        out.append(text.mid(start, i - start));
        // "a\r\nb" must give two lines: the LF after a CR is skipped, or it would end an empty
        // line of its own.
        if (c == cr && i + 1 < n && text.at(i + 1) == lf)
            ++i;
        start = i + 1;
    }
    if (start < n)
        out.append(text.mid(start));
    return out;
}
} // namespace

QStringList splitLines(const QString &text) { return split<QString, QStringList>(text, QChar('\r'), QChar('\n')); }

QList<QByteArray> splitLines(const QByteArray &bytes)
{
    return split<QByteArray, QList<QByteArray>>(bytes, '\r', '\n');
}

} // namespace kv

#pragma once
// Lines of text as they come from files and processes of any origin.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace kv {

// Splits at CR LF, LF or a lone CR. A final line break does not make an empty last line;
// an empty input gives no lines.
QStringList splitLines(const QString &text);
QList<QByteArray> splitLines(const QByteArray &bytes);

} // namespace kv

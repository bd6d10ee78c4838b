#pragma once
// Windows-1252, the code page of every "ANSI" file and of the password hash. Qt 6 has no codec
// for it, so the table is our own.
#include <QByteArray>
#include <QString>

namespace kv {

// Characters Windows-1252 cannot hold become '?'.
QByteArray toAnsi(const QString &text);
QString fromAnsi(const QByteArray &bytes);
QString fromAnsi(const char *bytes, qsizetype size);

// The byte for one character, or '?' when it has none.
char ansiByte(QChar c);
QChar ansiChar(unsigned char byte);

} // namespace kv

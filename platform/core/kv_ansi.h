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

// How a text file from outside was written. Windows-1252 is what the laboratory's devices and
// older programs write; a Linux editor writes UTF-8, Windows' Notepad may add a byte-order mark or
// save UTF-16.
enum class TextEncoding { Ansi, Utf8, Utf16 };

struct DecodedText {
    QString text;
    TextEncoding encoding = TextEncoding::Ansi;
    bool byteOrderMark = false;
};

// A UTF-8 byte-order mark is dropped and the rest read as UTF-8; bytes that are valid UTF-8 with
// at least one multi-byte sequence are read as UTF-8 (Windows-1252 text with umlauts practically
// never is); anything else as Windows-1252. UTF-16 (a byte-order mark of either order, or a NUL
// in every second byte) is not read: text stays empty and the caller refuses the file, naming
// encodingName().
DecodedText decodeText(const QByteArray &bytes);
// "UTF-16", "UTF-8" or "Windows-1252", for messages.
QString encodingName(TextEncoding encoding);

} // namespace kv

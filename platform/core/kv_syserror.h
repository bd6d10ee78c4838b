#pragma once
// The one place where the system's own error texts (Qt's and the C library's file errors, the
// network's host errors) become German for the user; they all speak English.
#include <QString>

class QFileDevice;
class QIODevice;

namespace kv {

// Why the operation on the file (or the device over a file) failed, in German ("Datei oder Ordner
// nicht gefunden"); a text it does not know stays as the system gave it. A full disk names the
// file's folder, where room must be made.
QString FileErrorText(const QIODevice &file);
// Writes all of data into file, opened Unbuffered. Qt takes a write that the disk cuts short for a
// success, and loses the cause of a buffered one on its flush: a full disk came out as "Unknown
// error". The rest is written again until it is all written or the system tells why not.
bool WriteAll(QFileDevice &file, const char *data, qint64 size);
QString SystemErrorText(const QString &systemText);
// The German text of an errno code.
QString ErrnoText(int code);
// Whether a failure's text says that the disk is full: the system's words, in English or German,
// also inside another's message (the database engine passes them on).
bool SaysDiskFull(const QString &text);

enum class THostError { NotFound, Refused, Timeout, Other };

// A sentence naming the host that cannot be reached ("Der Rechner „x“ ist unbekannt."); detail
// (the system's text) is added only to the sentence of an error of no known kind.
QString HostErrorText(const QString &host, THostError kind, const QString &detail = {});

} // namespace kv

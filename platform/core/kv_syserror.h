#pragma once
// The one place where the system's own error texts (Qt's and the C library's file errors, the
// network's host errors) become German for the user; they all speak English.
#include <QString>

class QIODevice;

namespace kv {

// Why the operation on the file (or the device over a file) failed, in German ("Datei oder Ordner
// nicht gefunden"), a full disk with the file's folder; an unknown text stays as the system's.
QString FileErrorText(const QIODevice &file);
QString SystemErrorText(const QString &systemText);
// The German text of an errno code.
QString ErrnoText(int code);

enum class THostError { NotFound, Refused, Timeout, Other };

// A sentence naming the host that cannot be reached ("Der Rechner „x“ ist unbekannt."); detail
// (the system's text) is added only to the sentence of an error of no known kind.
QString HostErrorText(const QString &host, THostError kind, const QString &detail = {});

} // namespace kv

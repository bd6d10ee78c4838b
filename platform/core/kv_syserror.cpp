/*
 * Translates system, file and network errors into German messages. One table of errno codes serves
 * two lookups: ErrnoText searches it by code, while SystemErrorText goes through a hash keyed by
 * the texts that the system gives for those codes. FileErrorText builds on SystemErrorText and
 * adds the folder when the disk is full; HostErrorText stands alone and words its message from the
 * kind of failure.
 */
#include "platform/core/kv_syserror.h"
#include "platform/core/kv_filewrite.h"

#include <QFileDevice>
#include <QFileInfo>
#include <QHash>

#include <cerrno>

namespace kv {

namespace {

const std::pair<int, const char *> kCodes[] = {
    {ENOENT, "Datei oder Ordner nicht gefunden"},
    {EACCES, "Keine Berechtigung"},
    {EPERM, "Die Aktion ist nicht erlaubt"},
    {ENOSPC, "Auf dem Datenträger ist kein Platz mehr"},
    {EDQUOT, "Der zugeteilte Speicherplatz ist erschöpft"},
    {EROFS, "Der Datenträger ist schreibgeschützt"},
    {EISDIR, "Das ist ein Ordner, keine Datei"},
    {ENOTDIR, "Ein Teil des Pfades ist kein Ordner"},
    {EEXIST, "Die Datei gibt es schon"},
    {EMFILE, "Zu viele offene Dateien"},
    {ENFILE, "Zu viele offene Dateien im System"},
    {EIO, "Fehler beim Lesen oder Schreiben des Datenträgers"},
    {EBUSY, "Die Datei oder das Gerät ist belegt"},
    {ENAMETOOLONG, "Der Dateiname ist zu lang"},
    {ELOOP, "Zu viele symbolische Verknüpfungen (eine Schleife)"},
    {ETXTBSY, "Die Datei wird gerade ausgeführt"},
    {ENODEV, "Das Gerät gibt es nicht"},
    {EADDRINUSE, "Die Adresse ist schon belegt"},
    {EADDRNOTAVAIL, "Die Adresse ist auf diesem Rechner nicht verfügbar"},
    {ECONNREFUSED, "Die Verbindung wurde abgelehnt"},
    {ETIMEDOUT, "Zeitüberschreitung der Verbindung"},
    {ENETUNREACH, "Das Netz ist nicht erreichbar"},
    {EHOSTUNREACH, "Der Rechner ist nicht erreichbar"},
};

// Keyed by the text Qt makes of the code (its own for a few, the C library's for the rest).
const QHash<QString, QString> &germanTexts()
{
    // Built once at the first call, so the keys keep the language the system's texts had then; a
    // text in another language is not matched.
    static const QHash<QString, QString> texts = [] {
        QHash<QString, QString> t;
        for (const auto &[code, german] : kCodes)
            t.insert(qt_error_string(code), QString::fromUtf8(german));
        // Qt's own texts without a code
        t.insert(QStringLiteral("file to open is a directory"), QStringLiteral("Das ist ein Ordner, keine Datei"));
        t.insert(QStringLiteral("Filename refers to a directory"), QStringLiteral("Das ist ein Ordner, keine Datei"));
        t.insert(QStringLiteral("Device not open"), QStringLiteral("Die Datei ist nicht geöffnet"));
        t.insert(QStringLiteral("Unknown error"), QStringLiteral("Unbekannter Fehler"));
        t.insert(QStringLiteral("Writing canceled by application"), QStringLiteral("Das Schreiben wurde abgebrochen"));
        return t;
    }();
    return texts;
}

} // namespace

QString SystemErrorText(const QString &systemText)
{
    const QString text = systemText.trimmed();
    // "Read error: Permission denied" misses as a whole, then its tail after the last ": " hits
    // and gives "Read error: Keine Berechtigung".
    if (const auto it = germanTexts().constFind(text); it != germanTexts().cend())
        return *it;
    // "Read error: No such file or directory" (libraries put the system's text last)
    if (const qsizetype colon = text.lastIndexOf(QLatin1String(": ")); colon > 0)
        if (const auto it = germanTexts().constFind(text.mid(colon + 2)); it != germanTexts().cend())
            return text.left(colon + 2) + *it;
    // Unknown text comes back trimmed but untranslated, so its detail is not lost.
    return text;
}

QString ErrnoText(int code)
{
    // Compares the codes themselves, so a match does not depend on the wording or language of the
    // system's text.
    for (const auto &[c, german] : kCodes)
        if (c == code)
            return QString::fromUtf8(german);
    return qt_error_string(code);
}

QString FileErrorText(const QIODevice &file)
{
    const QString text = SystemErrorText(file.errorString());
    const auto *onDisk = qobject_cast<const QFileDevice *>(&file);
    // SaysDiskFull is given the text after translation, not the raw errorString(). Devices that
    // are no files, and files without a name, have no folder to show.
    if (!onDisk || onDisk->fileName().isEmpty() || !SaysDiskFull(text))
        return text;
    // Both values go in with one arg call, so a "%1" or "%2" inside the path stays as it is.
    return QStringLiteral("%1 (Ordner \"%2\")").arg(text, QFileInfo(onDisk->fileName()).absolutePath());
}

QString HostErrorText(const QString &host, THostError kind, const QString &detail)
{
    switch (kind) {
    case THostError::NotFound:
        return QStringLiteral("Der Rechner „%1“ ist unbekannt: stimmt sein Name, besteht eine Verbindung ins Netz?").arg(host);
    case THostError::Refused:
        return QStringLiteral("Der Rechner „%1“ nimmt keine Verbindung an: läuft der Dienst, stimmt der Port?").arg(host);
    case THostError::Timeout:
        return QStringLiteral("Der Rechner „%1“ antwortet nicht.").arg(host);
    case THostError::Other:
        break;
    }
    // The three specific kinds have returned above without using detail; an empty one drops the
    // brackets.
    return detail.isEmpty() ? QStringLiteral("Der Rechner „%1“ ist nicht erreichbar.").arg(host)
                            : QStringLiteral("Der Rechner „%1“ ist nicht erreichbar (%2).").arg(host, detail);
}

} // namespace kv

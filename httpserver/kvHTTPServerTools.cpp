#include "httpserver/kvHTTPServerTools.h"

#include "platform/core/kv_error.h"
#include "platform/core/kv_syserror.h"
#include "platform/net/kv_http_server.h"

#include <QFile>
#include <QSet>
#include <QSettings>

#include <cerrno>
#include <sys/stat.h>

namespace kvHTTPServerTools {

namespace {

int strictInt(const QSettings &ini, const QString &name, int def, int lo, int hi)
{
    if (!ini.contains(name))
        return def;
    bool ok = false;
    const int value = ini.value(name).toString().trimmed().toInt(&ok);
    if (!ok || value < lo || value > hi)
        throw kv::Exception(QStringLiteral("Der Wert %1 in %2 ist keine ganze Zahl von %3 bis %4: der Server startet nicht")
                                .arg(name, ini.fileName())
                                .arg(lo)
                                .arg(hi));
    return value;
}

// The lines as the INI reader takes them: a CR alone ends a line there, too.
QList<QByteArray> iniLines(QByteArray raw)
{
    return raw.replace('\r', '\n').split('\n');
}

struct IniKeyLine {
    QByteArray name; // trimmed
    QByteArray value;
    bool cutAtSemicolon = false; // the reader took the rest of the line for a comment
};

// The "name=value" lines of an INI file as QSettings splits them: after a UTF-8 byte-order mark, a
// line ends at a line break or a ";" outside quotes, a ";" that begins a line makes it a comment,
// and a backslash takes the next character (a quote, a ";", a line break) as the line's own,
// within quotes or not.
QList<IniKeyLine> iniKeyLines(QByteArray data)
{
    if (data.startsWith("\xef\xbb\xbf"))
        data = data.mid(3);
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    QList<IniKeyLine> lines;
    const qsizetype n = data.size();
    qsizetype pos = 0;
    while (pos < n) {
        qsizetype start = pos;
        while (start < n && isSpace(data.at(start)))
            ++start;
        qsizetype i = start, eq = -1;
        bool quoted = false;
        while (i < n) {
            const char c = data.at(i++);
            if (c == '=') {
                if (!quoted && eq < 0)
                    eq = i - 1;
            } else if (c == '\n' || c == '\r') {
                if (!quoted) {
                    --i;
                    break;
                }
            } else if (c == '\\') {
                if (i < n) {
                    const char next = data.at(i++);
                    if (i < n && ((next == '\n' && data.at(i) == '\r') || (next == '\r' && data.at(i) == '\n')))
                        ++i;
                }
            } else if (c == '"') {
                quoted = !quoted;
            } else if (c == ';') {
                if (i == start + 1) {
                    while (i < n && data.at(i) != '\n' && data.at(i) != '\r')
                        ++i;
                    while (i < n && isSpace(data.at(i)))
                        ++i;
                    start = i;
                } else if (!quoted) {
                    --i;
                    break;
                }
            }
        }
        pos = i;
        if (i == start)
            break;
        if (eq < 0 || data.at(start) == '[')
            continue;
        lines.append({data.mid(start, eq - start).trimmed(), data.mid(eq + 1, i - eq - 1), i < n && data.at(i) == ';'});
    }
    return lines;
}

// A name of the INI file as the reader takes it: "%XX" and "%UXXXX" stand for that character and
// a backslash for "/", so that "%50ort" is "Port".
QString iniName(const QByteArray &raw)
{
    const QString text = QString::fromUtf8(raw.trimmed());
    QString out;
    for (qsizetype i = 0; i < text.size();) {
        const QChar ch = text.at(i);
        if (ch == QLatin1Char('\\')) {
            out += QLatin1Char('/');
            ++i;
            continue;
        }
        if (ch != QLatin1Char('%') || i == text.size() - 1) {
            out += ch;
            ++i;
            continue;
        }
        const qsizetype first = text.at(i + 1) == QLatin1Char('U') ? i + 2 : i + 1;
        const qsizetype digits = first == i + 2 ? 4 : 2;
        bool ok = false;
        const ushort code = first + digits <= text.size() ? text.mid(first, digits).toUShort(&ok, 16) : 0;
        if (!ok) {
            out += ch;
            ++i;
            continue;
        }
        out += QChar(code);
        i = first + digits;
    }
    return out;
}

} // namespace

TSetupRec ReadSetup(const QString &FileName, bool Required)
{
    TSetupRec setup;
    // Every interface only when the file says so, with or without a file.
    setup.ListenAddress = QStringLiteral("127.0.0.1");
    // A file the process cannot see is not a missing one: only "does not exist" gives defaults.
    struct stat info {};
    if (::stat(QFile::encodeName(FileName).constData(), &info) != 0) {
        const int error = errno;
        if (!Required && (error == ENOENT || error == ENOTDIR)) {
            setup.FromDefaults = true;
            return setup;
        }
        throw kv::Exception(QStringLiteral("Die Einstellungen %1 können nicht gelesen werden: %2: der Server startet nicht")
                                .arg(FileName, kv::ErrnoText(error)));
    }
    QFile file(FileName);
    if (!S_ISREG(info.st_mode) || !file.open(QIODevice::ReadOnly))
        throw kv::Exception(QStringLiteral("Die Einstellungen %1 können nicht gelesen werden: %2: der Server startet nicht")
                                .arg(FileName, S_ISREG(info.st_mode) ? kv::FileErrorText(file) : QStringLiteral("keine Datei")));
    const QByteArray raw = file.readAll();
    file.close();
    // The INI reader takes UTF-8: a file saved as UTF-16 would be read as names with NULs in them.
    if (raw.startsWith("\xff\xfe") || raw.startsWith("\xfe\xff") || raw.contains('\0'))
        throw kv::Exception(QStringLiteral("Die Einstellungen %1 sind in UTF-16 (oder binär) gespeichert: speichern Sie sie bitte "
                                           "als UTF-8: der Server startet nicht").arg(FileName));
    // The INI reader takes the last of two lines of one name in silence; which one was meant is
    // not for the server to guess.
    {
        QSet<QString> seen;
        QString section;
        for (QByteArray line : iniLines(raw)) {
            line = line.trimmed();
            if (line.startsWith("\xef\xbb\xbf"))
                line = line.mid(3).trimmed();
            if (line.startsWith('[')) {
                const QByteArray name = line.mid(1, line.indexOf(']') - 1).trimmed();
                section = name.compare("general", Qt::CaseInsensitive) == 0 ? QString()
                          : name.compare("%general", Qt::CaseInsensitive) == 0
                              ? QString::fromUtf8(name.mid(1)) + QLatin1Char('/')
                              : iniName(name) + QLatin1Char('/');
                continue;
            }
            const qsizetype eq = line.indexOf('=');
            if (eq <= 0 || line.startsWith(';'))
                continue;
            // compared as the reader finally reads them
            const QString key = section + iniName(line.left(eq));
            if (seen.contains(key))
                throw kv::Exception(QStringLiteral("Der Eintrag %1 steht zweimal in %2: der Server startet nicht").arg(key, FileName));
            seen.insert(key);
        }
    }
    const QSettings ini(FileName, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError)
        throw kv::Exception(QStringLiteral("Die Einstellungen %1 können nicht gelesen werden").arg(FileName));
    // A file that names nothing (an editor's truncation) would start on defaults nobody chose.
    const QStringList keys = ini.allKeys();
    if (keys.isEmpty())
        throw kv::Exception(QStringLiteral("Die Einstellungen %1 nennen keinen Wert: der Server startet nicht").arg(FileName));
    // A name the server does not know, also one in other case, would be passed over in silence and
    // its default taken: "listenaddress=" would open every interface.
    for (const QString &key : keys) {
        if (KnownKeys().contains(key))
            continue;
        for (const QString &known : KnownKeys())
            if (known.compare(key, Qt::CaseInsensitive) == 0)
                throw kv::Exception(QStringLiteral("Der Eintrag %1 in %2 ist unbekannt; gemeint ist wohl %3 (Groß- und "
                                                   "Kleinschreibung zählen): der Server startet nicht")
                                        .arg(key, FileName, known));
        throw kv::Exception(QStringLiteral("Der Eintrag %1 in %2 ist unbekannt: der Server startet nicht").arg(key, FileName));
    }
    // A value with a comma reads as a list unless quoted; either way it is the text as written.
    auto text = [&ini](const QString &name, const QString &def) {
        if (!ini.contains(name))
            return def;
        const QVariant v = ini.value(name);
        return v.typeId() == QMetaType::QStringList ? v.toStringList().join(QLatin1Char(',')) : v.toString();
    };
    // Port 0 would listen on whatever port the system hands out, which no client knows.
    setup.Port = strictInt(ini, QStringLiteral("Port"), setup.Port, 1, 65535);
    setup.ListenAddress = text(QStringLiteral("ListenAddress"), setup.ListenAddress).trimmed();
    // Empty, "0" or "127.1" would each open something nobody wrote out: every interface, or a
    // guess of the system's address parser.
    if (ini.contains(QStringLiteral("ListenAddress")) && !kv::net::isStrictAddress(setup.ListenAddress))
        throw kv::Exception(QStringLiteral("Der Wert ListenAddress in %1 ist keine ganz ausgeschriebene IP-Adresse (etwa "
                                           "127.0.0.1, oder 0.0.0.0 und :: für alle Schnittstellen): der Server startet nicht")
                                .arg(FileName));
    // The INI reader ends a value at ";" outside quotes (a comment): the rest would be dropped in
    // silence, a listen address of a list, a password or a folder cut short. Quoted, it is the
    // value's own.
    for (const IniKeyLine &line : iniKeyLines(raw)) {
        if (line.name == "TrustedProxies" && (line.cutAtSemicolon || line.value.contains(';')))
            throw kv::Exception(QStringLiteral("TrustedProxies in %1 enthält ein Semikolon: trennen Sie die Einträge mit "
                                               "Kommas: der Server startet nicht").arg(FileName));
        if (line.cutAtSemicolon)
            throw kv::Exception(QStringLiteral("Der Wert %1 in %2 enthält ein Semikolon ohne Anführungszeichen, das den Rest "
                                               "des Werts zum Kommentar machte: schreiben Sie den Wert in Anführungszeichen "
                                               "(%1=\"...\") oder einen Kommentar in eine eigene Zeile: der Server startet nicht")
                                    .arg(iniName(line.name), FileName));
    }
    for (const QString &proxy : text(QStringLiteral("TrustedProxies"), QString()).split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (!proxy.trimmed().isEmpty()) {
            // A host name or a typing error would be ignored in silence: the start stops instead.
            if (!kv::net::isAddressOrRange(proxy))
                throw kv::Exception(QStringLiteral("Der Eintrag %1 von TrustedProxies in %2 ist weder eine Adresse noch ein "
                                                   "Adressbereich (etwa 10.0.0.0/8): der Server startet nicht")
                                        .arg(proxy.trimmed(), FileName));
            if (kv::net::isEveryAddress(proxy))
                setup.Warnings << QStringLiteral("Warnung: TrustedProxies in %1 enthält %2: jeder Client kann mit "
                                                 "X-Forwarded-For eine Adresse angeben, die Sperren nach falschen Anmeldungen "
                                                 "greifen dann nicht").arg(FileName, proxy.trimmed());
            setup.TrustedProxies << proxy.trimmed();
        }
    setup.SSLKey = text(QStringLiteral("SSL-KEY"), QString());
    setup.SSLCert = text(QStringLiteral("SSL-CERT"), QString());
    setup.dbServer = text(QStringLiteral("dbServer"), setup.dbServer);
    setup.dbName = text(QStringLiteral("dbName"), setup.dbName);
    // No superuser and no built-in password: what the file does not name comes from the Firebird
    // client's environment (ISC_USER, ISC_PASSWORD), or the login fails.
    setup.dbUser = text(QStringLiteral("dbUser"), QString());
    setup.dbPassword = text(QStringLiteral("dbPassword"), QString());
    setup.StartDir = text(QStringLiteral("StartDir"), QString());
    setup.SessionLimit = strictInt(ini, QStringLiteral("SessionLimit"), setup.SessionLimit, 1, 1000000000);
    setup.MaxSessions = strictInt(ini, QStringLiteral("MaxSessions"), setup.MaxSessions, 1, 10000000);
    setup.MaxSessionsPerUser = strictInt(ini, QStringLiteral("MaxSessionsPerUser"), setup.MaxSessionsPerUser, 1, 10000);
    setup.SearchCache = strictInt(ini, QStringLiteral("SearchCache"), setup.SearchCache, 0, 3600);
    setup.SecureCookie = strictInt(ini, QStringLiteral("SecureCookie"), 0, 0, 1) == 1;
    setup.MaxConnections = strictInt(ini, QStringLiteral("MaxConnections"), setup.MaxConnections, 16, 1000000);
    setup.MaxConnectionsPerAddress = strictInt(ini, QStringLiteral("MaxConnectionsPerAddress"), setup.MaxConnectionsPerAddress, 0, 1000000);
    return setup;
}

const QStringList &KnownKeys()
{
    static const QStringList keys{"Port",        "ListenAddress",  "TrustedProxies", "SSL-KEY",           "SSL-CERT",
                                  "dbServer",    "dbName",         "dbUser",         "dbPassword",        "StartDir",
                                  "SessionLimit", "MaxSessions",   "MaxSessionsPerUser", "SearchCache",   "SecureCookie",
                                  "MaxConnections", "MaxConnectionsPerAddress"};
    return keys;
}

} // namespace kvHTTPServerTools

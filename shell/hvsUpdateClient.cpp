/*
 * Talks to the update server and looks after a downloaded installer until the program ends.
 * ServerFromIni and FileUrl give the address, Fetch brings the index, ParseIndex picks one file's
 * entry from it and Compare judges the offer. Download then stores the file and checks it against
 * that entry. Both transfers run through get(), which differs for them just in the sink that takes
 * the bytes. The kept installer's path is process-wide state: SetKeptInstaller stores it and
 * RunKeptInstaller uses it up.
 */
#include "shell/hvsUpdateClient.h"

#include "foundation/Hvs_ini.h"
#include "foundation/hvs_tools.h"
#include "platform/core/kv_error.h"
#include "platform/core/kv_folders.h"
#include "platform/core/kv_syserror.h"

#include <Poco/Exception.h>
#include <Poco/Net/Context.h>
#include <Poco/Net/HTTPBasicCredentials.h>
#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/Net/HTTPSClientSession.h>
#include <Poco/Net/NetException.h>
#include <Poco/Net/RejectCertificateHandler.h>
#include <Poco/Net/SSLManager.h>
#include <Poco/URI.h>

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <memory>
#include <mutex>

namespace hvsUpdateClient {

namespace {

const QString kSection = QStringLiteral("Online-Update");

// A function-local static is built at first use, so the path does not depend on the order in which
// static objects of other files are initialised.
QString &kept()
{
    static QString path;
    return path;
}

// Poco's SSL manager is shared by the whole process, so it is set up once, at the first https
// address. If the setup throws, call_once stays open and the next call tries again.
void initSsl()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Poco::Net::initializeSSL();
        // Certificates are checked against the system's authorities; a failed check is refused,
        // never asked about.
        Poco::Net::Context::Ptr ctx = new Poco::Net::Context(Poco::Net::Context::TLS_CLIENT_USE, "",
                                                             Poco::Net::Context::VERIFY_RELAXED, 9, true);
        Poco::Net::SSLManager::instance().initializeClient(nullptr, new Poco::Net::RejectCertificateHandler(false),
                                                           ctx);
    });
}

// Builds a session that is not yet connected; the connection opens with the first request. Proxy
// and timeouts must therefore be set here, as Poco refuses a proxy change on a connected session.
// A scheme other than http or https raises an exception.
std::unique_ptr<Poco::Net::HTTPClientSession> openSession(const TServer &server, const Poco::URI &uri)
{
    std::unique_ptr<Poco::Net::HTTPClientSession> s;
    if (uri.getScheme() == "https") {
        initSsl();
        s = std::make_unique<Poco::Net::HTTPSClientSession>(uri.getHost(), uri.getPort(),
                                                            Poco::Net::SSLManager::instance().defaultClientContext());
    } else if (uri.getScheme() == "http") {
        s = std::make_unique<Poco::Net::HTTPClientSession>(uri.getHost(), uri.getPort());
    } else {
        throw kv::Exception(QStringLiteral("Die Adresse des Update-Servers ist ungültig: %1")
                                .arg(QString::fromStdString(uri.toString())));
    }
    if (server.Proxy.Use)
        s->setProxy(server.Proxy.Host.toStdString(), Poco::UInt16(server.Proxy.Port));
    // The limits are 1 second for connecting and 30 seconds each for sending and receiving. The 30
    // seconds apply to a single wait on the socket, not to the whole download.
    s->setTimeout(Poco::Timespan(1, 0), Poco::Timespan(30, 0), Poco::Timespan(30, 0));
    return s;
}

// Poco's English host errors as the German sentence naming the host.
QString hostError(const QString &url, const Poco::Exception &e)
{
    const QString host = QString::fromStdString(Poco::URI(url.toStdString()).getHost());
    if (dynamic_cast<const Poco::Net::HostNotFoundException *>(&e) || dynamic_cast<const Poco::Net::NoAddressFoundException *>(&e))
        return kv::HostErrorText(host, kv::THostError::NotFound);
    if (dynamic_cast<const Poco::Net::ConnectionRefusedException *>(&e))
        return kv::HostErrorText(host, kv::THostError::Refused);
    if (dynamic_cast<const Poco::TimeoutException *>(&e))
        return kv::HostErrorText(host, kv::THostError::Timeout);
    // Whatever matched no case above keeps its reason as text. Some Poco exceptions carry no
    // message, and for those displayText() supplies at least the exception's name.
    return kv::HostErrorText(host, kv::THostError::Other, kv::SystemErrorText(QString::fromStdString(e.message().empty() ? e.displayText() : e.message())));
}

// Streams the answer's body to the sink; returns false when the progress cancelled.
void get(const TServer &server, const QString &url, const std::function<void(const char *, std::streamsize)> &sink,
         const TProgress &progress)
{
    // Poco errors from parsing the address, connecting, sending or reading end in the one catch
    // below and become a German kv::Exception. A cancel by the progress function raises kv::EAbort
    // instead.
    try {
        const Poco::URI uri(url.toStdString());
        auto session = openSession(server, uri);
        Poco::Net::HTTPRequest req(Poco::Net::HTTPRequest::HTTP_GET, uri.getPathEtc().empty() ? "/" : uri.getPathEtc(),
                                   Poco::Net::HTTPMessage::HTTP_1_1);
        req.set("Accept", "text/html, */*");
        req.set("User-Agent", "Korvanel");
        Poco::Net::HTTPBasicCredentials(server.User.toStdString(), server.Password.toStdString()).authenticate(req);
        session->sendRequest(req);
        Poco::Net::HTTPResponse resp;
        std::istream &in = session->receiveResponse(resp);
        const int status = resp.getStatus();
        if (status != 200 && status != 300 && status != 301)
            throw kv::Exception(QStringLiteral("Der Update-Server antwortet mit %1 %2")
                                    .arg(status)
                                    .arg(QString::fromStdString(resp.getReason())));
        // The total is for the progress display alone. An answer without a Content-Length header,
        // such as a chunked one, gives -1.
        const qint64 total = resp.hasContentLength() ? qint64(resp.getContentLength64()) : -1;
        qint64 received = 0;
        char buf[16384];
        // The first call comes before a byte of the body is read, so the user can cancel at once
        // and the display learns the total.
        if (progress && !progress(0, total))
            throw kv::EAbort();
        // A short read sets the stream's fail state but still delivers its bytes, so gcount()
        // decides and not the stream. A body of 40000 bytes arrives as 16384, 16384 and 7232, and
        // then the loop ends. A body of 32768 bytes needs a third read that yields 0.
        while (in) {
            in.read(buf, sizeof buf);
            const std::streamsize n = in.gcount();
            if (n <= 0)
                break;
            sink(buf, n);
            received += n;
            if (progress && !progress(received, total))
                throw kv::EAbort();
        }
        session->reset();
    } catch (const Poco::Exception &e) {
        // the message names host and reason, never the credentials
        throw kv::Exception(QStringLiteral("Der Update-Server ist nicht erreichbar. %1").arg(hostError(url, e)));
    }
}

} // namespace

TServer ServerFromIni(const ThvsIniFile &Ini, TChannel Channel)
{
    // Both arrays are indexed by the TChannel value, so their order must follow the enum: 0
    // release, 1 Erprober, 2 Entwickler. A new channel needs an entry in each.
    static const char *const keys[] = {"Server Release", "Server Erprober", "Server Entwickler"};
    static const char *const defaults[] = {"https://update.halvorsted.de", "https://erprober.halvorsted.de",
                                           "https://entwickler.halvorsted.de"};
    TServer s;
    s.BaseUrl = Ini.ReadString(kSection, QLatin1String(keys[Channel]), QLatin1String(defaults[Channel])).trimmed();
    // FileUrl puts its own slash after the base, so trailing ones go here, however many the
    // setting has.
    while (s.BaseUrl.endsWith(QLatin1Char('/')))
        s.BaseUrl.chop(1);
    s.User = Ini.ReadString(kSection, QStringLiteral("Benutzer"), QStringLiteral("updateserver"));
    s.Password = Ini.ReadString(kSection, QStringLiteral("Passwort"), QStringLiteral("kolu58"));
    s.Proxy.Use = Ini.ReadBool(kSection, QStringLiteral("Proxy"), false);
    s.Proxy.Host = Ini.ReadString(kSection, QStringLiteral("HTTP-Proxy"), QString());
    s.Proxy.Port = Ini.ReadInteger(kSection, QStringLiteral("Proxy-Port"), 80);
    return s;
}

QString FileUrl(const TServer &Server, TChannel Channel, const QString &ProductFolder, const QString &FileName)
{
    // The release channel ignores the product folder even when one is given. On the other channels
    // an empty folder is left out, which avoids a double slash.
    if (Channel == chRelease || ProductFolder.isEmpty())
        return Server.BaseUrl + QLatin1Char('/') + FileName;
    return Server.BaseUrl + QLatin1Char('/') + ProductFolder + QLatin1Char('/') + FileName;
}

// Tracks the nesting depth to find direct children of the first "Files" element. With Files at
// depth 2, a File counts at depth 3 and one nested deeper is passed over. The first matching name
// wins. Broken XML ends the loop, and the result has Found false unless the entry came before the
// damage.
TIndexEntry ParseIndex(const QByteArray &Xml, const QString &FileName)
{
    TIndexEntry e;
    QXmlStreamReader r(Xml);
    int filesDepth = -1;
    int depth = 0;
    while (!r.atEnd()) {
        const auto token = r.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            if (filesDepth < 0) {
                if (r.name().compare(QLatin1String("Files"), Qt::CaseInsensitive) == 0)
                    filesDepth = depth;
                continue;
            }
            if (depth == filesDepth + 1 && r.name().compare(QLatin1String("File"), Qt::CaseInsensitive) == 0) {
                const QXmlStreamAttributes a = r.attributes();
                if (a.value(QLatin1String("Name")).toString().compare(FileName, Qt::CaseInsensitive) != 0)
                    continue;
                e.Found = true;
                e.Size = a.value(QLatin1String("Size")).toLongLong();
                // The text must look like "2024/03/05 14:30:00"; anything else gives an invalid
                // date. A missing Size likewise becomes 0 without an error.
                e.Date = QDateTime::fromString(a.value(QLatin1String("Date")).toString().trimmed(),
                                               QStringLiteral("yyyy/MM/dd HH:mm:ss"));
                e.Version = a.value(QLatin1String("Version")).toString().trimmed();
                // Lower case is needed because Download compares this byte for byte with the
                // output of FileSha256, which is lower-case hex.
                e.Sha256 = a.value(QLatin1String("SHA256")).toString().trimmed().toLower().toLatin1();
                return e;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            if (depth == filesDepth)
                return e; // only the first "Files" counts
            --depth;
        }
    }
    return e;
}

// The version decides first, and a positive comparison counts as a newer offer. With equal
// versions and an installed date of 4 May, an offer of 5 May is recommended, one of 4 May possible
// and one of 3 May impossible. An invalid offered date against a valid installed one ends as
// impossible.
TVerdict Compare(const QString &InstalledVersion, const QDate &InstalledDate, const QString &OfferedVersion,
                 const QDate &OfferedDate)
{
    const int c = hvs_tools::CompareVersions(InstalledVersion, OfferedVersion);
    if (c > 0)
        return vdRecommended;
    if (c < 0)
        return vdImpossible;
    if (InstalledDate < OfferedDate)
        return vdRecommended;
    return InstalledDate == OfferedDate ? vdPossible : vdImpossible;
}

// Collects the whole body in memory, which suits a small file such as the index; Download writes
// to disk instead.
QByteArray Fetch(const TServer &Server, const QString &Url, const TProgress &Progress)
{
    QByteArray body;
    get(Server, Url, [&](const char *p, std::streamsize n) { body.append(p, qsizetype(n)); }, Progress);
    return body;
}

QByteArray FileSha256(const QString &Path)
{
    QFile f(Path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash h(QCryptographicHash::Sha256);
    if (!h.addData(&f))
        return {};
    return h.result().toHex();
}

QString Download(const TServer &Server, const QString &Url, const QString &FileName, const TIndexEntry &Entry,
                 const TProgress &Progress)
{
    // The object deletes the folder when it goes out of scope. That covers a failed check as well
    // as an exception from the transfer, so no partial file stays behind.
    QTemporaryDir dir(kv::tempFolder() + QStringLiteral("kvupdate-XXXXXX")); // created 0700
    if (!dir.isValid())
        throw kv::Exception(QStringLiteral("Der temporäre Ordner kann nicht angelegt werden"));
    // Just the last part of the name is used, so "a/b/setup.exe" is stored as "setup.exe" directly
    // in the new folder.
    const QString path = dir.filePath(QFileInfo(FileName).fileName());
    {
        // The inner block closes the file, which flushes its buffer. Without that, the size and
        // checksum below could be taken from an incomplete file.
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw kv::Exception(QStringLiteral("Die Datei %1 kann nicht angelegt werden").arg(path));
        get(Server, Url, [&](const char *p, std::streamsize n) {
            if (f.write(p, qint64(n)) != qint64(n))
                throw kv::Exception(QStringLiteral("Die Datei %1 kann nicht geschrieben werden").arg(path));
        }, Progress);
    }
    // The cheap size test comes first and spares hashing a file of the wrong length. An entry
    // without a checksum fails, and so does a file that cannot be read, since its hash is empty.
    const bool good = QFileInfo(path).size() == Entry.Size && !Entry.Sha256.isEmpty() && FileSha256(path) == Entry.Sha256;
    if (!good)
        return {}; // the folder goes with its file
    // From here on the folder outlives this function, and removing it is up to whoever uses the
    // returned path.
    dir.setAutoRemove(false);
    return path;
}

QString KeptInstaller()
{
    return kept();
}

void SetKeptInstaller(const QString &Path)
{
    kept() = Path;
}

QStringList InstallerCommand(const ThvsIniFile &Ini)
{
    if (kept().isEmpty())
        return {};
    const QString program = Ini.ReadString(kSection, QStringLiteral("Installationsprogramm"), QString()).trimmed();
    if (program.isEmpty())
        return {kept()};
    return {program, kept()};
}

// The command is built before the path is cleared, because InstallerCommand reads that path. The
// path is forgotten even if the start then fails, so a second call returns false.
bool RunKeptInstaller(const ThvsIniFile &Ini)
{
    const QStringList argv = InstallerCommand(Ini);
    if (argv.isEmpty())
        return false;
    SetKeptInstaller(QString());
    // One element means that the download itself is the program, and a newly written file lacks
    // the execute permission on Unix-like systems. A configured program keeps its permissions.
    if (argv.size() == 1)
        QFile::setPermissions(argv.first(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // A detached process goes on running after this program has ended.
    return QProcess::startDetached(argv.first(), argv.mid(1));
}

} // namespace hvsUpdateClient

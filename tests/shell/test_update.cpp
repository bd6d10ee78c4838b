// The online update against an update server on 127.0.0.1: index, comparison, download checks,
// the wizard as a user drives it, and the installer at the program's end.
#include "foundation/Hvs_ini.h"
#include "foundation/ui/hvsWizard.h"
#include "platform/core/kv_error.h"
#include "platform/ui/kv_gui_test.h"
#include "shell/hvsUpdateClient.h"
#include "shell/ui/hvsOnlineUpdate.h"
#include "shell_env.h"
#include "support/kv_test.h"

#include <Poco/Net/HTTPBasicCredentials.h>
#include <Poco/Net/HTTPRequestHandler.h>
#include <Poco/Net/HTTPRequestHandlerFactory.h>
#include <Poco/Net/HTTPServer.h>
#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/HTTPServerResponse.h>
#include <Poco/Net/ServerSocket.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>
#include <gtest/gtest.h>
#include <map>
#include <mutex>

using namespace hvsUpdateClient;
using namespace kvguitest;

namespace {

// The update server: files by path, basic authentication "updateserver"/"kolu58".
class UpdateServer {
public:
    // Port 0 lets the system pick a free port, so several test servers never compete for a fixed
    // one. base() reads the real port back from the socket.
    UpdateServer() : socket_(Poco::Net::SocketAddress("127.0.0.1", 0))
    {
        // The Poco server takes shared ownership of the parameters and of the factory, so neither
        // is deleted here.
        auto *params = new Poco::Net::HTTPServerParams;
        params->setMaxThreads(2);
        server_ = std::make_unique<Poco::Net::HTTPServer>(new Factory(this), socket_, params);
        server_->start();
    }
    // m_ and files_ are declared after server_ and so are destroyed before it. The server is
    // therefore stopped here, while both still exist, because a handler thread reads them.
    ~UpdateServer() { server_->stopAll(true); }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(socket_.address().port()); }
    // May be called while the server is running: the lock keeps a handler from reading the map
    // halfway through a change. A second call with the same path replaces the body, which lets a
    // test offer a new index in every round of a loop. The path must begin with a slash, since it
    // is compared with the request's URI as it stands.
    void put(const std::string &path, const QByteArray &body)
    {
        std::lock_guard<std::mutex> g(m_);
        files_[path] = body;
    }

private:
    struct Handler : Poco::Net::HTTPRequestHandler {
        UpdateServer *s;
        explicit Handler(UpdateServer *srv) : s(srv) {}
        // Runs on a server thread, not on the test's thread. Credentials are checked before the
        // path, so a wrong password gives 401 even for a file that was never put; the credentials
        // test relies on this, as it asks for an update.log that does not exist.
        void handleRequest(Poco::Net::HTTPServerRequest &req, Poco::Net::HTTPServerResponse &resp) override
        {
            bool ok = false;
            // The credentials class throws when the request has no authorization header, so the
            // header is tested first. A request without one falls through to the 401 answer.
            if (req.hasCredentials()) {
                Poco::Net::HTTPBasicCredentials cred(req);
                ok = cred.getUsername() == "updateserver" && cred.getPassword() == "kolu58";
            }
            if (!ok) {
                resp.setStatusAndReason(Poco::Net::HTTPResponse::HTTP_UNAUTHORIZED);
                resp.send() << "no";
                return;
            }
            QByteArray body;
            bool found = false;
            {
                // The lock covers just the lookup and the copy of the body. The answer is sent
                // after it is released, so a slow client does not hold up put() or the other
                // handler thread.
                std::lock_guard<std::mutex> g(s->m_);
                const auto it = s->files_.find(req.getURI());
                if (it != s->files_.end()) {
                    body = it->second;
                    found = true;
                }
            }
            if (!found) {
                resp.setStatusAndReason(Poco::Net::HTTPResponse::HTTP_NOT_FOUND);
                resp.send() << "missing";
                return;
            }
            // Announces the length in the header, so that a client can know the total before the
            // body has arrived. The download test expects its progress callback to be given this
            // figure.
            resp.setContentLength64(body.size());
            resp.send().write(body.constData(), body.size());
        }
    };
    struct Factory : Poco::Net::HTTPRequestHandlerFactory {
        UpdateServer *s;
        explicit Factory(UpdateServer *srv) : s(srv) {}
        // Poco asks for a new handler for a request and deletes it afterwards, hence the plain
        // new.
        Poco::Net::HTTPRequestHandler *createRequestHandler(const Poco::Net::HTTPServerRequest &) override
        {
            return new Handler(s);
        }
    };
    Poco::Net::ServerSocket socket_;
    std::unique_ptr<Poco::Net::HTTPServer> server_;
    std::mutex m_;
    std::map<std::string, QByteArray> files_;
};

// Gives the checksum as 64 lowercase hex digits, the form in which the tests place it in the
// index.
QByteArray sha(const QByteArray &b)
{
    return QCryptographicHash::hash(b, QCryptographicHash::Sha256).toHex();
}

// Builds an index with two entries. The first is a decoy with a higher version, so a parser that
// simply took the first File would be noticed; the wanted name is in capitals to test the
// comparison without case. The size fills %1 first, then one call fills %2 to %4 with date,
// version and checksum, in that order.
QByteArray index(const QString &version, const QString &date, qint64 size, const QByteArray &checksum)
{
    return QStringLiteral("<?xml version=\"1.0\"?><Update><Files>"
                          "<File Name=\"other.exe\" Size=\"1\" Version=\"9.9\"/>"
                          "<File Name=\"UPDATE.EXE\" Size=\"%1\" Date=\"%2\" Version=\"%3\" SHA256=\"%4\"/>"
                          "</Files></Update>")
        .arg(size)
        .arg(date, version, QString::fromLatin1(checksum))
        .toUtf8();
}

TServer serverAt(const UpdateServer &s)
{
    TServer t;
    t.BaseUrl = s.base();
    t.User = QStringLiteral("updateserver");
    t.Password = QStringLiteral("kolu58");
    return t;
}

// 25 bytes repeated 500 times make 12500 bytes, which the wizard is expected to show as "12 KB".
const QByteArray kInstaller = QByteArray("#!/bin/sh\necho installer\n").repeated(500);

TEST(UpdateIndex, FindsTheInstallerInTheFirstFilesElement)
{
    const QByteArray xml = index(QStringLiteral("1.2.3"), QStringLiteral("2026/11/02 10:20:30"), 4096, "ab12");
    const TIndexEntry e = ParseIndex(xml, QStringLiteral("update.exe"));
    ASSERT_TRUE(e.Found) << "names compare without case";
    EXPECT_EQ(e.Size, 4096);
    EXPECT_EQ(e.Version, QStringLiteral("1.2.3"));
    EXPECT_EQ(e.Date, QDateTime(QDate(2026, 11, 2), QTime(10, 20, 30)));
    EXPECT_EQ(e.Sha256, QByteArray("ab12"));

    EXPECT_FALSE(ParseIndex(xml, QStringLiteral("setup.exe")).Found);
    // Two things at once: the first Files element is found although it is nested deeper than the
    // second, and an entry with nothing but a name still counts as found, with size 0 and an
    // invalid date.
    const TIndexEntry bare =
        ParseIndex("<a><b><Files><File Name=\"update.exe\"/></Files></b><Files><File Name=\"x\"/></Files></a>",
                   QStringLiteral("update.exe"));
    EXPECT_TRUE(bare.Found) << "Files anywhere";
    EXPECT_EQ(bare.Size, 0);
    EXPECT_FALSE(bare.Date.isValid());
    EXPECT_FALSE(ParseIndex("<Files></Files><Files><File Name=\"update.exe\"/></Files>", "update.exe").Found)
        << "only the first Files element counts";
    EXPECT_FALSE(ParseIndex("not xml", "update.exe").Found);
}

TEST(UpdateIndex, VersionsDecideFirstThenTheDay)
{
    const QDate d(2026, 11, 2);
    const struct {
        const char *installed;
        QDate installedDate;
        const char *offered;
        QDate offeredDate;
        TVerdict verdict;
    } cases[] = {
        {"1.2.0.0", d, "1.3", d.addYears(-1), vdRecommended}, {"1.2.0.0", d, "1.1.9", d.addDays(9), vdImpossible},
        {"1.2.0.0", d, "1.2", d.addDays(1), vdRecommended},   {"1.2.0.0", d, "1.2", d, vdPossible},
        {"1.2.0.0", d, "1.2.0", d.addDays(-1), vdImpossible}, {"", d, "0.1", d, vdRecommended},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Compare(QLatin1String(c.installed), c.installedDate, QLatin1String(c.offered), c.offeredDate),
                  c.verdict)
            << c.installed << " vs " << c.offered;
}

TEST(UpdateDownload, ChecksSizeAndChecksumBeforeKeepingTheFile)
{
    UpdateServer srv;
    srv.put("/update.exe", kInstaller);
    const TServer s = serverAt(srv);
    // The release channel places the file directly below the base address and ignores the product
    // name; the tester channel puts the product's folder in between.
    const QString url = FileUrl(s, chRelease, QStringLiteral("korvanel"), QStringLiteral("update.exe"));
    EXPECT_EQ(url, srv.base() + QStringLiteral("/update.exe"));
    EXPECT_EQ(FileUrl(s, chErprober, QStringLiteral("korvanel"), QStringLiteral("update.log")),
              srv.base() + QStringLiteral("/korvanel/update.log"));

    // Only the first row agrees in both size and checksum. The next two are one byte off in either
    // direction with the right checksum, the fourth has the right size with a foreign checksum,
    // and the last shows that an index without a checksum is not enough to keep a file.
    const struct {
        qint64 size;
        QByteArray sum;
        bool kept;
    } cases[] = {
        {kInstaller.size(), sha(kInstaller), true},
        {kInstaller.size() + 1, sha(kInstaller), false},
        {kInstaller.size() - 1, sha(kInstaller), false},
        {kInstaller.size(), sha("something else"), false},
        {kInstaller.size(), QByteArray(), false},
    };
    for (const auto &c : cases) {
        TIndexEntry e;
        e.Found = true;
        e.Size = c.size;
        e.Sha256 = c.sum;
        qint64 seen = 0;
        // The total must be the 12500 bytes the server announces, even in the rows where the index
        // claims 12501 or 12499.
        const QString path = Download(s, url, QStringLiteral("update.exe"), e, [&](qint64 r, qint64 total) {
            seen = r;
            EXPECT_EQ(total, kInstaller.size());
            return true;
        });
        // Holds for the rejected rows too: the whole body has been received before the file is
        // turned down.
        EXPECT_EQ(seen, kInstaller.size());
        // A rejected download is reported by an empty path, not by an exception.
        EXPECT_EQ(!path.isEmpty(), c.kept) << c.size;
        if (c.kept) {
            EXPECT_EQ(FileSha256(path), sha(kInstaller));
            const QFileInfo dir(QFileInfo(path).absolutePath());
            EXPECT_EQ(dir.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0) << "private folder";
            // A kept file stays on disk together with its folder, so the test has to remove both.
            QDir(dir.absoluteFilePath()).removeRecursively();
        }
    }
}

TEST(UpdateDownload, WrongCredentialsAndMissingFilesAreErrorsWithoutThePassword)
{
    UpdateServer srv;
    TServer s = serverAt(srv);
    s.Password = QStringLiteral("geheim-falsch");
    try {
        Fetch(s, s.BaseUrl + QStringLiteral("/update.log"));
        FAIL() << "401 must raise";
    } catch (const kv::Exception &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("401")));
        EXPECT_FALSE(e.message().contains(QStringLiteral("geheim"))) << "never the password";
    }
    // The password is right here, so this error comes from the 404 answer and not from the login.
    EXPECT_THROW(Fetch(serverAt(srv), srv.base() + QStringLiteral("/nothing")), kv::Exception);
    s.BaseUrl = QStringLiteral("ftp://127.0.0.1");
    EXPECT_THROW(Fetch(s, s.BaseUrl + QStringLiteral("/x")), kv::Exception);
}

// A host that cannot be reached is named in a German sentence, not in the network's English.
TEST(UpdateDownload, UnreachableHostsAreNamedInGerman)
{
    int closedPort = 0;
    {
        // Binds a free port just to learn its number. The socket closes at the end of the block,
        // so nothing listens there and a connection is refused.
        Poco::Net::ServerSocket probe(Poco::Net::SocketAddress("127.0.0.1", 0));
        closedPort = probe.address().port();
    }
    // Two different failures: names under .invalid are reserved and do not resolve, while the
    // closed port belongs to a host that exists but refuses. Each needs its own sentence, and both
    // must name the host.
    struct Case {
        QString url, host, says;
    } const cases[] = {
        {QStringLiteral("http://nohost.invalid/update.log"), QStringLiteral("nohost.invalid"), QStringLiteral("ist unbekannt")},
        {QStringLiteral("http://127.0.0.1:%1/update.log").arg(closedPort), QStringLiteral("127.0.0.1"),
         QStringLiteral("nimmt keine Verbindung an")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        TServer s;
        s.BaseUrl = c.url;
        try {
            Fetch(s, c.url);
            FAIL() << "must raise";
        } catch (const kv::Exception &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("„%1“").arg(c.host))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(c.says)) << e.message().toStdString();
            // Fragments of the network library's own error texts; finding one would mean that its
            // message was passed on to the user.
            for (const char *english : {"Host not found", "Connection refused", "Net Exception"})
                EXPECT_FALSE(e.message().contains(QLatin1String(english))) << e.message().toStdString();
        }
    }
}

// The wizard on the update server of the settings file.
class UpdateWizard : public ::testing::Test {
protected:
    // Googletest builds a new fixture for every test, so the server has a new port each time and
    // its address must be written again. The password is restored as well, because one test
    // overwrites it in the settings.
    void SetUp() override
    {
        ThvsIniFile &ini = Hvs_ini::IniFile();
        ini.WriteString(QStringLiteral("Online-Update"), QStringLiteral("Server Release"), srv.base());
        ini.WriteString(QStringLiteral("Online-Update"), QStringLiteral("Server Erprober"),
                        srv.base() + QStringLiteral("/erprober"));
        ini.WriteBool(QStringLiteral("Online-Update"), QStringLiteral("Proxy"), false);
        ini.WriteString(QStringLiteral("Online-Update"), QStringLiteral("Passwort"), QStringLiteral("kolu58"));
        srv.put("/update.exe", kInstaller);
        // Forgets an installer kept by an earlier test, so that a check for an empty path speaks
        // about the current test alone.
        SetKeptInstaller(QString());
    }
    // Must come before the first next(), since that step fetches the index. The day has to be
    // written as yyyy/MM/dd with a time behind it, the format the parser test reads.
    void offer(const QString &version, const QDate &day, qint64 size, const QByteArray &sum)
    {
        srv.put("/update.log", index(version, day.toString(QStringLiteral("yyyy/MM/dd")) + QStringLiteral(" 08:00:00"),
                                     size, sum));
    }
    std::unique_ptr<TfmSimlpeUpload> wizard(bool channel = false)
    {
        auto w = std::make_unique<TfmSimlpeUpload>(nullptr, QStringLiteral("korvanel"), channel,
                                                   QStringLiteral("update.log"), QStringLiteral("update.exe"));
        w->setWindowTitle(QStringLiteral("Update Korvanel"));
        w->SetInstalled(QStringLiteral("2.4.0.0"), QDate(2026, 11, 2));
        w->show();
        QApplication::processEvents();
        return w;
    }
    static void next(TfmSimlpeUpload *w) { kvguitest::ChildNamed<ThvsWizard>(w, "Wizard")->BtnNext()->Button()->click(); }
    UpdateServer srv;
};

TEST_F(UpdateWizard, OffersByVersionAndDay)
{
    const struct {
        const char *version;
        QDate day;
        const char *result;
        bool enabled, ticked;
    } cases[] = {
        {"2.5", QDate(2026, 10, 1), "Neues Update vorhanden", true, true},
        {"2.4", QDate(2026, 11, 2), "Kein Update notwendig", true, false},
        {"2.3.9", QDate(2026, 12, 1), "Kein Update möglich", false, false},
    };
    for (const auto &c : cases) {
        offer(QLatin1String(c.version), c.day, kInstaller.size(), sha(kInstaller));
        auto w = wizard();
        EXPECT_TRUE(kvguitest::ChildNamed<QComboBox>(w.get(), "cbTyp")->isHidden()) << "without the marker the release channel is used";
        // The text before the index has been fetched; the check after next() thus proves that the
        // result was really filled in.
        EXPECT_EQ(kvguitest::ChildNamed<QLineEdit>(w.get(), "edErgebnis")->text(), QStringLiteral("kein Update vorhanden"));
        next(w.get());
        EXPECT_EQ(kvguitest::ChildNamed<ThvsWizard>(w.get(), "Wizard")->ActivePage()->objectName(), QStringLiteral("wpInfo"));
        EXPECT_EQ(kvguitest::ChildNamed<QLineEdit>(w.get(), "edErgebnis")->text(), QString::fromUtf8(c.result));
        EXPECT_EQ(kvguitest::ChildNamed<QLineEdit>(w.get(), "edVersion")->text(), QLatin1String(c.version));
        EXPECT_EQ(kvguitest::ChildNamed<QLineEdit>(w.get(), "edGroesse")->text(), QStringLiteral("12 KB"));
        EXPECT_EQ(kvguitest::ChildNamed<QCheckBox>(w.get(), "cbUpdate")->isEnabled(), c.enabled);
        EXPECT_EQ(kvguitest::ChildNamed<QCheckBox>(w.get(), "cbUpdate")->isChecked(), c.ticked);
        if (c.ticked)
            shelltest::shot(w.get(), QStringLiteral("update_wizard_info"));
    }
}

TEST_F(UpdateWizard, WrongCredentialsKeepTheFirstPage)
{
    offer(QStringLiteral("2.5"), QDate(2026, 10, 1), kInstaller.size(), sha(kInstaller));
    Hvs_ini::IniFile().WriteString(QStringLiteral("Online-Update"), QStringLiteral("Passwort"), QStringLiteral("x"));
    auto w = wizard();
    shelltest::shot(w.get(), QStringLiteral("update_wizard_proxy"));
    QElapsedTimer t;
    {
        // The recorder lives in its own block so that it is gone before the second one starts, and
        // the 401 message cannot mix with the proxy message.
        BoxRecorder boxes;
        next(w.get());
        t.start();
        // Keeps the event loop turning until a box is recorded, and gives up after five seconds so
        // that a missing message fails the test instead of hanging it.
        while (boxes.texts.isEmpty() && t.elapsed() < 5000)
            QApplication::processEvents();
        ASSERT_EQ(boxes.texts.size(), 1);
        EXPECT_TRUE(boxes.texts[0].contains(QStringLiteral("401"))) << boxes.texts[0].toStdString();
        EXPECT_EQ(kvguitest::ChildNamed<ThvsWizard>(w.get(), "Wizard")->ActivePage()->objectName(), QStringLiteral("wpProxy"));
    }

    // a proxy without host is refused before any request
    kvguitest::ShownButton(w.get(), QStringLiteral("Proxy-Konfiguration"))->setChecked(true);
    kvguitest::ChildNamed<QLineEdit>(w.get(), "edHttpProxy")->clear();
    BoxRecorder proxyBoxes;
    next(w.get());
    t.restart();
    while (proxyBoxes.texts.isEmpty() && t.elapsed() < 5000)
        QApplication::processEvents();
    // Compares the whole list, so an additional box from an attempted request would fail here too.
    EXPECT_EQ(proxyBoxes.texts, QStringList{QStringLiteral("Bitte ein Wert für den HTTP-Proxy eingeben")});
    EXPECT_EQ(kvguitest::ChildNamed<ThvsWizard>(w.get(), "Wizard")->ActivePage()->objectName(), QStringLiteral("wpProxy"));
}

TEST_F(UpdateWizard, ABadDownloadIsDeletedAndNothingRuns)
{
    // Each round breaks one check alone: first 12501 bytes with the right checksum, then the right
    // 12500 bytes with the checksum of other data.
    for (const qint64 size : {qint64(kInstaller.size() + 1), qint64(kInstaller.size())}) {
        offer(QStringLiteral("2.5"), QDate(2026, 10, 1), size,
              size == kInstaller.size() ? sha("tampered") : sha(kInstaller));
        auto w = wizard();
        next(w.get());
        ASSERT_TRUE(kvguitest::ChildNamed<QCheckBox>(w.get(), "cbUpdate")->isChecked());
        BoxRecorder boxes;
        // The first next() fetched the index, this one starts the download. The wizard closes
        // itself even after a failure, so the loop below waits for it to disappear.
        next(w.get());
        QElapsedTimer t;
        t.start();
        while (w->isVisible() && t.elapsed() < 10000)
            QApplication::processEvents();
        EXPECT_FALSE(w->isVisible());
        EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("Es ist ein Fehler beim Laden des Updates aufgetreten")});
        EXPECT_FALSE(w->Downloaded());
        EXPECT_TRUE(KeptInstaller().isEmpty());
    }
}

TEST_F(UpdateWizard, AGoodDownloadRunsTheConfiguredInstallerAtTheEnd)
{
    offer(QStringLiteral("2.5"), QDate(2026, 10, 1), kInstaller.size(), sha(kInstaller));
    auto w = wizard();
    next(w.get());
    next(w.get());
    QElapsedTimer t;
    t.start();
    while (w->isVisible() && t.elapsed() < 10000)
        QApplication::processEvents();
    ASSERT_TRUE(w->Downloaded());
    // The wizard does not run the installer itself; it leaves the path behind, and
    // RunAtProgramEnd() picks it up later.
    const QString kept = KeptInstaller();
    EXPECT_EQ(kept, w->DownloadedFile());
    EXPECT_EQ(QFileInfo(kept).fileName(), QStringLiteral("update.exe"));

    kvtest::TempDir dir;
    const QString script = dir.file(QStringLiteral("installer.sh"));
    const QString out = dir.file(QStringLiteral("args.txt"));
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // written aside and moved in place: the file appears whole
    f.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1.tmp' && mv '%1.tmp' '%1'\n").arg(out).toUtf8());
    // The script must be closed before it is started, so that its text is on disk, and it needs
    // the execute right for its owner.
    f.close();
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    Hvs_ini::IniFile().WriteString(QStringLiteral("Online-Update"), QStringLiteral("Installationsprogramm"), script);
    hvsOnlineUpdate::RunAtProgramEnd();
    // The path is cleared by the run, so a second call would find nothing to start.
    EXPECT_TRUE(KeptInstaller().isEmpty()) << "once";
    t.restart();
    // The script is a separate process, so the test watches for its output file and needs no Qt
    // events while waiting.
    while (!QFileInfo::exists(out) && t.elapsed() < 10000)
        QThread::msleep(20);
    QFile args(out);
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    // The script prints each argument on a line of its own, so equality after trimming means that
    // the installer's path was the only one.
    EXPECT_EQ(QString::fromUtf8(args.readAll()).trimmed(), kept);
    // The settings outlive this test, so the script's path is taken out again before its folder
    // goes.
    Hvs_ini::IniFile().WriteString(QStringLiteral("Online-Update"), QStringLiteral("Installationsprogramm"), QString());
    QDir(QFileInfo(kept).absolutePath()).removeRecursively();
}

TEST_F(UpdateWizard, TheTesterMarkerOffersReleaseAndTesterOnly)
{
    // The path is the tester server's base, then the product's folder, then the index name. No
    // index is put for the release channel, so version 3.0 can only come from here. Size and
    // checksum are placeholders, as the test ends before a download.
    srv.put("/erprober/korvanel/update.log", index(QStringLiteral("3.0"), QStringLiteral("2026/10/01 08:00:00"), 5, "aa"));
    // Stores a channel beyond the two entries of the list, whose indexes are 0 and 1; the wizard
    // must start at 0 instead.
    Hvs_ini::IniFile().WriteInteger(QStringLiteral("Online-Update"), QStringLiteral("Update Typ"), 2);
    auto w = wizard(true);
    EXPECT_FALSE(kvguitest::ChildNamed<QComboBox>(w.get(), "cbTyp")->isHidden());
    ASSERT_EQ(kvguitest::ChildNamed<QComboBox>(w.get(), "cbTyp")->count(), 2);
    EXPECT_EQ(kvguitest::ChildNamed<QComboBox>(w.get(), "cbTyp")->itemText(1), QStringLiteral("Erproberversion installieren"));
    EXPECT_EQ(kvguitest::ChildNamed<QComboBox>(w.get(), "cbTyp")->currentIndex(), 0) << "a stored developer channel falls back to release";
    kvguitest::ChildNamed<QComboBox>(w.get(), "cbTyp")->setCurrentIndex(1);
    next(w.get());
    EXPECT_EQ(kvguitest::ChildNamed<QLineEdit>(w.get(), "edVersion")->text(), QStringLiteral("3.0")) << "the tester channel's index";
    // The stored 2 has been replaced by the chosen index. The default of 0 differs from 1, so a
    // missing value would not pass.
    EXPECT_EQ(Hvs_ini::IniFile().ReadInteger(QStringLiteral("Online-Update"), QStringLiteral("Update Typ"), 0), 1);
}

} // namespace

// kvHTTPServer started on 127.0.0.1 with an ephemeral port over a seeded product database,
// answering a real HTTP client: the actions of the query API with their success and error
// answers, the static files, and the attacks that must fail.
#include "httpserver/hvs_HTTPTools.h"
#include "httpserver/hvs_log.h"
#include "httpserver/kvHTTPServerDB.h"
#include "httpserver/kvHTTPServerGrants.h"
#include "httpserver/kvHTTPServerHTTP.h"
#include "httpserver/kvHTTPServerMain.h"
#include "interchange/dm_AdisExport.h"
#include "platform/net/kv_http_server.h"

#include "database/product/kvInitialData.h"
#include "database/product/kvSchema.h"
#include "database/schema/hvsIBDef.h"
#include "connection/hvsIBConfigFile.h"
#include "foundation/DatumMake.h"
#include "foundation/hvs_hash.h"
#include "foundation/hvs_tools.h"
#include "platform/core/kv_format.h"
#include "tests/database/product_db.h"
#include "tests/platform/net/http_client.h"

#include <Poco/Net/ServerSocket.h>

#include <QBuffer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <functional>
#include <optional>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <sys/stat.h>
#include <csignal>
#include <unistd.h>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

// Answers compared as text, so that a failure shows them readably.
#define EXPECT_BODY(actual, expected) EXPECT_EQ(QByteArray(actual).toStdString(), QByteArray(expected).toStdString())

namespace {

using kvtest::FbMode;
using kvtest::HttpClient;
using kvtest::HttpReply;

const QString kPassword = QStringLiteral("geheim1");

QByteArray version()
{
    QString v = hvs_tools::GetFileVersion(QCoreApplication::applicationFilePath());
    if (v.isEmpty())
        v = hvs_tools::VersionText();
    return QStringLiteral("%1 (%2)").arg(v, kv::DateToStr(DatumMake::BuildDate())).toUtf8();
}

QByteArray statusOnly(bool first = false)
{
    return "{\"Status\":{" + QByteArray(first ? "\"Erstanmeldung\":true," : "") + "\"Version\":\"" + version() +
           "\",\"Angemeldet\":false}}";
}

QByteArray loggedIn(const char *user, int id, const char *kurz, int typ, int count)
{
    return "{\"Status\":{\"Version\":\"" + version() + "\",\"Angemeldet\":true,\"Nutzer\":\"" + user +
           "\",\"Info\":{\"ID\":" + QByteArray::number(id) + ",\"Kurz\":\"" + kurz + "\",\"Typ\":" +
           QByteArray::number(typ) + ",\"Lieferanten\":" + QByteArray::number(count) + "}}}";
}

QJsonObject parse(const HttpReply &r) { return QJsonDocument::fromJson(r.body).object(); }

QByteArray form(std::initializer_list<std::pair<const char *, QString>> values)
{
    QByteArray out;
    for (const auto &[name, value] : values) {
        if (!out.isEmpty())
            out += '&';
        out += QByteArray(name) + '=' + value.toUtf8().toPercentEncoding();
    }
    return out;
}

// The product database with a laboratory, two dairies (the second hides milk quantities), 25
// suppliers named "Hof 01".."Hof 25" of the first and one supplier "O'Brien" of the second, and
// their web users; created once per engine.
struct Seeded {
    QString path;
    std::unique_ptr<kvtest::FbDatabase> fb;
    std::unique_ptr<kvtest::ProductDb> p;
};

Seeded &slot(FbMode mode)
{
    static Seeded s[2];
    return s[mode == FbMode::Server ? 1 : 0];
}

Seeded &seeded(FbMode mode)
{
    Seeded &one = slot(mode);
    if (one.p)
        return one;
    auto fb = std::make_unique<kvtest::FbDatabase>(mode);
    one.path = fb->siblingPath(QStringLiteral("web"));
    auto p = std::make_unique<kvtest::ProductDb>(*fb, one.path);
    if (p->open() != iboNewFile)
        throw std::runtime_error("product database not created");
    kvInitialData::CreateInitialData(p->tr);
    p->tr.commitIfActive();
    kv::fb::Transaction t(p->db, "test", "t");
    auto exec = [&](const QString &sql, const QVariantList &params = {}) {
        kv::fb::Statement st(p->db, t, sql);
        for (int i = 0; i < params.size(); ++i)
            st.param(i).setValue(params[i]);
        st.execute();
    };
    for (const auto &[id, number, hide] : {std::tuple{7001, 4701, 0}, std::tuple{7002, 4702, 1}}) {
        exec("insert into KV_ADRESSE(ID,KURZ,NAME1,JOB) values(?,?,?,0)", {id, QStringLiteral("Molkerei%1").arg(number), QStringLiteral("Molkerei")});
        exec("insert into KV_MOLKEREI(ID,NUMMER,AKTIV,MMENGE_VERBERGEN,JOB) values(?,?,1,?,0)", {id, number, hide});
    }
    const QDate from(2020, 1, 1);
    auto supplier = [&](int id, int membership, int dairy, int number, const QString &name) {
        exec("insert into KV_ADRESSE(ID,KURZ,NAME1,PLZ,ORT,JOB) values(?,?,?,'12345','Au',0)", {id, name.left(10), name});
        exec("insert into KV_LIEFERANT(ID,MOLKEREI,ANMELDUNG,JOB) values(?,?,?,0)", {id, dairy, from});
        exec("insert into KV_LIEF_MOLK(ID,MOLKEREI,LIEFERANT,NUMMER,ANMELDUNG,AKTIV,JOB) values(?,?,?,?,?,1,0)",
             {membership, dairy, id, number, from});
    };
    for (int i = 1; i <= 25; ++i)
        supplier(8000 + i, 9000 + i, 7001, 100000 + i, QStringLiteral("Hof %1").arg(i, 2, 10, QLatin1Char('0')));
    supplier(8100, 9100, 7002, 200001, QStringLiteral("O'Brien"));
    for (const auto &[id, membership, day, mmenge] :
         {std::tuple{1, 9001, QDateTime(QDate(2026, 5, 4), QTime(6, 0)), 1234}, std::tuple{2, 9100, QDateTime(QDate(2026, 5, 5), QTime(6, 0)), 4321}})
        exec("insert into KV_UERGEBNIS(ID,LIEF_MOLK,PDATUM,P_BKZ,MMENGE,JOB) values(?,?,?,1,?,0)", {id, membership, day, mmenge});
    // O'Brien's May is rated (status 2), with his sample
    exec("insert into KV_BEWERTUNG(ID,BDATUM,LIEF_MOLK,BEW_STATUS,JOB) values(1,'2026-05-01',9100,2,0)");
    exec("insert into KV_BEW_PROBE(ID,BEWERTUNG,UERGEBNIS,AART,JOB) values(1,1,2,1,0)");
    const qint32 hash = hvs_hash::HashString(kPassword);
    const qint32 standard = kvHTTPServerDB::BuiltInStandardHash();
    const qint32 five = hvs_hash::HashString(QStringLiteral("abcde"));
    for (const auto &[id, address, name, pw] :
         {std::tuple{1, 1, "labor", hash}, std::tuple{2, 7001, "molkerei", hash}, std::tuple{3, 8001, "hof", hash},
          std::tuple{4, 8100, "obrien", hash}, std::tuple{5, 8002, "neuling", standard}, std::tuple{6, 8003, "kurz", five},
          std::tuple{7, 8004, "direkt", standard}})
        exec("insert into KV_WEB(ID,ADRESSE,NAME,PASSWORT) values(?,?,?,?)", {id, address, QString::fromLatin1(name), pw});
    t.commit();
    one.fb = std::move(fb);
    one.p = std::move(p);
    return one;
}

class WebServer : public ::testing::TestWithParam<FbMode> {
protected:
    void SetUp() override
    {
        if (GetParam() == FbMode::Server) {
            KV_REQUIRE_SERVER_OR_SKIP();
        }
        Seeded &s = seeded(GetParam());
        kv::fb::Database account;
        s.fb->configure(account, s.p->db.dbName());
        setup.dbServer = s.fb->serverPrefix();
        setup.dbName = s.path;
        setup.dbUser = account.userName();
        setup.dbPassword = account.password();
        setup.Port = 0;
        setup.StartDir = tmp.path() + "/";
        setup.ClientKeyFile = tmp.file("logs/kvclient.key");
        QDir(tmp.path()).mkpath("www/info");
        QDir(tmp.path()).mkpath("logs");
        write("www/index.html", "<p>Start</p>\n");
        write("www/q.html", "<p>Fragen</p>\n");
        write("www/kontakt.html", "<p>Kontakt</p>\n");
        write("www/logo.png", QByteArray("\x89PNG\r\n\x1a\n\0\xff", 10));
        write("geheim.txt", "geheim");
        write("logs/" + hvs_log::SwitchFileName, "");
        hvs_log::UseFolders({tmp.file("logs"), tmp.file("logs/LogFiles")});
    }
    void TearDown() override
    {
        http.reset();
        api.reset();
    }
    static void TearDownTestSuite()
    {
        for (FbMode m : {FbMode::Embedded, FbMode::Server}) {
            slot(m).p.reset();
            slot(m).fb.reset();
        }
    }
    void start()
    {
        api = std::make_unique<TdmServer>(setup);
        // a slowed client stays slowed however long a busy machine takes over the next request
        api->LeastDelaySeconds = 120;
        http = std::make_unique<TdmHTTP>(setup, api.get());
        http->Start();
    }
    void write(const QString &name, const QByteArray &bytes)
    {
        QFile f(tmp.file(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray logText()
    {
        QFile f(tmp.file("logs/LogFiles/wwsHTTP.log"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    HttpReply login(HttpClient &c, const char *user, const QString &password = kPassword)
    {
        return c.post("/q/login", form({{"Benutzer", QString::fromLatin1(user)}, {"Passwort", password}}));
    }
    // Whether the login holds; logged out again at once, so that the next try is a login too.
    bool in(HttpClient &c, const char *user, const QString &password = kPassword)
    {
        const bool ok = parse(login(c, user, password))["Status"].toObject()["Angemeldet"].toBool();
        if (ok)
            c.get("/q/logout");
        return ok;
    }

    kvtest::TempDir tmp;
    TSetupRec setup;
    std::unique_ptr<TdmServer> api;
    std::unique_ptr<TdmHTTP> http;
};

TEST_P(WebServer, StatusLoginAndLogout)
{
    start();
    HttpClient c(http->Port());
    for (const char *path : {"/q/", "/q/unbekannt", "/Q/Login", "/q/login/"}) {
        const HttpReply r = c.get(path);
        EXPECT_EQ(r.status, 200) << path;
        EXPECT_BODY(r.body, statusOnly()) << path;
        EXPECT_EQ(r.header("Content-Type"), "application/json; charset=utf-8");
        EXPECT_EQ(r.header("X-Content-Type-Options"), "nosniff");
    }

    EXPECT_BODY(login(c, "hof", "falsch1").body, statusOnly());
    EXPECT_BODY(login(c, "kurz", "abcde").body, statusOnly()) << "a five-character password logged in";
    EXPECT_BODY(login(c, "neuling", "korvanel").body, statusOnly(true));
    EXPECT_TRUE(c.cookie_.isEmpty()) << "a session without login";

    // A session id planted before the login is never taken over.
    c.cookie_ = "IDHTTPSESSIONID=0123456789abcdef0123456789abcdef";
    const HttpReply in = login(c, "hof");
    EXPECT_BODY(in.body, loggedIn("hof", 8001, "Hof 01", 3, 1));
    const QByteArray cookie = in.setCookie("IDHTTPSESSIONID");
    EXPECT_TRUE(cookie.endsWith("; Path=/; HttpOnly; SameSite=Lax")) << cookie.constData();
    EXPECT_FALSE(cookie.contains("0123456789abcdef0123456789abcdef"));
    EXPECT_BODY(c.get("/q/").body, loggedIn("hof", 8001, "Hof 01", 3, 1));
    EXPECT_BODY(login(c, "labor").body, loggedIn("hof", 8001, "Hof 01", 3, 1)) << "a login while logged in changes nothing";

    HttpClient planted(http->Port());
    planted.cookie_ = "IDHTTPSESSIONID=0123456789abcdef0123456789abcdef";
    EXPECT_BODY(planted.get("/q/").body, statusOnly());

    const QByteArray id = cookie.mid(16, 32);
    const QByteArray log = logText();
    EXPECT_TRUE(log.contains("Start Session " + hvs_HTTPTools::SessionLogLabel(QString::fromLatin1(id)).toLatin1()));
    EXPECT_FALSE(log.contains(id)) << "a session id in the log";

    const HttpReply out = c.get("/q/logout");
    EXPECT_BODY(out.body, statusOnly());
    EXPECT_TRUE(out.setCookie("IDHTTPSESSIONID").contains("Max-Age=0"));
    c.cookie_ = "IDHTTPSESSIONID=" + id;
    EXPECT_BODY(c.get("/q/").body, statusOnly()) << "the id lives on after logout";
}

TEST_P(WebServer, IchAnswersTheOwnAddressOnlyAfterLogin)
{
    start();
    HttpClient c(http->Port());
    EXPECT_BODY(c.get("/q/ich").body, statusOnly());
    // SQL text as user name or password is a value like any other
    for (const char *attack : {"' or '1'='1", "hof' --", "x'); delete from KV_WEB; --"}) {
        EXPECT_BODY(login(c, attack, QString::fromLatin1(attack)).body, statusOnly()) << attack;
        EXPECT_BODY(login(c, "hof", QString::fromLatin1(attack)).body, statusOnly()) << attack;
    }
    EXPECT_EQ(seeded(GetParam()).p->count("select count(*) from KV_WEB"), 7);
    login(c, "obrien");
    const QByteArray in = loggedIn("obrien", 8100, "O'Brien", 3, 1);
    EXPECT_BODY(c.get("/q/ich").body,
                in.left(in.size() - 1) +
                    ",\"Antwort\":{\"ID\":8100,\"NUMMER\":null,\"KURZ\":\"O'Brien\",\"ANREDE\":null,\"NAME1\":\"O'Brien\","
                    "\"NAME2\":null,\"NAME3\":null,\"STRASSE\":null,\"ORTSTEIL\":null,\"PLZ\":\"12345\",\"ORT\":\"Au\","
                    "\"ANSPRECH\":null,\"PFACH_PLZ\":null,\"PFACH_NR\":null,\"RBEZ\":null,\"KREIS\":null,\"TEL1\":null,"
                    "\"TEL2\":null,\"FAX\":null,\"EMAIL\":null,\"LAND\":{\"SCHLUESSEL\":null,\"NAME\":null}}}");
}

// A page of a search answers the same search of the same address again for a while; another page,
// another address and a server that keeps nothing read anew.
TEST_P(WebServer, SearchPagesAreKeptForAWhileOnlyForTheSameSearch)
{
    Seeded &s = seeded(GetParam());
    for (const int seconds : {3600, 0}) {
        setup.SearchCache = seconds;
        start();
        HttpClient dairy(http->Port()), lab(http->Port());
        login(dairy, "molkerei");
        login(lab, "labor");
        const QByteArray query = form({{"Text", "hof 0"}, {"In", "2"}, {"Sort", "2"}});
        const QByteArray before = dairy.post("/q/suche", query).body;
        ASSERT_TRUE(before.contains("\"NAME1\":\"Hof 01\"")) << before.constData();
        EXPECT_EQ(lab.post("/q/suche", query).body.count("\"LIEF_MOLK\":"), 9);
        s.p->exec("update KV_ADRESSE set NAME1 = 'Hof 01 neu' where ID = 8001");
        const QByteArray again = dairy.post("/q/suche", query).body;
        const QByteArray fresh = seconds ? before : QByteArray(before).replace("\"NAME1\":\"Hof 01\"", "\"NAME1\":\"Hof 01 neu\"");
        EXPECT_BODY(again, fresh) << seconds;
        EXPECT_TRUE(lab.post("/q/suche", query + "&Seite=1").body.contains("Hof 01 neu")) << seconds;
        s.p->exec("update KV_ADRESSE set NAME1 = 'Hof 01' where ID = 8001");
        http.reset();
        api.reset();
    }
}

TEST_P(WebServer, PasswordChangesAndFirstLogin)
{
    start();
    HttpClient c(http->Port());
    auto change = [&](const char *action, const char *user, const QString &old, const QString &neu, const QString &repeat) {
        return c.post(QByteArray("/q/") + action,
                      form({{"Benutzer", QString::fromLatin1(user)}, {"passwort", old}, {"passwort_neu", neu}, {"passwort_neuw", repeat}}));
    };
    const QByteArray status = statusOnly();
    auto withError = [&](const char *message) {
        return status.left(status.size() - 1) + ",\"Fehler\":\"" + QByteArray(message) + "\"}";
    };
    EXPECT_BODY(change("login_pwd", "neuling", "falsch!", "neues12", "neues12").body, withError("Altes Paßwort ist falsch."));
    EXPECT_BODY(change("login_pwd", "neuling", "korvanel", "kurz", "kurz").body,
              withError("Paßwort muß mindestens 6-Zeichen lang sein."));
    EXPECT_BODY(change("login_pwd", "neuling", "korvanel", "korvanel", "anders").body,
              withError("Paßwort darf nicht Standardpaßwort sein."));
    EXPECT_BODY(change("login_pwd", "neuling", "korvanel", "neues12", "neues13").body, withError("Paßwort ist ungleich."));

    // Blanks belong to the password: what the change stores is what the login hashes.
    const HttpReply changed = change("login_pwd", "neuling", "korvanel", " neues12 ", " neues12 ");
    EXPECT_BODY(changed.body, loggedIn("neuling", 8002, "Hof 02", 3, 1));
    EXPECT_EQ(seeded(GetParam()).p->scalar("select PASSWORT from KV_WEB where ID=5").toInt(), hvs_hash::HashString(" neues12 "));
    c.get("/q/logout");
    EXPECT_BODY(login(c, "neuling", " neues12 ").body, loggedIn("neuling", 8002, "Hof 02", 3, 1));

    const QByteArray in = loggedIn("neuling", 8002, "Hof 02", 3, 1);
    EXPECT_BODY(change("passwort", "", "falsch!", "x", "y").body,
              in.left(in.size() - 1) + ",\"Fehler\":\"Altes Paßwort ist falsch.\"}");
    EXPECT_BODY(change("passwort", "", " neues12 ", "zweites", "zweites").body, in);
    c.get("/q/logout");
    EXPECT_BODY(login(c, "neuling", "zweites").body, in);
    // Umlauts arrive as UTF-8 and hash as the desktop program hashes the typed text.
    EXPECT_BODY(change("passwort", "", "zweites", "Grüße12", "Grüße12").body, in);
    EXPECT_EQ(seeded(GetParam()).p->scalar("select PASSWORT from KV_WEB where ID=5").toInt(),
              hvs_hash::HashString(QStringLiteral("Grüße12")));
    c.get("/q/logout");
    EXPECT_BODY(login(c, "neuling", "Grüße12").body, in);
    seeded(GetParam()).p->exec("update KV_WEB set PASSWORT=" + QString::number(kvHTTPServerDB::BuiltInStandardHash()) + " where ID=5");
}

TEST_P(WebServer, RepeatedFailedLoginsAreRefusedForAWhilePerUserAndAddress)
{
    start();
    HttpClient c(http->Port());
    for (int i = 0; i < 5; ++i)
        EXPECT_BODY(login(c, "molkerei", "falsch" + QString::number(i)).body, statusOnly());
    EXPECT_BODY(login(c, "molkerei").body, statusOnly()) << "the right password after five failures";
    EXPECT_TRUE(parse(login(c, "labor"))["Status"].toObject()["Angemeldet"].toBool()) << "another user was refused";
}

// Behind a trusted proxy each client counts by the address the proxy passes. Failures from one
// address slow every name tried from it, and a flood of names from elsewhere does not wipe that;
// a logged-in user's old password is guessed no faster than a login; a changed password ends
// the user's other sessions.
TEST_P(WebServer, ThrottleHoldsAcrossNamesAndThePasswordChange)
{
    setup.TrustedProxies = {"127.0.0.1"};
    start();
    api->MaxFailureEntries = 50;
    auto from = [this](const char *address) {
        auto c = std::make_unique<HttpClient>(http->Port());
        c->headers_ = {{"X-Forwarded-For", address}};
        return c;
    };
    const auto attacker = from("203.0.113.1");
    for (int i = 0; i < api->AddressFailuresBeforeDelay; ++i)
        EXPECT_BODY(login(*attacker, QByteArray("name" + QByteArray::number(i)).constData(), "falsch1").body, statusOnly());
    EXPECT_BODY(login(*attacker, "labor").body, statusOnly()) << "many names from one address were never slowed";
    EXPECT_TRUE(parse(login(*from("203.0.113.2"), "labor"))["Status"].toObject()["Angemeldet"].toBool())
        << "another address was slowed";

    const auto guesser = from("203.0.113.3");
    for (int i = 0; i < api->FailuresBeforeDelay; ++i)
        login(*guesser, "molkerei", "falsch1");
    for (int i = 0; i < 60; ++i)
        login(*from(QByteArray("198.51.100." + QByteArray::number(i + 1)).constData()), "junk", "falsch1");
    // Counted on (or still refused): the delay grows, whatever time the flood took.
    login(*guesser, "molkerei", "falsch2");
    EXPECT_BODY(login(*guesser, "molkerei").body, statusOnly()) << "a flood of other failures wiped the guesser's count";

    // Two sessions of one user; the first guesses its old password.
    const auto first = from("203.0.113.4");
    const auto second = from("203.0.113.5");
    ASSERT_TRUE(parse(login(*first, "obrien"))["Status"].toObject()["Angemeldet"].toBool());
    ASSERT_TRUE(parse(login(*second, "obrien"))["Status"].toObject()["Angemeldet"].toBool());
    auto change = [](HttpClient &c, const QString &old) {
        return parse(c.post("/q/passwort", form({{"passwort", old}, {"passwort_neu", "anderes1"}, {"passwort_neuw", "anderes1"}})));
    };
    for (int i = 0; i < api->FailuresBeforeDelay; ++i)
        EXPECT_EQ(change(*first, "falsch" + QString::number(i))["Fehler"].toString(), "Altes Paßwort ist falsch.");
    EXPECT_EQ(change(*first, kPassword)["Fehler"].toString(), QStringLiteral("Zu viele fehlgeschlagene Anmeldungen: bitte später erneut versuchen."))
        << "guessing the old password was not slowed";
    EXPECT_EQ(seeded(GetParam()).p->scalar("select PASSWORT from KV_WEB where ID=4").toInt(), hvs_hash::HashString(kPassword));

    // From its own address the second session changes the password: the first one ends.
    const QJsonObject changed = change(*second, kPassword);
    EXPECT_FALSE(changed.contains("Fehler")) << QJsonDocument(changed).toJson().toStdString();
    EXPECT_TRUE(parse(second->get("/q/ich"))["Status"].toObject()["Angemeldet"].toBool());
    EXPECT_FALSE(parse(first->get("/q/ich"))["Status"].toObject()["Angemeldet"].toBool()) << "the other session lived on";
    seeded(GetParam()).p->exec("update KV_WEB set PASSWORT=" + QString::number(hvs_hash::HashString(kPassword)) + " where ID=4");
}

// Failures from one address fall with time, so that many users behind one address are not locked
// out by typing errors gathered over the day; a successful login takes back only that user's own
// failures from the address, never those for other names; the count of one user from one address
// stays.
TEST_P(WebServer, AnAddressCountFallsWithTimeAndOnlyAUsersOwnFailuresAreForgiven)
{
    setup.TrustedProxies = {"127.0.0.1"};
    start();
    api->AddressFailureDecay = std::chrono::hours(1);
    auto from = [this](const char *address) {
        auto c = std::make_unique<HttpClient>(http->Port());
        c->headers_ = {{"X-Forwarded-For", address}};
        return c;
    };
    auto loggedIn = [&](const char *address, const char *user) {
        return parse(login(*from(address), user))["Status"].toObject()["Angemeldet"].toBool();
    };
    const int limit = api->AddressFailuresBeforeDelay;
    // Others' failures up to the limit less four, three of the user's own, his login, and one more
    // of others: his own are taken back, the others' count on.
    for (int i = 0; i < limit - 4; ++i)
        login(*from("203.0.113.20"), QByteArray("tippfehler" + QByteArray::number(i)).constData(), "falsch1");
    for (int i = 0; i < 3; ++i)
        login(*from("203.0.113.20"), "labor", "falsch1");
    ASSERT_TRUE(loggedIn("203.0.113.20", "labor"));
    login(*from("203.0.113.20"), "vertippt", "falsch1");
    EXPECT_TRUE(loggedIn("203.0.113.20", "hof")) << "the user's own failures were not taken back";
    for (int i = 0; i < 3; ++i)
        login(*from("203.0.113.20"), QByteArray("vertippt" + QByteArray::number(i)).constData(), "falsch1");
    EXPECT_FALSE(loggedIn("203.0.113.20", "molkerei")) << "a successful login forgave the failures for other names";

    for (int i = 0; i < limit; ++i)
        login(*from("203.0.113.21"), QByteArray("name" + QByteArray::number(i)).constData(), "falsch1");
    ASSERT_FALSE(loggedIn("203.0.113.21", "labor")) << "the address was not slowed";
    api->AddressFailureDecay = std::chrono::milliseconds(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(loggedIn("203.0.113.21", "labor")) << "the address's count did not fall with time";
    // While the address's count falls at once, one user's count from it holds him back as before.
    for (int i = 0; i < api->FailuresBeforeDelay; ++i)
        login(*from("203.0.113.21"), "molkerei", "falsch1");
    EXPECT_FALSE(loggedIn("203.0.113.21", "molkerei")) << "the count of one user from the address fell, too";
}

// A client that logs into its own account now and then while it tries other names gains nothing
// by it: its failures reach the database only until the address's and its own limits, and then
// its own logins wait, too.
TEST_P(WebServer, ASprayingClientWithItsOwnAccountIsSlowed)
{
    setup.TrustedProxies = {"127.0.0.1"};
    start();
    api->AddressFailureDecay = std::chrono::hours(1);
    HttpClient sprayer(http->Port());
    sprayer.jar_ = true; // keeps its cookies, as a browser would
    sprayer.headers_ = {{"X-Forwarded-For", "203.0.113.30"}};
    bool ownRefused = false;
    for (int round = 0; round < 6; ++round) {
        for (int i = 0; i < 9; ++i)
            login(sprayer, QByteArray("opfer" + QByteArray::number(round * 9 + i)).constData(), "falsch1");
        if (!parse(login(sprayer, "obrien"))["Status"].toObject()["Angemeldet"].toBool())
            ownRefused = true;
        else
            sprayer.get("/q/logout");
    }
    const int reached = int(logText().count("Anmeldung fehlgeschlagen: opfer"));
    // A window that ran out while the loop ran lets one more through.
    EXPECT_LE(reached, api->AddressFailuresBeforeDelay + 5) << "failures that reached the database: " << reached << " of 54";
    EXPECT_TRUE(ownRefused) << "the spraying client's own logins were never slowed";
}

// Behind one address (a NAT, a proxy) many users share: one client spraying names slows those
// names and itself, not a user who logged in from his browser before, not even under a name
// being sprayed. A browser never seen logged in waits like the sprayer, which could otherwise
// make itself new with every try.
TEST_P(WebServer, AUserBehindASprayedAddressWhoDidNotFailGetsIn)
{
    setup.TrustedProxies = {"127.0.0.1"};
    start();
    api->AddressFailureDecay = std::chrono::hours(1);
    auto browser = [this] {
        auto c = std::make_unique<HttpClient>(http->Port());
        c->jar_ = true;
        c->headers_ = {{"X-Forwarded-For", "203.0.113.40"}};
        return c;
    };
    const auto labor = browser();
    const auto molkerei = browser();
    ASSERT_TRUE(in(*labor, "labor"));
    ASSERT_TRUE(in(*molkerei, "molkerei"));
    // Without cookies, as a sprayer that drops them, and with its own. A try right before a check
    // renews a delay that ran out meanwhile.
    const auto sprayer = browser();
    auto spray = [&](int tries) {
        for (int i = 0; i < tries; ++i)
            login(*sprayer, i % 2 ? "molkerei" : QByteArray("name" + QByteArray::number(i)).constData(), "falsch1");
    };
    for (const bool keeps : {false, true}) {
        sprayer->jar_ = keeps;
        spray(2 * api->AddressFailuresBeforeDelay + 2);
        EXPECT_FALSE(in(*sprayer, "hof")) << "the sprayer was not slowed (keeps cookies: " << keeps << ")";
        EXPECT_TRUE(in(*labor, "labor")) << "a user of the address who did not fail was shut out";
        EXPECT_TRUE(in(*molkerei, "molkerei")) << "the user of a sprayed name was shut out of his own browser";
    }
    spray(2);
    EXPECT_FALSE(in(*browser(), "hof")) << "a browser never seen logged in passed the address's limit";
    // Another address is untouched.
    HttpClient elsewhere(http->Port());
    elsewhere.headers_ = {{"X-Forwarded-For", "203.0.113.41"}};
    EXPECT_TRUE(in(elsewhere, "hof"));
}

// The browsers known for a user are his own: another account logging in again and again without a
// cookie, and the user's own one-off downloads (which give no cookie), never make the server forget
// the browser he logged in from, so a sprayer cannot wipe them before spraying.
TEST_P(WebServer, ABrowserStaysKnownWhateverOthersLogInAndDownload)
{
    setup.TrustedProxies = {"127.0.0.1"};
    start();
    api->AddressFailureDecay = std::chrono::hours(1);
    api->MaxFailureEntries = 30;
    auto browser = [this](bool keeps) {
        auto c = std::make_unique<HttpClient>(http->Port());
        c->jar_ = keeps;
        c->headers_ = {{"X-Forwarded-For", "203.0.113.50"}};
        return c;
    };
    const auto labor = browser(true);
    ASSERT_TRUE(parse(login(*labor, "labor"))["Status"].toObject()["Angemeldet"].toBool());
    labor->get("/q/logout");
    const auto other = browser(false);
    for (int i = 0; i < api->MaxFailureEntries + 5; ++i) {
        other->cookie_.clear();
        ASSERT_TRUE(parse(login(*other, "hof"))["Status"].toObject()["Angemeldet"].toBool()) << i;
        const HttpReply once = other->post("/q/adis_direkt", form({{"Benutzer", "labor"}, {"Passwort", kPassword},
                                                                   {"VonPDatum", "01.01.21"}, {"BisPDatum", "02.01.21"}}));
        ASSERT_EQ(once.status, 200) << i;
        EXPECT_TRUE(once.setCookie("KVCLIENT").isEmpty()) << "a client cookie for a one-off download";
    }
    other->cookie_.clear();
    for (int i = 0; i < 2 * api->AddressFailuresBeforeDelay + 2; ++i)
        login(*other, QByteArray("name" + QByteArray::number(i)).constData(), "falsch1");
    EXPECT_FALSE(parse(login(*other, "hof"))["Status"].toObject()["Angemeldet"].toBool()) << "the address was not slowed";
    EXPECT_TRUE(parse(login(*labor, "labor"))["Status"].toObject()["Angemeldet"].toBool()) << "the user's browser was forgotten";
}

// One name guessed from many addresses, each of which tries only once or twice (real clients of
// 127/8, and IPv6 clients through the proxy): after a few failures each further guess waits,
// which the log says once with the name, and the right password of a browser never seen logged
// in waits too; the owner's browser that logged in before gets in at once. An IPv6 client is
// its /64: many names from one /64 slow that /64 as one address, and another /64 not at all.
TEST_P(WebServer, OneNameIsNotGuessedFromManyAddresses)
{
    setup.TrustedProxies = {"127.0.0.1"};
    start();
    api->AddressFailureDecay = std::chrono::hours(1);
    HttpClient owner(http->Port(), "127.0.3.1");
    owner.jar_ = true;
    ASSERT_TRUE(in(owner, "molkerei"));

    const int limit = api->NameFailuresBeforeDelay;
    // the database takes a name with blanks at its end for the name itself: so does the count
    for (int i = 0; i < 3 * limit; ++i) {
        HttpClient guesser(http->Port(), QByteArray("127.0.4." + QByteArray::number(i + 1)).constData());
        const QByteArray name = "molkerei" + QByteArray(i % 4, ' ');
        EXPECT_FALSE(in(guesser, name.constData(), "falsch" + QString::number(i)));
    }
    for (int i = 0; i < limit; ++i) {
        auto guesser = std::make_unique<HttpClient>(http->Port());
        guesser->headers_ = {{"X-Forwarded-For", "2001:db8:7:1::" + QByteArray::number(i + 1, 16)}};
        EXPECT_FALSE(in(*guesser, "molkerei", "falsch" + QString::number(i)));
    }
    const QByteArray log = logText();
    EXPECT_EQ(log.count("Anmeldung fehlgeschlagen: molkerei"), limit) << "guesses that reached the database\n" << log.constData();
    EXPECT_EQ(log.count("Anmeldungen gesperrt f\xfcr 120 s: Name molkerei"), 1) << log.constData();
    EXPECT_EQ(log.count("Anmeldung abgewiesen, gesperrt f\xfcr"), 1) << "the refusals were not said once";
    // The right password of a browser never seen logged in waits like the guessers.
    HttpClient stranger(http->Port(), "127.0.4.200");
    EXPECT_FALSE(in(stranger, "molkerei")) << "the right password was taken during the guessing";
    EXPECT_TRUE(in(owner, "molkerei")) << "the owner's own browser was shut out";

    // Twenty names from twenty addresses of one /64: that /64 is slowed, another is not.
    for (int i = 0; i < api->AddressFailuresBeforeDelay; ++i) {
        HttpClient c(http->Port());
        c.headers_ = {{"X-Forwarded-For", "2001:db8:5:6::" + QByteArray::number(i + 1, 16)}};
        login(c, QByteArray("name" + QByteArray::number(i)).constData(), "falsch1");
    }
    HttpClient sameNet(http->Port()), otherNet(http->Port());
    sameNet.headers_ = {{"X-Forwarded-For", "2001:db8:5:6:ffff::1"}};
    otherNet.headers_ = {{"X-Forwarded-For", "2001:db8:5:7::1"}};
    EXPECT_FALSE(in(sameNet, "labor")) << "the addresses of one /64 counted apart";
    EXPECT_TRUE(in(otherNet, "labor")) << "another /64 was slowed";
    EXPECT_TRUE(logText().contains("Adresse 2001:db8:5:6::/64")) << logText().constData();
}

// The wait for a name grows with each guess after it, and ends: a browser of the owner never seen
// logged in gets in once it is over, so nobody can shut the owner out for good.
TEST_P(WebServer, TheWaitForANameGrowsAndEnds)
{
    setup.TrustedProxies = {"127.0.0.1"};
    start();
    api->LeastDelaySeconds = 1;
    int next = 0;
    auto guess = [&] {
        HttpClient c(http->Port());
        c.headers_ = {{"X-Forwarded-For", "203.0.113." + QByteArray::number(++next % 250 + 1)}};
        login(c, "obrien", "falsch1");
    };
    auto reached = [&] { return int(logText().count("Anmeldung fehlgeschlagen: obrien")); };
    for (int i = 0; i < api->NameFailuresBeforeDelay; ++i)
        guess();
    ASSERT_TRUE(logText().contains("Anmeldungen gesperrt f\xfcr 1 s: Name obrien")) << logText().constData();
    // Guessing on: the next guess reaches the database only when the wait is over, and waits
    // twice as long after it.
    const int before = reached();
    int tries = 0;
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
         reached() == before && std::chrono::steady_clock::now() < until; ++tries)
        guess();
    EXPECT_EQ(reached(), before + 1);
    EXPECT_GT(tries, 1) << "a guess during the wait reached the database";
    EXPECT_TRUE(logText().contains("Anmeldungen gesperrt f\xfcr 2 s: Name obrien")) << logText().constData();
    // The owner from a new browser: refused while the wait lasts, in once it is over.
    HttpClient owner(http->Port());
    owner.headers_ = {{"X-Forwarded-For", "198.51.100.7"}};
    bool loggedIn = false;
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
         !loggedIn && std::chrono::steady_clock::now() < until;)
        loggedIn = parse(login(owner, "obrien"))["Status"].toObject()["Angemeldet"].toBool();
    EXPECT_TRUE(loggedIn) << "the owner was shut out after the wait";
    EXPECT_EQ(reached(), before + 1) << "the owner's tries during the wait reached the database";
}

// The key that signs the browsers' cookies is kept in a file of the service's alone: a browser
// that logged in before a restart is still known after it, so a sprayer behind its address does
// not shut it out. A key file that others may read, or half a key, stops the start.
TEST_P(WebServer, ABrowserStaysKnownAcrossARestart)
{
    setup.TrustedProxies = {"127.0.0.1"};
    start();
    auto browser = [this](bool keeps) {
        auto c = std::make_unique<HttpClient>(http->Port());
        c->jar_ = keeps;
        c->headers_ = {{"X-Forwarded-For", "203.0.113.90"}};
        return c;
    };
    QMap<QByteArray, QByteArray> cookies;
    {
        const auto labor = browser(true);
        ASSERT_TRUE(parse(login(*labor, "labor"))["Status"].toObject()["Angemeldet"].toBool());
        labor->get("/q/logout");
        cookies = labor->cookies_;
    }
    ASSERT_TRUE(cookies.contains("KVCLIENT"));
    struct stat key {};
    ASSERT_EQ(::stat(QFile::encodeName(setup.ClientKeyFile).constData(), &key), 0);
    EXPECT_EQ(key.st_mode & 0777, 0600u);

    http.reset();
    api.reset();
    start();
    api->AddressFailureDecay = std::chrono::hours(1);
    const auto sprayer = browser(false);
    for (int i = 0; i < 2 * api->AddressFailuresBeforeDelay + 2; ++i)
        login(*sprayer, QByteArray("name" + QByteArray::number(i)).constData(), "falsch1");
    EXPECT_FALSE(parse(login(*browser(false), "labor"))["Status"].toObject()["Angemeldet"].toBool()) << "the address was not slowed";
    const auto again = browser(true);
    again->cookies_ = cookies;
    EXPECT_TRUE(parse(login(*again, "labor"))["Status"].toObject()["Angemeldet"].toBool()) << "the browser was forgotten at the restart";

    http.reset();
    api.reset();
    const QByteArray path = QFile::encodeName(setup.ClientKeyFile);
    ASSERT_EQ(::chmod(path.constData(), 0640), 0);
    EXPECT_THROW(TdmServer{setup}, kv::Exception) << "a key others may read was taken";
    ASSERT_EQ(::chmod(path.constData(), 0600), 0);
    ASSERT_EQ(::truncate(path.constData(), 5), 0);
    EXPECT_THROW(TdmServer{setup}, kv::Exception) << "half a key was taken";
}

// Every request line names its client; an error of the server is written whatever others cause
// (missing pages, or errors of their own); the logins and sessions of one user are written a
// few a minute, naming user and address, and the rest counted in one line.
TEST_P(WebServer, TheLogNamesClientsAndKeepsErrorsAndBoundsLogins)
{
    setup.TrustedProxies = {"127.0.0.1"};
    start();
    auto from = [this](const char *address) {
        auto c = std::make_unique<HttpClient>(http->Port());
        c->headers_ = {{"X-Forwarded-For", address}};
        return c;
    };
    const auto noisy = from("203.0.113.70");
    for (int i = 0; i < http->RequestLinesPerMinute; ++i)
        ASSERT_EQ(noisy->get("/fehlt" + QByteArray::number(i)).status, 404);
    ASSERT_TRUE(parse(login(*noisy, "labor"))["Status"].toObject()["Angemeldet"].toBool());
    for (int i = 0; i < 2 * http->ErrorLinesPerClient; ++i)
        ASSERT_EQ(noisy->post("/q/details", "ID=9001&monat=5&jahr=abc").status, 500);
    const auto other = from("203.0.113.71");
    ASSERT_TRUE(parse(login(*other, "molkerei"))["Status"].toObject()["Angemeldet"].toBool());
    ASSERT_EQ(other->post("/q/details", "ID=9001&monat=5&jahr=abc").status, 500);
    EXPECT_TRUE(logText().contains("Seite nicht gefunden: /fehlt0 (von 203.0.113.70)")) << logText().constData();
    EXPECT_TRUE(logText().contains("Fehler bei /q/details")) << logText().constData();
    EXPECT_EQ(logText().count("(von 203.0.113.71)"), 1) << "the other client's error was hidden";
    EXPECT_EQ(logText().count("Fehler bei /q/details"), http->ErrorLinesPerClient + 1);

    // One account logging in again and again, without cookies, beside another's one login.
    const int logins = 30;
    for (int i = 0; i < logins; ++i) {
        const auto c = from("203.0.113.72");
        ASSERT_TRUE(parse(login(*c, "hof"))["Status"].toObject()["Angemeldet"].toBool()) << i;
    }
    ASSERT_TRUE(parse(login(*from("203.0.113.73"), "obrien"))["Status"].toObject()["Angemeldet"].toBool());
    const int errorLines = http->ErrorLinesPerClient;
    http.reset();
    const QByteArray log = logText();
    EXPECT_TRUE(log.contains(": hof von 203.0.113.72")) << log.constData();
    EXPECT_TRUE(log.contains(": obrien von 203.0.113.73")) << "another user's login was hidden";
    EXPECT_TRUE(log.contains(": labor von 203.0.113.70"));
    EXPECT_EQ(log.count("hof von 203.0.113.72"), api->LoginLinesPerMinute);
    // each login past the user's share of sessions also ended his oldest
    const int lines = logins + (logins - setup.MaxSessionsPerUser);
    EXPECT_TRUE(log.contains(QByteArray::number(lines - api->LoginLinesPerMinute) + " weitere Zeilen zu Anmeldungen von hof"))
        << log.constData();
    EXPECT_TRUE(log.contains(QByteArray::number(errorLines) + " weitere Fehler von 203.0.113.70")) << log.constData();
}

// Server errors from many clients at once are bounded as a whole, too: the first clients' lines
// are written, a client with lines written gets its own count of the rest, and the errors of all
// further clients are counted in one line.
TEST_P(WebServer, ServerErrorsOfManyClientsAreBoundedAsAWhole)
{
    setup.TrustedProxies = {"127.0.0.1"};
    start();
    HttpClient c(http->Port());
    c.headers_ = {{"X-Forwarded-For", "198.51.100.1"}};
    ASSERT_TRUE(parse(login(c, "labor"))["Status"].toObject()["Angemeldet"].toBool());
    const int clients = 2000;
    int errors = 0;
    for (int i = 0; i < clients; ++i) {
        c.headers_ = {{"X-Forwarded-For", "10." + QByteArray::number(i / 250) + "." + QByteArray::number(i % 250) + ".1"}};
        // the first client more than its own share
        for (int j = 0; j < (i == 0 ? 2 * http->ErrorLinesPerClient : 1); ++j, ++errors)
            ASSERT_EQ(c.post("/q/details", "ID=9001&monat=5&jahr=abc").status, 500) << i;
    }
    const int budget = http->ErrorLinesPerMinute;
    const int ownShare = http->ErrorLinesPerClient;
    http.reset(); // says what was left out
    const QByteArray log = logText();
    // Each minute's lines, up to its count of the further addresses (a busy machine may take more
    // than one minute over the flood).
    static const QRegularExpression left(QStringLiteral("(\\d+) weitere Fehler (von \\S+|weiterer Adressen) in einer Minute ausgelassen"));
    int written = 0, counted = 0, minutes = 0, thisMinute = 0;
    for (const QByteArray &line : log.split('\n')) {
        if (line.contains("Fehler bei /q/details")) {
            ++written;
            ++thisMinute;
        }
        const QRegularExpressionMatch m = left.match(QString::fromLatin1(line));
        counted += m.hasMatch() ? m.captured(1).toInt() : 0;
        if (m.hasMatch() && m.captured(2) == QLatin1String("weiterer Adressen")) {
            ++minutes;
            EXPECT_EQ(thisMinute, budget) << "minute " << minutes;
            thisMinute = 0;
        }
    }
    EXPECT_LE(thisMinute, budget);
    ASSERT_GE(minutes, 1) << log.right(2000).constData();
    EXPECT_EQ(written + counted, errors) << "errors neither written nor counted";
    EXPECT_EQ(log.count("(von 10.0.0.1)"), ownShare);
    EXPECT_TRUE(log.contains(QByteArray::number(ownShare) + " weitere Fehler von 10.0.0.1 ")) << log.right(2000).constData();
}

// Failed logins of many names from many addresses share one budget of lines a minute, so that a
// flood of them cannot push the other lines out of the rotated files; the rest is counted.
TEST_P(WebServer, AFloodOfFailedLoginsIsCountedNotWritten)
{
    setup.TrustedProxies = {"127.0.0.1"};
    start();
    api->FailureLinesPerMinute = 20;
    const int names = 40;
    for (int i = 0; i < names; ++i) {
        HttpClient c(http->Port());
        c.headers_ = {{"X-Forwarded-For", "2001:db8:" + QByteArray::number(i + 1, 16) + "::1"}};
        login(c, QByteArray("name" + QByteArray::number(i)).constData(), "falsch1");
    }
    HttpClient other(http->Port());
    other.headers_ = {{"X-Forwarded-For", "198.51.100.9"}};
    ASSERT_TRUE(parse(login(other, "molkerei"))["Status"].toObject()["Angemeldet"].toBool());
    http.reset();
    api->FlushLogLines();
    const QByteArray log = logText();
    EXPECT_EQ(log.count("Anmeldung fehlgeschlagen: "), 20) << log.constData();
    EXPECT_TRUE(log.contains("20 weitere Zeilen zu fehlgeschlagenen Anmeldungen in einer Minute ausgelassen")) << log.constData();
    EXPECT_TRUE(log.contains(": molkerei von 198.51.100.9")) << "another user's login was hidden";
}

// One account logging in again and again ends its own oldest sessions and never fills the table;
// a full table makes room from the user holding most, so another user is never refused.
TEST_P(WebServer, OneUsersLoginsNeverShutOthersOut)
{
    setup.MaxSessions = 4;
    setup.MaxSessionsPerUser = 2;
    start();
    auto loggedIn = [](HttpClient &c) { return parse(c.get("/q/ich"))["Status"].toObject()["Angemeldet"].toBool(); };
    std::vector<std::unique_ptr<HttpClient>> labor;
    for (int i = 0; i < 5; ++i) {
        labor.push_back(std::make_unique<HttpClient>(http->Port()));
        ASSERT_TRUE(parse(login(*labor.back(), "labor"))["Status"].toObject()["Angemeldet"].toBool()) << i;
    }
    EXPECT_EQ(api->SessionCount(), 2);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(loggedIn(*labor[size_t(i)]), i >= 3) << "session " << i << " of the same user";
    EXPECT_TRUE(logText().contains("(neue Anmeldung desselben Nutzers)"));

    HttpClient molkerei1(http->Port()), molkerei2(http->Port()), hof(http->Port());
    ASSERT_TRUE(parse(login(molkerei1, "molkerei"))["Status"].toObject()["Angemeldet"].toBool());
    ASSERT_TRUE(parse(login(molkerei2, "molkerei"))["Status"].toObject()["Angemeldet"].toBool());
    ASSERT_EQ(api->SessionCount(), 4);
    EXPECT_TRUE(parse(login(hof, "hof"))["Status"].toObject()["Angemeldet"].toBool()) << "a full table refused another user";
    EXPECT_EQ(api->SessionCount(), 4);
    EXPECT_TRUE(loggedIn(hof));
    // The first of the two users holding most gave his oldest session up.
    EXPECT_FALSE(loggedIn(*labor[3]));
    EXPECT_TRUE(loggedIn(*labor[4]));
    EXPECT_TRUE(loggedIn(molkerei1));
    EXPECT_TRUE(loggedIn(molkerei2));
}

// Behind a proxy that ends TLS the session cookie is Secure when the trusted proxy says
// "https", or always when the setting asks for it; a proxy not trusted cannot claim it.
TEST_P(WebServer, TheSessionCookieIsSecureBehindATlsProxy)
{
    const struct {
        QStringList trusted;
        QByteArray proto;
        bool always;
        bool secure;
    } cases[] = {
        {{"127.0.0.0/8"}, "https", false, true},
        {{"127.0.0.1"}, "http", false, false},
        {{}, "https", false, false},
        {{}, "", true, true},
        {{"127.0.0.1"}, "", false, false},
    };
    for (const auto &k : cases) {
        http.reset();
        api.reset();
        setup.TrustedProxies = k.trusted;
        setup.SecureCookie = k.always;
        start();
        HttpClient c(http->Port());
        if (!k.proto.isEmpty())
            c.headers_ = {{"X-Forwarded-Proto", k.proto}};
        const QByteArray cookie = login(c, "labor").setCookie("IDHTTPSESSIONID");
        ASSERT_FALSE(cookie.isEmpty()) << k.proto.toStdString();
        EXPECT_EQ(cookie.endsWith("; Secure"), k.secure) << cookie.toStdString() << " (" << k.trusted.join(',').toStdString() << ")";
        const QByteArray ended = c.get("/q/logout").setCookie("IDHTTPSESSIONID");
        EXPECT_EQ(ended.contains("; Secure"), k.always) << ended.toStdString();
    }
}

// The start check finds what the service calls and the account may not use: a procedure dropped
// after the upgrade, a grant missing from the web account. The server refuses to start and names
// them, instead of answering every login with status 500.
TEST_P(WebServer, TheStartCheckNamesMissingProceduresAndGrants)
{
    Seeded &s = seeded(GetParam());
    const QString user = QStringLiteral("KVWEB_RECHTE");
    auto exec = [&](const QString &sql) {
        kv::fb::Transaction t(s.p->db, "test", "t");
        kv::fb::Statement(s.p->db, t, sql).execute();
        t.commit();
    };
    if (GetParam() == FbMode::Server)
        exec("create or alter user " + user + " password 'geheim12'");
    auto grantAll = [&] {
        kv::fb::Transaction t(s.p->db, "test", "t");
        for (const QString &line : kvHTTPServerGrants::Script(user))
            if (line.startsWith("GRANT"))
                kv::fb::Statement(s.p->db, t, line.chopped(1)).execute();
        t.commit();
    };
    grantAll();
    exec("revoke execute on procedure KVP_FIND_ID_LIEFERANTEN from " + user);
    exec("revoke select on KV_BEWERTUNG from " + user);
    // a right the procedure itself needs: "details" would answer 500 for everyone
    exec("revoke select on KV_LIEF_FPROBE from procedure KVP_I_BEWERTUNG");
    TSetupRec web = setup;
    web.dbUser = user;
    web.dbPassword = QStringLiteral("geheim12");
    auto startCheck = [](const TSetupRec &with) {
        TdmServer server(with);
        try {
            server.CheckSchema();
            return QString();
        } catch (const ESchemaMismatch &e) {
            EXPECT_FALSE(server.Connected());
            return e.message();
        }
    };
    const QString refused = startCheck(web);
    EXPECT_TRUE(refused.contains("das Recht EXECUTE auf KVP_FIND_ID_LIEFERANTEN")) << refused.toStdString();
    EXPECT_TRUE(refused.contains("das Recht SELECT auf KV_BEWERTUNG,")) << refused.toStdString();
    EXPECT_TRUE(refused.contains("das Recht SELECT auf KV_LIEF_FPROBE für die Prozedur KVP_I_BEWERTUNG")) << refused.toStdString();
    EXPECT_FALSE(refused.contains("KVP_WEB_ANMELDUNG")) << refused.toStdString();
    grantAll();
    EXPECT_EQ(startCheck(web), QString());

    // The procedure dropped: refused also for the schema's owner, then made again from the schema.
    THvsIBDef def;
    kvSchema::Fill(def);
    QStringList create;
    for (int i = 0; i < def.StoredProcedure.Count(); ++i)
        if (def.StoredProcedure[i]->Name().compare("KVP_WEB_ANMELDUNG", Qt::CaseInsensitive) == 0)
            def.StoredProcedure[i]->WriteCreateSQL(create);
    ASSERT_GT(create.size(), 5);
    const QString text = create.mid(2, create.indexOf("^") - 2).join('\n');
    exec("drop procedure KVP_WEB_ANMELDUNG");
    struct Restore {
        std::function<void()> f;
        ~Restore() { f(); }
    } restore{[&] {
        exec(text);
        grantAll();
    }};
    const QString dropped = startCheck(setup);
    EXPECT_TRUE(dropped.contains("die Prozedur KVP_WEB_ANMELDUNG")) << dropped.toStdString();
    start();
    EXPECT_THROW(api->CheckSchema(), ESchemaMismatch);
}

// A database whose schema is not this program's is refused, as the desktop program refuses it:
// older, newer, or an upgrade begun and not completed; the API then answers nothing from it.
TEST_P(WebServer, ADatabaseOfAnotherSchemaIsRefused)
{
    Seeded &s = seeded(GetParam());
    const QString script = s.p->scalar("select SQL from HVS$UPDATE where ID=0").toString();
    const QVariant date = s.p->scalar("select DATUM from HVS$UPDATE where ID=0");
    ASSERT_FALSE(script.isEmpty());
    auto store = [&](const QString &sql, const QVariant &day) {
        kv::fb::Transaction t(s.p->db, "test", "t");
        kv::fb::Statement st(s.p->db, t, "update HVS$UPDATE set SQL=?, DATUM=? where ID=0");
        st.param(0).setString(sql);
        st.param(1).setValue(day);
        st.execute();
        t.commit();
    };
    struct Restore {
        std::function<void()> f;
        ~Restore() { f(); }
    } restore{[&] { store(script, date); }};
    {
        TdmServer same(setup);
        EXPECT_NO_THROW(same.CheckSchema());
    }
    const struct {
        QString sql;
        QDate date;
        const char *message;
    } cases[] = {
        {"CREATE TABLE ALT (ID INTEGER);", QDate(2020, 1, 1), "ist älter als dieses Programm"},
        {"CREATE TABLE NEU (ID INTEGER);", QDate(2999, 1, 1), "ist neuer als dieses Programm"},
        {"", QDate(2020, 1, 1), "wurde begonnen und nicht abgeschlossen"},
    };
    for (const auto &c : cases) {
        store(c.sql, c.date);
        start();
        try {
            api->CheckSchema();
            ADD_FAILURE() << c.message;
        } catch (const ESchemaMismatch &e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.message))) << e.message().toStdString();
        }
        HttpClient client(http->Port());
        EXPECT_EQ(login(client, "labor").status, 500) << c.message;
        EXPECT_FALSE(api->Connected());
    }
}

TEST_P(WebServer, SearchPagesOrdersAndRefusesSqlText)
{
    start();
    HttpClient c(http->Port());
    ASSERT_EQ(parse(login(c, "molkerei"))["Status"].toObject()["Angemeldet"], true);
    const QByteArray in = loggedIn("molkerei", 7001, "Molkerei4701", 2, 25);
    auto suche = [&](std::initializer_list<std::pair<const char *, QString>> values) { return c.post("/q/suche", form(values)); };

    EXPECT_BODY(suche({{"Text", " "}}).body,
              in.left(in.size() - 1) + ",\"Antwort\":{\"Fehler\":\"Es wurde kein Suchtext eingegeben\"}}");
    EXPECT_BODY(suche({{"Text", "Gibt's nicht"}, {"In", "2"}}).body,
              in.left(in.size() - 1) + ",\"Antwort\":{\"Anzahl\":0,\"Fehler\":\"Für Gibt's nicht wurde kein Lieferant gefunden\"}}");

    const struct {
        int page;
        int rows;
    } pages[] = {{1, 10}, {3, 5}, {4, 0}, {-7, 10}};
    for (const auto &pg : pages) {
        const QJsonObject a = parse(suche({{"Text", "hof"}, {"In", "2"}, {"Seite", QString::number(pg.page)}, {"Sort", "2"}}))["Antwort"].toObject();
        EXPECT_EQ(a["Anzahl"].toInt(), 25);
        EXPECT_EQ(a["Seiten"].toInt(), 3);
        EXPECT_EQ(a["Seite"].toInt(), std::max(1, pg.page));
        EXPECT_EQ(a.contains("Tabelle"), pg.rows > 0) << pg.page;
        EXPECT_EQ(a["Tabelle"].toArray().size(), pg.rows) << pg.page;
        if (pg.page == 3) {
            EXPECT_EQ(a["Tabelle"].toArray()[0].toObject()["NAME1"].toString(), "Hof 21") << "sorted by name";
        }
    }

    // SQL text in every parameter is a value like any other.
    const QString attacks[] = {"' or '1'='1", "1; delete from KV_WEB", "1 desc", "x' union select * from KV_WEB --", "%"};
    for (const QString &attack : attacks) {
        const HttpReply r = suche({{"Text", attack}, {"In", attack}, {"Seite", attack}, {"Sort", attack}, {"Ich", attack}});
        EXPECT_EQ(r.status, 200) << attack.toStdString();
        EXPECT_EQ(parse(r)["Antwort"].toObject()["Anzahl"].toInt(), 0) << attack.toStdString();
    }
    EXPECT_EQ(seeded(GetParam()).p->count("select count(*) from KV_WEB"), 7);

    HttpClient lab(http->Port());
    login(lab, "labor");
    const QJsonObject apostrophe = parse(lab.post("/q/suche", form({{"Text", "o'brien"}, {"In", "2"}})))["Antwort"].toObject();
    EXPECT_EQ(apostrophe["Anzahl"].toInt(), 1);
    EXPECT_EQ(apostrophe["Tabelle"].toArray()[0].toObject()["LIEF_MOLK"].toInt(), 9100);

    // A supplier sees his own memberships only, whatever he searches for.
    HttpClient hof(http->Port());
    login(hof, "hof");
    for (const char *how : {"1", "2", "3", "4", "0"}) {
        const QJsonObject a = parse(hof.post("/q/suche", form({{"Text", "hof"}, {"In", how}, {"Ich", "1"}})))["Antwort"].toObject();
        for (const QJsonValue row : a["Tabelle"].toArray())
            EXPECT_EQ(row.toObject()["LIEFERANT"].toInt(), 8001) << how;
    }
    const QJsonObject own = parse(hof.post("/q/suche", form({{"Ich", "1"}})))["Antwort"].toObject();
    EXPECT_EQ(own["Anzahl"].toInt(), 1);
}

// Searches run on connections of their own beside the request lock: many at once, mixed with
// logins, details and logouts, each answer the same as alone.
TEST_P(WebServer, SearchesOfManyUsersAtOnceAnswerAsAlone)
{
    start();
    const char *users[] = {"molkerei", "labor", "hof"};
    const QByteArray query = form({{"Text", "hof"}, {"In", "2"}, {"Seite", "2"}, {"Sort", "2"}});
    QByteArray alone[3];
    for (int u = 0; u < 3; ++u) {
        HttpClient c(http->Port());
        login(c, users[u]);
        alone[u] = c.post("/q/suche", query).body;
        c.get("/q/logout");
    }
    ASSERT_TRUE(alone[0].contains("\"Anzahl\":25,\"Seite\":2,\"Seiten\":3,\"Tabelle\":[")) << alone[0].constData();
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 12; ++t)
        threads.emplace_back([&, t] {
            const int u = t % 3;
            HttpClient c(http->Port());
            login(c, users[u]);
            for (int i = 0; i < 15; ++i) {
                if (c.post("/q/suche", query).body != alone[u])
                    ++wrong;
                if (i % 5 == 4)
                    c.post("/q/details", "ID=9001");
            }
            c.get("/q/logout");
            // after the logout the search answers the status only
            if (parse(c.post("/q/suche", query)).contains("Antwort"))
                ++wrong;
        });
    for (auto &t : threads)
        t.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(api->SessionCount(), 0);
}

TEST_P(WebServer, DetailsOnlyForVisibleMembershipsAndWithoutHiddenQuantities)
{
    start();
    HttpClient hof(http->Port());
    login(hof, "hof");
    const QByteArray in = loggedIn("hof", 8001, "Hof 01", 3, 1);
    EXPECT_BODY(hof.post("/q/details", "ID=").body,
              in.left(in.size() - 1) + ",\"Antwort\":{\"Fehler\":\"Es wurde kein Lieferant übergeben\"}}");
    EXPECT_BODY(hof.post("/q/details", "ID=9002%20or%201=1").body,
                in.left(in.size() - 1) + ",\"Antwort\":{\"Fehler\":\"Es wurde kein Lieferant übergeben\"}}");
    for (const char *other : {"ID=9002", "ID=9100", "ID=999999"})
        EXPECT_BODY(hof.post("/q/details", other).body, in.left(in.size() - 1) + ",\"Antwort\":{}}") << other;
    const QJsonObject own = parse(hof.post("/q/details", "ID=9001&monat=5&jahr=2026"))["Antwort"].toObject();
    EXPECT_EQ(own["Lieferant"].toArray().size(), 1);
    ASSERT_EQ(own["UErgMon"].toArray().size(), 1);
    EXPECT_EQ(own["UErgMon"].toArray()[0].toObject()["MMENGE"].toDouble(), 1234);
    EXPECT_EQ(own["UErgVerl"].toArray().size(), 1);

    const HttpReply month13 = hof.post("/q/details", "ID=9001&monat=13&jahr=2026");
    EXPECT_EQ(month13.status, 500);
    EXPECT_BODY(month13.body, "Interner Fehler");
    EXPECT_TRUE(logText().contains("kein g\xfcltiges Datum")) << "the details go to the log (Windows-1252)";

    // The rating carries the milk quantity too: the laboratory sees it, O'Brien (whose dairy hides
    // quantities) sees neither it nor those of his results.
    HttpClient lab(http->Port());
    login(lab, "labor");
    const QJsonObject shown = parse(lab.post("/q/details", "ID=9100&monat=5&jahr=2026"))["Antwort"].toObject();
    ASSERT_FALSE(shown["Bewertung"].toArray().isEmpty());
    int quantities = 0;
    for (const QJsonValue row : shown["Bewertung"].toArray())
        quantities += row.toObject()["MMENGE"].toDouble() == 4321 ? 1 : 0;
    EXPECT_GE(quantities, 1);
    EXPECT_EQ(shown["UErgMon"].toArray()[0].toObject()["MMENGE"].toDouble(), 4321);
    HttpClient obrien(http->Port());
    ASSERT_TRUE(parse(login(obrien, "obrien"))["Status"].toObject()["Angemeldet"].toBool());
    const QByteArray hidden = obrien.post("/q/details", "ID=9100&monat=5&jahr=2026").body;
    EXPECT_TRUE(hidden.contains("\"UErgVerl\":[")) << hidden.constData();
    EXPECT_TRUE(hidden.contains("\"Bewertung\":[")) << hidden.constData();
    EXPECT_FALSE(hidden.contains("MMENGE")) << hidden.constData();

    HttpClient dairy(http->Port());
    login(dairy, "molkerei");
    EXPECT_EQ(parse(dairy.post("/q/details", "ID=9100"))["Antwort"].toObject(), QJsonObject())
        << "a dairy read another dairy's supplier";

    // The month: the newest result's without "monat", today's without results; none before 1900.
    const struct {
        const char *query;
        int month, mean; // rows of UErgMon and BewVerl, -1: no "Lieferant" at all
    } months[] = {
        {"ID=9001", 1, 0},                   // the newest result is of May 2026
        {"ID=9001&monat=4&jahr=2026", 0, 0}, // April has none, May lies after it
        {"ID=9002", 0, 0},                   // no results: this month, empty
        {"ID=9001&monat=1&jahr=1800", 0, -1},
    };
    for (const auto &m : months) {
        const QJsonObject a = parse(dairy.post("/q/details", m.query))["Antwort"].toObject();
        EXPECT_EQ(a["UErgMon"].toArray().size(), m.month) << m.query;
        EXPECT_EQ(a.contains("Lieferant"), m.mean >= 0) << m.query;
        EXPECT_EQ(a["BewVerl"].toArray().size(), std::max(0, m.mean)) << m.query;
    }
    EXPECT_EQ(parse(dairy.post("/q/details", "ID=9001&monat=4&jahr=2026"))["Antwort"].toObject()["UErgVerl"].toArray().size(), 0)
        << "a result after the month among the twelve before it";
    EXPECT_EQ(shown["BewVerl"].toArray().size(), 1) << "the released rating of May";
    EXPECT_EQ(dairy.post("/q/details", "ID=9001&monat=5&jahr=abc").status, 500);
}

// The lines of an ADIS file without the header's value line (it carries the time of writing).
QList<QByteArray> adisLines(const QByteArray &file)
{
    QList<QByteArray> lines = file.split('\n');
    lines.removeIf([](const QByteArray &l) { return l.startsWith("VH990001"); });
    return lines;
}

TEST_P(WebServer, AdisDownloadsWithoutAndWithLogin)
{
    start();
    HttpClient c(http->Port());
    const HttpReply none = c.get("/q/adis");
    EXPECT_EQ(none.status, 200);
    EXPECT_TRUE(none.body.isEmpty());
    for (const auto &[user, password] : {std::pair{"hof", QStringLiteral("falsch12")}, std::pair{"direkt", QStringLiteral("korvanel")}}) {
        const HttpReply r = c.post("/q/adis_direkt", form({{"Benutzer", QString::fromLatin1(user)}, {"Passwort", password},
                                                           {"VonPDatum", "01.05.26"}, {"BisPDatum", "31.05.26"}}));
        EXPECT_EQ(r.status, 401) << user;
        EXPECT_BODY(r.body, "Anmeldung fehlgeschlagen!");
    }
    EXPECT_BODY(c.get("/q/").body, statusOnly());

    // What the module writes for the same address and period on its own connection.
    auto expected = [&](int address, int flags, bool supplier, const char *from, const char *to) {
        Seeded &s = seeded(GetParam());
        kv::fb::Transaction tr(s.p->db, "test", "tr");
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        dm_AdisExport::ExportToStream(tr, address, flags, supplier, kv::StrToDate(from), kv::StrToDate(to), true, out);
        tr.commit();
        return adisLines(out.data());
    };
    const struct {
        const char *user;
        const char *from, *to;
        int address, flags;
        bool supplier;
        const char *mustHave; // a line part of the result of the month, empty for none
    } cases[] = {
        // a supplier: his membership, flags 1; the milk quantity of May
        {"hof", "01.05.26", "31.05.26", 9001, 1, true, "VN884412  4701      100001?????????? 12340"},
        // a supplier whose dairy hides milk quantities
        {"obrien", "01.05.26", "31.05.26", 9100, 1, true, "VN884412  4702      200001????????????????"},
        // a dairy with its own flags (none); nothing in January: header and laboratory only
        {"molkerei", "01.01.21", "31.01.21", 7001, 0, false, ""},
        {"labor", "01.05.26", "31.05.26", 1, 1, false, "VN884412"},
    };
    for (const auto &k : cases) {
        HttpClient u(http->Port());
        ASSERT_TRUE(parse(login(u, k.user))["Status"].toObject()["Angemeldet"].toBool()) << k.user;
        const HttpReply r = u.get(QByteArray("/q/adis?VonPDatum=") + k.from + "&BisPDatum=" + k.to);
        EXPECT_EQ(r.status, 200) << k.user;
        EXPECT_EQ(r.header("Content-Type"), "application/adis") << k.user;
        EXPECT_EQ(r.header("Content-Disposition"), "attachment;filename=\"KV.ads\"") << k.user;
        EXPECT_TRUE(r.body.startsWith("DH990001")) << k.user;
        EXPECT_TRUE(r.body.endsWith("TN\r\nZN\r\n")) << k.user;
        EXPECT_EQ(adisLines(r.body), expected(k.address, k.flags, k.supplier, k.from, k.to)) << k.user;
        if (*k.mustHave)
            EXPECT_TRUE(r.body.contains(k.mustHave)) << k.user << "\n" << r.body.constData();
        else
            EXPECT_FALSE(r.body.contains("VN884412")) << k.user;
        EXPECT_TRUE(r.body.contains("VN884404")) << k.user;
    }

    HttpClient hof(http->Port());
    login(hof, "hof");
    const struct {
        const char *query;
        int status;
        QByteArray body;
    } bad[] = {
        {"VonPDatum=32.13.26&BisPDatum=31.05.26", 500, "Interner Fehler"},
        {"VonPDatum=&BisPDatum=", 500, "Interner Fehler"},
        {"VonPDatum=01.05.26'%20or%201=1--&BisPDatum=31.05.26", 500, "Interner Fehler"},
        {"VonPDatum=01.01.20&BisPDatum=31.12.26", 400, "Der Zeitraum ist ungültig oder länger als 400 Tage"},
        {"VonPDatum=31.05.26&BisPDatum=01.05.26", 400, "Der Zeitraum ist ungültig oder länger als 400 Tage"},
    };
    for (const auto &k : bad) {
        const HttpReply r = hof.get(QByteArray("/q/adis?") + k.query);
        EXPECT_EQ(r.status, k.status) << k.query;
        EXPECT_BODY(r.body, k.body) << k.query;
    }

    // adis_direkt: the file for the right password, and nobody stays logged in
    HttpClient once(http->Port());
    const HttpReply direct = once.post("/q/adis_direkt", form({{"Benutzer", "hof"}, {"Passwort", kPassword},
                                                              {"VonPDatum", "01.05.26"}, {"BisPDatum", "31.05.26"}}));
    EXPECT_EQ(direct.status, 200);
    EXPECT_EQ(direct.header("Content-Type"), "application/adis");
    EXPECT_TRUE(direct.setCookie("IDHTTPSESSIONID").isEmpty()) << "a session cookie for a one-off download";
    EXPECT_EQ(adisLines(direct.body), expected(9001, 1, true, "01.05.26", "31.05.26"));
    EXPECT_BODY(once.get("/q/").body, statusOnly());
    EXPECT_EQ(api->SessionCount(), 5) << "the one-off session stayed";
    // the log ends the session it said started
    const QByteArray log = logText();
    const qsizetype start = log.lastIndexOf("Start Session ");
    ASSERT_GE(start, 0) << log.constData();
    const QByteArray label = log.mid(start + 14, log.indexOf(':', start) - start - 14);
    EXPECT_TRUE(log.contains("Ende Session " + label + ": hof von 127.0.0.1 (ADIS-Abruf)")) << log.constData();
}

// The server's own database user with nothing but the rights of the grants script: every action
// of the API answers as it does for the schema's owner.
TEST_P(WebServer, TheWholeApiWorksWithOnlyTheGrantsOfTheScript)
{
    Seeded &s = seeded(GetParam());
    const QString user = QStringLiteral("KVWEB_RECHTE");
    {
        kv::fb::Transaction t(s.p->db, "test", "t");
        if (GetParam() == FbMode::Server) {
            kv::fb::Statement(s.p->db, t, "create or alter user " + user + " password 'geheim12'").execute();
            t.commit();
            t.start();
        }
        for (const QString &line : kvHTTPServerGrants::Script(user))
            if (line.startsWith("GRANT"))
                kv::fb::Statement(s.p->db, t, line.chopped(1)).execute();
        t.commit();
    }
    setup.dbUser = user;
    setup.dbPassword = QStringLiteral("geheim12");
    start();
    api->CheckSchema();
    for (const char *name : {"labor", "molkerei", "hof", "obrien"}) {
        HttpClient c(http->Port());
        const QJsonObject in = parse(login(c, name));
        ASSERT_TRUE(in["Status"].toObject()["Angemeldet"].toBool()) << name;
        for (const QByteArray &action : {QByteArray("ich"), QByteArray("suche"), QByteArray("details")}) {
            const HttpReply r = c.post("/q/" + action, action == "suche" ? "In=2&Sort=2&Text=hof&Seite=1"
                                                       : action == "details" ? (QByteArray(name) == "obrien" ? "ID=9100&monat=5&jahr=2026" : "ID=9001&monat=5&jahr=2026")
                                                                             : "");
            EXPECT_EQ(r.status, 200) << name << " " << action.constData() << ": " << r.body.constData();
            EXPECT_TRUE(parse(r)["Status"].toObject()["Angemeldet"].toBool()) << name << " " << action.constData();
        }
        const HttpReply adis = c.get("/q/adis?VonPDatum=01.05.26&BisPDatum=31.05.26");
        EXPECT_EQ(adis.status, 200) << name << ": " << adis.body.constData();
        EXPECT_TRUE(adis.body.startsWith("DH990001") && adis.body.endsWith("TN\r\nZN\r\n")) << name;
    }
    HttpClient once(http->Port());
    const HttpReply direct = once.post("/q/adis_direkt", form({{"Benutzer", "hof"}, {"Passwort", kPassword},
                                                              {"VonPDatum", "01.05.26"}, {"BisPDatum", "31.05.26"}}));
    EXPECT_EQ(direct.status, 200) << direct.body.constData();
    EXPECT_TRUE(direct.body.contains("VN884412  4701      100001")) << direct.body.constData();

    HttpClient c(http->Port());
    ASSERT_TRUE(parse(login(c, "molkerei"))["Status"].toObject()["Angemeldet"].toBool());
    for (const auto &[old, neu] : {std::pair{kPassword, QStringLiteral("anderes1")}, std::pair{QStringLiteral("anderes1"), kPassword}}) {
        const HttpReply r = c.post("/q/passwort", form({{"passwort", old}, {"passwort_neu", neu}, {"passwort_neuw", neu}}));
        EXPECT_EQ(r.status, 200) << r.body.constData();
        EXPECT_FALSE(parse(r).contains("Fehler")) << r.body.constData();
    }
    EXPECT_EQ(c.get("/q/logout").status, 200);
    EXPECT_FALSE(logText().contains("Fehler bei")) << logText().constData();
}

// While one request of the query API runs, the next waits for it and then gets its answer; one
// that waits longer than the time-out is answered 503, and static files do not wait for the API.
TEST_P(WebServer, ARequestWaitsForTheOneBeforeItOrIsAnswered503)
{
    start();
    api->LockTimeout = std::chrono::milliseconds(500);
    std::mutex m;
    std::condition_variable cv;
    bool inside = false, released = false;
    const auto log = api->Log;
    // the failed login's log line is written under the API's lock: it holds the lock there
    api->Log = [&](const QString &text) {
        if (text.startsWith("Anmeldung fehlgeschlagen")) {
            std::unique_lock lock(m);
            inside = true;
            cv.notify_all();
            cv.wait(lock, [&] { return released; });
        }
        log(text);
    };
    std::thread first([&] {
        HttpClient c(http->Port());
        EXPECT_BODY(login(c, "hof", "falsch1").body, statusOnly());
    });
    {
        std::unique_lock lock(m);
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(30), [&] { return inside; }));
    }
    HttpClient late(http->Port());
    const HttpReply busy = late.get("/q/");
    EXPECT_EQ(busy.status, 503);
    EXPECT_BODY(busy.body, "Der Server ist ausgelastet");
    EXPECT_EQ(busy.header("Retry-After"), "5");
    EXPECT_EQ(HttpClient(http->Port()).get("/index.html").status, 200) << "a static file waited for the API";

    api->LockTimeout = std::chrono::seconds(30);
    std::atomic<bool> answered{false};
    std::thread second([&] {
        HttpClient c(http->Port());
        EXPECT_BODY(c.get("/q/").body, statusOnly());
        answered = true;
    });
    // the second request waits at the lock the first holds
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (api->RequestsWaiting() == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(api->RequestsWaiting(), 1) << "the second request reached the server";
    EXPECT_FALSE(answered) << "answered while the request before it ran";
    {
        std::lock_guard lock(m);
        released = true;
    }
    cv.notify_all();
    first.join();
    second.join();
    EXPECT_TRUE(answered);
    api->Log = log;
}

TEST_P(WebServer, StaticFilesNotFoundAndOutsideTheFolder)
{
    start();
    HttpClient c(http->Port());
    const struct {
        const char *path;
        int status;
        QByteArray body;
        QByteArray type;
    } cases[] = {
        {"/", 200, "<p>Start</p>\r\n", "text/html"},
        {"/q", 200, "<p>Fragen</p>\r\n", "text/html"},
        {"/Kontakt", 200, "<p>Kontakt</p>\r\n", "text/html"},
        {"/logo.png", 200, QByteArray("\x89PNG\r\n\x1a\n\0\xff", 10), "image/png"},
        {"/x.html", 404, "Die Seite wurde nicht gefunden", "text/html"},
        {"/../geheim.txt", 404, "Die Seite wurde nicht gefunden", "text/html"},
        {"/%2e%2e/geheim.txt", 404, "Die Seite wurde nicht gefunden", "text/html"},
        {"/info/..%2f..%2fgeheim.txt", 404, "Die Seite wurde nicht gefunden", "text/html"},
    };
    for (const auto &k : cases) {
        const HttpReply r = c.get(k.path);
        EXPECT_EQ(r.status, k.status) << k.path;
        EXPECT_BODY(r.body, k.body) << k.path;
        EXPECT_EQ(r.header("Content-Type"), k.type) << k.path;
        if (k.status == 200) {
            EXPECT_TRUE(r.header("Last-Modified").endsWith(" GMT")) << k.path;
        }
    }
    EXPECT_EQ(logText().count("Seite nicht gefunden: /x.html"), 1);
    EXPECT_FALSE(api->Connected()) << "a static file opened the database";

    // The start directory is joined as written: without its closing "/" the folder is "<dir>www".
    http.reset();
    api.reset();
    QDir(tmp.path()).mkpath("webwww");
    write("webwww/index.html", "<p>Daneben</p>\n");
    setup.StartDir = tmp.path() + "/web";
    start();
    EXPECT_BODY(HttpClient(http->Port()).get("/").body, "<p>Daneben</p>\r\n");
}

// A file of 64 KB or more goes from its memory file: whole, again and again on one connection, on a
// connection that closes after it, not for HEAD, through TLS from memory, and anew once the
// file changed on disk (to bytes of the same size).
TEST_P(WebServer, ALargeStaticFileGoesWholeFromItsMemoryFile)
{
    auto bytes = [](char first) {
        QByteArray b(100 * 1024 + 7, Qt::Uninitialized);
        for (qsizetype i = 0; i < b.size(); ++i)
            b[i] = char(first + i % 251);
        return b;
    };
    write("www/gross.bin", bytes('a'));
    kvtest::TempDir certs;
    ASSERT_TRUE(kvtest::makeTestCertificate(certs.path()));
    for (const bool tls : {false, true}) {
        http.reset();
        api.reset();
        setup.SSLKey = tls ? certs.file("key.pem") : QString();
        setup.SSLCert = tls ? certs.file("cert.pem") : QString();
        start();
        HttpClient c(http->Port(), tls);
        for (int i = 0; i < 3; ++i) {
            const HttpReply r = c.get("/gross.bin");
            EXPECT_EQ(r.status, 200);
            EXPECT_TRUE(r.body == bytes('a')) << "reply " << i << " (TLS " << tls << "): " << r.body.size() << " bytes";
        }
        const HttpReply head = c.request("HEAD", "/gross.bin");
        EXPECT_EQ(head.header("Content-Length"), QByteArray::number(bytes('a').size()));
        EXPECT_TRUE(head.body.isEmpty());
        EXPECT_BODY(c.get("/index.html").body, "<p>Start</p>\r\n") << "the connection after a HEAD";
    }
    http.reset();
    api.reset();
    setup.SSLKey.clear();
    setup.SSLCert.clear();
    start();
    const QByteArray closing = kvtest::rawExchange(http->Port(), "GET /gross.bin HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    EXPECT_TRUE(closing.endsWith(bytes('a'))) << closing.size() << " bytes";
    EXPECT_TRUE(closing.contains("\r\nConnection: close\r\n"));
    write("www/gross.bin", bytes('b'));
    HttpClient c(http->Port());
    QByteArray now;
    for (int i = 0; i < 100 && now != bytes('b'); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        now = c.get("/gross.bin").body;
    }
    EXPECT_TRUE(now == bytes('b')) << "the changed file was not served";
}

// A file's reply is kept with it and its head made once: after the file changed on disk the
// replies carry its new bytes, length and time, and their Date moves on with the clock.
TEST_P(WebServer, AKeptFileReplyFollowsTheFileAndTheClock)
{
    write("www/seite.html", "<p>Erste Fassung</p>\n");
    start();
    HttpClient c(http->Port());
    const HttpReply first = c.get("/seite.html");
    EXPECT_BODY(first.body, "<p>Erste Fassung</p>\r\n");
    EXPECT_EQ(first.header("Content-Length"), "22");
    EXPECT_EQ(first.header("X-Content-Type-Options"), "nosniff");
    EXPECT_EQ(c.get("/seite.html").header("Last-Modified"), first.header("Last-Modified"));

    write("www/seite.html", "<p>Die zweite, l\xC3\xA4ngere Fassung</p>\n");
    const QDateTime later = QDateTime::currentDateTimeUtc().addSecs(3600);
    {
        QFile f(tmp.file("www/seite.html"));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(later, QFileDevice::FileModificationTime));
    }
    HttpReply now;
    for (int i = 0; i < 200 && now.body != "<p>Die zweite, l\xC3\xA4ngere Fassung</p>\r\n"; ++i) {
        if (i > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        now = c.get("/seite.html");
    }
    EXPECT_BODY(now.body, "<p>Die zweite, l\xC3\xA4ngere Fassung</p>\r\n");
    EXPECT_EQ(now.header("Content-Length"), QByteArray::number(now.body.size()));
    EXPECT_EQ(now.header("Last-Modified"), kv::net::httpDate(later.toSecsSinceEpoch()));
    EXPECT_EQ(now.header("X-Content-Type-Options"), "nosniff");
    const HttpReply head = c.request("HEAD", "/seite.html");
    EXPECT_EQ(head.header("Content-Length"), QByteArray::number(now.body.size()));
    EXPECT_EQ(head.header("Last-Modified"), now.header("Last-Modified"));

    // the Date of a reply is the second it went out, not the one its head was first made in
    const QByteArray date = c.get("/seite.html").header("Date");
    QByteArray next = date;
    for (int i = 0; i < 200 && next == date; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        next = c.get("/seite.html").header("Date");
    }
    EXPECT_NE(next, date);
    const qint64 second = QDateTime::currentSecsSinceEpoch();
    EXPECT_TRUE(next == kv::net::httpDate(second) || next == kv::net::httpDate(second - 1)) << next.toStdString();
}

// Paths not found cost a client nothing to send by the thousand, 8 KB each: their lines are cut
// and bounded per minute, so that a failed login and the start stay in the rotated files.
TEST_P(WebServer, TheLogKeepsLoginsUnderAFloodOfMissingPaths)
{
    hvs_log::Instance().MaxBytes = 64 * 1024;
    setup.Warnings = {QStringLiteral("Warnung: TrustedProxies enthält 0.0.0.0/0")};
    start();
    HttpClient c(http->Port());
    login(c, "molkerei", "falsch1");
    const QByteArray longPath = "/" + QByteArray(8000, 'x');
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(c.get(longPath + QByteArray::number(i)).status, 404);
    QFile older(tmp.file("logs/LogFiles/wwsHTTP.log.1"));
    const QByteArray both = (older.open(QIODevice::ReadOnly) ? older.readAll() : QByteArray()) + logText();
    EXPECT_TRUE(both.contains("Anmeldung fehlgeschlagen: molkerei")) << "the failed login was rotated out";
    EXPECT_TRUE(both.contains("Server gestartet auf Port")) << "the start was rotated out";
    EXPECT_TRUE(both.contains("Warnung: TrustedProxies enth\xe4lt 0.0.0.0/0")) << "the start's warning";
    EXPECT_EQ(both.count("Seite nicht gefunden: /xxx"), http->RequestLinesPerMinute);
    EXPECT_LT(both.size(), 64 * 1024);
    http.reset();
    EXPECT_TRUE(logText().contains("Server beendet"));
}

TEST_P(WebServer, TheConnectionClosesWhenIdleAndTlsMarksTheCookieSecure)
{
    kvtest::TempDir certs;
    ASSERT_TRUE(kvtest::makeTestCertificate(certs.path()));
    setup.SSLKey = certs.file("key.pem");
    setup.SSLCert = certs.file("cert.pem");
    start();
    HttpClient c(http->Port(), true);
    const HttpReply in = login(c, "labor");
    EXPECT_TRUE(in.setCookie("IDHTTPSESSIONID").endsWith("; HttpOnly; SameSite=Lax; Secure"));
    ASSERT_TRUE(api->Connected());
    for (int i = 0; i < 200; ++i)
        http->Tick();
    EXPECT_TRUE(api->Connected()) << "closed while a user is logged in";
    c.get("/q/logout");
    for (int i = 0; i < 100; ++i)
        http->Tick();
    EXPECT_TRUE(api->Connected()) << "closed after 100 idle ticks";
    http->Tick();
    EXPECT_FALSE(api->Connected());
    EXPECT_EQ(c.get("/index.html").status, 200);
    EXPECT_FALSE(api->Connected()) << "a static file reopened the database";
    EXPECT_BODY(c.get("/q/").body, statusOnly());
    EXPECT_TRUE(api->Connected());
}



// The password change before a login checks names as the login does: a name longer than the
// database's is nobody's and opens no count of its own, so "molkerei" and blanks and a fresh end
// do not check molkerei's password beside his wait; a failure is counted under the name as the
// database compares it and written like a failed login. Its owner changes his password as before.
TEST_P(WebServer, APasswordChangeBeforeLoginIsNoWayPastTheWaitOfItsName)
{
    setup.TrustedProxies = {"127.0.0.1"};
    start();
    auto from = [this](const QByteArray &address) {
        auto c = std::make_unique<HttpClient>(http->Port());
        c->headers_ = {{"X-Forwarded-For", address}};
        return c;
    };
    auto change = [](HttpClient &c, const QString &name, const QString &old) {
        return parse(c.post("/q/login_pwd", form({{"Benutzer", name}, {"passwort", old}, {"passwort_neu", "anderes1"},
                                                  {"passwort_neuw", "anderes1"}})));
    };
    // a wrong old password is a failed login of that name in the log
    EXPECT_EQ(change(*from("198.51.100.1"), "molkerei", "falsch0")["Fehler"].toString(), "Altes Paßwort ist falsch.");
    EXPECT_TRUE(logText().contains("Anmeldung fehlgeschlagen: molkerei von 198.51.100.1")) << logText().constData();
    for (int i = 1; i < api->NameFailuresBeforeDelay; ++i)
        login(*from("198.51.100." + QByteArray::number(i + 1)), "molkerei", "falsch" + QString::number(i));
    ASSERT_TRUE(logText().contains("Anmeldungen gesperrt f\xfcr 120 s: Name molkerei")) << logText().constData();

    // While the name waits: groups of guesses from one address each, the attacker's own login
    // after each group tells whether the address counted a failure for every guess. The group
    // holding the right password must look like the others.
    const QString tail = QString(22, QLatin1Char(' '));
    QList<bool> ownLogins;
    for (int group = 0; group < 2; ++group) {
        const QByteArray address = "203.0.113." + QByteArray::number(group + 1);
        for (int k = 0; k < api->AddressFailuresBeforeDelay; ++k) {
            const QString guess = group == 1 && k == 7 ? kPassword : QStringLiteral("falsch%1").arg(k);
            const QJsonObject answer = change(*from(address), "molkerei" + tail + QStringLiteral("z%1").arg(k), guess);
            EXPECT_EQ(answer["Fehler"].toString(), "Altes Paßwort ist falsch.");
            EXPECT_FALSE(answer["Status"].toObject()["Angemeldet"].toBool());
        }
        const auto own = from(address);
        ownLogins << parse(login(*own, "hof"))["Status"].toObject()["Angemeldet"].toBool();
        own->get("/q/logout");
    }
    EXPECT_EQ(ownLogins[0], ownLogins[1]) << "a long name told the right password of a waiting name";
    // blanks at the end within the length are the name itself: they wait with it
    const QJsonObject blanks = change(*from("203.0.113.9"), "molkerei" + QString(20, QLatin1Char(' ')), kPassword);
    EXPECT_EQ(blanks["Fehler"].toString(), QStringLiteral("Zu viele fehlgeschlagene Anmeldungen: bitte später erneut versuchen."));
    EXPECT_EQ(seeded(GetParam()).p->scalar("select PASSWORT from KV_WEB where ID=2").toInt(), hvs_hash::HashString(kPassword));

    // The ordinary change of another user goes through and logs him in.
    HttpClient owner(http->Port());
    owner.headers_ = {{"X-Forwarded-For", "192.0.2.5"}};
    const QJsonObject changed = change(owner, "hof", kPassword);
    EXPECT_FALSE(changed.contains("Fehler")) << QJsonDocument(changed).toJson().toStdString();
    EXPECT_TRUE(changed["Status"].toObject()["Angemeldet"].toBool());
    EXPECT_EQ(seeded(GetParam()).p->scalar("select PASSWORT from KV_WEB where ID=3").toInt(), hvs_hash::HashString("anderes1"));
    seeded(GetParam()).p->exec("update KV_WEB set PASSWORT=" + QString::number(hvs_hash::HashString(kPassword)) + " where ID=3");
}

// A session cookie works from any address: the old password of a password change is counted per
// name across addresses like a login, so a stolen session gets no more guesses than a login
// would. The owner's own browser, known for him, changes his password during the guessing.
TEST_P(WebServer, AStolenSessionGuessesTheOldPasswordNoFasterThanALogin)
{
    setup.TrustedProxies = {"127.0.0.1"};
    start();
    HttpClient owner(http->Port());
    owner.jar_ = true;
    owner.headers_ = {{"X-Forwarded-For", "198.51.100.50"}};
    ASSERT_TRUE(parse(login(owner, "obrien"))["Status"].toObject()["Angemeldet"].toBool());
    QMap<QByteArray, QByteArray> stolen = owner.cookies_;
    stolen.remove("KVCLIENT");
    auto change = [&](HttpClient &c, const QString &old) {
        return parse(c.post("/q/passwort", form({{"passwort", old}, {"passwort_neu", "anderes1"}, {"passwort_neuw", "anderes1"}})));
    };
    auto thief = [&](const QByteArray &address) {
        auto c = std::make_unique<HttpClient>(http->Port());
        c->jar_ = true;
        c->cookies_ = stolen;
        c->headers_ = {{"X-Forwarded-For", address}};
        return c;
    };
    // each address stays below its own limits
    for (int i = 0; i < 60; ++i)
        for (int k = 0; k < api->FailuresBeforeDelay - 1; ++k)
            change(*thief("203.0.113." + QByteArray::number(i + 1)), QStringLiteral("falsch%1_%2").arg(i).arg(k));
    const QJsonObject last = change(*thief("203.0.113.222"), kPassword);
    EXPECT_EQ(last["Fehler"].toString(), QStringLiteral("Zu viele fehlgeschlagene Anmeldungen: bitte später erneut versuchen."))
        << QJsonDocument(last).toJson().toStdString();
    EXPECT_EQ(seeded(GetParam()).p->scalar("select PASSWORT from KV_WEB where ID=4").toInt(), hvs_hash::HashString(kPassword));
    EXPECT_TRUE(logText().contains("Pa\xdfwort\xe4nderung fehlgeschlagen: obrien von 203.0.113.1")) << logText().constData();
    EXPECT_TRUE(logText().contains("Anmeldungen gesperrt f\xfcr 120 s: Name obrien")) << logText().constData();

    const QJsonObject changed = change(owner, kPassword);
    EXPECT_FALSE(changed.contains("Fehler")) << "the owner's known browser waited: " << QJsonDocument(changed).toJson().toStdString();
    EXPECT_EQ(seeded(GetParam()).p->scalar("select PASSWORT from KV_WEB where ID=4").toInt(), hvs_hash::HashString("anderes1"));
    seeded(GetParam()).p->exec("update KV_WEB set PASSWORT=" + QString::number(hvs_hash::HashString(kPassword)) + " where ID=4");
}

// A name's count is kept long after the other counts are forgotten: a guesser who pauses finds
// its wait where he left it (the next wrong guess makes it wait again at once), while the
// owner's known browser goes on logging in at once.
TEST_P(WebServer, ANameIsKeptCountedAfterAPause)
{
    setup.TrustedProxies = {"127.0.0.1"};
    start();
    api->LeastDelaySeconds = 1;
    api->FailureMemory = std::chrono::milliseconds(1);
    HttpClient known(http->Port());
    known.jar_ = true;
    known.headers_ = {{"X-Forwarded-For", "198.51.100.60"}};
    ASSERT_TRUE(in(known, "obrien"));
    int next = 0;
    auto guess = [&] {
        HttpClient c(http->Port());
        c.headers_ = {{"X-Forwarded-For", "203.0.113." + QByteArray::number(++next % 250 + 1)}};
        return in(c, "obrien", QStringLiteral("falsch%1").arg(next));
    };
    for (int i = 0; i < api->NameFailuresBeforeDelay; ++i)
        guess();
    // The pause: the wait ends (a new browser of the owner gets in) and every other count is over.
    HttpClient fresh(http->Port());
    fresh.headers_ = {{"X-Forwarded-For", "198.51.100.61"}};
    bool waited = false;
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
         !waited && std::chrono::steady_clock::now() < until;)
        waited = in(fresh, "obrien");
    ASSERT_TRUE(waited) << "the wait did not end";
    api->LeastDelaySeconds = 120; // whatever time a busy machine takes to the next request
    guess();
    HttpClient another(http->Port());
    another.headers_ = {{"X-Forwarded-For", "198.51.100.62"}};
    EXPECT_FALSE(in(another, "obrien")) << "the name's count was forgotten with the others";
    EXPECT_TRUE(in(known, "obrien")) << "the owner's known browser waited";
}

// The line that a name waits now is written whatever flood of other failures filled the share
// of failure lines: in full for each name once an hour, its further waits in a share of their
// own, so that a name's repeated waits cannot flood the log either.
TEST_P(WebServer, TheLineThatANameWaitsIsNeverHiddenByOtherFailures)
{
    setup.TrustedProxies = {"127.0.0.1"};
    start();
    api->NameLockLinesPerMinute = 2;
    for (int i = 0; i < api->FailureLinesPerMinute; ++i) {
        HttpClient c(http->Port());
        c.headers_ = {{"X-Forwarded-For", "2001:db8:" + QByteArray::number(i + 1, 16) + "::1"}};
        login(c, QByteArray("junk" + QByteArray::number(i)).constData(), "falsch1");
    }
    int next = 0;
    for (const char *name : {"molkerei", "name1", "name2"})
        for (int i = 0; i < 2 * api->NameFailuresBeforeDelay; ++i) {
            HttpClient c(http->Port());
            c.headers_ = {{"X-Forwarded-For", "198.51.100." + QByteArray::number(++next)}};
            login(c, name, "falsch" + QString::number(i));
        }
    http.reset();
    api->FlushLogLines();
    const QByteArray log = logText();
    // each name's first wait is said in full, beyond the budget of the names' further waits
    for (const char *name : {"molkerei", "name1", "name2"})
        EXPECT_EQ(log.count(QByteArray("Anmeldungen gesperrt f\xfcr 120 s: Name ") + name), 1) << name << "\n" << log.constData();
    EXPECT_FALSE(log.contains("zu gesperrten Namen")) << log.constData();
}

// A name with a character the database cannot hold (beyond U+FFFF, an emoji) is nobody's: the
// login, the password change and the one-off download fail as for a wrong password and count,
// never an error of the server; other names beyond Latin-1 and the ordinary login go on.
TEST_P(WebServer, ANameTheDatabaseCannotHoldFailsAsAWrongPassword)
{
    setup.TrustedProxies = {"127.0.0.1"};
    start();
    api->AddressFailureDecay = std::chrono::hours(1);
    HttpClient c(http->Port());
    c.headers_ = {{"X-Forwarded-For", "203.0.113.9"}};
    int tries = 0;
    for (const QString &name : {QStringLiteral("a\U0001F600"), QStringLiteral("\U0001F600"), QStringLiteral("\u0100\u0101"),
                                QStringLiteral("\u4e2d\u6587")}) {
        const HttpReply r = c.post("/q/login", form({{"Benutzer", name}, {"Passwort", "falsch12"}}));
        EXPECT_EQ(r.status, 200) << r.body.constData();
        EXPECT_FALSE(parse(r)["Status"].toObject()["Angemeldet"].toBool());
        const HttpReply p = c.post("/q/login_pwd", form({{"Benutzer", name}, {"passwort", "falsch12"}, {"passwort_neu", "anderes1"},
                                                         {"passwort_neuw", "anderes1"}}));
        EXPECT_EQ(p.status, 200) << p.body.constData();
        EXPECT_EQ(parse(p)["Fehler"].toString(), "Altes Paßwort ist falsch.");
        const HttpReply d = c.post("/q/adis_direkt", form({{"Benutzer", name}, {"Passwort", "falsch12"},
                                                           {"VonPDatum", "01.05.2026"}, {"BisPDatum", "31.05.2026"}}));
        EXPECT_EQ(d.status, 401) << d.body.constData();
        tries += 3;
    }
    EXPECT_FALSE(logText().contains("Fehler bei")) << logText().constData();
    // each counted as a failure of the address
    for (; tries < api->AddressFailuresBeforeDelay; ++tries)
        c.post("/q/login", form({{"Benutzer", QStringLiteral("\U0001F600%1").arg(tries)}, {"Passwort", "falsch12"}}));
    EXPECT_FALSE(parse(login(c, "labor"))["Status"].toObject()["Angemeldet"].toBool()) << "the failures were not counted";
    HttpClient other(http->Port());
    other.headers_ = {{"X-Forwarded-For", "203.0.113.10"}};
    EXPECT_TRUE(parse(login(other, "labor"))["Status"].toObject()["Angemeldet"].toBool());
    const HttpReply search = other.post("/q/suche", form({{"Text", QStringLiteral("Hof\U0001F600")}}));
    EXPECT_EQ(search.status, 200) << search.body.constData();
}

// A user who mistypes now and then on his own browser brings his name to no wait: his new
// phone, elsewhere, gets in with the right password.
TEST_P(WebServer, TheOwnersTyposOnHisKnownBrowserHoldBackNoOtherBrowser)
{
    setup.TrustedProxies = {"127.0.0.1"};
    start();
    api->ClientFailuresBeforeDelay = 1000; // the known browser's own count (it decays over days in life)
    HttpClient known(http->Port());
    known.jar_ = true;
    known.headers_ = {{"X-Forwarded-For", "198.51.100.60"}};
    ASSERT_TRUE(in(known, "obrien"));
    // ten days: a typo, then the right password, from his own known browser
    for (int day = 0; day < api->NameFailuresBeforeDelay; ++day) {
        EXPECT_FALSE(in(known, "obrien", QStringLiteral("vertippt%1").arg(day)));
        EXPECT_TRUE(in(known, "obrien")) << "day " << day;
    }
    // nobody else ever tried; his new phone, elsewhere, with the right password:
    HttpClient phone(http->Port());
    phone.headers_ = {{"X-Forwarded-For", "203.0.113.9"}};
    EXPECT_TRUE(in(phone, "obrien")) << "the owner's new browser is refused by his own typos\n" << logText().constData();
}

// The database tells "Meier" and "meier" apart, so must the waits: the browser known for the one
// account gains nothing for the other while that one waits, and neither owner's known browser is
// held back by the other name's guessing.
TEST_P(WebServer, ABrowserKnownForANameIsNotKnownForTheSameNameInOtherCase)
{
    Seeded &s = seeded(GetParam());
    const QString hash = QString::number(hvs_hash::HashString(kPassword));
    s.p->exec("insert into KV_WEB(ID,ADRESSE,NAME,PASSWORT) values(8,8005,'Meier'," + hash + ")");
    s.p->exec("insert into KV_WEB(ID,ADRESSE,NAME,PASSWORT) values(9,8006,'meier'," + hash + ")");
    const auto removed = qScopeGuard([&s] { s.p->exec("delete from KV_WEB where ID in (8,9)"); });
    setup.TrustedProxies = {"127.0.0.1"};
    start();
    api->ClientFailuresBeforeDelay = 1000; // the browser's own count is not what is shown here
    auto browser = [this](const char *address) {
        auto c = std::make_unique<HttpClient>(http->Port());
        c->jar_ = true;
        c->headers_ = {{"X-Forwarded-For", address}};
        return c;
    };
    const auto upper = browser("203.0.113.80");
    const auto lower = browser("203.0.113.81");
    ASSERT_TRUE(in(*upper, "Meier"));
    ASSERT_TRUE(in(*lower, "meier"));
    for (int i = 0; i < api->NameFailuresBeforeDelay; ++i)
        EXPECT_FALSE(in(*browser(QByteArray("198.51.100." + QByteArray::number(i + 1)).constData()), "meier",
                        QStringLiteral("falsch%1").arg(i)));
    const qint64 before = api->WrongPasswords();
    for (int i = 0; i < 10; ++i)
        EXPECT_FALSE(in(*upper, "meier", QStringLiteral("geraten%1").arg(i)));
    EXPECT_EQ(api->WrongPasswords(), before) << "guesses of the other name's browser reached the database";
    EXPECT_FALSE(in(*upper, "meier")) << "the other name's browser passed the wait";
    EXPECT_TRUE(in(*lower, "meier")) << "the owner's known browser waited";
    EXPECT_TRUE(in(*upper, "Meier")) << "the other name's known browser waited";
}

// Decoy names brought to their wait before the guessed one fill no budget that hides its line.
TEST_P(WebServer, NamesBroughtToTheirWaitAsDecoysHideNotTheGuessedOne)
{
    setup.TrustedProxies = {"127.0.0.1"};
    start();
    int next = 0;
    auto guess = [&](const QString &name) {
        HttpClient c(http->Port());
        ++next;
        c.headers_ = {{"X-Forwarded-For", "10." + QByteArray::number(next / 250 % 250) + "." + QByteArray::number(next % 250) + ".1"}};
        c.post("/q/login", form({{"Benutzer", name}, {"Passwort", "falsch1"}}));
    };
    for (int d = 0; d < api->NameLockLinesPerMinute; ++d)
        for (int i = 0; i < api->NameFailuresBeforeDelay; ++i)
            guess(QStringLiteral("koeder%1").arg(d));
    for (int i = 0; i < api->NameFailuresBeforeDelay; ++i)
        guess(QStringLiteral("obrien"));
    const QByteArray log = logText();
    EXPECT_TRUE(log.contains("Name obrien")) << "wrong passwords reached: " << api->WrongPasswords() << "\n"
                                             << log.right(600).constData();
}

// A name nobody has that is brought to its wait is said in the names' budget, never beyond it:
// names can be made up without end from one network. A web user's name is still said in full
// (once an hour) when that budget is spent.
TEST_P(WebServer, MadeUpNamesBroughtToTheirWaitStayInTheBudget)
{
    setup.TrustedProxies = {"127.0.0.1"};
    start();
    api->NameLockLinesPerMinute = 2;
    int next = 0;
    auto bringToWait = [&](const char *name) {
        for (int i = 0; i < api->NameFailuresBeforeDelay; ++i) {
            HttpClient c(http->Port());
            c.headers_ = {{"X-Forwarded-For", "2001:db8:" + QByteArray::number(++next, 16) + "::1"}};
            login(c, name, "falsch" + QString::number(i));
        }
    };
    for (const char *name : {"erfunden1", "erfunden2", "erfunden3", "erfunden4", "erfunden5"})
        bringToWait(name);
    bringToWait("obrien");
    http.reset();
    api->FlushLogLines();
    const QByteArray log = logText();
    auto waits = [&log](const QByteArray &name) {
        int n = 0;
        for (const QByteArray &line : log.split('\n'))
            n += line.contains("Anmeldungen gesperrt f\xfcr") && line.contains(": Name " + name);
        return n;
    };
    EXPECT_EQ(waits("erfunden"), api->NameLockLinesPerMinute) << log.constData();
    EXPECT_TRUE(log.contains("3 weitere Zeilen zu gesperrten Namen in einer Minute ausgelassen")) << log.constData();
    EXPECT_EQ(waits("obrien"), 1) << log.constData();
}

KV_FB_INSTANTIATE(WebServer);

// Each failure beyond the limit doubles the delay, up to five minutes and no further.
TEST(WebThrottleTest, TheDelayDoublesUpToFiveMinutes)
{
    const int seconds[] = {1, 2, 4, 8, 16, 32, 64, 128, 256, 300, 300};
    for (int beyond = 0; beyond < int(std::size(seconds)); ++beyond)
        EXPECT_EQ(TdmServer::DelaySeconds(beyond), seconds[beyond]) << beyond;
    EXPECT_EQ(TdmServer::DelaySeconds(100000), 300);
}

// A settings file that was named but cannot be read stops the start: missing (a typing error),
// a folder, a link loop, or an entry that cannot be meant; so does a file that names nothing (an
// editor's truncation), a name the server does not know or writes in other case (it would be
// passed over and its default taken), and a ";" in TrustedProxies (the reader drops the rest as a
// comment). A file with only some values takes the defaults for the others: this machine only,
// and no database account of its own.
TEST(WebSetupTest, ASettingsFileThatCannotBeReadStopsTheStart)
{
    kvtest::TempDir tmp;
    QDir(tmp.path()).mkpath("ordner");
    ASSERT_TRUE(QFile::link(tmp.file("schleife2.ini"), tmp.file("schleife1.ini")));
    ASSERT_TRUE(QFile::link(tmp.file("schleife1.ini"), tmp.file("schleife2.ini")));
    const struct {
        QString file;
        std::optional<QByteArray> text; // written when given
        const char *message;
    } cases[] = {
        {tmp.file("kv.ini.fehlt"), std::nullopt, "können nicht gelesen werden"},
        {tmp.file("ordner"), std::nullopt, "können nicht gelesen werden"},
        {tmp.file("schleife1.ini"), std::nullopt, "Zu viele symbolische Verknüpfungen"},
        {tmp.file("proxy.ini"), "TrustedProxies=127.0.0.1, proxy.example\n", "proxy.example"},
        {tmp.file("zahl.ini"), "MaxConnectionsPerAddress=viele\n", "MaxConnectionsPerAddress"},
        {tmp.file("cookie.ini"), "SecureCookie=2\n", "SecureCookie"},
        {tmp.file("leer.ini"), "", "nennen keinen Wert"},
        {tmp.file("kommentar.ini"), "; nur ein Kommentar\n", "nennen keinen Wert"},
        {tmp.file("adresse.ini"), "Port=8080\nlistenaddress=127.0.0.1\n", "gemeint ist wohl ListenAddress"},
        {tmp.file("benutzer.ini"), "dbuser=kvweb\ndbUser=kvweb\ndbPassword=x\n", "gemeint ist wohl dbUser"},
        {tmp.file("passwort.ini"), "dbUser=kvweb\ndbpassword=x\n", "gemeint ist wohl dbPassword"},
        {tmp.file("tippfehler.ini"), "Prot=8081\n", "Der Eintrag Prot in"},
        {tmp.file("abschnitt.ini"), "[Server]\nPort=8081\n", "Der Eintrag Server/Port in"},
        {tmp.file("semikolon.ini"), "TrustedProxies=127.0.0.1; 10.0.0.0/8\n", "Semikolon"},
        // An empty or short listen address would open every interface or what the parser guesses.
        {tmp.file("leeradresse.ini"), "Port=8080\nListenAddress=\n", "ListenAddress in"},
        {tmp.file("nulladresse.ini"), "ListenAddress=0\n", "ListenAddress in"},
        {tmp.file("kurzadresse.ini"), "ListenAddress=127.1\n", "ListenAddress in"},
        {tmp.file("nameadresse.ini"), "ListenAddress=localhost\n", "ListenAddress in"},
        {tmp.file("zweimal.ini"), "Port=8080\ndbName=/var/kv.fdb\nPort=8081\n", "Der Eintrag Port steht zweimal in"},
        // the second one written as the reader decodes names, or in the General section
        {tmp.file("zweimal50.ini"), "Port=8080\n%50ort=9090\n", "Der Eintrag Port steht zweimal in"},
        {tmp.file("zweimalU.ini"), "Port=8080\n%U0050ort=9090\n", "Der Eintrag Port steht zweimal in"},
        {tmp.file("zweimalblank.ini"), "Port=8080\nPort =9090\n", "Der Eintrag Port steht zweimal in"},
        {tmp.file("zweimalgeneral.ini"), "Port=8080\n[General]\nPort=9090\n", "Der Eintrag Port steht zweimal in"},
        {tmp.file("utf16.ini"), QByteArray("\xff\xfeP\0o\0r\0t\0=\0\x38\0\x30\0\n\0", 20), "in UTF-16"},
        {tmp.file("utf16ohne.ini"), QByteArray("P\0o\0r\0t\0=\0\x38\0\x30\0\n\0", 18), "in UTF-16"},
    };
    for (const auto &c : cases) {
        if (c.text) {
            QFile f(c.file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(*c.text);
        }
        try {
            kvHTTPServerTools::ReadSetup(c.file, true);
            ADD_FAILURE() << c.file.toStdString() << " was read";
        } catch (const kv::Exception &e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.message))) << e.message().toStdString();
            EXPECT_FALSE(e.message().contains("Too many")) << e.message().toStdString();
        }
    }
    // Every name in lower case (where that differs) is refused and named.
    for (const QString &key : kvHTTPServerTools::KnownKeys()) {
        if (key == key.toLower())
            continue;
        QFile lower(tmp.file("klein-" + key + ".ini")); // the INI reader keeps a file it read by its name and time
        ASSERT_TRUE(lower.open(QIODevice::WriteOnly));
        lower.write(key.toLower().toUtf8() + "=1\n");
        lower.close();
        try {
            kvHTTPServerTools::ReadSetup(lower.fileName(), true);
            ADD_FAILURE() << key.toStdString() << " in lower case was read";
        } catch (const kv::Exception &e) {
            const QString named = QStringLiteral("Der Eintrag %1 in").arg(key.toLower());
            const QString meant = QStringLiteral("gemeint ist wohl %1 ").arg(key);
            EXPECT_TRUE(e.message().contains(named) && e.message().contains(meant)) << e.message().toStdString();
        }
    }
    QFile f(tmp.file("teil.ini"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Port=8081\nSecureCookie=1\nMaxConnections=500\nMaxConnectionsPerAddress=0\nTrustedProxies=10.0.0.0/8, ::1\n");
    f.close();
    const TSetupRec s = kvHTTPServerTools::ReadSetup(f.fileName(), true);
    EXPECT_EQ(s.ListenAddress, "127.0.0.1");
    EXPECT_TRUE(s.SecureCookie);
    EXPECT_EQ(s.MaxConnections, 500);
    EXPECT_EQ(s.MaxConnectionsPerAddress, 0);
    EXPECT_EQ(s.TrustedProxies, QStringList({"10.0.0.0/8", "::1"}));
    EXPECT_TRUE(s.dbUser.isEmpty()) << s.dbUser.toStdString();
    EXPECT_TRUE(s.dbPassword.isEmpty()) << "a built-in password";
    EXPECT_TRUE(s.Warnings.isEmpty());

    // Every interface only when said; a proxy range that holds every address is warned of.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("ListenAddress=0.0.0.0\nTrustedProxies=0.0.0.0/0, ::/0, 127.0.0.1\n");
    f.close();
    const TSetupRec open = kvHTTPServerTools::ReadSetup(f.fileName(), true);
    EXPECT_EQ(open.ListenAddress, "0.0.0.0");
    ASSERT_EQ(open.Warnings.size(), 2);
    EXPECT_TRUE(open.Warnings[0].contains("0.0.0.0/0")) << open.Warnings[0].toStdString();
    EXPECT_TRUE(open.Warnings[1].contains("::/0")) << open.Warnings[1].toStdString();
}

// The INI reader ends a value at a ";" outside quotes, as a comment: a listen address of two, a
// password or a start folder would be cut short in silence. Such a value stops the start, naming
// it and how to write it; in quotes it is read as written, and comment lines
// stay comments, also after a byte-order mark. A backslash takes a quote for the value's own, also
// outside quotes, so the ";" after it is outside quotes.
TEST(WebSetupTest, ASemicolonOutsideQuotesStopsTheStartNamingTheValue)
{
    kvtest::TempDir tmp;
    int n = 0;
    auto written = [&](const QByteArray &text) {
        QFile f(tmp.file(QStringLiteral("s%1.ini").arg(++n))); // the INI reader keeps a file it read by its name and time
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return f.fileName();
    };
    const QByteArray bom("\xef\xbb\xbf");
    const struct {
        QByteArray lines;
        const char *refused;          // the value named; empty: read
        QString TSetupRec::*field;    // read: this value ...
        const char *value;            // ... as written
    } cases[] = {
        {"ListenAddress=127.0.0.1;::1", "ListenAddress", nullptr, ""},
        {"dbPassword=geheim;1", "dbPassword", nullptr, ""},
        {"StartDir=/srv/kv;alt", "StartDir", nullptr, ""},
        {"Port=8080 ; Standard", "Port", nullptr, ""},
        {"dbName=\"/var/a;b.fdb\";c", "dbName", nullptr, ""},
        {"dbPassword=a\\\"b;c", "dbPassword", nullptr, ""},
        {"dbPassword=\"a\\\"b\";c", "dbPassword", nullptr, ""},
        {bom + "dbPassword=geheim;1", "dbPassword", nullptr, ""},
        {bom + "; Port=1;2\ndbPassword=geheim", "", &TSetupRec::dbPassword, "geheim"},
        {"; ein Kommentar; mit Semikolon\ndbPassword=\"geheim;1\"", "", &TSetupRec::dbPassword, "geheim;1"},
        {"   ; eingerückt; auch ein Kommentar\nStartDir=\"/srv/kv;alt\"", "", &TSetupRec::StartDir, "/srv/kv;alt"},
        {"dbName=\"/var/a\\\"b;c.fdb\"", "", &TSetupRec::dbName, "/var/a\"b;c.fdb"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.lines.toStdString());
        const QString file = written(c.lines + "\ndbUser=kvweb\n");
        try {
            const TSetupRec s = kvHTTPServerTools::ReadSetup(file, true);
            EXPECT_STREQ(c.refused, "") << "was read: " << s.ListenAddress.toStdString() << " " << s.dbPassword.toStdString()
                                        << " " << s.StartDir.toStdString() << " " << s.dbName.toStdString() << " " << s.Port;
            if (c.field) {
                EXPECT_EQ((s.*c.field).toStdString(), c.value);
            }
        } catch (const kv::Exception &e) {
            EXPECT_EQ(e.message().toStdString(),
                      QStringLiteral("Der Wert %1 in %2 enthält ein Semikolon ohne Anführungszeichen, das den Rest des Werts zum "
                                     "Kommentar machte: schreiben Sie den Wert in Anführungszeichen (%1=\"...\") oder einen "
                                     "Kommentar in eine eigene Zeile: der Server startet nicht")
                          .arg(QString::fromLatin1(c.refused), file)
                          .toStdString());
        }
    }
}

// Port 0 would listen on a port nobody chose; the INI reader also ends a line at a CR alone, so a
// name twice and a ";" in TrustedProxies are refused in such a file as in any other. Files of
// either line end that are in order are read.
TEST(WebSetupTest, PortZeroAndCrOnlyLinesAreReadAsTheServerReadsThem)
{
    kvtest::TempDir tmp;
    auto written = [&](const QString &name, const QByteArray &text) {
        QFile f(tmp.file(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return f.fileName();
    };
    const struct {
        const char *name;
        QByteArray text;
        const char *message; // %1 the file
    } refused[] = {
        {"null.ini", "Port=0\n", "Der Wert Port in %1 ist keine ganze Zahl von 1 bis 65535: der Server startet nicht"},
        {"gross.ini", "Port=65536\r\n", "Der Wert Port in %1 ist keine ganze Zahl von 1 bis 65535: der Server startet nicht"},
        {"zweimalcr.ini", "Port=8080\rdbName=/var/kv.fdb\rPort=8081\r", "Der Eintrag Port steht zweimal in %1: der Server startet nicht"},
        {"semikoloncr.ini", "Port=8080\rTrustedProxies=127.0.0.1; 10.0.0.0/8\r",
         "TrustedProxies in %1 enthält ein Semikolon: trennen Sie die Einträge mit Kommas: der Server startet nicht"},
    };
    for (const auto &c : refused) {
        const QString file = written(QString::fromLatin1(c.name), c.text);
        try {
            kvHTTPServerTools::ReadSetup(file, true);
            ADD_FAILURE() << c.name << " was read";
        } catch (const kv::Exception &e) {
            EXPECT_EQ(e.message().toStdString(), QString::fromUtf8(c.message).arg(file).toStdString());
        }
    }
    for (const auto &[name, end] : {std::pair{"cr.ini", "\r"}, std::pair{"crlf.ini", "\r\n"}, std::pair{"lf.ini", "\n"}}) {
        const QString file = written(QString::fromLatin1(name), "Port=1" + QByteArray(end) + "TrustedProxies=127.0.0.1, ::1" + end + "dbPassword=\"ab;cd\"" + end +
                                         "dbName=/var/kv.fdb" + end);
        const TSetupRec s = kvHTTPServerTools::ReadSetup(file, true);
        EXPECT_EQ(s.Port, 1);
        EXPECT_EQ(s.TrustedProxies, QStringList({"127.0.0.1", "::1"}));
        EXPECT_EQ(s.dbPassword, "ab;cd");
        EXPECT_EQ(s.dbName, "/var/kv.fdb");
    }
}

// A key file that is no plain file is refused naming what it is, also a link to a good key; the
// key file made at the first start is read at the next.
TEST(WebSetupTest, AKeyFileThatIsNoFileIsRefusedNamingWhatItIs)
{
    kvtest::TempDir tmp;
    TSetupRec setup;
    setup.ClientKeyFile = tmp.file("kvclient.key");
    {
        const TdmServer first(setup);
        EXPECT_TRUE(first.Warnings.isEmpty()) << first.Warnings.join("; ").toStdString();
    }
    ASSERT_NO_THROW(TdmServer{setup}) << "the key made at the first start";
    QDir(tmp.path()).mkpath("ordner");
    ASSERT_TRUE(QFile::link(setup.ClientKeyFile, tmp.file("verweis")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(tmp.file("fifo")).constData(), 0600), 0);
    const struct {
        const char *name;
        const char *what;
    } cases[] = {{"ordner", "ein Ordner"}, {"verweis", "ein symbolischer Verweis"}, {"fifo", "eine benannte Pipe (FIFO)"}};
    for (const auto &c : cases) {
        setup.ClientKeyFile = tmp.file(QString::fromLatin1(c.name));
        try {
            TdmServer server(setup);
            ADD_FAILURE() << c.name << " was taken";
        } catch (const kv::Exception &e) {
            EXPECT_EQ(e.message().toStdString(), QStringLiteral("Der Schlüssel der Browser-Cookies %1 ist %2, keine Datei: der "
                                                                "Server startet nicht")
                                                     .arg(setup.ClientKeyFile, QString::fromUtf8(c.what))
                                                     .toStdString());
        }
    }
    // A file of another user is named with its owner.
    if (::geteuid() == 0) {
        setup.ClientKeyFile = tmp.file("kvclient.key");
        ASSERT_EQ(::chown(QFile::encodeName(setup.ClientKeyFile).constData(), 65534, 65534), 0);
        try {
            TdmServer server(setup);
            ADD_FAILURE() << "a key of another user was taken";
        } catch (const kv::Exception &e) {
            EXPECT_EQ(e.message().toStdString(), QStringLiteral("Der Schlüssel der Browser-Cookies %1 gehört dem Benutzer mit der UID "
                                                                "65534, nicht dem Benutzer des Dienstes (UID 0): der Server startet nicht")
                                                     .arg(setup.ClientKeyFile)
                                                     .toStdString());
        }
    }
}

// Servers starting at one moment on one folder without a key file: each starts, none is told that
// its key lives for this run alone (so each read the one key file, which is never replaced once
// made), and the file is whole, the service's alone, with no other file left beside it.
TEST(WebSetupTest, ServersStartingAtOnceShareOneWholeKey)
{
    constexpr int kStarts = 4;
    for (int round = 0; round < 50; ++round) {
        kvtest::TempDir tmp;
        TSetupRec setup;
        setup.ClientKeyFile = tmp.file("logs/kvclient.key");
        std::atomic<int> ready{0};
        std::vector<std::string> outcomes(kStarts);
        std::vector<std::thread> starts;
        for (int i = 0; i < kStarts; ++i)
            starts.emplace_back([&, i] {
                // all at once, as far as threads can be
                ++ready;
                while (ready.load() < kStarts)
                    std::this_thread::yield();
                try {
                    TdmServer server(setup);
                    outcomes[size_t(i)] = server.Warnings.join(QStringLiteral("; ")).toStdString();
                } catch (const std::exception &e) {
                    outcomes[size_t(i)] = std::string("refused: ") + e.what();
                }
            });
        for (std::thread &t : starts)
            t.join();
        for (const std::string &outcome : outcomes)
            EXPECT_EQ(outcome, "") << "round " << round;
        struct stat key {};
        ASSERT_EQ(::stat(QFile::encodeName(setup.ClientKeyFile).constData(), &key), 0) << "round " << round;
        EXPECT_EQ(key.st_size, 32) << "round " << round;
        EXPECT_EQ(key.st_mode & 0777, 0600u) << "round " << round;
        EXPECT_EQ(QDir(tmp.file("logs")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{"kvclient.key"}) << "round " << round;
        if (HasFailure())
            break;
    }
}

TEST(WebSetupTest, IniValuesAndDefaults)
{
    kvtest::TempDir tmp;
    const TSetupRec defaults = kvHTTPServerTools::ReadSetup(tmp.file("fehlt.ini"));
    EXPECT_EQ(defaults.Port, 8080);
    EXPECT_EQ(defaults.dbServer, "localhost");
    EXPECT_TRUE(defaults.dbUser.isEmpty()) << "the superuser by default";
    EXPECT_TRUE(defaults.SSLKey.isEmpty());
    EXPECT_EQ(defaults.SearchCache, 10);
    QFile f(tmp.file("kv.ini"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("\xef\xbb\xbfPort=8443\nSSL-KEY=/etc/k.pem\nSSL-CERT=/etc/c.pem\ndbServer=db1\ndbName=/var/kv.fdb\n"
            "dbUser=kvweb\ndbPassword=\"quill,fern\"\nStartDir=/srv/kv/\nSearchCache=0\n"
            "ListenAddress=127.0.0.1\nTrustedProxies=127.0.0.1, ::1\n");
    f.close();
    const TSetupRec s = kvHTTPServerTools::ReadSetup(tmp.file("kv.ini"));
    EXPECT_EQ(s.Port, 8443);
    EXPECT_EQ(s.SSLKey, "/etc/k.pem");
    EXPECT_EQ(s.SSLCert, "/etc/c.pem");
    EXPECT_EQ(s.dbServer, "db1");
    EXPECT_EQ(s.dbName, "/var/kv.fdb");
    EXPECT_EQ(s.dbUser, "kvweb");
    EXPECT_EQ(s.dbPassword, "quill,fern");
    EXPECT_EQ(s.StartDir, "/srv/kv/");
    EXPECT_EQ(s.SearchCache, 0);
    EXPECT_EQ(s.ListenAddress, "127.0.0.1");
    EXPECT_EQ(s.TrustedProxies, QStringList({"127.0.0.1", "::1"}));
    // Without a settings file: this machine only, and no built-in database password.
    EXPECT_EQ(defaults.ListenAddress, "127.0.0.1");
    EXPECT_TRUE(defaults.dbPassword.isEmpty());
    EXPECT_TRUE(defaults.FromDefaults);
    EXPECT_FALSE(s.FromDefaults);
    EXPECT_FALSE(s.SecureCookie);
    EXPECT_EQ(s.MaxConnections, 10000);
    EXPECT_EQ(s.MaxConnectionsPerAddress, 1000);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Port=80a\n");
    f.close();
    EXPECT_THROW(kvHTTPServerTools::ReadSetup(tmp.file("kv.ini")), kv::Exception);
}

} // namespace

namespace {

// The program itself: the unit written and removed without listening, and a run that serves
// until SIGTERM and ends cleanly.
// The unit's ProtectHome and PrivateTmp hide /home, /root and /tmp from the service: the
// installation warns of every path of the service that lies there, and of no other.
TEST(WebProgramTest, InstallWarnsOfPathsTheUnitHidesFromTheService)
{
    kvtest::TempDir tmp;
    QFile ini(tmp.file("kv.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("StartDir=/srv/kv/\nSSL-KEY=/root/kv/key.pem\nSSL-CERT=/etc/kv/cert.pem\n");
    ini.close();
    const QStringList warnings = kvHTTPServerMain::HiddenFromService("/home/kv/bin/kvHTTPServer", ini.fileName());
    const QString all = warnings.join('\n');
    EXPECT_TRUE(all.contains("Das Programm /home/kv/bin/kvHTTPServer liegt unter /home, /root oder /tmp")) << all.toStdString();
    EXPECT_TRUE(all.contains("Der Schlüssel (SSL-KEY) /root/kv/key.pem")) << all.toStdString();
    EXPECT_FALSE(all.contains("/etc/kv/cert.pem"));
    EXPECT_FALSE(all.contains("/srv/kv/"));
    EXPECT_EQ(warnings.size(), tmp.path().startsWith("/tmp/") ? 3 : 2) << all.toStdString();
    EXPECT_TRUE(kvHTTPServerMain::HiddenFromService("/opt/kv/kvHTTPServer", "/etc/kvhttpserver/fehlt.ini").isEmpty());
}

TEST(WebProgramTest, InstallWritesTheUnitAndARunEndsOnSigterm)
{
    kvtest::TempDir tmp;
    const QString exe = QStringLiteral(KV_HTTPSERVER_EXE);
    QFile ini(tmp.file("kv.ini"));
    // The settings name a port that was free a moment ago; when something took it meanwhile, the
    // server starts again on another. Answers the port it listens on, 0 when it did not start.
    auto writeIni = [&] {
        quint16 port = 0;
        {
            Poco::Net::ServerSocket probe(Poco::Net::SocketAddress("127.0.0.1", 0));
            port = probe.address().port();
        }
        EXPECT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("Port=" + QByteArray::number(port) + "\nStartDir=" + tmp.path().toUtf8() + "/\n");
        ini.close();
    };
    auto listening = [&](QProcess &run, const QString &program, const QStringList &arguments) -> quint16 {
        for (int attempt = 0; attempt < 10; ++attempt) {
            writeIni();
            run.start(program, arguments);
            if (run.waitForReadyRead(30000))
                return quint16(QString::fromUtf8(run.readLine()).trimmed().section(' ', -1).toUInt());
            run.waitForFinished(30000);
            const QByteArray said = run.readAllStandardError();
            if (!said.contains("kann nicht geöffnet werden")) {
                ADD_FAILURE() << said.constData();
                return 0;
            }
        }
        return 0;
    };
    writeIni();
    QDir(tmp.path()).mkpath("www");
    QFile page(tmp.file("www/index.html"));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("hallo\n");
    page.close();

    QProcess install;
    install.start(exe, {"INSTALL", "SILENT", "--unit-dir", tmp.file("units"), "--config", tmp.file("kv.ini"), "--instance", "zwei"});
    ASSERT_TRUE(install.waitForFinished(30000));
    EXPECT_EQ(install.exitCode(), 0) << install.readAllStandardError().constData();
    EXPECT_TRUE(install.readAllStandardOutput().isEmpty()) << "SILENT printed";
    QFile unit(tmp.file("units/kvhttpserver-zwei.service"));
    ASSERT_TRUE(unit.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(unit.readAll());
    // A fixed user that owns the settings file: a dynamic user could not read a file of mode 0600.
    for (const char *line : {"Description=HTTP-Server für Korvanel", "Restart=on-failure", "User=kvhttpserver\n",
                             "Group=kvhttpserver\n", "NoNewPrivileges=yes", "ProtectSystem=strict", "WantedBy=multi-user.target"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(line))) << line;
    EXPECT_FALSE(text.contains("DynamicUser"));
    EXPECT_TRUE(text.contains("ExecStart=\"" + exe + "\" --config \"" + tmp.file("kv.ini") + "\""));
    if (tmp.path().startsWith("/tmp/")) {
        EXPECT_TRUE(QString::fromUtf8(install.readAllStandardError()).contains("Warnung: Die Einstellungen " + tmp.file("kv.ini")))
            << "no warning for settings the unit hides from the service";
    }

    QProcess uninstall;
    uninstall.start(exe, {"/uninstall", "--unit-dir", tmp.file("units"), "--instance", "zwei"});
    ASSERT_TRUE(uninstall.waitForFinished(30000));
    EXPECT_EQ(uninstall.exitCode(), 0);
    EXPECT_TRUE(QString::fromUtf8(uninstall.readAllStandardOutput()).contains("entfernt"));
    EXPECT_FALSE(QFile::exists(unit.fileName()));

    // The key of the browsers' cookies is made in the data folder at the first start, readable by
    // the service alone, and the same at the next.
    QProcessEnvironment data = QProcessEnvironment::systemEnvironment();
    data.insert("XDG_DATA_HOME", tmp.file("daten"));
    const QByteArray keyFile = QFile::encodeName(tmp.file("daten/Halvorsted/kvclient.key"));
    QByteArray firstKey;
    for (int start = 0; start < 2; ++start) {
        QProcess run;
        run.setProcessEnvironment(data);
        const quint16 port = listening(run, exe, {"--config", tmp.file("kv.ini")});
        ASSERT_NE(port, 0);
        HttpClient c(port);
        EXPECT_BODY(c.get("/").body, "hallo\r\n");
        ::kill(pid_t(run.processId()), SIGTERM);
        ASSERT_TRUE(run.waitForFinished(30000));
        EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(run.exitCode(), 0);
        struct stat key {};
        ASSERT_EQ(::stat(keyFile.constData(), &key), 0) << "no key file";
        EXPECT_EQ(key.st_mode & 0777, 0600u);
        QFile k(QString::fromUtf8(keyFile));
        ASSERT_TRUE(k.open(QIODevice::ReadOnly));
        const QByteArray bytes = k.readAll();
        EXPECT_EQ(bytes.size(), 32);
        if (start == 0)
            firstKey = bytes;
        else
            EXPECT_EQ(bytes, firstKey) << "a new key at the second start";
    }

    // As the service runs: a user without rights of root reads its settings file of mode 0600;
    // the same file owned by root stops the start with a message.
    if (::getuid() == 0 && !QStandardPaths::findExecutable("setpriv").isEmpty()) {
        const uid_t nobody = 65534;
        ASSERT_EQ(::chmod(QFile::encodeName(tmp.path()).constData(), 0755), 0);
        const QByteArray iniPath = QFile::encodeName(tmp.file("kv.ini"));
        for (const bool own : {true, false}) {
            ASSERT_EQ(::chown(iniPath.constData(), own ? nobody : 0, own ? nobody : 0), 0);
            ASSERT_EQ(::chmod(iniPath.constData(), 0600), 0);
            QProcess service;
            const QStringList arguments{"--reuid=65534", "--regid=65534", "--clear-groups", exe, "--config", tmp.file("kv.ini")};
            if (own) {
                const quint16 servicePort = listening(service, "setpriv", arguments);
                ASSERT_NE(servicePort, 0);
                EXPECT_BODY(HttpClient(servicePort).get("/").body, "hallo\r\n");
                ::kill(pid_t(service.processId()), SIGTERM);
                ASSERT_TRUE(service.waitForFinished(30000));
                EXPECT_EQ(service.exitCode(), 0);
            } else {
                service.start("setpriv", arguments);
                ASSERT_TRUE(service.waitForFinished(30000));
                EXPECT_EQ(service.exitCode(), 1);
                EXPECT_TRUE(QString::fromUtf8(service.readAllStandardError()).contains("können nicht gelesen werden"));
            }
        }
        ASSERT_EQ(::chown(iniPath.constData(), 0, 0), 0);
    }

    // A mistyped --config stops the start instead of starting on the defaults.
    QProcess typo;
    typo.start(exe, {"--config", tmp.file("kv.ini.alt")});
    ASSERT_TRUE(typo.waitForFinished(10000)) << "started without its settings";
    EXPECT_EQ(typo.exitCode(), 1);
    EXPECT_TRUE(QString::fromUtf8(typo.readAllStandardError()).contains("können nicht gelesen werden"));

    // So does a settings file in a folder the service user may not search.
    if (::getuid() == 0 && !QStandardPaths::findExecutable("setpriv").isEmpty()) {
        QDir(tmp.path()).mkpath("geschlossen");
        ASSERT_TRUE(QFile::copy(tmp.file("kv.ini"), tmp.file("geschlossen/kv.ini")));
        ASSERT_EQ(::chmod(QFile::encodeName(tmp.file("geschlossen/kv.ini")).constData(), 0644), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(tmp.file("geschlossen")).constData(), 0700), 0);
        QProcess hidden;
        hidden.start("setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", exe, "--config", tmp.file("geschlossen/kv.ini")});
        if (!hidden.waitForFinished(10000)) {
            ::kill(pid_t(hidden.processId()), SIGTERM);
            hidden.waitForFinished(10000);
            ADD_FAILURE() << "started without its settings";
        }
        EXPECT_EQ(hidden.exitCode(), 1);
        EXPECT_TRUE(QString::fromUtf8(hidden.readAllStandardError()).contains("können nicht gelesen werden"));
    }

    QProcess bad;
    ini.open(QIODevice::WriteOnly);
    ini.write("Port=8080\nSSL-KEY=/etc/schluessel.pem\n");
    ini.close();
    bad.start(exe, {"--config", tmp.file("kv.ini")});
    ASSERT_TRUE(bad.waitForFinished(30000));
    EXPECT_EQ(bad.exitCode(), 1);
    EXPECT_TRUE(QString::fromUtf8(bad.readAllStandardError()).contains("fehlt das Zertifikat"));
}

} // namespace


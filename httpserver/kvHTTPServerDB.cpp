#include "httpserver/kvHTTPServerDB.h"

#include "database/product/kvSchema.h"
#include "database/schema/hvsFIBDef.h"
#include "foundation/DatumMake.h"
#include "foundation/hvs_hash.h"
#include "foundation/hvs_tools.h"
#include "httpserver/hvsFIBJSON.h"
#include "httpserver/kvHTTPServerGrants.h"
#include "httpserver/hvs_json.h"
#include "interchange/dm_AdisExport.h"
#include "platform/core/kv_error.h"
#include "platform/core/kv_format.h"
#include "platform/core/kv_syserror.h"
#include "platform/fb/kv_fb_database.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/fb/kv_fb_transaction.h"
#include "platform/net/kv_http_server.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QSet>
#include <algorithm>
#include <tuple>
#include <vector>
#include <QCoreApplication>
#include <QRegularExpression>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using kv::fb::Statement;
using kv::net::HttpRequest;
using kv::net::HttpResponse;

namespace kvHTTPServerDB {

namespace {

const QString Aktionen[] = {"",       "login",    "login_pwd", "logout", "ich",
                            "suche",  "details",  "passwort",  "adis",   "adis_direkt"};

} // namespace

int Aktion(const QString &name)
{
    for (int i = 0; i < int(std::size(Aktionen)); ++i)
        if (Aktionen[i] == name)
            return i;
    return 0;
}

QString SearchCondition(int In, bool Supplier)
{
    // The text is always the parameter :TEXT, never part of the statement.
    static const QString text = QStringLiteral("cast(:TEXT as varchar(30))");
    QString condition;
    switch (In) {
    case 1:
        condition = QStringLiteral("cast(A.NUMMER as CHAR(6)) starting with %1").arg(text);
        break;
    case 2:
        condition = QStringLiteral("(UPPER(A.NAME1) containing %1) or (UPPER(A.NAME2) containing %1) or "
                                   "(UPPER(A.NAME3) containing %1)")
                        .arg(text);
        break;
    case 3:
        condition = QStringLiteral("UPPER(A.KURZ) containing %1").arg(text);
        break;
    case 4:
        condition = QStringLiteral("(UPPER(A.ORT) containing %1) or (UPPER(A.PLZ) containing %1)").arg(text);
        break;
    default:
        break;
    }
    if (Supplier)
        condition = condition.isEmpty() ? QStringLiteral("B.LIEFERANT=:ME")
                                        : QStringLiteral("B.LIEFERANT=:ME and (%1)").arg(condition);
    return condition.isEmpty() ? QString() : QStringLiteral("where ") + condition;
}

QString SearchOrder(int Sort)
{
    switch (Sort) {
    case 1:
        return QStringLiteral("order by A.M_NUMMER_S, A.NUMMER_S, A.LIEF_MOLK");
    case 2:
        return QStringLiteral("order by A.NAME1, A.NAME2, A.NAME3, A.LIEF_MOLK");
    case 3:
        return QStringLiteral("order by A.KURZ, A.LIEF_MOLK");
    case 4:
        return QStringLiteral("order by A.ORT, A.LIEF_MOLK");
    default:
        return QString();
    }
}

qint32 WebPasswordHash(const QString &Text)
{
    // Parameters arrive decoded from UTF-8 already, so the typed text is hashed as the desktop
    // program hashes it.
    return hvs_hash::HashString(Text);
}

qint32 BuiltInStandardHash() { return hvs_hash::HashString(QStringLiteral("korvanel")); }

int StrictInt(const QString &text, int def)
{
    static const QRegularExpression number(QStringLiteral("^[+-]?[0-9]{1,9}$"));
    const QString t = text.trimmed();
    return number.match(t).hasMatch() ? t.toInt() : def;
}

} // namespace kvHTTPServerDB

using namespace kvHTTPServerDB;

namespace {

constexpr qsizetype kMaxNameLength = 30;

std::unique_ptr<Statement> query(kv::fb::Database &db, kv::fb::Transaction &tr, const QString &sql)
{
    return std::make_unique<Statement>(db, tr, sql);
}

// Milk quantities leave the server only for users who may see them.
void hideQuantities(ThvsJSONObject &obj)
{
    for (int i = obj.Members.Count() - 1; i >= 0; --i) {
        ThvsCustomJSON *member = obj.Members.Items(i);
        if (member->Name.contains(QLatin1String("MMENGE"), Qt::CaseInsensitive))
            obj.Members.Remove(member);
        else if (auto *inner = dynamic_cast<ThvsJSONObject *>(member))
            hideQuantities(*inner);
        else if (auto *array = dynamic_cast<ThvsJSONArray *>(member))
            for (int j = 0; j < array->Items.Count(); ++j)
                if (auto *row = dynamic_cast<ThvsJSONObject *>(array->Items.Items(j)))
                    hideQuantities(*row);
    }
}

// What a name of the file system is when it is no plain file, so that its owner knows what to mend.
QString kindText(mode_t mode)
{
    if (S_ISLNK(mode))
        return QStringLiteral("ein symbolischer Verweis");
    if (S_ISDIR(mode))
        return QStringLiteral("ein Ordner");
    if (S_ISFIFO(mode))
        return QStringLiteral("eine benannte Pipe (FIFO)");
    if (S_ISSOCK(mode))
        return QStringLiteral("ein Socket");
    return QStringLiteral("ein Gerät");
}

QString versionText()
{
    QString version = hvs_tools::GetFileVersion(QCoreApplication::applicationFilePath());
    if (version.isEmpty())
        version = hvs_tools::VersionText();
    return QStringLiteral("%1 (%2)").arg(version, kv::DateToStr(DatumMake::BuildDate()));
}

} // namespace

TdmServer::TdmServer(const TSetupRec &setup)
    : setup_(setup), db_(std::make_unique<kv::fb::Database>()), sessions_(ThvsHTTPSessions::ClassOf<TkvSession>())
{
    loadClientKey();
    kv::fb::TransactionParams params = kv::fb::TransactionParams::noWait();
    tr_ = std::make_unique<kv::fb::Transaction>(*db_, QStringLiteral("dmServer"), QStringLiteral("tr"), params);
    configure(*db_);
}

void TdmServer::loadClientKey()
{
    constexpr int kKeyBytes = 32;
    clientKey_.resize(kKeyBytes);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(clientKey_.data()), kKeyBytes / 4);
    const QString name = setup_.ClientKeyFile;
    if (name.isEmpty())
        return;
    // Without a folder of its own (a run by hand as a user without one) the key lives for the
    // run, as every browser is then new after a restart; a key file that others may read, or that
    // is not the service's, stops the start: it makes a browser known for any user.
    auto runOnly = [&](int error) {
        Warnings << QStringLiteral("Warnung: der Schlüssel der Browser-Cookies %1 kann nicht angelegt oder gelesen werden (%2): "
                                   "nach einem Neustart gilt jeder Browser als neu").arg(name, kv::ErrnoText(error));
    };
    auto refuse = [&](const QString &why) {
        return kv::Exception(QStringLiteral("Der Schlüssel der Browser-Cookies %1 %2: der Server startet nicht").arg(name, why));
    };
    const QByteArray path = QFile::encodeName(name);
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0) {
        if (errno != ENOENT)
            return runOnly(errno);
        // Made whole under a name of its own, then linked to its name, which a key another start
        // made at the same moment keeps: every start reads the one key, never half of one.
        const QString folder = QFileInfo(name).absolutePath();
        QDir().mkpath(folder);
        QByteArray temporary = path + ".XXXXXX";
        const int out = ::mkostemp(temporary.data(), O_CLOEXEC);
        if (out < 0)
            return runOnly(errno);
        bool written = ::fchmod(out, 0600) == 0 && ::write(out, clientKey_.constData(), size_t(kKeyBytes)) == kKeyBytes &&
                       ::fsync(out) == 0;
        int error = errno;
        ::close(out);
        if (written && ::link(temporary.constData(), path.constData()) != 0 && errno != EEXIST) {
            written = false;
            error = errno;
        }
        ::unlink(temporary.constData());
        if (!written)
            return runOnly(error);
        // the new name outlasts a power cut
        const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
        if (::lstat(path.constData(), &info) != 0)
            return runOnly(errno);
    }
    if (!S_ISREG(info.st_mode))
        throw refuse(QStringLiteral("ist %1, keine Datei").arg(kindText(info.st_mode)));
    if (info.st_uid != ::geteuid())
        throw refuse(QStringLiteral("gehört dem Benutzer mit der UID %1, nicht dem Benutzer des Dienstes (UID %2)")
                         .arg(info.st_uid)
                         .arg(::geteuid()));
    if ((info.st_mode & 077) != 0)
        throw refuse(QStringLiteral("ist auch für andere les- oder schreibbar (chmod 600)"));
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        throw refuse(QStringLiteral("kann nicht gelesen werden: %1").arg(kv::ErrnoText(errno)));
    QByteArray key(kKeyBytes + 1, '\0');
    const ssize_t read = ::read(fd, key.data(), size_t(key.size()));
    ::close(fd);
    if (read != kKeyBytes)
        throw refuse(QStringLiteral("hat nicht %1 Bytes (löschen Sie ihn, der Server legt einen neuen an)").arg(kKeyBytes));
    clientKey_ = key.left(kKeyBytes);
}

void TdmServer::configure(kv::fb::Database &db) const
{
    const QString server = setup_.dbServer.trimmed();
    db.setDBName(server.isEmpty() ? setup_.dbName.trimmed() : server + QLatin1Char(':') + setup_.dbName.trimmed());
    db.setUserName(setup_.dbUser);
    db.setPassword(setup_.dbPassword);
}

// A connection of its own for one search at a time.
struct TdmServer::Worker {
    kv::fb::Database db;
    // Waits a little for a row another search holds instead of failing at once.
    kv::fb::Transaction tr{db, QStringLiteral("dmServer"), QStringLiteral("Worker.tr"), [] {
                               kv::fb::TransactionParams p;
                               p.lockTimeout = 5;
                               return p;
                           }()};
    int generation = 0;
};

std::unique_ptr<TdmServer::Worker> TdmServer::acquireWorker()
{
    std::unique_lock lock(poolMutex_);
    const auto until = Clock::now() + LockTimeout;
    while (idleWorkers_.empty() && workerCount_ >= SearchConnections)
        if (!poolFree_.wait_until(lock, until, [&] { return !idleWorkers_.empty() || workerCount_ < SearchConnections; }))
            throw EServerBusy(QStringLiteral("Keine Datenbankverbindung frei"));
    if (!idleWorkers_.empty()) {
        std::unique_ptr<Worker> w = std::move(idleWorkers_.back());
        idleWorkers_.pop_back();
        return w;
    }
    ++workerCount_;
    auto w = std::make_unique<Worker>();
    w->generation = generation_;
    lock.unlock();
    try {
        configure(w->db);
        w->db.open();
    } catch (...) {
        std::lock_guard again(poolMutex_);
        --workerCount_;
        poolFree_.notify_one();
        throw;
    }
    return w;
}

void TdmServer::releaseWorker(std::unique_ptr<Worker> worker)
{
    std::unique_lock lock(poolMutex_);
    if (worker->generation == generation_ && worker->db.connected()) {
        idleWorkers_.push_back(std::move(worker));
    } else {
        --workerCount_;
        lock.unlock();
        worker.reset(); // a connection closed as idle meanwhile is not kept
        lock.lock();
    }
    poolFree_.notify_one();
}

TdmServer::~TdmServer()
{
    try {
        tr_->commitIfActive();
    } catch (...) {
    }
}

bool TdmServer::Connected() const
{
    std::lock_guard lock(poolMutex_);
    return db_->connected() || workerCount_ > 0;
}

namespace {

// Compares the script of this program's schema with the one the database stored when it was
// created or upgraded last, as the desktop program does before it opens.
void compareSchema(kv::fb::Database &db)
{
    kv::fb::Transaction tr(db, QStringLiteral("kvHTTPServerDB"), QStringLiteral("compareSchema.tr"));
    THvsFIBDef def;
    def.Database = &db;
    def.Transaction = &tr;
    kvSchema::Fill(def);
    QStringList full;
    def.BuildScript(full, true);
    bool found = false;
    QString stored;
    QDate date;
    try {
        kv::fb::Statement st(db, tr, QStringLiteral("select DATUM, SQL from HVS$UPDATE where ID=:ID"));
        st.param(QStringLiteral("ID")).setInteger(def.ProjektID);
        st.execute();
        if ((found = st.next())) {
            date = st.field(0).asDate();
            stored = st.field(1).asString();
        }
        st.close();
    } catch (const kv::fb::Error &) {
        found = false;
    }
    tr.rollbackIfActive();
    if (found && stored == full.join(QLatin1String("\r\n")) + QLatin1String("\r\n"))
        return;
    const QString name = db.dbName();
    if (!found)
        throw ESchemaMismatch(QStringLiteral("Die Datenbank %1 ist keine Datenbank von Korvanel: der Server startet nicht").arg(name));
    if (stored.isEmpty())
        throw ESchemaMismatch(QStringLiteral("Ein Update der Datenbank %1 wurde begonnen und nicht abgeschlossen: "
                                             "starten Sie bitte Korvanel, um es abzuschließen").arg(name));
    if (kv::TDateTime::fromDate(date) > DatumMake::BuildDate())
        throw ESchemaMismatch(QStringLiteral("Die Datenbank %1 ist neuer als dieses Programm: "
                                             "Führen Sie bitte ein Update des Programms durch").arg(name));
    throw ESchemaMismatch(QStringLiteral("Die Datenbank %1 ist älter als dieses Programm: "
                                         "starten Sie bitte zuerst Korvanel, um sie anzupassen").arg(name));
}

// Every table and procedure the service's statements name is there and the account may use it;
// otherwise each login would fail later with status 500. The schema's script cannot tell: an
// object dropped or a grant revoked after the upgrade leaves it as it was.
void checkApiObjects(kv::fb::Database &db)
{
    kv::fb::Transaction tr(db, QStringLiteral("kvHTTPServerDB"), QStringLiteral("checkApiObjects.tr"));
    auto rows = [&](const QString &sql, const std::function<void(kv::fb::Statement &)> &each) {
        kv::fb::Statement st(db, tr, sql);
        st.execute();
        while (st.next())
            each(st);
        st.close();
    };
    QString user, role;
    rows(QStringLiteral("select CURRENT_USER, CURRENT_ROLE from RDB$DATABASE"), [&](kv::fb::Statement &st) {
        user = st.field(0).asString().trimmed().toUpper();
        role = st.field(1).asString().trimmed().toUpper();
    });
    QHash<QString, QString> tables, procedures; // name -> owner
    rows(QStringLiteral("select RDB$RELATION_NAME, RDB$OWNER_NAME from RDB$RELATIONS"), [&](kv::fb::Statement &st) {
        tables.insert(st.field(0).asString().trimmed().toUpper(), st.field(1).asString().trimmed().toUpper());
    });
    rows(QStringLiteral("select RDB$PROCEDURE_NAME, RDB$OWNER_NAME from RDB$PROCEDURES"), [&](kv::fb::Statement &st) {
        procedures.insert(st.field(0).asString().trimmed().toUpper(), st.field(1).asString().trimmed().toUpper());
    });
    // Rights of the user, of everyone and of the role it logged in with (as "USER"), and of the
    // procedures and triggers; "U" of a column as "U:TABLE.COLUMN".
    QSet<QString> rights;
    rows(QStringLiteral("select RDB$USER, RDB$USER_TYPE, RDB$PRIVILEGE, RDB$RELATION_NAME, RDB$FIELD_NAME from RDB$USER_PRIVILEGES "
                        "where (RDB$USER in (CURRENT_USER, 'PUBLIC', CURRENT_ROLE) and RDB$USER_TYPE in (8, 13)) "
                        "or RDB$USER_TYPE in (2, 5)"),
         [&](kv::fb::Statement &st) {
             const int type = st.field(1).asInteger();
             const QString grantee = type == 8 || type == 13 ? QStringLiteral("USER") : st.field(0).asString().trimmed().toUpper();
             const QString right = st.field(2).asString().trimmed().toUpper();
             const QString object = st.field(3).asString().trimmed().toUpper();
             const QString column = st.field(4).isNull() ? QString() : st.field(4).asString().trimmed().toUpper();
             rights.insert(grantee + QLatin1Char('|') + right + QLatin1Char(':') + object +
                           (column.isEmpty() ? QString() : QLatin1Char('.') + column));
         });
    tr.rollbackIfActive();
    const bool everything = user == QLatin1String("SYSDBA") || role == QLatin1String("RDB$ADMIN");
    const QHash<QString, QString> letters{{"SELECT", "S"}, {"INSERT", "I"}, {"UPDATE", "U"}, {"DELETE", "D"},
                                          {"EXECUTE", "X"}, {"USAGE", "G"}, {"REFERENCES", "R"}};
    auto holds = [&](const QString &grantee, const QString &letter, const QString &object, const QString &column) {
        const QString key = grantee + QLatin1Char('|') + letter + QLatin1Char(':') + object;
        return rights.contains(key) || (!column.isEmpty() && rights.contains(key + QLatin1Char('.') + column));
    };
    QStringList missing;
    for (const QString &table : kvHTTPServerGrants::ReadTables())
        if (!tables.contains(table))
            missing << QStringLiteral("die Tabelle %1").arg(table);
    for (const QString &procedure : kvHTTPServerGrants::CalledProcedures())
        if (!procedures.contains(procedure))
            missing << QStringLiteral("die Prozedur %1").arg(procedure);
    // A procedure or trigger runs with its own rights and those of the user who calls it.
    for (const kvHTTPServerGrants::Grant &grant : kvHTTPServerGrants::Grants(user)) {
        const QString owner = tables.contains(grant.Object) ? tables.value(grant.Object) : procedures.value(grant.Object);
        if ((grant.ObjectKind.isEmpty() && !tables.contains(grant.Object)) ||
            (grant.ObjectKind == QLatin1String("PROCEDURE") && !procedures.contains(grant.Object)))
            continue; // named above when the service calls it itself
        for (const QString &right : grant.Rights) {
            const QString word = right.section(QLatin1Char(' '), 0, 0);
            const QString column = right.contains(QLatin1Char('(')) ? right.section(QLatin1Char('('), 1).chopped(1).trimmed() : QString();
            const QString letter = letters.value(word);
            if (everything || owner == user || holds(QStringLiteral("USER"), letter, grant.Object, column) ||
                (!grant.GranteeKind.isEmpty() && holds(grant.Grantee, letter, grant.Object, column)))
                continue;
            QString what = QStringLiteral("das Recht %1 auf %2").arg(right, grant.Object);
            if (!grant.GranteeKind.isEmpty())
                what += (grant.GranteeKind == QLatin1String("PROCEDURE") ? QStringLiteral(" für die Prozedur %1")
                                                                           : QStringLiteral(" für den Trigger %1"))
                            .arg(grant.Grantee);
            missing << what;
        }
    }
    missing.removeDuplicates();
    if (!missing.isEmpty())
        throw ESchemaMismatch(QStringLiteral("In der Datenbank %1 fehlt für den Benutzer %2, was der Server braucht: %3. "
                                             "Der Server startet nicht (die Rechte gibt kvHTTPServer GRANTS %2 aus)")
                                  .arg(db.dbName(), user, missing.join(QStringLiteral(", "))));
}

} // namespace

void TdmServer::connect()
{
    if (db_->connected())
        return;
    db_->open();
    try {
        compareSchema(*db_);
        checkApiObjects(*db_);
    } catch (...) {
        db_->close();
        throw;
    }
}

void TdmServer::CheckSchema()
{
    std::unique_lock lock(lock_, std::defer_lock);
    if (!lock.try_lock_for(LockTimeout))
        throw EServerBusy(QStringLiteral("Der Server ist ausgelastet"));
    connect();
}

TkvSession *TdmServer::FindSession(const HttpRequest &Request)
{
    const QString id = QString::fromLatin1(Request.cookie(SessionCookie.toLatin1()));
    if (id.isEmpty())
        return nullptr;
    return static_cast<TkvSession *>(sessions_.Find(id));
}

void TdmServer::SetCookie(HttpResponse &Response, const QString &id, bool secure) const
{
    QByteArray cookie = SessionCookie.toLatin1() + '=' + id.toLatin1() + "; Path=/; HttpOnly; SameSite=Lax";
    if (id.isEmpty())
        cookie += "; Max-Age=0";
    if (secure || setup_.SecureCookie)
        cookie += "; Secure";
    Response.headers.append({"Set-Cookie", cookie});
}

QString TdmServer::clientOf(const HttpRequest &Request) const
{
    // Ours only: a value the client made up names nobody.
    const QByteArray whole = Request.cookie(ClientCookie.toLatin1());
    if (whole.size() < 65 || (whole.size() - 65) % 17 != 0 || (whole.size() > 65 && whole[65] != '.'))
        return QString();
    const QByteArray value = whole.left(65);
    const qsizetype dot = value.indexOf('.');
    if (dot != 32)
        return QString();
    const QByteArray mac = QMessageAuthenticationCode::hash(value.left(dot), clientKey_, QCryptographicHash::Sha256).left(16).toHex();
    // compared in constant time: how far a guess matched must not show in the answer's time
    char differs = 0;
    for (qsizetype i = 0; i < mac.size(); ++i)
        differs |= char(mac[i] ^ value[dot + 1 + i]);
    return differs == 0 ? QLatin1Char('#') + QString::fromLatin1(value) : QString();
}

namespace {

// A failure key as the log names it: the client cookie only by a label, as it opens the way past
// its address's limit.
QString keyText(const QString &key)
{
    if (key.startsWith(QLatin1Char('#')))
        return QStringLiteral("Browser %1").arg(hvs_HTTPTools::SessionLogLabel(key));
    if (key.startsWith(QLatin1Char('@')))
        return QStringLiteral("Name %1").arg(key.mid(1));
    const qsizetype nl = key.indexOf(QLatin1Char('\n'));
    return nl < 0 ? QStringLiteral("Adresse %1").arg(key) : QStringLiteral("%1 von %2").arg(key.left(nl), key.mid(nl + 1));
}

// A name as the database tells users apart: it compares names with the blanks at their end left
// out, so "molkerei  " is "molkerei" there and must be one name here too, or each blank would open
// a count of its own; and it compares them with their case, so "Meier" and "meier" may be two
// accounts, whose counts and known browsers must be apart.
QString nameKey(const QString &user)
{
    qsizetype end = user.size();
    while (end > 0 && user.at(end - 1) == QLatin1Char(' '))
        --end;
    return user.left(end);
}

// The database keeps names in a character set of the characters up to U+FFFF and refuses a text
// with one beyond (an emoji) as malformed: such a name is nobody's.
bool holdable(const QString &user)
{
    return std::none_of(user.cbegin(), user.cend(), [](QChar ch) { return ch.isSurrogate(); });
}

} // namespace

QByteArray TdmServer::userTag(const QString &client, const QString &User) const
{
    return QMessageAuthenticationCode::hash("user\n" + client.toLatin1() + '\n' + nameKey(User).toUtf8(), clientKey_,
                                           QCryptographicHash::Sha256)
        .left(8)
        .toHex();
}

QList<QByteArray> TdmServer::userTags(const HttpRequest &Request) const
{
    const QByteArray whole = Request.cookie(ClientCookie.toLatin1());
    QList<QByteArray> tags = whole.mid(66).split('.');
    tags.removeAll(QByteArray());
    return tags;
}

QString TdmServer::newClient() const
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    const QByteArray id = QByteArray(reinterpret_cast<const char *>(words), sizeof words).toHex();
    return QString::fromLatin1(id + '.' + QMessageAuthenticationCode::hash(id, clientKey_, QCryptographicHash::Sha256).left(16).toHex());
}

TdmServer::Attempt TdmServer::AttemptOf(const QString &User, const HttpRequest &Request) const
{
    Attempt a;
    a.address = Request.client.isEmpty() ? Request.peer : Request.client;
    a.user = nameKey(User) + QLatin1Char('\n') + a.address;
    a.name = QLatin1Char('@') + nameKey(User);
    a.client = clientOf(Request);
    // The browser carries the users it logged in as, signed with the server's key, so that it is
    // known across restarts and no other account's logins push it out of a table.
    if (!a.client.isEmpty()) {
        const QByteArray tag = userTag(a.client, User);
        const QList<QByteArray> tags = userTags(Request);
        a.known = std::any_of(tags.cbegin(), tags.cend(), [&](const QByteArray &t) {
            char differs = t.size() == tag.size() ? 0 : 1;
            for (qsizetype i = 0; i < t.size() && i < tag.size(); ++i)
                differs |= char(t[i] ^ tag[i]);
            return differs == 0;
        });
    }
    return a;
}

int TdmServer::thresholdOf(const QString &key) const
{
    if (key.startsWith(QLatin1Char('#')))
        return ClientFailuresBeforeDelay;
    if (key.startsWith(QLatin1Char('@')))
        return NameFailuresBeforeDelay;
    return key.contains(QLatin1Char('\n')) ? FailuresBeforeDelay : AddressFailuresBeforeDelay;
}

bool TdmServer::throttledKey(const QString &key, int threshold)
{
    decay(key);
    const auto it = failures_.find(key);
    if (it == failures_.end() || it->count < threshold || Clock::now() >= it->until)
        return false;
    if (!it->refusalLogged && Log) {
        it->refusalLogged = true;
        const qint64 seconds = std::chrono::ceil<std::chrono::seconds>(it->until - Clock::now()).count();
        logFailureLine(QStringLiteral("Anmeldung abgewiesen, gesperrt für %1 s: %2").arg(seconds).arg(keyText(key)));
    }
    return true;
}

bool TdmServer::Throttled(const Attempt &a)
{
    const bool client = !a.client.isEmpty() && throttledKey(a.client, ClientFailuresBeforeDelay);
    // A browser that logged in as this user before answers for its own failures only.
    if (a.known)
        return client;
    return client || throttledKey(a.user, FailuresBeforeDelay) || throttledKey(a.name, NameFailuresBeforeDelay) ||
           throttledKey(a.address, AddressFailuresBeforeDelay);
}

std::chrono::milliseconds TdmServer::memoryOf(const QString &key) const
{
    return key.startsWith(QLatin1Char('@')) ? NameFailureMemory : FailureMemory;
}

bool TdmServer::forgotten(const QString &key)
{
    const auto it = failures_.find(key);
    if (it == failures_.end())
        return true;
    if (Clock::now() < std::max(it->until, it->last) + memoryOf(key))
        return false;
    failures_.erase(it);
    return true;
}

// The counts of addresses and clients fall by one every AddressFailureDecay; a user's and a
// name's do not (they are dropped when their time to be kept is over).
void TdmServer::decay(const QString &key)
{
    if (forgotten(key))
        return;
    if (key.contains(QLatin1Char('\n')) || key.startsWith(QLatin1Char('@')) || AddressFailureDecay.count() <= 0)
        return;
    const auto it = failures_.find(key);
    if (it == failures_.end())
        return;
    const auto now = Clock::now();
    if (it->count <= 0 || it->decayed > now) {
        it->decayed = now;
        return;
    }
    const auto steps = (now - it->decayed) / AddressFailureDecay;
    if (steps <= 0)
        return;
    it->count = int(std::max<qint64>(0, it->count - std::min<qint64>(steps, it->count)));
    it->decayed = it->count > 0 ? it->decayed + steps * std::chrono::duration_cast<Clock::duration>(AddressFailureDecay) : now;
}

void TdmServer::Forgive(const Attempt &a)
{
    // The user's own failures from this address, and nothing of what was tried for other names.
    // A browser known for the user passed by its own count: what others tried under his name
    // from the address stays counted.
    if (a.known)
        return;
    const int own = failures_.value(a.user).count;
    failures_.remove(a.user);
    // From the address's count and the name's: what others tried for the name elsewhere stays.
    for (const QString &key : {a.address, a.name}) {
        decay(key);
        const auto it = failures_.find(key);
        if (it == failures_.end())
            continue;
        it->count = std::max(0, it->count - own);
        if (it->count == 0)
            failures_.erase(it);
    }
}

void TdmServer::Remember(const Attempt &a, const HttpRequest &Request, const QString &User, HttpResponse &Response, bool secure)
{
    QString client = a.client;
    QList<QByteArray> tags = client.isEmpty() ? QList<QByteArray>() : userTags(Request);
    if (client.isEmpty())
        client = QLatin1Char('#') + newClient();
    // This user last; the one logged in as least recently gives way beyond the browser's share.
    const QByteArray tag = userTag(client, User);
    tags.removeAll(tag);
    tags.append(tag);
    while (tags.size() > UsersPerClient)
        tags.removeFirst();
    QByteArray value = client.mid(1).toLatin1();
    for (const QByteArray &t : std::as_const(tags))
        value += '.' + t;
    QByteArray cookie = ClientCookie.toLatin1() + '=' + value + "; Path=/q/; Max-Age=31536000; HttpOnly; SameSite=Strict";
    if (secure || setup_.SecureCookie)
        cookie += "; Secure";
    Response.headers.append({"Set-Cookie", cookie});
}

int TdmServer::DelaySeconds(int beyond)
{
    // Doubles with every further failure, up to five minutes.
    return std::min(300, 1 << std::clamp(beyond, 0, 9));
}

void TdmServer::countFailure(const QString &key, int threshold)
{
    decay(key);
    Failures &f = failures_[key];
    if (f.count == 0)
        f.decayed = Clock::now(); // the falling starts with the first failure
    ++f.count;
    f.last = Clock::now();
    if (f.count >= threshold) {
        const int seconds = std::max(LeastDelaySeconds, DelaySeconds(f.count - threshold));
        f.until = f.last + std::chrono::seconds(seconds);
        f.refusalLogged = false;
        const QString line = QStringLiteral("Anmeldungen gesperrt für %1 s: %2").arg(seconds).arg(keyText(key));
        // That a web user's name waits is said whatever else fails: in full once an hour for each
        // of them, so that names brought to their wait as decoys hide no user; its further waits,
        // and every wait of a name nobody has (which could be made up without end), in a budget.
        if (key.startsWith(QLatin1Char('@'))) {
            if (Log && (f.lockSaid == Clock::time_point() || f.last - f.lockSaid >= std::chrono::hours(1)) &&
                isWebUser(key.mid(1))) {
                f.lockSaid = f.last;
                Log(line);
            } else {
                logCounted(QStringLiteral("n"), NameLockLinesPerMinute, line,
                           QStringLiteral("%1 weitere Zeilen zu gesperrten Namen in einer Minute ausgelassen"));
            }
        } else {
            logFailureLine(line);
        }
    }
}

bool TdmServer::isWebUser(const QString &name)
{
    if (name.isEmpty() || name.size() > kMaxNameLength || !holdable(name))
        return false;
    auto q = query(*db_, *tr_, QStringLiteral("select first 1 ID from KV_WEB where NAME=:NAME"));
    q->param(QStringLiteral("NAME")).setString(name);
    const bool found = q->scalar().isValid();
    q->close();
    return found;
}

void TdmServer::wrongPassword(const Attempt &a, const QString &Text)
{
    ++wrongPasswords_;
    NoteFailure(a);
    logFailureLine(Text);
}

void TdmServer::NoteFailure(const Attempt &a)
{
    if (failures_.size() > MaxFailureEntries) {
        // A flood of names or addresses must neither grow the table without end nor wipe the
        // counts that hold a user or an address back: the oldest entries below their limit go
        // first, down to three quarters.
        std::vector<std::tuple<bool, Clock::time_point, QString>> order;
        order.reserve(size_t(failures_.size()));
        for (auto it = failures_.cbegin(); it != failures_.cend(); ++it)
            order.emplace_back(it->count >= thresholdOf(it.key()), it->last, it.key());
        std::sort(order.begin(), order.end());
        for (size_t i = 0; i < order.size() && failures_.size() > MaxFailureEntries * 3 / 4; ++i)
            failures_.remove(std::get<2>(order[i]));
    }
    // A browser known for the user answers for its own typos alone: they must not bring the name
    // to a wait that holds back the owner's other browsers.
    if (a.known) {
        countFailure(a.client, ClientFailuresBeforeDelay);
        return;
    }
    countFailure(a.user, FailuresBeforeDelay);
    countFailure(a.name, NameFailuresBeforeDelay);
    countFailure(a.address, AddressFailuresBeforeDelay);
    if (!a.client.isEmpty())
        countFailure(a.client, ClientFailuresBeforeDelay);
}

qint32 TdmServer::StandardHash()
{
    auto q = query(*db_, *tr_, QStringLiteral("select STAND_PASSWORT from KV_LABOR where ID=1"));
    const QVariant v = q->scalar();
    q->close();
    const qint32 stored = v.isValid() ? qint32(v.toLongLong()) : 0;
    return stored != 0 ? stored : BuiltInStandardHash();
}

TkvSession *TdmServer::Login(const HttpRequest &Request, HttpResponse &Response, bool FirstLoginCheck,
                             bool RememberClient, bool &IsFirstLogin, bool &Refused)
{
    IsFirstLogin = false;
    Refused = false;
    const QString name = Request.param(QStringLiteral("Benutzer"));
    const QString password = Request.param(QStringLiteral("Passwort"));
    if (name.isEmpty() || password.size() < 6 || name.size() > kMaxNameLength)
        return nullptr;
    const Attempt attempt = AttemptOf(name, Request);
    if (Throttled(attempt)) {
        Refused = true;
        return nullptr;
    }
    const qint32 hash = WebPasswordHash(password);
    const QString failed = QStringLiteral("Anmeldung fehlgeschlagen: %1 von %2").arg(name, Request.peer);
    if (!holdable(name)) {
        NoteFailure(attempt);
        logFailureLine(failed);
        return nullptr;
    }
    auto q = query(*db_, *tr_, QStringLiteral("select ID from KVP_WEB_ANMELDUNG(:NAME, :HASH)"));
    q->param(QStringLiteral("NAME")).setString(name);
    q->param(QStringLiteral("HASH")).setInteger(hash);
    q->execute();
    const bool found = q->next() && !q->field(0).isNull();
    q->close();
    if (!found) {
        wrongPassword(attempt, failed);
        return nullptr;
    }
    if (hash == StandardHash()) {
        if (FirstLoginCheck)
            IsFirstLogin = true;
        else
            Refused = true; // the standard password opens nothing but the password change
        return nullptr;
    }
    TkvSession *session = CreateSession(Request, Response);
    if (session) {
        Forgive(attempt);
        if (RememberClient)
            Remember(attempt, Request, name, Response, Request.secure);
    }
    return session;
}

TkvSession *TdmServer::CreateSession(const HttpRequest &Request, HttpResponse &Response)
{
    auto q = query(*db_, *tr_, QStringLiteral("select * from KVP_WEB_ANMELDUNG(:NAME, :HASH)"));
    q->param(QStringLiteral("NAME")).setString(Request.param(QStringLiteral("Benutzer")));
    q->param(QStringLiteral("HASH")).setInteger(WebPasswordHash(Request.param(QStringLiteral("Passwort"))));
    q->execute();
    if (!q->next() || q->field(QStringLiteral("ID")).isNull()) {
        q->close();
        return nullptr;
    }
    const int webId = q->field(QStringLiteral("WEB_ID")).asInteger();
    MakeRoomFor(webId);
    // Always a new identifier: whatever the client brought is never taken over.
    auto *session = static_cast<TkvSession *>(sessions_.Add(hvs_HTTPTools::NewSessionID()));
    session->UserName = Request.param(QStringLiteral("Benutzer"));
    session->Info.ID = q->field(QStringLiteral("ID")).asInteger();
    session->Info.WEB_ID = webId;
    session->Info.Kurz = q->field(QStringLiteral("KURZ")).asString();
    session->Info.Typ = q->field(QStringLiteral("TYP")).asInteger();
    session->Info.Anzahl = q->field(QStringLiteral("ANZAHL")).asInteger();
    session->Info.MMENGE_VERBERGEN = q->field(QStringLiteral("MMENGE_VERBERGEN")).asInteger() == 1;
    session->Peer = Request.peer;
    q->close();
    SetCookie(Response, session->SessionID, Request.secure);
    LogLogin(session->UserName, QStringLiteral("Start Session %1: %2 von %3")
                                    .arg(hvs_HTTPTools::SessionLogLabel(session->SessionID), session->UserName, session->Peer));
    return session;
}

void TdmServer::MakeRoomFor(int WebId)
{
    // The list keeps the order of the logins: the first one found is the oldest.
    auto endFirstOf = [this](int web, const char *why) {
        for (int i = 0; i < sessions_.Count(); ++i) {
            const auto *s = static_cast<const TkvSession *>(sessions_.Items(i));
            if (s->Info.WEB_ID != web)
                continue;
            LogLogin(s->UserName, QStringLiteral("Ende Session %1: %2 von %3 (%4)")
                                      .arg(hvs_HTTPTools::SessionLogLabel(s->SessionID), s->UserName, s->Peer, QString::fromUtf8(why)));
            sessions_.Remove(QString(s->SessionID));
            return;
        }
    };
    QHash<int, int> counts;
    for (int i = 0; i < sessions_.Count(); ++i)
        ++counts[static_cast<const TkvSession *>(sessions_.Items(i))->Info.WEB_ID];
    if (counts.value(WebId) >= setup_.MaxSessionsPerUser) {
        endFirstOf(WebId, "neue Anmeldung desselben Nutzers");
        return;
    }
    if (sessions_.Count() < setup_.MaxSessions)
        return;
    // A full table never refuses a login: the user holding most gives his oldest session up
    // (of several, the one whose oldest is oldest).
    int most = 0, holder = WebId;
    for (int i = 0; i < sessions_.Count(); ++i) {
        const int web = static_cast<const TkvSession *>(sessions_.Items(i))->Info.WEB_ID;
        if (counts.value(web) > most) {
            most = counts.value(web);
            holder = web;
        }
    }
    endFirstOf(holder, "Sessions voll");
}

void TdmServer::EndSession(TkvSession *Session, HttpResponse &Response)
{
    LogLogin(Session->UserName, QStringLiteral("Ende Session %1: %2 von %3")
                                    .arg(hvs_HTTPTools::SessionLogLabel(Session->SessionID), Session->UserName, Session->Peer));
    sessions_.Remove(Session->SessionID);
    SetCookie(Response, QString(), false);
}

TkvSession *TdmServer::ChangePassword(ThvsJSONObject &Root, const HttpRequest &Request, HttpResponse &Response,
                                      TkvSession *Session)
{
    // Not trimmed: the login hashes the password as typed, so the change stores the same.
    const QString oldPassword = Request.param(QStringLiteral("passwort"));
    const QString newPassword = Request.param(QStringLiteral("passwort_neu"));
    const QString repeat = Request.param(QStringLiteral("passwort_neuw"));
    // Guessing the old password is slowed like guessing a login, by the same counts: the session
    // cookie works from any address, so a session gets no more guesses than a login would, and
    // only a browser that logged in as the user before passes by the others' failures.
    const bool loggingIn = !Session;
    const QString user = Session ? Session->UserName : Request.param(QStringLiteral("Benutzer"));
    // A longer name is nobody's (the login refuses it alike), and must open no count of its own.
    if (!Session && (user.isEmpty() || user.size() > kMaxNameLength)) {
        Root.SetString(QStringLiteral("Fehler"), QStringLiteral("Altes Paßwort ist falsch."));
        return nullptr;
    }
    const Attempt attempt = AttemptOf(user, Request);
    if (Throttled(attempt)) {
        // not checked at all: "falsch" would tell a user whose old password is right that it is wrong
        Root.SetString(QStringLiteral("Fehler"), QStringLiteral("Zu viele fehlgeschlagene Anmeldungen: bitte später erneut versuchen."));
        return Session;
    }
    bool right = false;
    if (holdable(user)) {
        auto q = query(*db_, *tr_, Session ? QStringLiteral("select PASSWORT from KV_WEB where ID=:ID")
                                           : QStringLiteral("select PASSWORT from KV_WEB where NAME=:NAME order by ID"));
        if (Session)
            q->param(QStringLiteral("ID")).setInteger(Session->Info.WEB_ID);
        else
            q->param(QStringLiteral("NAME")).setString(user);
        const QVariant v = q->scalar();
        q->close();
        right = v.isValid() && qint32(v.toLongLong()) == WebPasswordHash(oldPassword);
        if (!right)
            ++wrongPasswords_;
    }
    if (!right) {
        NoteFailure(attempt);
        logFailureLine((Session ? QStringLiteral("Paßwortänderung fehlgeschlagen: %1 von %2")
                                : QStringLiteral("Anmeldung fehlgeschlagen: %1 von %2"))
                           .arg(user, Request.peer));
    }
    QString message;
    if (!right)
        message = QStringLiteral("Altes Paßwort ist falsch.");
    else if (newPassword.size() < 6)
        message = QStringLiteral("Paßwort muß mindestens 6-Zeichen lang sein.");
    else if (WebPasswordHash(newPassword) == StandardHash())
        message = QStringLiteral("Paßwort darf nicht Standardpaßwort sein.");
    else if (newPassword != repeat)
        message = QStringLiteral("Paßwort ist ungleich.");
    if (!message.isEmpty()) {
        Root.SetString(QStringLiteral("Fehler"), message);
        return Session;
    }
    if (!Session)
        Session = CreateSession(Request, Response);
    if (!Session)
        return nullptr;
    auto q = query(*db_, *tr_, QStringLiteral("update KV_WEB set PASSWORT=:HASH where ID=:ID"));
    q->param(QStringLiteral("HASH")).setInteger(WebPasswordHash(newPassword));
    q->param(QStringLiteral("ID")).setInteger(Session->Info.WEB_ID);
    q->execute();
    const qint64 changed = q->rowsAffected();
    q.reset();
    if (changed != 1)
        throw kv::Exception(QStringLiteral("Das Paßwort des Web-Nutzers %1 wurde nicht geändert").arg(Session->Info.WEB_ID));
    tr_->commit();
    tr_->start();
    Forgive(attempt);
    if (loggingIn)
        Remember(attempt, Request, user, Response, Request.secure);
    // Whoever else was logged in with the old password is so no longer.
    QStringList others;
    for (int i = 0; i < sessions_.Count(); ++i) {
        const auto *other = static_cast<const TkvSession *>(sessions_.Items(i));
        if (other != Session && other->Info.WEB_ID == Session->Info.WEB_ID) {
            others << other->SessionID;
            LogLogin(other->UserName, QStringLiteral("Ende Session %1: %2 von %3 (Paßwort geändert)")
                                          .arg(hvs_HTTPTools::SessionLogLabel(other->SessionID), other->UserName, other->Peer));
        }
    }
    for (const QString &id : std::as_const(others))
        sessions_.Remove(id);
    return Session;
}

bool TdmServer::MayRead(TkvSession *Session, int Id)
{
    auto q = IsSupplier(Session)
                 ? query(*db_, *tr_, QStringLiteral("select count(*) from KV_LIEF_MOLK where ID=:ID and LIEFERANT=:ME"))
                 : query(*db_, *tr_,
                         QStringLiteral("select count(*) from KVP_FIND_ID_LIEFERANTEN(:ME, 0, null, 0) where LIEF_MOLK=:ID"));
    q->param(QStringLiteral("ID")).setInteger(Id);
    q->param(QStringLiteral("ME")).setInteger(Session->Info.ID);
    const int n = q->scalar().toInt();
    q->close();
    return n > 0;
}

void TdmServer::Ich(ThvsJSONObject &Antwort, TkvSession *Session)
{
    auto q = query(*db_, *tr_,
                   QStringLiteral("select ID,NUMMER,KURZ,ANREDE,NAME1,NAME2,NAME3,STRASSE,ORTSTEIL,PLZ,ORT,ANSPRECH,"
                                  "PFACH_PLZ,PFACH_NR,LAND,RBEZ,KREIS,TEL1,TEL2,FAX,EMAIL from KV_ADRESSE where ID=:ID"));
    q->param(QStringLiteral("ID")).setInteger(Session->Info.ID);
    hvsFIBJSON::QueryToJSON(Antwort, *q);
    q->close();
    const qint64 land = Antwort.AsInt64(QStringLiteral("LAND"));
    ThvsJSONObject *country = Antwort.Objects(QStringLiteral("LAND"));
    auto c = query(*db_, *tr_, QStringLiteral("select SCHLUESSEL, NAME from KV_GEMEINDESCHL where TYP=1 and SCHLUESSEL=:LAND"));
    c->param(QStringLiteral("LAND")).setBigInt(land);
    hvsFIBJSON::QueryToJSON(*country, *c);
    c->close();
}

void TdmServer::Search(ThvsJSONObject &Antwort, const HttpRequest &Request, const TkvSession &Session,
                       kv::fb::Database &db, kv::fb::Transaction &tr)
{
    const int ich = StrictInt(Request.param(QStringLiteral("Ich")), 0);
    const QString rawText = Request.param(QStringLiteral("Text"));
    const QString text = rawText.trimmed().toUpper();
    if (ich != 1 && text.isEmpty()) {
        Antwort.SetString(QStringLiteral("Fehler"), QStringLiteral("Es wurde kein Suchtext eingegeben"));
        return;
    }
    const int page = std::clamp(StrictInt(Request.param(QStringLiteral("Seite")), 1), 1, MaxPage);
    int in = StrictInt(Request.param(QStringLiteral("In")), 0);
    if (in < 0 || in > 4)
        in = 0;
    const QString order = SearchOrder(StrictInt(Request.param(QStringLiteral("Sort")), 0));
    const bool supplier = IsSupplier(&Session);
    const QString from = supplier ? QStringLiteral("KV_LIEF_MOLK B left join KVP_ID_LIEFERANTEN(B.ID, 1, null, null, 3) A "
                                                   "on B.ID=A.LIEF_MOLK %1").arg(SearchCondition(in, true))
                                  : QStringLiteral("KVP_FIND_ID_LIEFERANTEN(:ME, 0, :TEXT, :WAS) A");
    auto bind = [&](Statement &q) {
        if (q.hasParam(QStringLiteral("ME")))
            q.param(QStringLiteral("ME")).setInteger(Session.Info.ID);
        if (q.hasParam(QStringLiteral("TEXT")))
            q.param(QStringLiteral("TEXT")).setString(text);
        if (q.hasParam(QStringLiteral("WAS")))
            q.param(QStringLiteral("WAS")).setInteger(in);
    };
    // Longer than any searchable column, or with a character no column can hold: nothing can
    // contain it.
    if (text.size() > kMaxNameLength || !holdable(text)) {
        Antwort.SetInteger(QStringLiteral("Anzahl"), 0);
        Antwort.SetString(QStringLiteral("Fehler"), QStringLiteral("Für %1 wurde kein Lieferant gefunden").arg(rawText));
        return;
    }
    // The page and the number of all hits in one run of the procedure: the count is a window over
    // every row, taken before "first" and "skip" cut out the page.
    auto q = query(db, tr,
                   QStringLiteral("select first %1 skip %2 A.*, count(A.LIEF_MOLK) over () as KV$ANZAHL from %3 %4")
                       .arg(PageRows)
                       .arg(qint64(page - 1) * PageRows)
                       .arg(from, order));
    bind(*q);
    q->execute();
    const bool rows = q->next();
    int count = 0;
    if (rows) {
        count = q->field(q->columnCount() - 1).asInteger();
    } else if (page > 1) {
        // a page beyond the last still tells how many there are
        auto c = query(db, tr, QStringLiteral("select count(A.LIEF_MOLK) from ") + from);
        bind(*c);
        count = c->scalar().toInt();
        c->close();
    }
    Antwort.SetInteger(QStringLiteral("Anzahl"), count);
    if (count <= 0) {
        q->close();
        Antwort.SetString(QStringLiteral("Fehler"), QStringLiteral("Für %1 wurde kein Lieferant gefunden").arg(rawText));
        return;
    }
    Antwort.SetInteger(QStringLiteral("Seite"), page);
    Antwort.SetInteger(QStringLiteral("Seiten"), (count - 1) / PageRows + 1);
    if (rows) {
        ThvsJSONArray *table = Antwort.Arrays(QStringLiteral("Tabelle"));
        const int columns = q->columnCount() - 1; // without the count
        do {
            ThvsJSONObject *row = table->AddObject();
            for (int i = 0; i < columns; ++i)
                hvsFIBJSON::FieldToJSON(*row, q->field(i));
        } while (q->next());
    }
    q->close();
}

void TdmServer::Details(ThvsJSONObject &Antwort, const HttpRequest &Request, TkvSession *Session)
{
    const int id = StrictInt(Request.param(QStringLiteral("ID")), 0);
    if (id == 0) {
        Antwort.SetString(QStringLiteral("Fehler"), QStringLiteral("Es wurde kein Lieferant übergeben"));
        return;
    }
    // A membership the user may not see answers like one that does not exist.
    if (!MayRead(Session, id))
        return;
    const int month = StrictInt(Request.param(QStringLiteral("monat")), 0);
    QDate d;
    if (month >= 1) {
        const int year = StrictInt(Request.param(QStringLiteral("jahr")), 0);
        d = QDate(year, month, 1);
        if (!d.isValid() || year < 1)
            throw kv::Exception(QStringLiteral("Monat %1 im Jahr %2 ist kein gültiges Datum").arg(month).arg(year));
    } else {
        auto q = query(*db_, *tr_, QStringLiteral("select max(PDATUM) from KV_UERGEBNIS where LIEF_MOLK=:ID"));
        q->param(QStringLiteral("ID")).setInteger(id);
        q->execute();
        QDate newest;
        if (q->next() && !q->field(0).isNull())
            newest = q->field(0).asDate();
        q->close();
        d = newest.isValid() ? newest : QDate::currentDate();
        d = QDate(d.year(), d.month(), 1);
    }
    if (d <= QDate(1899, 12, 30))
        return;
    const QDate e = QDate(d.year(), d.month(), d.daysInMonth());
    const QDate start = d.addMonths(-11);

    auto run = [&](const QString &sql, const QString &arrayName) {
        auto q = query(*db_, *tr_, sql);
        q->param(QStringLiteral("ID")).setInteger(id);
        for (const auto &[name, value] : {std::pair{QStringLiteral("D"), d}, std::pair{QStringLiteral("VON"), start},
                                          std::pair{QStringLiteral("BIS"), e}})
            if (q->hasParam(name))
                q->param(name).setDate(value);
        q->execute();
        hvsFIBJSON::RowsToJSON(Antwort, *q, arrayName);
        q->close();
    };
    run(QStringLiteral("select * from KVP_I_LIEFERANT(null, :ID, null, null, 0)"), QStringLiteral("Lieferant"));

    int status = 0;
    {
        auto q = query(*db_, *tr_,
                       QStringLiteral("select BEW_STATUS from KV_BEWERTUNG where LIEF_MOLK=:ID and BDATUM=:D "
                                      "order by LIEF_MOLK, BDATUM"));
        q->param(QStringLiteral("ID")).setInteger(id);
        q->param(QStringLiteral("D")).setDate(d);
        status = q->scalar().toInt();
        q->close();
    }
    if (status >= 2)
        run(QStringLiteral("select * from KVP_I_BEWERTUNG(:ID, :D) order by PDATUM desc"), QStringLiteral("Bewertung"));

    {
        const bool hidden = Session->Info.MMENGE_VERBERGEN;
        auto q = query(*db_, *tr_,
                       QStringLiteral("select PDATUM, %1 Fett, EIW, LAKT_ART, LAKT_FFT, ZELLEN, KEIME ,GPKT, HEMM, HARN, "
                                      "PH, FFS, TEMP from KVP_I_UERGEBNIS(null,:ID,:VON,:BIS,1,0) where UERGEBNIS_MW "
                                      "is null order by cast(PDATUM as DATE) desc, TYP")
                           .arg(hidden ? QString() : QStringLiteral("MMENGE,")));
        q->param(QStringLiteral("ID")).setInteger(id);
        q->param(QStringLiteral("VON")).setDate(start);
        q->param(QStringLiteral("BIS")).setDate(e);
        q->execute();
        while (q->next()) {
            const QDate pdatum = q->field(0).asDate();
            if (pdatum >= d && pdatum <= e)
                hvsFIBJSON::RecordToJSON(*Antwort.Arrays(QStringLiteral("UErgMon"))->AddObject(), *q);
            hvsFIBJSON::RecordToJSON(*Antwort.Arrays(QStringLiteral("UErgVerl"))->AddObject(), *q);
        }
        q->close();
    }
    run(QStringLiteral("select * from KVP_I_BEWERTUNG_MW(:ID, :VON, :BIS) where BEW_STATUS>1 order by BDATUM desc"),
        QStringLiteral("BewVerl"));
}

void TdmServer::Answer(const HttpRequest &Request, TkvSession *Session, ThvsJSONObject &Antwort, int Action)
{
    switch (Action) {
    case 4:
        Ich(Antwort, Session);
        break;
    case 5:
        Search(Antwort, Request, *Session, *db_, *tr_);
        break;
    case 6:
        Details(Antwort, Request, Session);
        break;
    default:
        break;
    }
    if (Session->Info.MMENGE_VERBERGEN)
        hideQuantities(Antwort);
}

void TdmServer::FillStatus(ThvsJSONObject &Status, const TkvSession *Session) const
{
    Status.SetString(QStringLiteral("Version"), versionText());
    Status.SetBoolean(QStringLiteral("Angemeldet"), Session != nullptr);
    if (Session) {
        Status.SetString(QStringLiteral("Nutzer"), Session->UserName);
        ThvsJSONObject *info = Status.Objects(QStringLiteral("Info"));
        info->SetInteger(QStringLiteral("ID"), Session->Info.ID);
        info->SetString(QStringLiteral("Kurz"), Session->Info.Kurz);
        info->SetInteger(QStringLiteral("Typ"), Session->Info.Typ);
        info->SetInteger(QStringLiteral("Lieferanten"), Session->Info.Anzahl);
    }
}

bool TdmServer::HandleSearch(const HttpRequest &Request, HttpResponse &Response)
{
    TkvSession session;
    {
        std::unique_lock lock(lock_, std::defer_lock);
        if (!lock.try_lock_for(LockTimeout))
            throw EServerBusy(QStringLiteral("Der Server ist ausgelastet"));
        idleCount_ = 0;
        TkvSession *found = FindSession(Request);
        if (!found)
            return false;
        // a copy: a logout or the timer may end the session while the search runs
        session.UserName = found->UserName;
        session.Info = found->Info;
    }
    const QByteArray antwort = setup_.SearchCache > 0 ? CachedSearch(Request, session) : RunSearch(Request, session);
    ThvsJSONObject root;
    FillStatus(*root.Objects(QStringLiteral("Status")), &session);
    Response.body = root.ToStream();
    Response.body.chop(1);
    Response.body += ",\"Antwort\":" + antwort + '}';
    Response.status = 200;
    Response.contentType = "application/json; charset=utf-8";
    return true;
}

QByteArray TdmServer::RunSearch(const HttpRequest &Request, const TkvSession &Session)
{
    std::unique_ptr<Worker> worker = acquireWorker();
    QByteArray result;
    try {
        worker->tr.start();
        ThvsJSONObject antwort;
        Search(antwort, Request, Session, worker->db, worker->tr);
        if (Session.Info.MMENGE_VERBERGEN)
            hideQuantities(antwort);
        worker->tr.commitIfActive();
        result = antwort.ToStream();
    } catch (...) {
        try {
            worker->tr.rollbackIfActive();
        } catch (...) {
            worker->db.close(); // not taken back into the pool
        }
        releaseWorker(std::move(worker));
        throw;
    }
    releaseWorker(std::move(worker));
    return result;
}

QByteArray TdmServer::CachedSearch(const HttpRequest &Request, const TkvSession &Session)
{
    // Everything the answer depends on: the address and what it may see, and the parameters as sent
    // (the text appears in the answer as typed).
    const QChar sep(0x1f);
    QString key = QString::number(Session.Info.ID) + sep + QString::number(Session.Info.Typ) + sep +
                  QString::number(int(Session.Info.MMENGE_VERBERGEN));
    for (const char *name : {"Ich", "Text", "In", "Seite", "Sort"})
        key += sep + Request.param(QString::fromLatin1(name));
    if (key.size() > 300)
        return RunSearch(Request, Session); // not worth keeping, and no way to fill the memory
    std::shared_ptr<CachedPage> mine;
    {
        std::unique_lock lock(cacheMutex_);
        const auto until = Clock::now() + LockTimeout;
        for (;;) {
            const auto it = cache_.constFind(key);
            if (it == cache_.cend()) {
                if (cache_.size() >= MaxCachedPages)
                    DropExpiredPages(true);
                mine = std::make_shared<CachedPage>();
                cache_.insert(key, mine);
                break;
            }
            const std::shared_ptr<CachedPage> page = it.value();
            if (!page->running) {
                if (Clock::now() < page->expires)
                    return page->antwort;
                page->running = true;
                mine = page;
                break;
            }
            // While a kept page is made anew, the one before answers instead of making everyone wait.
            if (!page->antwort.isEmpty())
                return page->antwort;
            if (cacheReady_.wait_until(lock, until) == std::cv_status::timeout)
                throw EServerBusy(QStringLiteral("Der Server ist ausgelastet"));
        }
    }
    try {
        QByteArray antwort = RunSearch(Request, Session);
        std::lock_guard lock(cacheMutex_);
        mine->antwort = antwort;
        mine->expires = Clock::now() + std::chrono::seconds(setup_.SearchCache);
        mine->running = false;
        cacheReady_.notify_all();
        return antwort;
    } catch (...) {
        std::lock_guard lock(cacheMutex_);
        const auto it = cache_.find(key);
        if (it != cache_.end() && it.value() == mine)
            cache_.erase(it); // the next of the waiting searches runs it
        cacheReady_.notify_all();
        throw;
    }
}

// Under cacheMutex_. Pages that run are kept: searches wait for them.
void TdmServer::DropExpiredPages(bool evenUnexpired)
{
    const auto now = Clock::now();
    for (auto it = cache_.begin(); it != cache_.end();)
        it = !it.value()->running && it.value()->expires <= now ? cache_.erase(it) : std::next(it);
    if (evenUnexpired && cache_.size() >= MaxCachedPages)
        for (auto it = cache_.begin(); it != cache_.end();)
            it = it.value()->running ? std::next(it) : cache_.erase(it);
}

void TdmServer::AdisDownload(HttpResponse &Response, const HttpRequest &Request, const TkvSession &Session)
{
    const kv::TDateTime from = kv::StrToDate(Request.param(QStringLiteral("VonPDatum")).trimmed());
    const kv::TDateTime to = kv::StrToDate(Request.param(QStringLiteral("BisPDatum")).trimmed());
    // A period without end would read the whole database under the request lock.
    if (to < from || to - from > MaxAdisDays) {
        Response.status = 400;
        Response.contentType = "text/plain; charset=utf-8";
        Response.body = "Der Zeitraum ist ungültig oder länger als " + QByteArray::number(MaxAdisDays) + " Tage";
        return;
    }
    int address = Session.Info.ID;
    int flags = 1;
    auto scalar = [&](const QString &sql, int id) {
        auto q = query(*db_, *tr_, sql);
        q->param(QStringLiteral("ID")).setInteger(id);
        const QVariant v = q->scalar();
        q->close();
        return v.isValid() ? v.toInt() : 0;
    };
    switch (Session.Info.Typ) {
    case 2:
        flags = scalar(QStringLiteral("select ADIS_AUSG_BEW from KV_MOLKEREI where ID=:ID"), Session.Info.ID);
        break;
    case 3:
        // several memberships: always the oldest, not whichever the database returns first
        address = scalar(QStringLiteral("select first 1 ID from KV_LIEF_MOLK where LIEFERANT=:ID order by ID"), Session.Info.ID);
        break;
    case 4:
        flags = scalar(QStringLiteral("select ADIS_AUSG_BEW from KV_INFOEMPF where ID=:ID"), Session.Info.ID);
        break;
    default:
        break;
    }
    QBuffer stream;
    stream.open(QIODevice::WriteOnly);
    QStringList notes;
    dm_AdisExport::ExportToStream(*tr_, address, flags, IsSupplier(&Session), from, to, true, stream, &notes);
    if (Log)
        for (const QString &note : notes)
            Log(QStringLiteral("ADIS-Ausgabe: %1").arg(note));
    if (stream.data().isEmpty())
        return;
    Response.status = 200;
    Response.body = stream.data();
    Response.contentType = "application/adis";
    Response.setHeader("Content-Disposition", "attachment;filename=\"KV.ads\"");
}

void TdmServer::HandleRequest(const HttpRequest &Request, HttpResponse &Response)
{
    const int action = Aktion(Request.path.mid(3));
    if (action == 5 && HandleSearch(Request, Response))
        return;
    std::unique_lock lock(lock_, std::defer_lock);
    ++waiting_;
    const bool locked = lock.try_lock_for(LockTimeout);
    --waiting_;
    if (!locked)
        throw EServerBusy(QStringLiteral("Der Server ist ausgelastet"));
    idleCount_ = 0;
    connect();
    tr_->start();
    try {
        Response.status = 200;
        Response.body.clear();
        Response.contentType = "application/json; charset=utf-8";
        ThvsJSONObject root;
        ThvsJSONObject *status = root.Objects(QStringLiteral("Status"));
        TkvSession *session = FindSession(Request);
        bool json = true;
        switch (action) {
        case 1:
            if (!session) {
                bool first = false, refused = false;
                session = Login(Request, Response, true, true, first, refused);
                if (first)
                    status->SetBoolean(QStringLiteral("Erstanmeldung"), true);
            }
            break;
        case 2:
            if (!session)
                session = ChangePassword(root, Request, Response, nullptr);
            break;
        case 3:
            if (session) {
                EndSession(session, Response);
                session = nullptr;
            }
            break;
        case 4:
        case 5:
        case 6:
            if (session)
                Answer(Request, session, *root.Objects(QStringLiteral("Antwort")), action);
            break;
        case 7:
            if (session)
                ChangePassword(root, Request, Response, session);
            break;
        case 8:
            json = false;
            Response.contentType = "text/html";
            if (session)
                AdisDownload(Response, Request, *session);
            break;
        case 9: {
            json = false;
            if (session)
                break; // only for a request without login; answers an empty body as "adis" does
            bool first = false, refused = false;
            // No cookie leaves: the browser is not remembered either.
            TkvSession *once = Login(Request, Response, false, false, first, refused);
            if (!once) {
                Response.status = 401;
                Response.contentType = "text/html";
                Response.body = "Anmeldung fehlgeschlagen!";
                break;
            }
            // The session lives for this request only, and its cookie never leaves.
            const TkvSession copy = *once;
            LogLogin(copy.UserName, QStringLiteral("Ende Session %1: %2 von %3 (ADIS-Abruf)")
                                        .arg(hvs_HTTPTools::SessionLogLabel(copy.SessionID), copy.UserName, copy.Peer));
            sessions_.Remove(once->SessionID);
            Response.headers.clear();
            Response.body = root.ToStream();
            AdisDownload(Response, Request, copy);
            break;
        }
        default:
            break;
        }
        FillStatus(*status, session);
        if (json)
            Response.body = root.ToStream();
    } catch (...) {
        try {
            tr_->commitIfActive();
        } catch (...) {
        }
        throw;
    }
    tr_->commitIfActive();
}

void TdmServer::LogLogin(const QString &User, const QString &Text)
{
    logCounted(QLatin1Char('u') + nameKey(User), LoginLinesPerMinute, Text,
               QStringLiteral("%1 weitere Zeilen zu Anmeldungen von %2 in einer Minute ausgelassen").arg(QStringLiteral("%1"), User));
}

void TdmServer::logFailureLine(const QString &Text)
{
    // Failures of many names from many addresses: one share for all of them, so that a flood
    // cannot push the other lines out of the rotated files.
    logCounted(QStringLiteral("f"), FailureLinesPerMinute, Text,
               QStringLiteral("%1 weitere Zeilen zu fehlgeschlagenen Anmeldungen in einer Minute ausgelassen"));
}

void TdmServer::logCounted(const QString &key, int perMinute, const QString &Text, const QString &leftOutText)
{
    if (!Log)
        return;
    // Past a key's share of a minute its lines are counted in one.
    const auto now = Clock::now();
    LoginLines &lines = loginLines_[key];
    if (lines.written + lines.leftOut == 0 || now - lines.since >= std::chrono::minutes(1)) {
        if (lines.leftOut > 0)
            Log(lines.leftOutText.arg(lines.leftOut));
        lines = LoginLines{now, 0, 0, leftOutText};
    }
    if (lines.written < perMinute) {
        ++lines.written;
        Log(Text);
    } else {
        ++lines.leftOut;
    }
}

void TdmServer::FlushLogLines()
{
    std::unique_lock lock(lock_, std::defer_lock);
    if (lock.try_lock_for(LockTimeout))
        flushLoginLines(true);
}

void TdmServer::flushLoginLines(bool all)
{
    const auto now = Clock::now();
    for (auto it = loginLines_.begin(); it != loginLines_.end();) {
        if (!all && now - it->since < std::chrono::minutes(1)) {
            ++it;
            continue;
        }
        if (it->leftOut > 0 && Log)
            Log(it->leftOutText.arg(it->leftOut));
        it = loginLines_.erase(it);
    }
}

void TdmServer::tmSessionTimer()
{
    std::unique_lock lock(lock_, std::defer_lock);
    if (!lock.try_lock_for(LockTimeout))
        return; // the next tick comes in a second
    for (int i = 0; i < sessions_.Count(); ++i)
        if (sessions_.Items(i)->IdleCount >= setup_.SessionLimit) {
            const auto *s = static_cast<const TkvSession *>(sessions_.Items(i));
            LogLogin(s->UserName, QStringLiteral("Ende Session %1: %2 von %3")
                                      .arg(hvs_HTTPTools::SessionLogLabel(s->SessionID), s->UserName, s->Peer));
        }
    sessions_.Tick(setup_.SessionLimit);
    flushLoginLines(false);
    ++idleCount_;
    if (sessions_.Count() == 0 && idleCount_ > 100 && db_->connected()) {
        idleCount_ = 0;
        try {
            tr_->commitIfActive();
        } catch (...) {
        }
        db_->close();
        std::vector<std::unique_ptr<Worker>> closing;
        {
            std::lock_guard pool(poolMutex_);
            closing.swap(idleWorkers_);
            workerCount_ -= int(closing.size());
            ++generation_;
        }
    }
    {
        std::lock_guard cache(cacheMutex_);
        DropExpiredPages(false);
    }
    const auto now = Clock::now();
    for (auto it = failures_.begin(); it != failures_.end();)
        it = now >= std::max(it->until, it->last) + memoryOf(it.key()) ? failures_.erase(it) : std::next(it);
}

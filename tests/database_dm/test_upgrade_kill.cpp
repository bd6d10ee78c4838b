// An upgrade killed (SIGKILL) at several points, the first commit of new tables among them: the
// next start completes it or names the safety backup made before it, and restoring that backup
// and starting again gives a database whose catalog is that of a fresh one.
#include "database/dm/kvBackup.h"
#include "database/schema/hvsFIBDef.h"
#include "database/schema_sample.h"
#include "foundation/Hvs_ini.h"
#include "foundation/hvs_Zip.h"
#include "platform/fb/kv_fb_error.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/fb/kv_fb_transaction.h"
#include "support/fb_database.h"
#include "support/kv_smalldisk.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QDir>
#include <QProcess>
#include <QScopeGuard>
#include <QThread>
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>
#include <dlfcn.h>
#include <iostream>
#include <map>
#include <thread>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

using namespace kvtest;
namespace fb = kv::fb;

namespace {

const kv::TDateTime kOld = kv::TDateTime::encode(2026, 6, 1);
const kv::TDateTime kNew = kOld.addDays(1);

// A work table as the program's own: temporary, with an index, and dropped and made anew by the
// upgrade (its commit is where a kill can leave its catalog rows without their pages).
void addWorkTable(THvsIBDef &def, int version)
{
    def.ReCreateTempTable = true;
    TTableItem &t = def.Table.Add(QStringLiteral("KV_TEMP_NUTZER"));
    t.Typ = TTableTyp::ttGlobalTemporyTableTransaction;
    for (const char *f : {"ID", "NAME", "ORT"}) {
        if (version < 2 && std::strcmp(f, "ORT") == 0)
            continue;
        t.Fields.Add(QString::fromLatin1(f)).SetDomainName(QStringLiteral("KV_NAME"));
    }
    t.Indexes.Add(QStringLiteral("NAME")).FieldNames = QStringLiteral("NAME");
}

// The sample schema of a version on its own attachment, with the safety backup of the given
// settings bound to it, as the program's start binds it.
struct Start {
    fb::Database db;
    fb::Transaction tr{db, "test", "tr"};
    THvsFIBDef def;
    ThvsIniFile ini;
    kvBackup::TSafetyBackup safety{db, ini};
    QString said;     // what the start tells the user about its safety backup
    QString restored; // what it tells of a restore from it
    Start(const QString &name, const QString &user, const QString &password, const QString &settings, int version)
        : ini(settings)
    {
        db.setDBName(name);
        db.setUserName(user);
        db.setPassword(password);
        def.Database = &db;
        def.Transaction = &tr;
        fillSampleSchema(def, version);
        addWorkTable(def, version);
        safety.Bind(def);
    }
    TibDBOpenResult open(kv::TDateTime date)
    {
        const TibDBOpenResult r = safety.Open(def, date);
        restored = safety.Restored();
        said = safety.AfterOpen(r);
        tr.commitIfActive();
        db.close();
        return r;
    }
};

// The child: the upgrade of the sample schema to version 2, killed when the script reaches the
// point KV_KILL_AT ("s<n>": its n-th statement, "c<n>": its n-th commit), right before it runs or
// KV_KILL_AFTER_US microseconds into it, or, preloaded with the write killer, at the KV_KILL_WRITE-th
// write of the database file KV_KILL_FILE from that point on. KV_KILL_AT "census": run to its end,
// telling the writes of each commit ("COMMIT <n> WRITES <w>") and the commits that drop or make
// the work table ("WORKTABLE <n>").
TEST(UpgradeKillChild, DISABLED_UpgradesUntilKilled)
{
    const QByteArray name = qgetenv("KV_KILL_DB");
    if (name.isEmpty())
        GTEST_SKIP();
    Start s(QString::fromLocal8Bit(name), qEnvironmentVariable("KV_KILL_USER"), qEnvironmentVariable("KV_KILL_PASSWORD"),
            qEnvironmentVariable("KV_KILL_SETTINGS"), 2);
    const QString at = qEnvironmentVariable("KV_KILL_AT");
    const bool census = at == QLatin1String("census");
    const bool commits = census || at.startsWith(QLatin1Char('c'));
    const int target = census ? 0 : at.mid(1).toInt();
    const int afterUs = qEnvironmentVariableIntValue("KV_KILL_AFTER_US");
    const bool byWrite = census || !qEnvironmentVariable("KV_KILL_WRITE").isEmpty();
    const int write = qEnvironmentVariableIntValue("KV_KILL_WRITE");
    const QByteArray file = QFile::encodeName(qEnvironmentVariable("KV_KILL_FILE"));
    using Arm = void (*)(const char *, int);
    using Count = int (*)();
    const auto arm = reinterpret_cast<Arm>(::dlsym(RTLD_DEFAULT, "kv_killwrite_arm"));
    const auto counted = reinterpret_cast<Count>(::dlsym(RTLD_DEFAULT, "kv_killwrite_count"));
    if (byWrite && (!arm || !counted)) {
        std::cout << "FAILED the write killer is not preloaded" << std::endl;
        return;
    }
    int n = 0;
    bool inCommit = false;
    auto tell = [&] {
        if (inCommit)
            std::cout << "COMMIT " << n << " WRITES " << counted() << std::endl;
        inCommit = false;
    };
    s.def.OnExecuteStatement = [&](const QString &sql) {
        const bool commit = sql.trimmed().compare(QLatin1String("commit"), Qt::CaseInsensitive) == 0;
        if (census) {
            tell();
            if (sql.contains(QLatin1String("KV_TEMP_NUTZER")))
                std::cout << "WORKTABLE " << n + 1 << std::endl;
            if (commit) {
                ++n;
                inCommit = true;
                arm(file.constData(), 0);
            }
            return;
        }
        if (commits && !commit)
            return;
        if (++n != target)
            return;
        if (byWrite) {
            arm(file.constData(), write);
            return;
        }
        if (afterUs == 0)
            ::kill(::getpid(), SIGKILL);
        std::thread([afterUs] {
            ::usleep(useconds_t(afterUs));
            ::kill(::getpid(), SIGKILL);
        }).detach();
    };
    try {
        const int r = int(s.open(kNew));
        tell();
        std::cout << "RESULT " << r << std::endl;
    } catch (const std::exception &e) {
        std::cout << "FAILED " << e.what() << std::endl;
    }
    if (census) {
        tell();
        return;
    }
    // a kill armed for later still lands: the parent counts only killed children
    if (n >= target && !byWrite)
        ::sleep(5);
}

// The child: the start that restores the database KV_KILL_FILE from its safety backup, killed as
// soon as the restore writes a database file of its own (one that was not there before, or a new
// file under the database's name; with KV_KILL_AFTER_MOVE=1 only the latter).
TEST(UpgradeKillChild, DISABLED_RestoresUntilKilled)
{
    const QByteArray name = qgetenv("KV_KILL_DB");
    if (name.isEmpty())
        GTEST_SKIP();
    const QString file = qEnvironmentVariable("KV_KILL_FILE");
    const QString folder = QFileInfo(file).absolutePath();
    auto files = [&] {
        QStringList all;
        for (QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();)
            all << it.next();
        return all;
    };
    auto inode = [](const QString &f) {
        struct stat st{};
        return ::stat(QFile::encodeName(f).constData(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    const QStringList before = files();
    const ino_t original = inode(file);
    // only once the restored copy has taken the database's name
    const bool afterMove = qEnvironmentVariableIntValue("KV_KILL_AFTER_MOVE") == 1;
    // KV_STOP_IN_RESTORE=1: stopped (SIGSTOP) instead, once, and left to complete
    const bool stop = qEnvironmentVariableIntValue("KV_STOP_IN_RESTORE") == 1;
    bool stopOnce = stop;
    std::atomic<bool> done{false};
    std::thread watcher([&] {
        while (!done) {
            const ino_t now = inode(file);
            bool restoring = now != 0 && now != original && QFileInfo(file).size() > 0;
            for (const QString &f : afterMove ? QStringList() : files())
                restoring = restoring || (!before.contains(f) && f.endsWith(QLatin1String(".fdb")) &&
                                          !f.contains(QLatin1String("_beschaedigt_")) && QFileInfo(f).size() > 0);
            if (restoring && stopOnce) {
                // held in the restore until the parent lets it go on
                stopOnce = false;
                ::raise(SIGSTOP);
            } else if (restoring && !stop) {
                ::kill(::getpid(), SIGKILL);
            }
            ::usleep(500);
        }
    });
    // the watcher reads this function's locals: it ends before they do (a detached one, still
    // amid a look when they went, crashed the child after its work on a loaded machine)
    const auto stopWatching = qScopeGuard([&] {
        done = true;
        watcher.join();
    });
    Start s(QString::fromLocal8Bit(name), qEnvironmentVariable("KV_KILL_USER"), qEnvironmentVariable("KV_KILL_PASSWORD"),
            qEnvironmentVariable("KV_KILL_SETTINGS"), 2);
    try {
        std::cout << "RESULT " << int(s.open(kNew)) << std::endl;
    } catch (const std::exception &e) {
        std::cout << "FAILED " << e.what() << std::endl;
    }
}

// The user objects of a database's catalog as sorted lines; the names the engine makes up itself
// (RDB$..., INTEG_...) are left out, a column is described by its type, not its position.
QStringList catalog(fb::Database &db)
{
    static const char *const queries[] = {
        "select 'F ' || trim(r.RDB$RELATION_NAME) || '.' || trim(r.RDB$FIELD_NAME) || ' ' || "
        "iif(r.RDB$FIELD_SOURCE starting with 'RDB$', '', trim(r.RDB$FIELD_SOURCE)) || ' ' || f.RDB$FIELD_TYPE || ' ' || "
        "coalesce(f.RDB$CHARACTER_LENGTH, f.RDB$FIELD_LENGTH) || ' ' || coalesce(f.RDB$FIELD_SCALE, 0) || ' ' || "
        "coalesce(r.RDB$NULL_FLAG, 0) || ' ' || coalesce(cast(r.RDB$DEFAULT_SOURCE as varchar(200)), '') "
        "from RDB$RELATION_FIELDS r join RDB$FIELDS f on f.RDB$FIELD_NAME = r.RDB$FIELD_SOURCE "
        "where coalesce(r.RDB$SYSTEM_FLAG, 0) = 0",
        "select 'R ' || trim(RDB$RELATION_NAME) || ' ' || coalesce(RDB$RELATION_TYPE, 0) || ' ' || "
        "coalesce(cast(RDB$VIEW_SOURCE as varchar(2000)), '') from RDB$RELATIONS where coalesce(RDB$SYSTEM_FLAG, 0) = 0",
        "select 'I ' || trim(i.RDB$INDEX_NAME) || ' ' || trim(i.RDB$RELATION_NAME) || ' ' || coalesce(i.RDB$UNIQUE_FLAG, 0) || ' ' || "
        "coalesce(i.RDB$INDEX_TYPE, 0) || ' ' || coalesce(i.RDB$INDEX_INACTIVE, 0) || ' ' || trim(s.RDB$FIELD_NAME) || ' ' || "
        "s.RDB$FIELD_POSITION from RDB$INDICES i join RDB$INDEX_SEGMENTS s on s.RDB$INDEX_NAME = i.RDB$INDEX_NAME "
        "where coalesce(i.RDB$SYSTEM_FLAG, 0) = 0 and i.RDB$INDEX_NAME not starting with 'RDB$'",
        "select 'C ' || trim(RDB$CONSTRAINT_NAME) || ' ' || trim(RDB$CONSTRAINT_TYPE) || ' ' || trim(RDB$RELATION_NAME) "
        "from RDB$RELATION_CONSTRAINTS where RDB$CONSTRAINT_NAME not starting with 'INTEG_' "
        "and RDB$CONSTRAINT_NAME not starting with 'RDB$'",
        "select 'K ' || trim(RDB$CONSTRAINT_NAME) || ' ' || trim(RDB$UPDATE_RULE) || ' ' || trim(RDB$DELETE_RULE) "
        "from RDB$REF_CONSTRAINTS",
        "select 'D ' || trim(RDB$FIELD_NAME) || ' ' || RDB$FIELD_TYPE || ' ' || coalesce(RDB$CHARACTER_LENGTH, RDB$FIELD_LENGTH) "
        "|| ' ' || coalesce(RDB$FIELD_SCALE, 0) || ' ' || coalesce(cast(RDB$VALIDATION_SOURCE as varchar(200)), '') "
        "from RDB$FIELDS where coalesce(RDB$SYSTEM_FLAG, 0) = 0 and RDB$FIELD_NAME not starting with 'RDB$'",
        "select 'P ' || trim(RDB$PROCEDURE_NAME) || ' ' || coalesce(cast(RDB$PROCEDURE_SOURCE as varchar(4000)), '') "
        "from RDB$PROCEDURES where coalesce(RDB$SYSTEM_FLAG, 0) = 0",
        "select 'T ' || trim(RDB$TRIGGER_NAME) || ' ' || coalesce(trim(RDB$RELATION_NAME), '') || ' ' || RDB$TRIGGER_TYPE || ' ' || "
        "RDB$TRIGGER_SEQUENCE || ' ' || coalesce(RDB$TRIGGER_INACTIVE, 0) || ' ' || "
        "coalesce(cast(RDB$TRIGGER_SOURCE as varchar(4000)), '') from RDB$TRIGGERS where coalesce(RDB$SYSTEM_FLAG, 0) = 0",
        "select 'G ' || trim(RDB$GENERATOR_NAME) from RDB$GENERATORS where coalesce(RDB$SYSTEM_FLAG, 0) = 0",
        "select 'E ' || trim(RDB$EXCEPTION_NAME) || ' ' || RDB$MESSAGE from RDB$EXCEPTIONS where coalesce(RDB$SYSTEM_FLAG, 0) = 0",
        "select 'U ' || trim(RDB$FUNCTION_NAME) || ' ' || coalesce(trim(RDB$MODULE_NAME), '') || ' ' || "
        "coalesce(cast(RDB$FUNCTION_SOURCE as varchar(2000)), '') from RDB$FUNCTIONS where coalesce(RDB$SYSTEM_FLAG, 0) = 0",
    };
    QStringList lines;
    db.open();
    fb::Transaction t(db, "test", "t");
    for (const char *sql : queries) {
        fb::Statement st(db, t, QString::fromLatin1(sql));
        st.execute();
        while (st.next())
            lines << st.field(0).asString();
    }
    t.commit();
    db.close();
    lines.sort();
    return lines;
}

void damageIndexRoot(const QString &file, const QString &table);

class UpgradeKill : public FbTest {
protected:
    void SetUp() override
    {
        KV_SET_UP_BASE(FbTest);
        fb::Database d;
        fb().configure(d, fb().path());
        name_ = d.dbName();
        user_ = d.userName();
        password_ = d.password();
        QDir().mkpath(backups());
    }
    QString backups() const { return tmp_.file(QStringLiteral("Sicherungen")); }
    QString settings() const { return tmp_.file(QStringLiteral("Korvanel.ini")); }
    std::unique_ptr<Start> start(const QString &path, int version)
    {
        fb::Database d;
        fb().configure(d, path);
        return std::make_unique<Start>(d.dbName(), user_, password_, settings(), version);
    }
    // The next start opening the database: a refusal ends the test with the engine's words.
    static void openAgain(Start &next, TibDBOpenResult &r)
    {
        try {
            r = next.open(kNew);
        } catch (const EhvsIBDefException &e) {
            FAIL() << "refused: " << e.message().toStdString();
        }
    }
    // The next start restores the database from its backup and completes the upgrade, every row kept.
    void restoresAndCompletes(const QString &path, const QString &backup, int rows)
    {
        auto next = start(path, 2);
        TibDBOpenResult r = iboNone;
        ASSERT_NO_FATAL_FAILURE(openAgain(*next, r));
        EXPECT_EQ(r, iboChange);
        EXPECT_TRUE(next->restored.contains(backup)) << next->restored.toStdString();
        EXPECT_EQ(rowsOf(path), rows);
    }
    // A later program: version 2 and one procedure more.
    std::unique_ptr<Start> laterProgram(const QString &path)
    {
        auto s = start(path, 2);
        s->def.StoredProcedure.Add(QStringLiteral("KVP_DRITT")).Text =
            QStringList{QStringLiteral("returns (A integer)"), QStringLiteral("as"), QStringLiteral("begin"),
                        QStringLiteral("  A = 3;"), QStringLiteral("  suspend;"), QStringLiteral("end")};
        return s;
    }
    // A database of version 1 with a row, and fresh settings that put the backups in their folder.
    void oldDatabase(const QString &path)
    {
        QFile::remove(settings());
        ThvsIniFile(settings()).WriteString(QStringLiteral("Datensicherung"), QStringLiteral("Verzeichnis"), backups());
        ASSERT_EQ(start(path, 1)->open(kOld), iboNewFile);
        fb::Database d;
        fb().configure(d, path);
        d.open();
        fb::Transaction t(d, "test", "t");
        fb::Statement(d, t, QStringLiteral("insert into KV_KUNDE (ID, NAME, AKTIV) values (1, 'Hof Brandt', 'J')")).execute();
        // rows for the unique index that the first commit of the upgrade builds, so that a kill
        // a few milliseconds into it lands while it runs
        fb::Statement(d, t, QStringLiteral("execute block as declare i integer = 1; begin while (i <= 20000) do begin "
                                           "insert into KV_POSTEN (ID, KUNDE, SCHLUESSEL) values (:i, 1, gen_uuid()); "
                                           "i = i + 1; end end"))
            .execute();
        t.commit();
    }
    // Runs the upgrade in a child process killed at the statement (write >= 0: at that write of
    // the database file from the statement on, the engine's page writes counted by the preloaded
    // write killer); whether it was killed.
    bool killedUpgrade(const QString &path, const char *at, int afterUs, QByteArray &out, int write = -1)
    {
        fb::Database d;
        fb().configure(d, path);
        QProcess child;
        const bool preload = write >= 0 || qstrcmp(at, "census") == 0;
        kvtest::startTestChild(child, QStringLiteral("UpgradeKillChild.DISABLED_UpgradesUntilKilled"),
                               kvtest::childEnvironment({{"KV_KILL_DB", d.dbName()},
                                                         {"KV_KILL_FILE", path},
                                                         {"KV_KILL_USER", user_},
                                                         {"KV_KILL_PASSWORD", password_},
                                                         {"KV_KILL_SETTINGS", settings()},
                                                         {"KV_KILL_AT", QString::fromLatin1(at)},
                                                         {"KV_KILL_AFTER_US", QString::number(afterUs)},
                                                         {"KV_KILL_WRITE", write >= 0 ? QString::number(write) : QString()},
                                                         {"LD_PRELOAD", preload ? QStringLiteral(KV_KILLWRITE_LIB) : QString()}}));
        if (!child.waitForStarted() || !child.waitForFinished(120000))
            return false;
        out = child.readAllStandardOutput();
        return child.exitStatus() == QProcess::CrashExit;
    }
    // The upgrade of a database of version 1 run to its end with its writes counted: the writes of
    // each of its commits (the last with those after the script), and the commits of the work table.
    struct Census {
        std::vector<int> writes;
        std::vector<int> workTable;
    };
    Census census(const QString &path)
    {
        oldDatabase(path);
        QByteArray out;
        EXPECT_FALSE(killedUpgrade(path, "census", 0, out)) << out.toStdString();
        EXPECT_TRUE(out.contains("RESULT 2")) << out.toStdString();
        Census c;
        for (const QByteArray &line : out.split('\n')) {
            const QList<QByteArray> w = line.trimmed().split(' ');
            if (w.size() == 4 && w[0] == "COMMIT" && w[2] == "WRITES")
                c.writes.push_back(w[3].toInt());
            else if (w.size() == 2 && w[0] == "WORKTABLE" &&
                     std::find(c.workTable.begin(), c.workTable.end(), w[1].toInt()) == c.workTable.end())
                c.workTable.push_back(w[1].toInt());
        }
        return c;
    }
    // A server notices a killed client's dropped socket a moment later; until then the next start
    // would count it as another program.
    void waitUntilAlone(const QString &path)
    {
        if (GetParam() != FbMode::Server)
            return;
        fb::Database d;
        fb().configure(d, path);
        d.open();
        for (int i = 0; i < 300; ++i) {
            fb::Transaction t(d, "test", "t");
            const int others = fb::Statement(d, t, QStringLiteral("select count(*) from MON$ATTACHMENTS where MON$SYSTEM_FLAG = 0 "
                                                                  "and MON$ATTACHMENT_ID <> CURRENT_CONNECTION"))
                                   .scalar()
                                   .toInt();
            t.commit();
            if (others == 0)
                break;
            QThread::msleep(100);
        }
        d.close();
    }
    // A database of version 1 whose upgrade a kill stopped before its first drop, alone again;
    // the backup it names.
    QString unfinishedUpgrade(const QString &path)
    {
        oldDatabase(path);
        QByteArray out;
        EXPECT_TRUE(killedUpgrade(path, "s7", 0, out)) << out.toStdString();
        waitUntilAlone(path);
        return keptBackup(path);
    }
    // A file that a restore from the database's backup set aside before: the backup is not
    // restored again, so the damage that a completion leaves stays to be found.
    void restoredOnceBefore(const QString &path)
    {
        const QFileInfo info(path);
        QFile f(info.dir().filePath(info.completeBaseName() + QStringLiteral("_beschaedigt_20260601_120000.fdb")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("damaged");
    }
    // As unfinishedUpgrade, with the damage the kill left in the catalog, and the start that
    // completed the upgrade and found it, the backup restored once before; the backup from before
    // the upgrade.
    void damagedAndCompleted(const QString &path, QString &backup)
    {
        backup = unfinishedUpgrade(path);
        ASSERT_TRUE(QFileInfo(backup).isFile());
        ASSERT_NO_FATAL_FAILURE(restoredOnceBefore(path));
        ASSERT_GT(kvtest::damageIndexPages(path, QStringLiteral("RDB$RELATION_FIELDS")), 0);
        auto completing = start(path, 2);
        EXPECT_EQ(completing->open(kNew), iboChange);
        ASSERT_TRUE(completing->said.contains(QStringLiteral("Fehler gefunden"))) << completing->said.toStdString();
    }
    // The record of the backup the database names, and the backup itself.
    kvBackup::TSafetyBackup::TRecord recordOf(const QString &path)
    {
        fb::Database d;
        fb().configure(d, path);
        d.open();
        ThvsIniFile ini(settings());
        const auto record = kvBackup::TSafetyBackup(d, ini).Record();
        d.close();
        return record;
    }
    QString keptBackup(const QString &path) { return recordOf(path).File; }
    // A start that finds the database clean: it says nothing, and the backup and its record go.
    void aCleanStartFrees(const QString &path, const QString &backup)
    {
        auto clean = start(path, 2);
        EXPECT_EQ(clean->open(kNew), iboNone);
        EXPECT_EQ(clean->said, QString());
        EXPECT_FALSE(QFileInfo::exists(backup));
        EXPECT_EQ(keptBackup(path), QString());
    }
    void restore(const QString &archive, const QString &path)
    {
        QString fbk;
        hvs_Zip::UnzipFirstNoPassword(archive, tmp_.file(QStringLiteral("entpackt")), fbk);
        ASSERT_TRUE(fbk.endsWith(QLatin1String("/Korvanel.fbk"))) << fbk.toStdString();
        fb::Services(fb().serviceTarget()).restoreFromFile(fbk, path, true);
        QFile::remove(fbk);
    }
    // An unfinished upgrade whose completion the engine refuses (the damage a kill amid a DDL
    // commit can leave); the backup it names.
    QString refusedUpgrade(const QString &path, int *rows = nullptr)
    {
        const QString backup = unfinishedUpgrade(path);
        EXPECT_TRUE(QFileInfo(backup).isFile());
        if (rows)
            *rows = rowsOf(path);
        damageIndexRoot(path, QStringLiteral("RDB$PROCEDURES"));
        return backup;
    }
    // Which file a name holds (an attachment, even a refused one, writes to the file itself).
    static quint64 fileOf(const QString &name)
    {
        struct stat st{};
        return ::stat(QFile::encodeName(name).constData(), &st) == 0 ? quint64(st.st_ino) : 0;
    }
    // The files beside the database that its restores leave: set aside, or at work.
    static QStringList leftBeside(const QString &path)
    {
        const QFileInfo info(path);
        QStringList left;
        for (const QString &n : info.dir().entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
            if (n.startsWith(info.completeBaseName() + QStringLiteral("_beschaedigt_")) ||
                n.startsWith(QLatin1Char('.') + info.completeBaseName() + QStringLiteral("_Ruecksicherung_")))
                left << n;
        return left;
    }
    // Whether the database is marked as being upgraded: begun, its script not yet stored.
    bool markedBegun(const QString &path)
    {
        const int projekt = start(path, 2)->def.ProjektID;
        fb::Database d;
        fb().configure(d, path);
        d.open();
        fb::Transaction t(d, "test", "t");
        fb::Statement st(d, t, QStringLiteral("select SQL from HVS$UPDATE where ID = :ID"));
        st.param(QStringLiteral("ID")).setInteger(projekt);
        st.execute();
        const bool begun = st.next() && st.field(0).asString().trimmed().isEmpty();
        st.close();
        t.commit();
        d.close();
        return begun;
    }
    int rowsOf(const QString &path)
    {
        fb::Database d;
        fb().configure(d, path);
        d.open();
        fb::Transaction t(d, "test", "t");
        const int n = fb::Statement(d, t, QStringLiteral("select count(*) from KV_POSTEN")).scalar().toInt();
        t.commit();
        d.close();
        return n;
    }
    QStringList zips() const { return QDir(backups()).entryList({QStringLiteral("*.zip")}, QDir::Files); }
    // The child start that restores the database; how it is stopped in the restore: the child's
    // switch set to 1.
    void startRestore(QProcess &child, const QString &path, const char *how)
    {
        fb::Database d;
        fb().configure(d, path);
        kvtest::startTestChild(child, QStringLiteral("UpgradeKillChild.DISABLED_RestoresUntilKilled"),
                               kvtest::childEnvironment({{"KV_KILL_DB", d.dbName()},
                                                         {"KV_KILL_FILE", path},
                                                         {"KV_KILL_USER", user_},
                                                         {"KV_KILL_PASSWORD", password_},
                                                         {"KV_KILL_SETTINGS", settings()},
                                                         {how ? how : "KV_KILL_AFTER_MOVE", how ? QStringLiteral("1") : QString()}}));
    }
    // A start that restores the database, killed in the restore (afterMove: right after the
    // restored copy took the database's name).
    void killedRestore(const QString &path, bool afterMove)
    {
        QProcess child;
        startRestore(child, path, afterMove ? "KV_KILL_AFTER_MOVE" : nullptr);
        ASSERT_TRUE(child.waitForStarted());
        ASSERT_TRUE(child.waitForFinished(120000));
        ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << "not killed in the restore: " << child.readAllStandardOutput().toStdString();
    }
    QVariant run(const QString &path, const QString &sql)
    {
        fb::Database d;
        fb().configure(d, path);
        d.open();
        fb::Transaction t(d, "test", "t");
        fb::Statement st(d, t, sql);
        QVariant v;
        if (sql.startsWith(QLatin1String("select")))
            v = st.scalar();
        else
            st.execute();
        t.commit();
        d.close();
        return v;
    }

    TempDir tmp_;
    QString name_, user_, password_;
};

TEST_P(UpgradeKill, TheNextStartCompletesItOrNamesTheBackupThatLeadsBack)
{
    // a fresh database of version 2: what every road must end in
    const QString freshPath = fb().siblingPath(QStringLiteral("frisch"));
    ASSERT_EQ(start(freshPath, 2)->open(kNew), iboNewFile);
    const QStringList fresh = [&] {
        fb::Database d;
        fb().configure(d, freshPath);
        return catalog(d);
    }();
    ASSERT_GT(fresh.size(), 40);

    // the first change, the first drop; every commit before it runs and at several offsets into
    // it (the first builds the new table with its index, the new fields and the widened domain;
    // then the procedures and triggers are dropped, the work table dropped and made anew; the
    // last makes procedures and triggers anew); the embedded engine's commits of the work table
    // also at page writes spread over them, first to last
    const QString path = fb().siblingPath(QStringLiteral("alt"));
    const Census counted = census(path);
    ASSERT_GE(counted.writes.size(), 4u);
    ASSERT_FALSE(counted.workTable.empty());
    struct Point {
        QByteArray at;
        int afterUs;
        int write = -1;
    };
    std::vector<Point> points{{"s1", 0}, {"s7", 0}};
    const auto ofWorkTable = [&](int commit) {
        return std::find(counted.workTable.begin(), counted.workTable.end(), commit) != counted.workTable.end();
    };
    for (int commit = 1; commit <= int(counted.writes.size()); ++commit)
        for (const int afterUs : GetParam() == FbMode::Embedded && !ofWorkTable(commit) ? std::vector<int>{0, 5000, 50000, 100000}
                                                                                      // a killed client does not stop the
                                                                                      // server's commit
                                                                                      : std::vector<int>{0})
            points.push_back({"c" + QByteArray::number(commit), afterUs});
    if (GetParam() == FbMode::Embedded) {
        for (const int commit : counted.workTable) {
            // not the last: its count runs on past the script, so a kill there may never come
            if (commit >= int(counted.writes.size()))
                continue;
            const int writes = counted.writes[size_t(commit - 1)];
            std::cout << "[ killed upgrade ] commit " << commit << " of the work table: " << writes << " page writes" << std::endl;
            EXPECT_GT(writes, 0);
            std::vector<int> at;
            for (const int part : {0, 1, 2, 3, 4})
                if (const int w = std::max(1, writes * part / 4); writes > 0 && (at.empty() || at.back() != w))
                    at.push_back(w);
            for (const int w : at)
                points.push_back({"c" + QByteArray::number(commit), 0, w});
        }
    }
    std::map<std::string, int> outcomes;
    for (const Point &p : points) {
        SCOPED_TRACE(::testing::Message() << "killed at statement " << p.at.constData() << " after " << p.afterUs << " us, write "
                                          << p.write);
        fb::Database gone;
        fb().configure(gone, path);
        if (QFileInfo::exists(path) || GetParam() == FbMode::Server) {
            try {
                gone.open();
                gone.dropDatabase();
            } catch (const fb::Error &) {
            }
        }
        for (const QString &z : zips())
            QFile::remove(QDir(backups()).filePath(z));
        for (const QString &n : leftBeside(path))
            QFile::remove(QFileInfo(path).dir().filePath(n));
        oldDatabase(path);
        const int rows = rowsOf(path);
        QByteArray out;
        ASSERT_TRUE(killedUpgrade(path, p.at.constData(), p.afterUs, out, p.write)) << out.toStdString();
        waitUntilAlone(path);
        const QString backup = keptBackup(path);
        ASSERT_TRUE(QFileInfo(backup).isFile()) << "the backup is made before anything changes";
        EXPECT_EQ(zips().size(), 1);

        // the next start: it completes the upgrade, or its message shows the way back
        const bool begun = markedBegun(path);
        QString outcome, said;
        try {
            // unchanged when the kill came only after the upgrade's end
            auto next = start(path, 2);
            const TibDBOpenResult r = next->open(kNew);
            EXPECT_TRUE(r == iboChange || r == iboNone) << r;
            outcome = r == iboChange ? QStringLiteral("completed") : QStringLiteral("found complete");
            said = next->said;
            if (!next->restored.isEmpty()) {
                EXPECT_TRUE(next->restored.contains(backup)) << next->restored.toStdString();
                outcome = QStringLiteral("restored from the backup and completed");
            }
        } catch (const EhvsIBDefException &e) {
            EXPECT_TRUE(e.message().contains(backup)) << e.message().toStdString();
            // a local database the engine refuses is restored from its backup by the start itself
            // while it is marked as being upgraded; a kill amid the first commit can take that
            // mark with it, and then older programs may have worked in it since
            EXPECT_TRUE(GetParam() == FbMode::Server || !begun) << e.message().toStdString();
            EXPECT_FALSE(e.message().contains(QStringLiteral("behebt sie nicht"))) << e.message().toStdString();
            outcome = QStringLiteral("refused, naming the backup: ") + e.message().section(QLatin1Char('\n'), 1, 2).replace(QLatin1Char('\n'), QLatin1Char(' '));
            for (const qint64 c : e.EngineCodes)
                outcome += QLatin1Char(' ') + QString::number(c);
            // a further start: not refusing for good without the way back
            try {
                start(path, 2)->open(kNew);
            } catch (const EhvsIBDefException &again) {
                EXPECT_TRUE(again.message().contains(backup)) << again.message().toStdString();
                EXPECT_FALSE(again.message().contains(QStringLiteral("behebt sie nicht"))) << again.message().toStdString();
            }
        }
        std::cout << "[ killed upgrade ] statement " << p.at.constData() << " +" << p.afterUs << " us";
        if (p.write >= 0)
            std::cout << ", page write " << p.write;
        std::cout << ": " << outcome.toStdString() << std::endl;
        if (!outcome.startsWith(QLatin1String("refused"))) {
            // nothing lost, and nothing left in use that a validation finds damaged unless the
            // start found it too, said so and kept the backup (a kill after the upgrade's last
            // commit, before the engine had written all its pages)
            EXPECT_EQ(run(path, QStringLiteral("select NAME from KV_KUNDE where ID = 1")).toString(), QStringLiteral("Hof Brandt"));
            EXPECT_EQ(rowsOf(path), rows) << "every row kept";
            const auto v = fb::Services(fb().serviceTarget()).validate(path);
            if (!v.clean) {
                const bool told = said.contains(QLatin1String("hat Fehler gefunden")) && said.contains(backup);
                EXPECT_TRUE(told) << v.report.toStdString() << "\n" << said.toStdString();
                outcome = told ? QStringLiteral("found damaged, said so, backup kept") : QStringLiteral("completed with validation errors");
            }
        }
        ++outcomes[outcome.startsWith(QLatin1String("refused")) ? std::string("refused, naming the backup") : outcome.toStdString()];
        if (outcome == QLatin1String("found complete")) {
            // the kill came after the upgrade's end: its backup has done its work
            fb::Database d;
            fb().configure(d, path);
            EXPECT_EQ(catalog(d), fresh);
            continue;
        }
        EXPECT_EQ(zips().size(), 1) << "no second backup of what the killed upgrade left";

        // the way back: restore the backup and start again
        restore(backup, path);
        EXPECT_EQ(start(path, 2)->open(kNew), iboChange);
        fb::Database d;
        fb().configure(d, path);
        EXPECT_EQ(catalog(d), fresh);
        d.open();
        fb::Transaction t(d, "test", "t");
        EXPECT_EQ(fb::Statement(d, t, QStringLiteral("select NAME from KV_KUNDE where ID = 1")).scalar().toString(),
                  QStringLiteral("Hof Brandt"));
        t.commit();
        d.close();
        // the start that finds the upgraded database unchanged forgets the backup; restored by
        // hand, the record knows it by name only (written before the backup), so the file stays
        EXPECT_FALSE(zips().isEmpty());
        EXPECT_EQ(start(path, 2)->open(kNew), iboNone);
        EXPECT_EQ(zips().size(), 1);
        EXPECT_EQ(keptBackup(path), QString());
    }
    for (const auto &[outcome, n] : outcomes)
        std::cout << "[ killed upgrade ] " << n << " x " << outcome << std::endl;
    EXPECT_EQ(outcomes.count("completed with validation errors"), 0u);
}

// A first start killed while it creates its database leaves the file with its marker: the next
// start makes the database anew instead of failing on it or taking it for an older one.
TEST_P(UpgradeKill, AKilledCreationIsMadeAnewAtTheNextStart)
{
    if (GetParam() == FbMode::Server)
        GTEST_SKIP() << "the server makes its files itself and ends a creation without its client";
    QFile::remove(settings());
    ThvsIniFile(settings()).WriteString(QStringLiteral("Datensicherung"), QStringLiteral("Verzeichnis"), backups());
    for (const char *at : {"s1", "s20", "c2"}) {
        SCOPED_TRACE(at);
        const QString path = tmp_.file(QStringLiteral("neu_%1.fdb").arg(QString::fromLatin1(at)));
        QByteArray out;
        ASSERT_TRUE(killedUpgrade(path, at, 0, out)) << out.toStdString();
        EXPECT_TRUE(QFileInfo::exists(path));
        EXPECT_TRUE(QFileInfo::exists(hvsFIBDef::CreationMarker(path)));
        auto next = start(path, 2);
        EXPECT_EQ(next->open(kNew), iboNewFile);
        EXPECT_FALSE(QFileInfo::exists(hvsFIBDef::CreationMarker(path)));
        EXPECT_EQ(start(path, 2)->open(kNew), iboNone);
        EXPECT_TRUE(zips().isEmpty()) << "nothing to back up";
    }
}

// A kill amid the upgrade's commits can leave a damaged catalog that the next start, which
// completes the upgrade, does not see. That start validates the database: the backup from before
// the upgrade stays until a validation finds the database clean, and every start says so, naming
// the errors, the backup and the gbak cycle. After that cycle the next start finds it clean and
// frees the backup. (The damage is one the engine never rewrites: the index pages of a catalog
// table, as the kill left them. The backup was restored once before, so it is not again.)
TEST_P(UpgradeKill, AnUnfinishedUpgradeKeepsItsBackupUntilTheDatabaseIsFoundClean)
{
    if (GetParam() == FbMode::Server)
        GTEST_SKIP() << "the server's files are not this process's to damage";
    const QString path = fb().siblingPath(QStringLiteral("alt"));
    const QString backup = unfinishedUpgrade(path);
    ASSERT_TRUE(QFileInfo(backup).isFile());
    ASSERT_NO_FATAL_FAILURE(restoredOnceBefore(path));
    // what the kill damaged
    ASSERT_GT(kvtest::damageIndexPages(path, QStringLiteral("RDB$RELATION_FIELDS")), 0);

    auto completing = start(path, 2);
    EXPECT_EQ(completing->open(kNew), iboChange);
    for (const QString &part : {QStringLiteral("Fehler gefunden"), QStringLiteral("index page errors"), backup, QStringLiteral("gbak")})
        EXPECT_TRUE(completing->said.contains(part)) << part.toStdString() << " in: " << completing->said.toStdString();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        auto next = start(path, 2);
        EXPECT_EQ(next->open(kNew), iboNone);
        EXPECT_TRUE(next->said.contains(backup)) << next->said.toStdString();
        EXPECT_TRUE(QFileInfo(backup).isFile()) << "kept while the database is damaged";
        EXPECT_EQ(keptBackup(path), backup);
    }

    // the gbak cycle mends it; the next start finds it clean and the backup has done its work
    const QString fbk = tmp_.file(QStringLiteral("zyklus.fbk"));
    fb::Services(fb().serviceTarget()).backupToFile(path, fbk);
    fb::Services(fb().serviceTarget()).restoreFromFile(fbk, path, true);
    aCleanStartFrees(path, backup);
}

// A later program's upgrade of a database still found damaged after an unfinished upgrade keeps
// the backup from before that upgrade: the one copy known to be sound, which the new backup,
// taken of the damaged database, cannot replace. Every start names both until the database is
// found clean; then both go.
TEST_P(UpgradeKill, ALaterUpgradeKeepsTheBackupOfADamagedDatabase)
{
    if (GetParam() == FbMode::Server)
        GTEST_SKIP() << "the server's files are not this process's to damage";
    const QString path = fb().siblingPath(QStringLiteral("spaeter"));
    QString backup;
    ASSERT_NO_FATAL_FAILURE(damagedAndCompleted(path, backup));

    auto later = laterProgram(path);
    EXPECT_EQ(later->open(kNew.addDays(1)), iboChange);
    EXPECT_TRUE(QFileInfo(backup).isFile()) << "the backup from before the damage is kept";
    ASSERT_EQ(zips().size(), 2) << "beside the backup of the later upgrade";
    const QString newer = keptBackup(path);
    EXPECT_NE(newer, backup);
    for (const QString &file : {backup, newer})
        EXPECT_TRUE(later->said.contains(file)) << file.toStdString() << " in: " << later->said.toStdString();
    auto next = laterProgram(path);
    EXPECT_EQ(next->open(kNew.addDays(1)), iboNone);
    for (const QString &file : {backup, newer})
        EXPECT_TRUE(next->said.contains(file)) << file.toStdString() << " in: " << next->said.toStdString();

    const QString fbk = tmp_.file(QStringLiteral("zyklus.fbk"));
    fb::Services(fb().serviceTarget()).backupToFile(path, fbk);
    fb::Services(fb().serviceTarget()).restoreFromFile(fbk, path, true);
    auto mended = laterProgram(path);
    EXPECT_EQ(mended->open(kNew.addDays(1)), iboNone);
    EXPECT_EQ(mended->said, QString());
    EXPECT_TRUE(zips().isEmpty()) << "both have done their work";
}

// A later program's upgrade of a database still found damaged that ended before its own backup
// was written (the backup a temporary file, the database untouched) leaves its record unfinished:
// the next upgrade still validates, and still names the backup from before the damage.
TEST_P(UpgradeKill, ALaterUpgradeEndedBeforeItsBackupKeepsTheCheckAndTheBackupBeforeTheDamage)
{
    if (GetParam() == FbMode::Server)
        GTEST_SKIP() << "the server's files are not this process's to damage";
    const QString path = fb().siblingPath(QStringLiteral("abgebrochen"));
    QString backup;
    ASSERT_NO_FATAL_FAILURE(damagedAndCompleted(path, backup));
    {
        // what the later upgrade recorded before its end: its backup, never finished, and the
        // one from before the damage
        fb::Database d;
        fb().configure(d, path);
        d.open();
        fb::Transaction t(d, "test", "t");
        const QString never = QDir(backups()).filePath(QStringLiteral("Korvanel_vor_Anpassung_nie.zip"));
        fb::Statement st(d, t, QStringLiteral("update HVS$UPDATE set SQL = :SQL where SQL starting with 'Datei='"));
        st.param(QStringLiteral("SQL")).setString(QStringLiteral("Datei=%1\r\nAngepasst=0\r\nPruefen=1\r\nAelter=%2\r\n").arg(never, backup));
        st.execute();
        EXPECT_EQ(st.rowsAffected(), 1);
        t.commit();
        d.close();
    }
    auto later = laterProgram(path);
    EXPECT_EQ(later->open(kNew.addDays(1)), iboChange);
    EXPECT_TRUE(QFileInfo(backup).isFile()) << "the backup from before the damage is kept";
    for (const QString &part : {QStringLiteral("Fehler gefunden"), backup})
        EXPECT_TRUE(later->said.contains(part)) << part.toStdString() << " in: " << later->said.toStdString();
    auto next = laterProgram(path);
    EXPECT_EQ(next->open(kNew.addDays(1)), iboNone);
    EXPECT_TRUE(next->said.contains(backup)) << next->said.toStdString();
    EXPECT_TRUE(QFileInfo(backup).isFile());
}

// The validation needs the database to itself: while another program is connected (another user
// of a server database) it does not run, the backup stays, and every start says why; the first
// start that has the database alone validates it and frees the backup. One connected amid the
// completion keeps the check right after it from running too: that proves nothing either.
TEST_P(UpgradeKill, AValidationThatCannotRunKeepsTheBackupAndSaysWhy)
{
    for (const bool amid : {false, true}) {
        SCOPED_TRACE(amid ? "connected amid the completion" : "connected right after the upgrade's end");
        const QString path = fb().siblingPath(amid ? QStringLiteral("ungeprueft") : QStringLiteral("geteilt"));
        const QString backup = unfinishedUpgrade(path);
        ASSERT_TRUE(QFileInfo(backup).isFile());
        {
            fb::Database other;
            fb().configure(other, path);
            auto completing = start(path, 2);
            if (amid) {
                // once the start has found the database to itself
                completing->def.OnExecuteStatement = [&](const QString &) {
                    if (!other.connected())
                        other.open();
                };
                EXPECT_EQ(completing->open(kNew), iboChange);
                ASSERT_TRUE(other.connected()) << "the completion ran no statement";
            } else {
                const TibDBOpenResult r = completing->def.Open(kNew);
                EXPECT_EQ(r, iboChange);
                other.open();
                completing->said = completing->safety.AfterOpen(r);
                completing->tr.commitIfActive();
                completing->db.close();
            }
            auto next = start(path, 2);
            EXPECT_EQ(next->open(kNew), iboNone);
            for (Start *s : {completing.get(), next.get()})
                for (const QString &part : {QStringLiteral("nicht geprüft werden"), QStringLiteral("Andere Verbindungen mit der Datenbank: 1"),
                                            QStringLiteral("für sich allein"), backup})
                    EXPECT_TRUE(s->said.contains(part)) << part.toStdString() << " in: " << s->said.toStdString();
            EXPECT_TRUE(QFileInfo(backup).isFile());
            EXPECT_EQ(keptBackup(path), backup);
        }
        waitUntilAlone(path);
        aCleanStartFrees(path, backup);
    }
}

// A backup goes only while the file under its name is the one the upgrade wrote; another file put
// there (an older archive copied back, anything of that name) is left where it lies, and the
// record forgets it.
TEST_P(UpgradeKill, OnlyTheBackupTheUpgradeWroteIsDeleted)
{
    const struct {
        const char *what;
        QByteArray replacedBy; // empty: the backup as the upgrade wrote it
    } cases[] = {{"the backup as written", {}}, {"another file under its name", "fremde Datei"}};
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = fb().siblingPath(QStringLiteral("getauscht_%1").arg(++n));
        ASSERT_NO_FATAL_FAILURE(oldDatabase(path));
        ASSERT_EQ(start(path, 2)->open(kNew), iboChange);
        const QString backup = keptBackup(path);
        ASSERT_TRUE(QFileInfo(backup).isFile());
        if (!c.replacedBy.isEmpty()) {
            QFile f(backup);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(c.replacedBy);
        }
        EXPECT_EQ(start(path, 2)->open(kNew), iboNone);
        EXPECT_EQ(keptBackup(path), QString());
        EXPECT_EQ(QFileInfo(backup).isFile(), !c.replacedBy.isEmpty());
        QFile::remove(backup);
    }
}

// An upgrade an earlier start left unfinished that the next start completes cleanly: the
// validation finds nothing, nothing is said, and the backup goes as after any upgrade.
TEST_P(UpgradeKill, ACleanCompletedUpgradeSaysNothing)
{
    const QString path = fb().siblingPath(QStringLiteral("alt"));
    const QString backup = unfinishedUpgrade(path);
    auto completing = start(path, 2);
    EXPECT_EQ(completing->open(kNew), iboChange);
    EXPECT_EQ(completing->said, QString()) << completing->said.toStdString();
    EXPECT_TRUE(QFileInfo(backup).isFile());
    EXPECT_EQ(start(path, 2)->open(kNew), iboNone);
    EXPECT_FALSE(QFileInfo::exists(backup));
}

// An upgrade's last pages reach a local database's file only when the last attachment of the
// process leaves it: the start that completes the upgrade records it as done for the next start,
// which then removes the backup unseen, only when it was alone; beside another attachment the
// next start validates first. Either way the backup goes once the database is found sound.
TEST_P(UpgradeKill, AnUpgradeBesideAnotherAttachmentIsValidatedBeforeItsBackupGoes)
{
    for (const bool beside : {false, true}) {
        SCOPED_TRACE(beside ? "beside another attachment" : "alone");
        const QString path = fb().siblingPath(beside ? QStringLiteral("neben") : QStringLiteral("allein"));
        oldDatabase(path);
        {
            // another program that attaches as soon as the upgrade is through
            fb::Database other;
            fb().configure(other, path);
            auto upgrading = start(path, 2);
            if (beside)
                upgrading->def.OnAfterOpenDatabase = [&](THvsIBDef *, TibDBOpenResult) { other.open(); };
            ASSERT_EQ(upgrading->open(kNew), iboChange);
            EXPECT_EQ(upgrading->said, QString());
        }
        const auto record = recordOf(path);
        EXPECT_TRUE(record.Done);
        // a client's kill costs a server nothing
        EXPECT_EQ(record.Check, beside && GetParam() == FbMode::Embedded);
        ASSERT_TRUE(QFileInfo(record.File).isFile());
        aCleanStartFrees(path, record.File);
    }
}

// Only a database without the table records no backup. Any other failure to read the record
// (here the attachment ended by an administrator) raises, and the start that meets it names the
// kept backup instead of taking it for none.
TEST_P(UpgradeKill, OnlyAMissingTableMeansNoRecord)
{
    const QString bare = fb().siblingPath(QStringLiteral("ohne_tabelle"));
    {
        fb::Database d;
        fb().configure(d, bare);
        d.createDatabase();
        ThvsIniFile ini(settings());
        EXPECT_EQ(kvBackup::TSafetyBackup(d, ini).Record().File, QString());
        d.dropDatabase();
    }
    const QString path = fb().siblingPath(QStringLiteral("gelesen"));
    oldDatabase(path);
    ASSERT_EQ(start(path, 2)->open(kNew), iboChange);
    const QString backup = keptBackup(path);
    ASSERT_TRUE(QFileInfo(backup).isFile()) << "kept until a start finds the database unchanged";

    auto next = start(path, 2);
    ASSERT_EQ(next->def.Open(kNew), iboNone);
    next->tr.commitIfActive();
    {
        fb::Database admin;
        fb().configure(admin, path);
        admin.open();
        fb::Transaction t(admin, "test", "t");
        fb::Statement st(admin, t, QStringLiteral("delete from MON$ATTACHMENTS where MON$ATTACHMENT_ID = :ID"));
        st.param(QStringLiteral("ID")).setBigInt(next->db.connectionId());
        st.execute();
        t.commit();
        admin.close();
    }
    EXPECT_THROW(next->safety.Record(), kv::Exception);
    try {
        const QString said = next->safety.AfterOpen(iboNone);
        ADD_FAILURE() << "taken for no record, said: " << said.toStdString();
    } catch (const kv::Exception &e) {
        EXPECT_FALSE(e.message().isEmpty());
    }
    EXPECT_TRUE(QFileInfo(backup).isFile());
    EXPECT_EQ(keptBackup(path), backup);
}

// Switched off, an upgrade makes no backup, but it is recorded as begun: the start after a kill
// in it validates the database it completes and, while damage is found, says so at every start,
// naming that no backup exists. After the gbak cycle nothing is said and nothing is recorded.
TEST_P(UpgradeKill, AnUnfinishedUpgradeWithoutBackupIsStillValidated)
{
    if (GetParam() == FbMode::Server)
        GTEST_SKIP() << "the server's files are not this process's to damage";
    const QString path = fb().siblingPath(QStringLiteral("ohne"));
    oldDatabase(path);
    ThvsIniFile(settings()).WriteBool(QStringLiteral("Datensicherung"), QStringLiteral("Vor Anpassung"), false);
    QByteArray out;
    ASSERT_TRUE(killedUpgrade(path, "s7", 0, out)) << out.toStdString();
    EXPECT_TRUE(zips().isEmpty());
    ASSERT_GT(kvtest::damageIndexPages(path, QStringLiteral("RDB$RELATION_FIELDS")), 0);

    auto completing = start(path, 2);
    EXPECT_EQ(completing->open(kNew), iboChange);
    auto next = start(path, 2);
    EXPECT_EQ(next->open(kNew), iboNone);
    for (Start *s : {completing.get(), next.get()})
        for (const QString &part : {QStringLiteral("Fehler gefunden"), QStringLiteral("index page errors"),
                                    QStringLiteral("keine Sicherung"), QStringLiteral("gbak")})
            EXPECT_TRUE(s->said.contains(part)) << part.toStdString() << " in: " << s->said.toStdString();

    const QString fbk = tmp_.file(QStringLiteral("zyklus.fbk"));
    fb::Services(fb().serviceTarget()).backupToFile(path, fbk);
    fb::Services(fb().serviceTarget()).restoreFromFile(fbk, path, true);
    auto mended = start(path, 2);
    EXPECT_EQ(mended->open(kNew), iboNone);
    EXPECT_EQ(mended->said, QString());
    fb::Database d;
    fb().configure(d, path);
    d.open();
    fb::Transaction t(d, "test", "t");
    EXPECT_EQ(fb::Statement(d, t, QStringLiteral("select count(*) from HVS$UPDATE where SQL starting with 'Datei='")).scalar().toInt(), 0)
        << "nothing left recorded";
    t.commit();
    d.close();
}

// A later upgrade of a database still found damaged that fails names every kept backup: its own,
// which leads back to the database as it was right before it, and the one from before the damage.
TEST_P(UpgradeKill, AFailedLaterUpgradeNamesEveryKeptBackup)
{
    if (GetParam() == FbMode::Server)
        GTEST_SKIP() << "the server's files are not this process's to damage";
    const QString path = fb().siblingPath(QStringLiteral("gescheitert"));
    QString backup;
    ASSERT_NO_FATAL_FAILURE(damagedAndCompleted(path, backup));

    auto later = laterProgram(path);
    later->def.StoredProcedure.Add(QStringLiteral("KVP_KAPUTT")).Text =
        QStringList{QStringLiteral("returns (A integer)"), QStringLiteral("as"), QStringLiteral("begin"),
                    QStringLiteral("  A = ;"), QStringLiteral("end")};
    QString message;
    try {
        later->open(kNew.addDays(1));
        ADD_FAILURE() << "the broken procedure was accepted";
    } catch (const EhvsIBDefException &e) {
        message = e.message();
    }
    const QString newer = keptBackup(path);
    EXPECT_NE(newer, backup);
    ASSERT_EQ(zips().size(), 2);
    for (const QString &file : {newer, backup})
        EXPECT_TRUE(message.contains(file)) << file.toStdString() << " in: " << message.toStdString();
}

// Damage a kill amid a DDL commit can leave, and that no start gets past: the index root page of a
// catalog table no longer one (every statement that needs its indexes is refused).
void damageIndexRoot(const QString &file, const QString &table)
{
    int relation = -1;
    {
        fb::Database d;
        d.setDBName(file);
        d.setUserName(kvtest::serverUser());
        d.open();
        fb::Transaction t(d, "test", "t");
        fb::Statement st(d, t, QStringLiteral("select RDB$RELATION_ID from RDB$RELATIONS where RDB$RELATION_NAME = :N"));
        st.param(QStringLiteral("N")).setString(table);
        relation = st.scalar().toInt();
        t.commit();
        d.close();
    }
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    const int pageSize = quint8(bytes[16]) | (quint8(bytes[17]) << 8);
    int marked = 0;
    // an index root page has type 6 and its table at byte 16
    for (qsizetype at = 0; pageSize > 0 && at + pageSize <= bytes.size(); at += pageSize) {
        if (bytes[at] == 6 && (quint8(bytes[at + 16]) | (quint8(bytes[at + 17]) << 8)) == relation) {
            bytes[at] = 5;
            ++marked;
        }
    }
    ASSERT_EQ(marked, 1);
    f.seek(0);
    f.write(bytes);
}

// An upgrade an earlier start left unfinished whose completion the engine refuses: the database
// has not been used since its backup (no start got past the upgrade), so the next start restores
// it from that backup itself, keeps the damaged file aside under a name that says so, completes
// the upgrade and tells the user. Nothing of the rows is lost; the catalog is a fresh one's.
TEST_P(UpgradeKill, ARefusedCompletionIsRestoredFromTheBackupAndCompleted)
{
    if (GetParam() == FbMode::Server)
        GTEST_SKIP() << "the server's files are not this process's to damage";
    const QString freshPath = fb().siblingPath(QStringLiteral("frisch"));
    ASSERT_EQ(start(freshPath, 2)->open(kNew), iboNewFile);
    const QStringList fresh = [&] {
        fb::Database d;
        fb().configure(d, freshPath);
        return catalog(d);
    }();
    const QString path = fb().siblingPath(QStringLiteral("verweigert"));
    const QString backup = unfinishedUpgrade(path);
    ASSERT_TRUE(QFileInfo(backup).isFile());
    const int rows = rowsOf(path);
    ASSERT_GT(rows, 0);
    ASSERT_NO_FATAL_FAILURE(damageIndexRoot(path, QStringLiteral("RDB$PROCEDURES")));
    const qint64 size = QFileInfo(path).size();

    auto next = start(path, 2);
    TibDBOpenResult r = iboNone;
    ASSERT_NO_FATAL_FAILURE(openAgain(*next, r));
    EXPECT_EQ(r, iboChange);
    const QStringList aside = QDir(QFileInfo(path).absolutePath()).entryList({QStringLiteral("verweigert_beschaedigt_*.fdb")}, QDir::Files);
    ASSERT_EQ(aside.size(), 1) << "the damaged file kept aside";
    const QString damaged = QFileInfo(path).dir().filePath(aside.first());
    EXPECT_EQ(QFileInfo(damaged).size(), size);
    for (const QString &part : {QStringLiteral("wiederhergestellt"), backup, damaged, QStringLiteral("abgeschlossen")})
        EXPECT_TRUE(next->restored.contains(part)) << part.toStdString() << " in: " << next->restored.toStdString();

    fb::Database d;
    fb().configure(d, path);
    EXPECT_EQ(catalog(d), fresh);
    d.open();
    fb::Transaction t(d, "test", "t");
    EXPECT_EQ(fb::Statement(d, t, QStringLiteral("select NAME from KV_KUNDE where ID = 1")).scalar().toString(), QStringLiteral("Hof Brandt"));
    EXPECT_EQ(fb::Statement(d, t, QStringLiteral("select count(*) from KV_POSTEN")).scalar().toInt(), rows);
    t.commit();
    d.close();
    // an upgrade completed as any other: the next start finds it unchanged and the backup goes
    auto after = start(path, 2);
    EXPECT_EQ(after->open(kNew), iboNone);
    EXPECT_EQ(after->restored, QString());
    EXPECT_FALSE(QFileInfo::exists(backup));
    QFile::remove(damaged);
}

// A restore cut off midway (the program killed, after a logout's grace time) leaves the database
// under its name as it was: the next start restores it again, and nothing of the try stays.
TEST_P(UpgradeKill, ARestoreCutOffLeavesTheDatabaseForTheNextStart)
{
    if (GetParam() == FbMode::Server)
        GTEST_SKIP() << "the server's files are not this process's to damage";
    const QString path = fb().siblingPath(QStringLiteral("abgebrochen"));
    int rows = 0;
    const QString backup = refusedUpgrade(path, &rows);
    ASSERT_GT(rows, 0);
    const quint64 original = fileOf(path);
    ASSERT_NE(original, 0u);

    ASSERT_NO_FATAL_FAILURE(killedRestore(path, false));
    EXPECT_EQ(fileOf(path), original) << "the database's own name holds what the restore began";
    for (const QString &n : leftBeside(path))
        EXPECT_FALSE(n.contains(QLatin1String("_beschaedigt_"))) << n.toStdString();

    ASSERT_NO_FATAL_FAILURE(restoresAndCompletes(path, backup, rows));
    const QStringList left = leftBeside(path);
    ASSERT_EQ(left.size(), 1) << left.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(left.first().contains(QLatin1String("_beschaedigt_")));
    EXPECT_EQ(fileOf(QFileInfo(path).dir().filePath(left.first())), original);
}

// After the upgrade stored its script the database is complete, and other programs may have
// written to it before the record said done: a later refusal restores nothing.
TEST_P(UpgradeKill, ARefusalAfterTheStoredScriptIsNotRestored)
{
    if (GetParam() == FbMode::Server)
        GTEST_SKIP() << "the server's files are not this process's to damage";
    const QString path = fb().siblingPath(QStringLiteral("gespeichert"));
    oldDatabase(path);
    int projekt = 0;
    {
        auto upgrade = start(path, 2);
        projekt = upgrade->def.ProjektID;
        ASSERT_EQ(upgrade->open(kNew), iboChange);
    }
    const QString backup = keptBackup(path);
    ASSERT_TRUE(QFileInfo(backup).isFile());
    {
        // the record as it stood between the stored script and "done"
        fb::Database d;
        fb().configure(d, path);
        d.open();
        fb::Transaction t(d, "test", "t");
        fb::Statement st(d, t, QStringLiteral("update HVS$UPDATE set SQL = replace(SQL, 'Angepasst=1', 'Angepasst=0') where ID = :ID"));
        st.param(QStringLiteral("ID")).setInteger(kvBackup::RecordId(projekt));
        st.execute();
        t.commit();
        d.close();
    }
    ThvsIniFile ini(settings());
    {
        fb::Database d;
        fb().configure(d, path);
        d.open();
        const auto r = kvBackup::TSafetyBackup(d, ini).Record();
        d.close();
        ASSERT_TRUE(r.Exists && !r.Done && r.File == backup);
    }
    ASSERT_NO_FATAL_FAILURE(damageIndexRoot(path, QStringLiteral("RDB$PROCEDURES")));
    const quint64 damaged = fileOf(path);

    auto later = laterProgram(path);
    try {
        later->open(kNew.addDays(1));
        ADD_FAILURE() << "the damaged database was upgraded";
    } catch (const EhvsIBDefException &e) {
        EXPECT_EQ(e.code(), iboScriptError);
        EXPECT_TRUE(e.message().startsWith(OpenResultMessage(iboScriptError))) << e.message().toStdString();
        EXPECT_FALSE(e.message().contains(QLatin1String("Sicherung \""))) << e.message().toStdString();
    }
    EXPECT_EQ(later->restored, QString());
    EXPECT_EQ(fileOf(path), damaged);
    EXPECT_EQ(leftBeside(path), QStringList());
}

// The damaged file a restore set aside is found by its name as it is, whatever a wildcard would
// make of it: once restored, a database is not restored again; another database's file is not its.
TEST_P(UpgradeKill, TheFileSetAsideIsFoundByItsVerbatimName)
{
    if (GetParam() == FbMode::Server)
        GTEST_SKIP() << "the server's files are not this process's to damage";
    const struct {
        const char *database;
        const char *aside; // whose damaged file lies beside it
        bool restoredBefore;
    } cases[] = {
        {"Labor [1]", "Labor [1]", true},
        {"Labor*", "Labor_alt", false},
        {"Probe?", "ProbeX", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.database);
        const QString path = fb().siblingPath(QString::fromUtf8(c.database));
        refusedUpgrade(path);
        const QString aside = QFileInfo(path).dir().filePath(QString::fromUtf8(c.aside) + QStringLiteral("_beschaedigt_20260601_120000.fdb"));
        {
            QFile f(aside);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("damaged");
        }
        const quint64 before = fileOf(path);
        auto next = start(path, 2);
        try {
            EXPECT_EQ(next->open(kNew), iboChange);
            EXPECT_FALSE(c.restoredBefore) << "restored again";
            EXPECT_NE(next->restored, QString());
        } catch (const EhvsIBDefException &e) {
            EXPECT_TRUE(c.restoredBefore) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QLatin1String("schon einmal"))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(aside)) << e.message().toStdString();
            EXPECT_EQ(fileOf(path), before);
        }
        QFile::remove(aside);
        for (const QString &n : leftBeside(path))
            QFile::remove(QFileInfo(path).dir().filePath(n));
    }
}

// An unfinished upgrade refused for a cause that is no damage (the laboratory's own view that
// needs a function every upgrade makes anew): a restore would meet it again. Every start keeps the
// file as it is and names the cause and the backup; nothing is set aside.
TEST_P(UpgradeKill, ARefusalThatIsNoDamageKeepsTheDatabase)
{
    const QString path = fb().siblingPath(QStringLiteral("eigene_sicht"));
    const QString backup = unfinishedUpgrade(path);
    ASSERT_TRUE(QFileInfo(backup).isFile());
    run(path, QStringLiteral("create view KV_EIGEN_SICHT (X) as select KV_PLUS(ID, 1) from KV_KUNDE"));
    const bool local = GetParam() == FbMode::Embedded;
    const quint64 before = local ? fileOf(path) : 0;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        auto next = start(path, 2);
        try {
            next->open(kNew);
            ADD_FAILURE() << "the view did not stop the upgrade";
        } catch (const EhvsIBDefException &e) {
            for (const QString &part : {QStringLiteral("KV_PLUS"), backup})
                EXPECT_TRUE(e.message().contains(part)) << part.toStdString() << " in: " << e.message().toStdString();
            EXPECT_FALSE(e.message().contains(QStringLiteral("die Anpassung wird vollständig ausgeführt"))) << e.message().toStdString();
            if (local) {
                EXPECT_TRUE(e.message().contains(QStringLiteral("keine Schäden"))) << e.message().toStdString();
            }
        }
        EXPECT_EQ(next->restored, QString());
        if (local) {
            EXPECT_EQ(fileOf(path), before) << "the file is the one it was";
            EXPECT_EQ(leftBeside(path), QStringList());
        }
    }
    EXPECT_TRUE(QFileInfo(backup).isFile());
    EXPECT_EQ(run(path, QStringLiteral("select count(*) from KV_EIGEN_SICHT")).toInt(), 1);
}

// A database reached through a symbolic link (the data folder elsewhere) is restored where it
// lies: the link stays and still points into the data folder, the real file is the restored copy
// with its owner, group and mode, and the damaged one lies beside it there.
TEST_P(UpgradeKill, ADatabaseReachedThroughALinkIsRestoredWhereItLies)
{
    if (GetParam() == FbMode::Server)
        GTEST_SKIP() << "the server's files are not this process's to damage";
    const QString data = tmp_.file(QStringLiteral("daten")), links = tmp_.file(QStringLiteral("verweise"));
    ASSERT_TRUE(QDir().mkpath(data) && QDir().mkpath(links));
    const QString real = QDir(data).filePath(QStringLiteral("Labor.fdb")), link = QDir(links).filePath(QStringLiteral("Labor.fdb"));
    int rows = 0;
    const QString backup = refusedUpgrade(real, &rows);
    ASSERT_GT(rows, 0);
    ASSERT_EQ(::chmod(QFile::encodeName(real).constData(), 0640), 0);
    // another owner and group where this user may give them (root): the restored copy takes them
    const uid_t owner = ::geteuid() == 0 ? 4321 : ::geteuid();
    const gid_t group = ::geteuid() == 0 ? 4322 : ::getegid();
    ASSERT_EQ(::chown(QFile::encodeName(real).constData(), owner, group), 0);
    ASSERT_TRUE(QFile::link(real, link));
    const quint64 original = fileOf(real);

    auto next = start(link, 2);
    TibDBOpenResult r = iboNone;
    ASSERT_NO_FATAL_FAILURE(openAgain(*next, r));
    EXPECT_EQ(r, iboChange);
    EXPECT_TRUE(next->restored.contains(backup)) << next->restored.toStdString();
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), real);
    EXPECT_NE(fileOf(real), original) << "the real file restored";
    EXPECT_EQ(rowsOf(real), rows);
    struct stat st{};
    ASSERT_EQ(::stat(QFile::encodeName(real).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_uid, owner);
    EXPECT_EQ(st.st_gid, group);
    const QStringList aside = leftBeside(real);
    ASSERT_EQ(aside.size(), 1) << aside.join(QLatin1Char(' ')).toStdString();
    const QString damaged = QDir(data).filePath(aside.first());
    EXPECT_FALSE(QFileInfo(damaged).isSymLink());
    EXPECT_EQ(fileOf(damaged), original);
    EXPECT_TRUE(next->restored.contains(damaged)) << next->restored.toStdString();
    EXPECT_EQ(leftBeside(link), QStringList()) << "nothing in the link's folder";
}

// A start that completes an upgrade an earlier one left unfinished, and finds the engine's catalog
// indexes damaged afterwards: the database has not been used since its backup, so it is restored
// from it and the upgrade completed on the restored copy. That start ends with a database that
// validates clean, all its rows kept, the damaged file beside it.
TEST_P(UpgradeKill, ACompletedUpgradeWithCatalogErrorsIsRestoredAndCompleted)
{
    if (GetParam() == FbMode::Server)
        GTEST_SKIP() << "the server's files are not this process's to damage";
    const QString path = fb().siblingPath(QStringLiteral("katalog"));
    const QString backup = unfinishedUpgrade(path);
    ASSERT_TRUE(QFileInfo(backup).isFile());
    const int rows = rowsOf(path);
    ASSERT_GT(kvtest::damageIndexPages(path, QStringLiteral("RDB$RELATION_FIELDS")), 0);
    const quint64 original = fileOf(path);

    auto next = start(path, 2);
    TibDBOpenResult r = iboNone;
    ASSERT_NO_FATAL_FAILURE(openAgain(*next, r));
    EXPECT_EQ(r, iboChange);
    for (const QString &part : {QStringLiteral("Fehler"), QStringLiteral("wiederhergestellt"), backup, QStringLiteral("abgeschlossen")})
        EXPECT_TRUE(next->restored.contains(part)) << part.toStdString() << " in: " << next->restored.toStdString();
    EXPECT_EQ(next->said, QString()) << "found clean";
    const auto v = fb::Services(fb().serviceTarget()).validate(path);
    EXPECT_TRUE(v.clean) << v.report.toStdString();
    EXPECT_EQ(rowsOf(path), rows);
    const QStringList aside = leftBeside(path);
    ASSERT_EQ(aside.size(), 1) << aside.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(fileOf(QFileInfo(path).dir().filePath(aside.first())), original);
    // an upgrade completed as any other: the next start finds it unchanged and the backup goes
    EXPECT_EQ(start(path, 2)->open(kNew), iboNone);
    EXPECT_FALSE(QFileInfo::exists(backup));
}

// The engine refuses the completion of an upgrade an earlier start left unfinished with its
// corruption codes (a work table that a kill amid its drop left with its catalog rows and without
// its pages: "database file appears corrupt", "wrong page type"), while the validation, which
// does not look at such a table's pages, finds nothing. That is damage all the same: a local
// database is restored from the backup and the upgrade completed, every row kept, and no start
// says a restore would not help. A server's database is refused naming the backup, as any other
// refusal, and the next start without the engine's refusal completes it.
TEST_P(UpgradeKill, AnUpgradeTheEngineFindsCorruptIsRestoredThoughTheValidationFindsNothing)
{
    const QString path = fb().siblingPath(QStringLiteral("korrupt"));
    const QString backup = unfinishedUpgrade(path);
    ASSERT_TRUE(QFileInfo(backup).isFile());
    const int rows = rowsOf(path);
    ASSERT_GT(rows, 0);
    const bool local = GetParam() == FbMode::Embedded;
    if (local) {
        const auto v = fb::Services(fb().serviceTarget()).validate(path);
        ASSERT_TRUE(v.clean) << v.report.toStdString();
    }
    auto next = start(path, 2);
    // the engine's answer to the first statement of the resumed script, as it gave it there
    bool answered = false;
    next->def.OnExecuteStatement = [&](const QString &) {
        if (answered)
            return;
        answered = true;
        throw fb::Error({335544335, 335544333, 335544650},
                        QStringLiteral("database file appears corrupt (%1)\nwrong page type\npage 182 is of wrong type "
                                       "(expected index root, found purposely undefined)")
                            .arg(path));
    };
    try {
        const TibDBOpenResult r = next->open(kNew);
        EXPECT_TRUE(local) << "a server's database restored";
        EXPECT_EQ(r, iboChange);
        for (const QString &part : {QStringLiteral("wiederhergestellt"), backup, QStringLiteral("abgeschlossen")})
            EXPECT_TRUE(next->restored.contains(part)) << part.toStdString() << " in: " << next->restored.toStdString();
        EXPECT_FALSE(next->restored.contains(QStringLiteral("behebt sie nicht"))) << next->restored.toStdString();
        EXPECT_EQ(leftBeside(path).filter(QStringLiteral("_beschaedigt_")).size(), 1);
    } catch (const EhvsIBDefException &e) {
        EXPECT_FALSE(local) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(backup)) << e.message().toStdString();
        EXPECT_FALSE(e.message().contains(QStringLiteral("behebt sie nicht"))) << e.message().toStdString();
        waitUntilAlone(path);
        auto again = start(path, 2);
        TibDBOpenResult r = iboNone;
        ASSERT_NO_FATAL_FAILURE(openAgain(*again, r));
        EXPECT_EQ(r, iboChange);
    }
    EXPECT_TRUE(answered);
    EXPECT_EQ(rowsOf(path), rows);
    EXPECT_EQ(run(path, QStringLiteral("select NAME from KV_KUNDE where ID = 1")).toString(), QStringLiteral("Hof Brandt"));
    EXPECT_EQ(start(path, 2)->open(kNew), iboNone);
    for (const QString &n : leftBeside(path))
        QFile::remove(QFileInfo(path).dir().filePath(n));
}

// A connection file may name the database relative to the program's working folder, as the
// embedded engine takes it: that is a file of this machine all the same, restored where it lies.
TEST_P(UpgradeKill, ADatabaseNamedRelativelyIsRestoredWhereItLies)
{
    if (GetParam() == FbMode::Server)
        GTEST_SKIP() << "the server's files are not this process's to damage";
    const QString path = fb().siblingPath(QStringLiteral("relativ"));
    int rows = 0;
    const QString backup = refusedUpgrade(path, &rows);
    ASSERT_GT(rows, 0);
    const QString before = QDir::currentPath();
    const auto back = qScopeGuard([&] { QDir::setCurrent(before); });
    ASSERT_TRUE(QDir::setCurrent(QFileInfo(path).absolutePath()));
    Start next(QFileInfo(path).fileName(), user_, password_, settings(), 2);
    TibDBOpenResult r = iboNone;
    ASSERT_NO_FATAL_FAILURE(openAgain(next, r));
    EXPECT_EQ(r, iboChange);
    EXPECT_TRUE(next.restored.contains(backup)) << next.restored.toStdString();
    EXPECT_EQ(rowsOf(path), rows);
    EXPECT_EQ(leftBeside(path).filter(QStringLiteral("_beschaedigt_")).size(), 1);
}

// An unfinished upgrade whose backup was deleted since, refused again: the start says that backup
// is missing, naming it, on either engine.
TEST_P(UpgradeKill, ARefusedUpgradeWhoseBackupWasDeletedSaysItIsMissing)
{
    const QString path = fb().siblingPath(QStringLiteral("ohne_sicherung"));
    const QString backup = unfinishedUpgrade(path);
    ASSERT_TRUE(QFile::remove(backup));
    auto next = start(path, 2);
    next->def.OnExecuteStatement = [&](const QString &) {
        throw fb::Error({335544335}, QStringLiteral("database file appears corrupt (%1)").arg(path));
    };
    try {
        next->open(kNew);
        ADD_FAILURE() << "the refused upgrade completed";
    } catch (const EhvsIBDefException &e) {
        for (const QString &part : {backup, QStringLiteral("nicht mehr vorhanden")})
            EXPECT_TRUE(e.message().contains(part)) << part.toStdString() << " in: " << e.message().toStdString();
    }
    EXPECT_EQ(next->restored, QString());
}

// A start stopped right after the restored copy took the database's name: the next start tells of
// the restore, its backup and where the damaged file lies; the start after it tells nothing more.
TEST_P(UpgradeKill, ARestoreStoppedAfterTheMoveIsToldByTheNextStart)
{
    if (GetParam() == FbMode::Server)
        GTEST_SKIP() << "the server's files are not this process's to damage";
    const QString path = fb().siblingPath(QStringLiteral("verschoben"));
    int rows = 0;
    const QString backup = refusedUpgrade(path, &rows);
    const quint64 original = fileOf(path);
    ASSERT_NO_FATAL_FAILURE(killedRestore(path, true));
    ASSERT_NE(fileOf(path), original) << "killed before the move";
    const QStringList aside = leftBeside(path).filter(QStringLiteral("_beschaedigt_"));
    ASSERT_EQ(aside.size(), 1);
    const QString damaged = QFileInfo(path).dir().filePath(aside.first());
    // the emptied work folder, as a kill between the move and its removal leaves it
    if (leftBeside(path).filter(QStringLiteral("_Ruecksicherung_")).isEmpty()) {
        ASSERT_TRUE(QFileInfo(path).dir().mkdir(QStringLiteral(".verschoben_Ruecksicherung_Ab12Cd")));
    }

    auto next = start(path, 2);
    TibDBOpenResult r = iboNone;
    ASSERT_NO_FATAL_FAILURE(openAgain(*next, r));
    EXPECT_EQ(r, iboChange);
    for (const QString &part : {QStringLiteral("wiederhergestellt"), backup, damaged})
        EXPECT_TRUE(next->restored.contains(part)) << part.toStdString() << " in: " << next->restored.toStdString();
    EXPECT_EQ(rowsOf(path), rows);
    EXPECT_EQ(leftBeside(path), aside) << "the work folder goes with the next start";
    auto after = start(path, 2);
    EXPECT_EQ(after->open(kNew), iboNone);
    EXPECT_EQ(after->restored, QString());
}

// An archive put under the backup's name later (an older one copied back) is not the backup the
// upgrade made: the start does not restore it, names it, and leaves the database as it was.
TEST_P(UpgradeKill, AnArchiveReplacedUnderTheBackupsNameIsNotRestored)
{
    if (GetParam() == FbMode::Server)
        GTEST_SKIP() << "the server's files are not this process's to damage";
    const QString path = fb().siblingPath(QStringLiteral("ersetzt"));
    const QString backup = refusedUpgrade(path);
    const QString other = fb().siblingPath(QStringLiteral("andere"));
    ASSERT_EQ(start(other, 1)->open(kOld), iboNewFile);
    const QString zip = tmp_.file(QStringLiteral("andere.zip"));
    kvBackup::BackupToArchive(fb().serviceTarget(), other, zip);
    ASSERT_TRUE(QFile::remove(backup) && QFile::rename(zip, backup));
    {
        QFile f(backup);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addDays(-30), QFileDevice::FileModificationTime));
    }
    const quint64 before = fileOf(path);
    auto next = start(path, 2);
    try {
        next->open(kNew);
        ADD_FAILURE() << "restored from another archive";
    } catch (const EhvsIBDefException &e) {
        for (const QString &part : {backup, QStringLiteral("nicht mehr die Sicherung")})
            EXPECT_TRUE(e.message().contains(part)) << part.toStdString() << " in: " << e.message().toStdString();
    }
    EXPECT_EQ(fileOf(path), before);
    EXPECT_EQ(leftBeside(path), QStringList());
}

// A second start while the first restores the database: the first's work is left alone and it
// completes; the second says that a restore is running.
TEST_P(UpgradeKill, ASecondStartDuringARestoreLeavesItToTheFirst)
{
    if (GetParam() == FbMode::Server)
        GTEST_SKIP() << "the server's files are not this process's to damage";
    const QString path = fb().siblingPath(QStringLiteral("zweimal"));
    int rows = 0;
    const QString backup = refusedUpgrade(path, &rows);
    QProcess first;
    startRestore(first, path, "KV_STOP_IN_RESTORE");
    ASSERT_TRUE(first.waitForStarted());
    const qint64 pid = first.processId();
    const auto goOn = qScopeGuard([pid] { ::kill(pid_t(pid), SIGCONT); });
    auto stopped = [pid] {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray line = stat.readAll();
        const qsizetype after = line.lastIndexOf(')');
        return after > 0 && line.mid(after + 2, 1) == "T";
    };
    while (!stopped())
        ASSERT_FALSE(first.waitForFinished(50)) << "ended without a restore: " << first.readAllStandardOutput().toStdString();

    auto second = start(path, 2);
    try {
        second->open(kNew);
        ADD_FAILURE() << "the second start opened the database";
    } catch (const EhvsIBDefException &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("wird gerade von einem anderen Start"))) << e.message().toStdString();
    }
    ::kill(pid_t(pid), SIGCONT);
    ASSERT_TRUE(first.waitForFinished(120000));
    const QByteArray out = first.readAllStandardOutput();
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_TRUE(out.contains("RESULT 2")) << out.toStdString();
    EXPECT_EQ(rowsOf(path), rows);
    EXPECT_TRUE(QFileInfo(backup).isFile());
}

// The database's disk fills up while the restore unpacks its backup beside it, or while the engine
// restores it there: the start names the full disk and the database's folder, and it costs
// nothing: the database is the file it was, nothing is set aside or left at work, the backup
// stays. With room again, the next start restores and completes as ever.
TEST_P(UpgradeKill, AFullDiskDuringTheRestoreIsNamedAndCostsNothing)
{
    if (GetParam() == FbMode::Server)
        GTEST_SKIP() << "the server's files are not this process's to damage";
    kvtest::SmallDisk disk(64 << 20);
    if (!disk.mounted())
        GTEST_SKIP() << disk.reason().toStdString();
    const QString path = disk.file(QStringLiteral("voll.fdb"));
    int rows = 0;
    const QString backup = refusedUpgrade(path, &rows);
    ASSERT_GT(rows, 0);
    QString fbk;
    hvs_Zip::UnzipFirstNoPassword(backup, tmp_.file(QStringLiteral("entpackt")), fbk);
    const qint64 unpacked = QFileInfo(fbk).size();
    const quint64 original = fileOf(path);
    const qint64 size = QFileInfo(backup).size();
    const struct {
        const char *when;
        qint64 room; // not a whole number of the unpacking's blocks: the disk fills amid one
    } cases[] = {
        {"unpacking", 200 << 10},
        {"restoring", unpacked + (300 << 10)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.when);
        ASSERT_TRUE(disk.fill(c.room));
        auto next = start(path, 2);
        try {
            next->open(kNew);
            ADD_FAILURE() << "restored onto a full disk";
        } catch (const EhvsIBDefException &e) {
            for (const QString &part : {backup, QStringLiteral("Auf dem Datenträger ist kein Platz mehr"), QStringLiteral("\"%1\"").arg(disk.path())})
                EXPECT_TRUE(e.message().contains(part)) << part.toStdString() << " in: " << e.message().toStdString();
            EXPECT_FALSE(e.message().contains(QStringLiteral("Unbekannter Fehler"))) << e.message().toStdString();
        }
        EXPECT_EQ(next->restored, QString());
        EXPECT_EQ(fileOf(path), original);
        EXPECT_EQ(leftBeside(path), QStringList());
        EXPECT_EQ(QFileInfo(backup).size(), size);
        disk.unfill();
    }

    restoresAndCompletes(path, backup, rows);
}

KV_FB_INSTANTIATE(UpgradeKill);

} // namespace

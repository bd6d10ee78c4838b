// An installation for a laboratory as an administrator makes it: the build installed by root into
// a folder of root's, the laboratory's connection file written by "Brevikon -i" as root, and the
// programs started by users who cannot write that folder (through setpriv, under user IDs of
// their own with the laboratory's group).
#include "connection/hvsIBConfigFile.h"
#include "database/product_db.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/fb/kv_fb_transaction.h"
#include "support/fb_database.h"
#include "support/kv_test.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <grp.h>
#include <iostream>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#if defined(KV_KORVANEL_EXE) && defined(KV_BREVIKON_EXE) && defined(KV_HTTPSERVER_EXE) && defined(KV_BUILD_DIR) && defined(KV_CMAKE)

using hvsIBConfigFile::ListValue;

namespace {

const char *const kGroup = "korvanel";

// Why programs cannot be started as another user here; empty when they can.
QString whyNoOtherUser()
{
    if (::geteuid() != 0)
        return QStringLiteral("the test does not run as root, so it cannot start programs as other users");
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (setpriv.isEmpty())
        return QStringLiteral("setpriv (util-linux) is not installed");
    QProcess p;
    p.start(setpriv, {QStringLiteral("--reuid=61990"), QStringLiteral("--regid=61990"), QStringLiteral("--clear-groups"),
                      QStringLiteral("true")});
    if (!p.waitForFinished(10000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("setpriv cannot switch the user here: ") + QString::fromLocal8Bit(p.readAllStandardError());
    return {};
}

struct TRun {
    int status = -1; // -1: killed by a signal or not ended
    QString err;
};

// A user of the laboratory: a user ID of his own, member of the laboratory's group, with his
// home, data, configuration, documents and runtime folder.
struct LabUser {
    uid_t uid;
    QString home;
    QProcessEnvironment env;
    bool member = true; // of the laboratory's group

    LabUser(const QString &base, uid_t id) : uid(id), home(base + QStringLiteral("/home%1").arg(id))
    {
        for (const char *sub : {"", "/data", "/config", "/Documents", "/run"}) {
            QDir().mkpath(home + QLatin1String(sub));
            const QByteArray path = QFile::encodeName(home + QLatin1String(sub));
            EXPECT_EQ(::chown(path.constData(), uid, uid), 0);
            ::chmod(path.constData(), 0700);
        }
        env.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/run"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    }
    QString database() const { return home + QStringLiteral("/data/Halvorsted/Korvanel/Korvanel.fdb"); }
    QString ownFile() const { return home + QStringLiteral("/config/Halvorsted/Korvanel/Korvanel.ibconf"); }

    // The program line through setpriv, with the laboratory's group.
    void start(QProcess &p, const QString &program, const QStringList &args, const QString &folder) const
    {
        const struct group *g = ::getgrnam(kGroup);
        QStringList line = {QStringLiteral("--reuid=%1").arg(uid), QStringLiteral("--regid=%1").arg(uid),
                            g && member ? QStringLiteral("--groups=%1").arg(g->gr_gid) : QStringLiteral("--clear-groups"),
                            QStringLiteral("--"), program};
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(folder);
        p.start(QStandardPaths::findExecutable(QStringLiteral("setpriv")), line + args);
    }
};

TRun finish(QProcess &p, int ms)
{
    TRun r;
    if (!p.waitForFinished(ms)) {
        p.kill();
        p.waitForFinished();
    }
    r.err = QString::fromUtf8(p.readAllStandardError());
    if (p.exitStatus() == QProcess::NormalExit)
        r.status = p.exitCode();
    return r;
}

bool holdsOpen(qint64 pid, const QString &file)
{
    const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
    for (const QString &fd : QDir(fds).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        if (QFile::symLinkTarget(fds + QLatin1Char('/') + fd) == file)
            return true;
    return false;
}

// Waits until the program is idle (waiting for the user at a window or a box), then ends it.
// Whether it was still running then, and what it wrote to stderr. Until: also stops waiting once
// it holds the file open (empty: any) or its stderr has the text (empty: none).
struct TIdle {
    bool running = false;
    bool opened = false;
    QString err;
};
TIdle untilIdle(QProcess &p, const QString &file, const QString &text = {})
{
    TIdle r;
    QDeadlineTimer until(180000);
    p.waitForStarted();
    // without an event loop the pipe is read only while waiting for it
    p.setReadChannel(QProcess::StandardError);
    for (; !until.hasExpired() && p.state() == QProcess::Running; p.waitForReadyRead(100)) {
        r.err += QString::fromUtf8(p.readAllStandardError());
        if (!file.isEmpty() && holdsOpen(p.processId(), file))
            r.opened = true;
        if ((file.isEmpty() || r.opened) && (text.isEmpty() || r.err.contains(text)))
            break;
    }
    // Ended only while it waits: an embedded engine killed amid its work can leave Firebird's
    // shared lock of the user mapping held.
    for (qint64 last = -2; !until.hasExpired() && p.state() == QProcess::Running; QThread::msleep(1000)) {
        const qint64 now = kvtest::cpuTicks(p.processId());
        if (now == last)
            break;
        last = now;
    }
    r.running = p.state() == QProcess::Running;
    p.kill();
    p.waitForFinished();
    r.err += QString::fromUtf8(p.readAllStandardError());
    return r;
}

class Installation : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        skip_ = whyNoOtherUser();
        if (!skip_.isEmpty() || root_)
            return;
        root_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/kv-install-XXXXXX"));
        ::chmod(QFile::encodeName(root_->path()).constData(), 0755);
        installed_ = install(root_->filePath(QStringLiteral("opt")), installErr_);
    }
    // "cmake --install" into the prefix, as an administrator whose umask keeps everything he makes
    // to himself; what it printed
    static bool install(const QString &prefix, QString &out)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        const mode_t umask = ::umask(077);
        p.start(QStringLiteral(KV_CMAKE), {QStringLiteral("--install"), QStringLiteral(KV_BUILD_DIR), QStringLiteral("--prefix"), prefix});
        p.waitForStarted();
        ::umask(umask);
        p.waitForFinished(300000);
        out = QString::fromLocal8Bit(p.readAll());
        return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
    static void TearDownTestSuite() {}
    void SetUp() override
    {
        if (!skip_.isEmpty()) {
            std::cout << "[ skipped ] " << skip_.toStdString() << std::endl;
            GTEST_SKIP() << skip_.toStdString();
        }
        ASSERT_TRUE(installed_) << installErr_.toStdString();
        // each test starts from the shipped defaults, without a connection file
        QFile::remove(conf());
        QFile::remove(bin() + QStringLiteral("/Brevikon.dat"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(KV_BUILD_DIR "/bin/Brevikon.dat"), bin() + QStringLiteral("/Brevikon.dat")));
    }
    static QString bin() { return root_->filePath(QStringLiteral("opt/bin")); }
    static QString conf() { return bin() + QStringLiteral("/Korvanel.ibconf"); }
    static QString base() { return root_->path(); }
    // The environment of root's programs: a home of the test's own.
    static QProcessEnvironment rootEnvironment()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.remove(QStringLiteral("KV_LAB_GROUP"));
        const QString home = root_->filePath(QStringLiteral("root"));
        for (const char *sub : {"", "/data", "/config", "/run"})
            QDir().mkpath(home + QLatin1String(sub));
        ::chmod(QFile::encodeName(home + QStringLiteral("/run")).constData(), 0700);
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/run"));
        return env;
    }
    // Runs a program of the installation as root.
    static TRun asRoot(const QString &program, const QStringList &args)
    {
        QProcess p;
        p.setProcessEnvironment(rootEnvironment());
        p.start(bin() + QLatin1Char('/') + program, args);
        return finish(p, 120000);
    }

    static inline QString skip_;
    // one installation for the test program, removed at its end
    static inline std::unique_ptr<QTemporaryDir> root_;
    static inline bool installed_ = false;
    static inline QString installErr_;
};

// Root's "Brevikon -i" writes the laboratory's file for the group; a user's Korvanel opens his
// own embedded database through it. Without that file, a user's first start writes his own file
// instead of failing beside a folder it cannot write; Brevikon and the web service started there
// end with a status and a message, never with an abort.
TEST_F(Installation, RootSetsUpUsersStartInAFolderTheyCannotWrite)
{
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(bin()).constData(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_mode & S_IWOTH, 0u);
    const struct group *g = ::getgrnam(kGroup);
    ASSERT_NE(g, nullptr) << "the installation creates the group";

    const TRun setup = asRoot(QStringLiteral("Brevikon"), {QStringLiteral("-i")});
    ASSERT_EQ(setup.status, 0) << setup.err.toStdString();
    ASSERT_EQ(::stat(QFile::encodeName(conf()).constData(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_gid, g->gr_gid);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    const QStringList lines = hvsIBConfigFile::ReadLines(conf());
    EXPECT_EQ(ListValue(lines, QStringLiteral("DATABASE")), QStringLiteral("%LOCALAPPDATA%/Halvorsted/Korvanel/Korvanel.fdb"));

    // a user of the laboratory: his own embedded database, through the laboratory's file
    const LabUser anna(base(), 61001);
    {
        QProcess k;
        anna.start(k, bin() + QStringLiteral("/Korvanel"), {}, bin());
        const TIdle r = untilIdle(k, anna.database());
        EXPECT_TRUE(r.opened) << r.err.toStdString();
        EXPECT_TRUE(r.running) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(QStringLiteral("terminate called"))) << r.err.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(anna.ownFile())) << "the laboratory's file was found";

    // his own file from Brevikon -i, the laboratory's left alone
    QProcess b;
    anna.start(b, bin() + QStringLiteral("/Brevikon"), {QStringLiteral("-i")}, bin());
    const TRun own = finish(b, 60000);
    EXPECT_EQ(own.status, 0) << own.err.toStdString();
    EXPECT_EQ(ListValue(hvsIBConfigFile::ReadLines(anna.ownFile()), QStringLiteral("DATABASE")), anna.database());
    EXPECT_EQ(hvsIBConfigFile::ReadLines(conf()), lines);

    // Brevikon's window, as that user
    QProcess w;
    anna.start(w, bin() + QStringLiteral("/Brevikon"), {}, bin());
    const TIdle window = untilIdle(w, QString());
    EXPECT_TRUE(window.running) << window.err.toStdString();

    // the web service with settings it cannot use: a message and a status
    const QString ini = anna.home + QStringLiteral("/kvhttpserver.ini");
    {
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Port=viele\n");
    }
    ::chown(QFile::encodeName(ini).constData(), anna.uid, anna.uid);
    QProcess h;
    anna.start(h, bin() + QStringLiteral("/kvHTTPServer"), {QStringLiteral("--config"), ini}, bin());
    const TRun service = finish(h, 60000);
    EXPECT_EQ(service.status, 1) << service.err.toStdString();
    EXPECT_TRUE(service.err.contains(QStringLiteral("Port"))) << service.err.toStdString();

    // no laboratory's file: the first start writes the user's own, nothing beside the programs
    ASSERT_TRUE(QFile::remove(conf()));
    const LabUser ben(base(), 61002);
    {
        QProcess k;
        ben.start(k, bin() + QStringLiteral("/Korvanel"), {}, bin());
        const TIdle r = untilIdle(k, ben.database());
        EXPECT_TRUE(r.opened) << r.err.toStdString();
        EXPECT_TRUE(r.running) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(QStringLiteral("terminate called"))) << r.err.toStdString();
    }
    EXPECT_TRUE(QFileInfo::exists(ben.ownFile()));
    EXPECT_FALSE(QFileInfo::exists(conf()));
}

// Installed under root's umask 077, the folders are still open to every user: no "Permission
// denied" without a word from the program.
TEST_F(Installation, FoldersAreOpenToEveryUserWhateverRootsUmask)
{
    QStringList folders{root_->filePath(QStringLiteral("opt")), bin()};
    for (QDirIterator it(bin(), QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories); it.hasNext();)
        folders << it.next();
    ASSERT_GT(folders.size(), 2);
    for (const QString &folder : folders) {
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0) << folder.toStdString();
        EXPECT_EQ(st.st_mode & 0777, 0755u) << folder.toStdString();
    }
    for (QDirIterator it(bin(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        const QString file = it.next();
        if (file == conf())
            continue;
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & S_IROTH, unsigned(S_IROTH)) << file.toStdString();
    }
    // a user outside the laboratory's group runs the programs
    LabUser carl(base(), 61005);
    carl.member = false;
    QProcess b;
    carl.start(b, bin() + QStringLiteral("/Brevikon"), {QStringLiteral("-i")}, bin());
    const TRun own = finish(b, 60000);
    EXPECT_EQ(own.status, 0) << own.err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(carl.ownFile()));
}

// A nested prefix that does not exist yet: every folder the installation makes on its way is
// opened, so that a user outside the laboratory's group runs the programs. Under a folder that was
// there already and is closed to others, the installation names that folder.
TEST_F(Installation, ANestedPrefixIsOpenedAllTheWay)
{
    QTemporaryDir top(QDir::tempPath() + QStringLiteral("/kv-install-XXXXXX"));
    ::chmod(QFile::encodeName(top.path()).constData(), 0755);
    const QString prefix = top.filePath(QStringLiteral("srv/lab/korvanel"));
    QString out;
    ASSERT_TRUE(install(prefix, out)) << out.toStdString();
    EXPECT_FALSE(out.contains(QStringLiteral("closed to other users"))) << out.toStdString();
    for (const char *folder : {"srv", "srv/lab", "srv/lab/korvanel", "srv/lab/korvanel/bin"}) {
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(top.filePath(QLatin1String(folder))).constData(), &st), 0) << folder;
        EXPECT_EQ(st.st_mode & 0777, 0755u) << folder;
    }
    LabUser carl(base(), 61006);
    carl.member = false;
    QProcess b;
    carl.start(b, prefix + QStringLiteral("/bin/Brevikon"), {QStringLiteral("-i")}, prefix + QStringLiteral("/bin"));
    const TRun own = finish(b, 60000);
    EXPECT_EQ(own.status, 0) << own.err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(carl.ownFile()));

    const QString closed = top.filePath(QStringLiteral("closed"));
    ASSERT_TRUE(QDir().mkpath(closed));
    ::chmod(QFile::encodeName(closed).constData(), 0700);
    ASSERT_TRUE(install(closed + QStringLiteral("/lab/korvanel"), out)) << out.toStdString();
    EXPECT_TRUE(out.simplified().contains(QStringLiteral("The folder %1 is closed to other users").arg(closed))) << out.toStdString();
}

// Root tries Korvanel before he runs "Brevikon -i": that start writes root's own file, not the
// laboratory's in a form its members cannot read, so Brevikon writes the laboratory's as the
// README says and a member then starts. A laboratory's file that a member cannot read names
// what is wrong: its owner and rights, or the group he is not in.
TEST_F(Installation, RootsFirstStartLeavesTheLaboratorysFileToBrevikon)
{
    const QString rootDatabase = root_->filePath(QStringLiteral("root/data/Halvorsted/Korvanel/Korvanel.fdb"));
    {
        QProcess k;
        k.setProcessEnvironment(rootEnvironment());
        k.start(bin() + QStringLiteral("/Korvanel"), {});
        const TIdle r = untilIdle(k, rootDatabase);
        EXPECT_TRUE(r.opened) << r.err.toStdString();
    }
    EXPECT_TRUE(QFileInfo::exists(root_->filePath(QStringLiteral("root/config/Halvorsted/Korvanel/Korvanel.ibconf"))));
    EXPECT_FALSE(QFileInfo::exists(conf())) << "the laboratory's file is Brevikon's to write";

    const TRun setup = asRoot(QStringLiteral("Brevikon"), {QStringLiteral("-i")});
    ASSERT_EQ(setup.status, 0) << setup.err.toStdString();
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(conf()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(ListValue(hvsIBConfigFile::ReadLines(conf()), QStringLiteral("DATABASE")),
              QStringLiteral("%LOCALAPPDATA%/Halvorsted/Korvanel/Korvanel.fdb"));
    const LabUser dora(base(), 61006);
    {
        QProcess k;
        dora.start(k, bin() + QStringLiteral("/Korvanel"), {}, bin());
        const TIdle r = untilIdle(k, dora.database());
        EXPECT_TRUE(r.opened) << r.err.toStdString();
        EXPECT_TRUE(r.running) << r.err.toStdString();
    }

    // the messages of a file a user cannot read
    const struct {
        const char *what;
        bool rootsOwn; // the file as an older root's start left it
        bool member;
        const char *says;
        const char *saysNot;
    } cases[] = {{"root's own form", true, true, "Eigentümer root, Gruppe root, Rechte 0600", "gehört ihr nicht an"},
                 {"outside the group", false, false, "gehört ihr nicht an", "--force"}};
    const QStringList laboratory = hvsIBConfigFile::ReadLines(conf());
    uid_t uid = 61007;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.rootsOwn)
            hvsIBConfigFile::SaveLines(conf(), laboratory);
        LabUser user(base(), uid++);
        user.member = c.member;
        QProcess k;
        user.start(k, bin() + QStringLiteral("/Korvanel"), {}, bin());
        const TIdle r = untilIdle(k, QString(), QStringLiteral("Verbindungsdatei"));
        EXPECT_TRUE(r.err.contains(conf())) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says))) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(QString::fromUtf8(c.saysNot))) << r.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(user.database()));
        ASSERT_TRUE(QFile::remove(conf()));
        ASSERT_EQ(asRoot(QStringLiteral("Brevikon"), {QStringLiteral("-i")}).status, 0);
    }
}

// Without a runtime folder (su, ssh, cron) the engine's lock folder is one below the user's home
// that nobody else can take; a name in /tmp that someone laid first does not stop him. Where the
// folder is not his, the message names it and its owner.
TEST_F(Installation, TheEnginesLockFolderIsTheUsersOwn)
{
    ASSERT_EQ(asRoot(QStringLiteral("Brevikon"), {QStringLiteral("-i")}).status, 0);
    LabUser emil(base(), 61010);
    emil.env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    // a temporary folder of his own stands for the machine's /tmp
    const QString tmp = emil.home + QStringLiteral("/tmp");
    QDir().mkpath(tmp);
    ::chown(QFile::encodeName(tmp).constData(), emil.uid, emil.uid);
    emil.env.insert(QStringLiteral("TMPDIR"), tmp);
    // what another user of the machine made there first, under the name a start took before
    const QString squatted = tmp + QStringLiteral("/firebird-%1").arg(emil.uid);
    ASSERT_TRUE(QDir().mkpath(squatted));
    ::chown(QFile::encodeName(squatted).constData(), 61999, 61999);
    ::chmod(QFile::encodeName(squatted).constData(), 0700);
    {
        QProcess k;
        emil.start(k, bin() + QStringLiteral("/Korvanel"), {}, bin());
        const TIdle r = untilIdle(k, emil.database());
        EXPECT_TRUE(r.opened) << r.err.toStdString();
        EXPECT_TRUE(r.running) << r.err.toStdString();
    }
    const QString own = emil.home + QStringLiteral("/.cache/Halvorsted/firebird");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(own).constData(), &st), 0);
    EXPECT_EQ(st.st_uid, emil.uid);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // his own place, taken by someone else: the message names it and whose it is
    QDir(own).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(own));
    ::chown(QFile::encodeName(own).constData(), 61999, 61999);
    QProcess k;
    emil.start(k, bin() + QStringLiteral("/Korvanel"), {}, bin());
    const TIdle r = untilIdle(k, QString(), QStringLiteral("Sperrordner"));
    EXPECT_TRUE(r.err.contains(QStringLiteral("Sperrordner \"%1\"").arg(own))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("61999"))) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains(QStringLiteral("operating system directive"))) << r.err.toStdString();
}

// A first start killed before its database was made leaves an empty file: the next start makes
// the database anew. An empty DATABASE line of the user's own file is named with that file.
TEST_F(Installation, AnEmptyDatabaseFileOrNameStrandsNobody)
{
    ASSERT_EQ(asRoot(QStringLiteral("Brevikon"), {QStringLiteral("-i")}).status, 0);
    const LabUser fritz(base(), 61011);
    QDir().mkpath(QFileInfo(fritz.database()).absolutePath());
    {
        QFile empty(fritz.database());
        ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    }
    for (QString d = QFileInfo(fritz.database()).absolutePath(); d.startsWith(fritz.home + QStringLiteral("/data"));
         d = QFileInfo(d).absolutePath())
        ::chown(QFile::encodeName(d).constData(), fritz.uid, fritz.uid);
    ::chown(QFile::encodeName(fritz.database()).constData(), fritz.uid, fritz.uid);
    {
        QProcess k;
        fritz.start(k, bin() + QStringLiteral("/Korvanel"), {}, bin());
        const TIdle r = untilIdle(k, fritz.database());
        EXPECT_TRUE(r.opened) << r.err.toStdString();
        EXPECT_TRUE(r.running) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(QStringLiteral("O_CREAT"))) << r.err.toStdString();
    }
    EXPECT_GT(QFileInfo(fritz.database()).size(), 0);

    QProcess b;
    fritz.start(b, bin() + QStringLiteral("/Brevikon"), {QStringLiteral("-i")}, bin());
    ASSERT_EQ(finish(b, 60000).status, 0);
    QStringList lines = hvsIBConfigFile::ReadLines(fritz.ownFile());
    lines.removeIf([](const QString &l) { return l.startsWith(QLatin1String("DATABASE=")); });
    {
        QFile f(fritz.ownFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write((lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\nDATABASE=\r\n")).toLatin1());
    }
    QProcess k;
    fritz.start(k, bin() + QStringLiteral("/Korvanel"), {}, bin());
    const TIdle r = untilIdle(k, QString(), QStringLiteral("nennt keine Datenbank"));
    EXPECT_TRUE(r.err.contains(fritz.ownFile())) << r.err.toStdString();
}

// After an upgrade refused on the laboratory's server database, the next user is told the backup
// the first one's start made, and no second backup is made of what the refused upgrade left.
class InstallationOnServer : public Installation {};

TEST_F(InstallationOnServer, RefusedUpgradeNamesTheFirstBackupToTheNextUser)
{
    KV_REQUIRE_SERVER_OR_SKIP();
    kvtest::FbDatabase f(kvtest::FbMode::Server);
    const QString path = f.siblingPath(QStringLiteral("labor"));
    {
        kvtest::ProductDb p(f, path);
        ASSERT_EQ(p.open(), iboNewFile);
        // an older script, and rows that the unique index it lacks cannot take
        p.exec(QStringLiteral("drop index IDX_KV_WEB_NAME"));
        p.exec(QStringLiteral("insert into KV_ADRESSE(ID,KURZ,JOB) values(9901,'Hof Brandt',0)"));
        p.exec(QStringLiteral("insert into KV_WEB(ID,ADRESSE,NAME,PASSWORT) values(9901,9901,'brandt',0)"));
        p.exec(QStringLiteral("insert into KV_WEB(ID,ADRESSE,NAME,PASSWORT) values(9902,9901,'brandt',0)"));
        p.exec(QStringLiteral("update HVS$UPDATE set SQL='alt', DATUM='2001-01-01' where ID=0"));
        p.tr.commitIfActive();
        p.db.close();
    }
    // the administrator's defaults: the laboratory's server database
    kv::fb::Database probe;
    f.configure(probe, path);
    {
        QFile dat(bin() + QStringLiteral("/Brevikon.dat"));
        ASSERT_TRUE(dat.open(QIODevice::WriteOnly | QIODevice::Truncate));
        dat.write(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Brevikon Name=\"Korvanel.ibconf\">"
                                 "<Default SERVER=\"%1\" DATABASE=\"%2\" USER_NAME=\"%3\" PASSWORD=\"%4\"/></Brevikon>\n")
                      .arg(f.serverPrefix(), path, probe.userName(), probe.password())
                      .toUtf8());
    }
    const TRun setup = asRoot(QStringLiteral("Brevikon"), {QStringLiteral("-i")});
    ASSERT_EQ(setup.status, 0) << setup.err.toStdString();

    const QString wayBack = QStringLiteral("Vor der Anpassung wurde die Datenbank gesichert:\n");
    auto refusedFor = [&](const LabUser &user) {
        QProcess k;
        user.start(k, bin() + QStringLiteral("/Korvanel"), {}, bin());
        const TIdle r = untilIdle(k, QString(), QStringLiteral("und starten Sie das Programm dann erneut"));
        EXPECT_TRUE(r.running) << "waits at its message: " << r.err.toStdString();
        // the server sees the ended client go a moment later
        probe.open();
        for (int i = 0; i < 100; ++i) {
            kv::fb::Transaction t(probe, "test", "t");
            const int others = kv::fb::Statement(probe, t, QStringLiteral("select count(*) from MON$ATTACHMENTS where "
                                                                          "MON$SYSTEM_FLAG = 0 and MON$ATTACHMENT_ID <> CURRENT_CONNECTION"))
                                   .scalar()
                                   .toInt();
            t.commit();
            if (others == 0)
                break;
            QThread::msleep(100);
        }
        probe.close();
        const qsizetype at = r.err.indexOf(wayBack);
        return at < 0 ? QString() : r.err.mid(at + wayBack.size()).section(QLatin1Char('\n'), 0, 0);
    };
    const LabUser anna(base(), 61003);
    const QString backup = refusedFor(anna);
    ASSERT_FALSE(backup.isEmpty());
    EXPECT_TRUE(backup.startsWith(anna.home + QStringLiteral("/Documents/Korvanel_vor_Anpassung_"))) << backup.toStdString();
    EXPECT_TRUE(QFileInfo(backup).isFile());

    const LabUser ben(base(), 61004);
    EXPECT_EQ(refusedFor(ben), backup);
    EXPECT_TRUE(QDir(ben.home + QStringLiteral("/Documents")).entryList(QDir::Files).isEmpty())
        << "no safety backup of the half-upgraded database";
}

} // namespace

#endif

/*
 * Reads and writes connection files, lists of NAME=value lines that say which Firebird server,
 * database, user and password to use. LoadFromFile gets the lines from the file or builds
 * defaults, LoadFromList derives the fields from them, and DB_URL and SetParams turn the fields
 * into what a connection needs. Port and client library path are not in the file but are looked up
 * on the machine. CommandParameter swaps the file name, so it has to run before loading. Separate
 * routines scramble passwords, save files for one user or for the laboratory's group, and choose
 * the embedded engine's lock folder.
 */
#include "connection/hvsIBConfigFile.h"

#include "connection/hvs_XmlObjects.h"
#include "foundation/kv_secret_file.h"
#include "platform/core/kv_ansi.h"
#include "platform/core/kv_error.h"
#include "platform/core/kv_folders.h"
#include "platform/core/kv_lines.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSysInfo>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef KV_LAB_GROUP
// Used when the build sets no group; at run time the environment variable of the same name goes
// before it, see LaboratoryGroup.
#define KV_LAB_GROUP "korvanel"
#endif

namespace {

// ListValue compares names without regard to case, so "Instance=hvs" in a file is found under
// INSTANCE.
const QString kKeyServer = QStringLiteral("SERVER");
const QString kKeyInstance = QStringLiteral("INSTANCE");
const QString kKeyDatabase = QStringLiteral("DATABASE");
const QString kKeyUser = QStringLiteral("USER_NAME");
const QString kKeyPassword = QStringLiteral("PASSWORD");
const QString kKeyIsKey = QStringLiteral("isKey");
const QString kKeyFirebird = QStringLiteral("FIREBIRD");
// Stands for the system's own Firebird and is assumed wherever no instance is named.
const QString kDefaultInstance = QStringLiteral("DefaultInstance");

// Shared by every program that reads or writes a connection file; changing it makes existing
// scrambled passwords unreadable.
const char kScrambleKey[] = "Tq7Vn2Rk9Ls";
// Both password loops wrap their key index at the literal 11; a key of another length has to
// change there too, or characters go unused or are read past the end.
static_assert(sizeof kScrambleKey - 1 == 11);

// A variable that is set but empty counts as unset and gives the fallback.
QString env(const char *name, const QString &fallback = {})
{
    const char *v = std::getenv(name);
    return v && *v ? QString::fromLocal8Bit(v) : fallback;
}

// Qt knows the program's path only once an application object exists; before that the link in
// /proc is resolved.
QString executablePath()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

// Delphi's ChangeFileExt: the extension of the file-name part is replaced or added.
QString changeFileExt(const QString &path, const QString &ext)
{
    // A dot counts only behind the last slash: "/opt/kv.1/prog" becomes "/opt/kv.1/prog.fdb",
    // while "/opt/prog.bin" becomes "/opt/prog.fdb".
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return (dot > slash ? path.left(dot) : path) + ext;
}

// Keeps the trailing slash, so a file name can be appended directly; a bare file name gives an
// empty folder.
QString fileFolder(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash + 1);
}

// "$NAME" and "${NAME}" of the environment; unknown names stay as written.
QString expandEnvironment(const QString &path)
{
    // With HOME=/home/a, "$HOME/x" and "${HOME}/x" both become "/home/a/x". Inserted values are
    // not scanned again, so a "$" inside them stays.
    QString r;
    for (qsizetype i = 0; i < path.size();) {
        if (path[i] == QLatin1Char('$') && i + 1 < path.size()) {
            const bool braced = path[i + 1] == QLatin1Char('{');
            qsizetype j = i + (braced ? 2 : 1);
            const qsizetype start = j;
            // The name runs as far as letters, digits and underscores go: "$HOMEx" asks for HOMEx,
            // and only braces separate the two.
            while (j < path.size() && (path[j].isLetterOrNumber() || path[j] == QLatin1Char('_')))
                ++j;
            const QString name = path.mid(start, j - start);
            const bool closed = !braced || (j < path.size() && path[j] == QLatin1Char('}'));
            if (!name.isEmpty() && closed && qEnvironmentVariableIsSet(name.toLocal8Bit().constData())) {
                r += qEnvironmentVariable(name.toLocal8Bit().constData());
                i = j + (braced ? 1 : 0);
                continue;
            }
        }
        // An unknown, empty or unclosed name copies just the "$" and goes on with the next
        // character, so a later reference in the same path is still found.
        r += path[i++];
    }
    return r;
}

// The instances named in KV_FB_INSTANCES, in their order.
QList<QPair<QString, QString>> configuredInstances()
{
    // "hvs=/opt/fb; lab=/srv/fb" gives the pairs hvs, /opt/fb and lab, /srv/fb. Entries without
    // "=" or beginning with it are dropped; duplicates stay, and FirebirdInstanceDir takes the
    // first.
    QList<QPair<QString, QString>> r;
    for (const QString &entry : env("KV_FB_INSTANCES").split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        if (eq > 0)
            r.append({entry.left(eq).trimmed(), entry.mid(eq + 1).trimmed()});
    }
    return r;
}

QString defaultInstanceFolder()
{
    // A folder that does not exist gives an empty string, which callers take as no default
    // instance on this machine.
    const QString dir = env("KV_FB_CONF_DIR", QStringLiteral("/etc/firebird/3.0"));
    return QFileInfo(dir).isDir() ? dir : QString();
}

int hexPair(const QString &text, qsizetype pos)
{
    // Both digits are checked one by one because toInt alone would also accept a sign or a blank,
    // as in "+5". At the end of the text the pair is too short and throws as well.
    const QString pair = text.mid(pos, 2);
    bool ok = pair.size() == 2 && isxdigit(pair[0].unicode()) && isxdigit(pair[1].unicode());
    const int v = ok ? pair.toInt(&ok, 16) : 0;
    if (!ok)
        throw kv::EConvertError(QStringLiteral("'%1' ist kein gültiger Integerwert").arg(pair));
    return v;
}

} // namespace

// ---- ThvsIBConfigFile -----------------------------------------------------------------------

ThvsIBConfigFile::ThvsIBConfigFile(QObject *AOwner) : FOwner(AOwner) {}

QString ThvsIBConfigFile::DBServer_URL() const
{
    if (FDBServer.isEmpty())
        return {};
    return FDBPort.isEmpty() ? FDBServer : FDBServer + QLatin1Char('/') + FDBPort;
}

QString ThvsIBConfigFile::DB_URL() const
{
    return FDBServer.isEmpty() ? FDBName : DBServer_URL() + QLatin1Char(':') + FDBName;
}

// With cfoApplicationDir only the file name of FConfigFile counts, placed beside the program.
// Otherwise the path is taken as written, with its environment names expanded.
QString ThvsIBConfigFile::FilePath() const
{
    if (FOptions.testFlag(cfoApplicationDir))
        return kv::executableFolder() + QFileInfo(FConfigFile.trimmed()).fileName();
    return expandEnvironment(FConfigFile.trimmed());
}

QStringList ThvsIBConfigFile::DefaultList() const
{
    // The password is written scrambled, never in plain text.
    const QString password = hvsIBConfigFile::ScramblePassword(hvsIBConfigFile::DefaultSuperuserPassword());
    // ClientLibraryPath falls back to a bare library name when its folders hold none, hence the
    // check that the result exists as a file. The "#" in front of a name below switches the line
    // off, since ListValue compares the whole name.
    const bool fbclient = QFileInfo::exists(hvsIBConfigFile::ClientLibraryPath(QString()));
    return {QStringLiteral("SERVER=127.0.0.1"),
            QStringLiteral("#Instance=hvs"),
            QStringLiteral("DATABASE=") + changeFileExt(executablePath(), QStringLiteral(".fdb")),
            QStringLiteral("USER_NAME=sysdba"),
            QStringLiteral("PASSWORD=") + password,
            QStringLiteral("isKey=JA"),
            fbclient ? QStringLiteral("Firebird=JA") : QStringLiteral("#Firebird=JA")};
}

// Returns false without touching the connection fields when no file name is set or no lines were
// obtained, for example from an empty file.
bool ThvsIBConfigFile::LoadFromFile()
{
    if (FConfigFile.trimmed().isEmpty())
        return false;
    const QString path = FilePath();
    QStringList list;
    if (QFileInfo::exists(path)) {
        list = hvsIBConfigFile::ReadLines(path);
    } else if (FCreateDefaultFile) {
        // The defaults are used for this run even when the folder is missing and they cannot be
        // saved.
        list = DefaultList();
        if (QFileInfo(fileFolder(path)).isDir())
            hvsIBConfigFile::SaveLines(path, list);
    }
    if (list.isEmpty())
        return false;
    LoadFromList(list);
    FNotice.clear();
    // Asked again because SaveLines may just have created the file. The database name is checked
    // against the files on disk only here, not in LoadFromList.
    if (QFileInfo::exists(path))
        FDBName = hvsIBConfigFile::ExistingDatabaseName(path, FDBServer, FDBName, &FNotice);
    // Has to follow LoadFromList, which sets the flag to true.
    FUseCache = false;
    return true;
}

// Missing names read as empty strings, so a list without SERVER leads to a URL with the database
// path alone.
void ThvsIBConfigFile::LoadFromList(const QStringList &L)
{
    using hvsIBConfigFile::ListValue;
    FDBServer = ListValue(L, kKeyServer);
    FDBName = hvsIBConfigFile::ExpandUserFolders(ListValue(L, kKeyDatabase));
    const QString instance = ListValue(L, kKeyInstance);
    // without an instance the server is the system's own Firebird, whose port its administrator
    // may have moved in its firebird.conf
    FDBPort = hvsIBConfigFile::InstancePort(instance.isEmpty() ? kDefaultInstance : instance);
    if (FOptions.testFlag(cfoUseUser)) {
        FUserName = ListValue(L, kKeyUser);
        if (FOptions.testFlag(cfoUsePassword)) {
            // Only isKey=JA, in any case, marks the password as scrambled; with another value or
            // none it is taken as it stands. A damaged scrambled password throws out of this
            // method.
            const QString pw = ListValue(L, kKeyPassword);
            FPassword = ListValue(L, kKeyIsKey).toLower() == QLatin1String("ja")
                            ? hvsIBConfigFile::UnscramblePassword(pw)
                            : pw;
        }
    } else {
        FUserName.clear();
        FPassword.clear();
    }
    // Both choices of the former client libraries come down to the system's fbclient.
    FLibraryName = ListValue(L, kKeyFirebird).toUpper() == QLatin1String("JA")
                       ? hvsIBConfigFile::ClientLibraryPath(instance)
                       : hvsIBConfigFile::ClientLibraryPath(QString());
    FUseCache = true;
}

bool ThvsIBConfigFile::CommandParameter(const QStringList &Arguments)
{
    if (!FOptions.testFlag(cfoCommandParameter) || FConfigFile.isEmpty())
        return false;
    // Starts behind the program name and stops one short of the end, so a final "-ibConf" without
    // a value is ignored.
    for (qsizetype i = 1; i + 1 < Arguments.size(); ++i) {
        if (Arguments[i].compare(QLatin1String("-ibConf"), Qt::CaseInsensitive) == 0) {
            // The folder of the present file stays and the extension is forced:
            // "/etc/kv/main.ibconf" with "-ibConf test" becomes "/etc/kv/test.ibconf".
            FConfigFile = fileFolder(FConfigFile) + changeFileExt(Arguments[i + 1], QStringLiteral(".ibconf"));
            return true;
        }
    }
    return false;
}

bool ThvsIBConfigFile::CommandParameter() { return CommandParameter(QCoreApplication::arguments()); }

// SetListValue drops entries with an empty value, so without a user no blank user_name or password
// is passed on, and old ones in Params are removed.
void ThvsIBConfigFile::SetParams(QStringList &Params) const
{
    hvsIBConfigFile::SetListValue(Params, QStringLiteral("user_name"), FUserName);
    hvsIBConfigFile::SetListValue(Params, QStringLiteral("lc_ctype"), FCharSet);
    hvsIBConfigFile::SetListValue(Params, QStringLiteral("password"), FPassword);
}

// ---- routines -------------------------------------------------------------------------------

namespace hvsIBConfigFile {

QString FirebirdInstanceDir(const QString &Instance)
{
    QString name = Instance.trimmed();
    if (name.isEmpty())
        name = kDefaultInstance;
    QString dir;
    // Kept apart from dir because an entry may name an empty folder: "DefaultInstance=" still
    // counts as configured and keeps the system folder from being used.
    bool found = false;
    for (const auto &i : configuredInstances())
        if (i.first.compare(name, Qt::CaseInsensitive) == 0) {
            dir = i.second;
            found = true;
            break;
        }
    if (!found && name.compare(kDefaultInstance, Qt::CaseInsensitive) == 0)
        dir = defaultInstanceFolder();
    return kv::withTrailingSlash(dir.trimmed());
}

QString ClientLibraryPath(const QString &)
{
    // Searched once per process and then remembered; a library installed later is noticed after a
    // restart.
    static const QString path = [] {
        const QString lib = QStringLiteral("libfbclient.so.2");
        QStringList dirs;
        // The architecture the program was built for, not that of the machine: a 32-bit program on
        // a 64-bit system needs the 32-bit library.
        const QString arch = QSysInfo::buildCpuArchitecture();
        if (arch == QLatin1String("x86_64"))
            dirs << QStringLiteral("/usr/lib/x86_64-linux-gnu");
        else if (arch == QLatin1String("arm64"))
            dirs << QStringLiteral("/usr/lib/aarch64-linux-gnu");
        else if (arch == QLatin1String("i386"))
            dirs << QStringLiteral("/usr/lib/i386-linux-gnu");
        dirs << QStringLiteral("/usr/lib64") << QStringLiteral("/usr/lib") << QStringLiteral("/usr/local/lib");
        for (const QString &d : dirs)
            if (QFileInfo::exists(d + QLatin1Char('/') + lib))
                return d + QLatin1Char('/') + lib;
        return lib; // left to the system's library search
    }();
    return path;
}

// An empty result means no port is known, and DBServer_URL then leaves it out. The first matching
// line decides.
QString InstancePort(const QString &Instance)
{
    if (Instance.isEmpty())
        return {};
    const QString dir = FirebirdInstanceDir(Instance);
    if (dir.isEmpty() || !QFileInfo::exists(dir + QStringLiteral("firebird.conf")))
        return {};
    // As Firebird reads its file: blanks around "=" (Debian writes "RemoteServicePort = 3050"),
    // "#" starts a comment, also after the value.
    for (const QString &line : ReadLines(dir + QStringLiteral("firebird.conf"))) {
        // Without a "#" indexOf gives -1, and left(-1) returns the whole line. "RemoteServicePort
        // = 3051 # lab" yields "3051", while a line beginning with "#" becomes empty and is passed
        // over.
        const QString text = line.left(line.indexOf(QLatin1Char('#')));
        const qsizetype eq = text.indexOf(QLatin1Char('='));
        if (eq > 0 && text.left(eq).trimmed().compare(QLatin1String("RemoteServicePort"), Qt::CaseInsensitive) == 0)
            return text.mid(eq + 1).trimmed();
    }
    return {};
}

// The system's instance comes first, unless the configuration names it itself; then it keeps its
// place there and is not listed twice.
void FirebirdInstances(QStringList &List)
{
    List.clear();
    const auto configured = configuredInstances();
    const bool defaultConfigured = std::any_of(configured.cbegin(), configured.cend(), [](const auto &i) {
        return i.first.compare(kDefaultInstance, Qt::CaseInsensitive) == 0;
    });
    if (!defaultConfigured && !defaultInstanceFolder().isEmpty())
        List.append(kDefaultInstance);
    for (const auto &i : configured)
        List.append(i.first);
}

QString ScramblePassword(const QString &Text)
{
    if (Text.isEmpty())
        return {};
    const QByteArray plain = kv::toAnsi(Text);
    // The random start value is written as the first pair, so one password gives different texts.
    // UnscramblePassword needs it to undo the first character; n characters take 2 + 2n digits.
    int a = int(QRandomGenerator::global()->bounded(256));
    QString r = QStringLiteral("%1").arg(a, 2, 16, QLatin1Char('0')).toUpper();
    for (qsizetype i = 0; i < plain.size(); ++i) {
        const int key = kScrambleKey[i % 11];
        // Each step adds the character to the previous output and wraps at 255: previous 200 and
        // character 100 give 300 % 255 = 45, which is then combined with the key.
        a = ((a + quint8(plain[i])) % 255) ^ key;
        r += QStringLiteral("%1").arg(a, 2, 16, QLatin1Char('0')).toUpper();
    }
    return r;
}

QString UnscramblePassword(const QString &Text)
{
    if (Text.isEmpty())
        return {};
    int prev = hexPair(Text, 0);
    QByteArray plain;
    qsizetype p = 2;
    int k = 0;
    // At least one pair must follow the start value, so a text of two digits throws. A single
    // digit left over at the end is ignored.
    do {
        const int b = hexPair(Text, p);
        const int c = b ^ kScrambleKey[k];
        // Undoes the wrap: with 200 before and 45 now, 45 - 200 + 255 gives back 100; without a
        // wrap the plain difference is enough.
        plain += char(prev < c ? c - prev : c - prev + 255);
        prev = b;
        p += 2;
        k = (k + 1) % 11;
    } while (Text.size() > p + 1);
    return kv::fromAnsi(plain);
}

QString DefaultSuperuserPassword() { return env("KV_FB_PASSWORD", QStringLiteral("quillfern")); }

// The first match wins, and the value may itself contain "=". Names are not trimmed, so "SERVER
// =x" is not found. A missing name and an empty value look the same to the caller.
QString ListValue(const QStringList &L, const QString &Name)
{
    for (const QString &line : L) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq >= 0 && QStringView(line).left(eq).compare(Name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return {};
}

// Changes the first match only and writes the name in the caller's spelling; an empty value
// removes the line or adds none.
void SetListValue(QStringList &L, const QString &Name, const QString &Value)
{
    for (qsizetype i = 0; i < L.size(); ++i) {
        const qsizetype eq = L[i].indexOf(QLatin1Char('='));
        if (eq >= 0 && QStringView(L[i]).left(eq).compare(Name, Qt::CaseInsensitive) == 0) {
            if (Value.isEmpty())
                L.removeAt(i);
            else
                L[i] = Name + QLatin1Char('=') + Value;
            return;
        }
    }
    if (!Value.isEmpty())
        L.append(Name + QLatin1Char('=') + Value);
}

// Only the file name of Name is used; a folder in it is dropped, here and in LaboratoryConfigFile.
QString UserConfigFile(const QString &Name)
{
    return kv::specialFolder(kv::SpecialFolder::RoamingAppData) + QStringLiteral("/Halvorsted/Korvanel/")
           + QFileInfo(Name).fileName();
}

QString LaboratoryConfigFile(const QString &Name) { return kv::executableFolder() + QFileInfo(Name).fileName(); }

// The user's own file goes before the laboratory's; empty when neither exists.
QString FindConfigFile(const QString &Name)
{
    for (const QString &path : {UserConfigFile(Name), LaboratoryConfigFile(Name)})
        if (QFileInfo::exists(path))
            return path;
    return {};
}

QString ExpandUserFolders(const QString &Path)
{
    // Paths without the placeholder come back unchanged, backslashes included; only expanded ones
    // are converted and cleaned.
    if (!Path.contains(LocalAppDataPlaceholder, Qt::CaseInsensitive))
        return Path;
    QString r = Path;
    r.replace(LocalAppDataPlaceholder, kv::specialFolder(kv::SpecialFolder::LocalAppData), Qt::CaseInsensitive);
    // written on Windows with backslashes
    r.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QDir::cleanPath(r);
}

QString LaboratoryGroup() { return env("KV_LAB_GROUP", QStringLiteral(KV_LAB_GROUP)); }

void SaveLaboratoryLines(const QString &FileName, const QStringList &L)
{
    const QString group = LaboratoryGroup();
    // Looked up before anything is written, so a missing group leaves no new file behind.
    const struct group *g = ::getgrnam(group.toLocal8Bit().constData());
    if (!g)
        throw kv::Exception(QStringLiteral("Datei \"%1\" kann nicht erstellt werden. Die Gruppe \"%2\" der Nutzer des "
                                           "Labors fehlt (anlegen mit \"groupadd --system %2\").")
                                .arg(FileName, group));
    // Copied at once, because getgrnam returns storage that a later group look-up may overwrite.
    const gid_t gid = g->gr_gid;
    SaveLines(FileName, L);
    // created owner-only with the password in it; only then opened to the group
    const QByteArray name = QFile::encodeName(FileName);
    // The owner stays (-1). The group is changed before the mode, so the read permission goes to
    // the laboratory's group and not to the one the file was created with. The result is mode
    // 0640.
    if (::chown(name.constData(), uid_t(-1), gid) != 0 || ::chmod(name.constData(), S_IRUSR | S_IWUSR | S_IRGRP) != 0)
        throw kv::Exception(QStringLiteral("Die Datei \"%1\" kann der Gruppe \"%2\" nicht zugeordnet werden. %3")
                                .arg(FileName, group, QString::fromLocal8Bit(std::strerror(errno))));
}

namespace {

// stat follows links, so a link to a folder of this user is accepted here; EmbeddedLockFolder
// checks the last folder itself with lstat.
bool ownedByMe(const QString &folder)
{
    struct stat st{};
    return !folder.isEmpty() && ::stat(QFile::encodeName(folder).constData(), &st) == 0 && S_ISDIR(st.st_mode)
           && st.st_uid == ::geteuid();
}

} // namespace

QString UserName(uid_t Uid)
{
    const struct passwd *pw = ::getpwuid(Uid);
    // A user id without an account is shown as its number, so messages can still name an owner.
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QString::number(Uid);
}

QString EmbeddedLockFolder()
{
    QString folder;
    if (const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR"); ownedByMe(runtime)) {
        folder = runtime + QStringLiteral("/firebird");
    } else {
        // su, ssh and cron leave no runtime folder: his home is a place nobody else can take
        QString home = qEnvironmentVariable("HOME");
        // HOME may still name another user's folder after su; then the account's entry in the user
        // database decides.
        if (!ownedByMe(home)) {
            const struct passwd *pw = ::getpwuid(::geteuid());
            home = pw ? QString::fromLocal8Bit(pw->pw_dir) : QString();
        }
        if (home.isEmpty())
            throw kv::Exception(QStringLiteral("Für den Nutzer \"%1\" ist kein Heimatordner bekannt; der eingebettete "
                                               "Datenbankserver braucht dort seinen Sperrordner.").arg(UserName(::geteuid())));
        // Makes the parents only. The last folder is left to mkdir below, which creates it for the
        // owner alone.
        QDir().mkpath(home + QStringLiteral("/.cache/Halvorsted"));
        folder = home + QStringLiteral("/.cache/Halvorsted/firebird");
    }
    const QByteArray path = QFile::encodeName(folder);
    // A folder that already exists is fine at this point; the checks below look at what is really
    // there, whoever made it.
    if (::mkdir(path.constData(), S_IRWXU) != 0 && errno != EEXIST)
        throw kv::Exception(QStringLiteral("Der Sperrordner \"%1\" des eingebetteten Datenbankservers kann nicht angelegt "
                                           "werden: %2").arg(folder, QString::fromLocal8Bit(std::strerror(errno))));
    struct stat st{};
    // lstat and not stat: it describes the link itself, which the next check needs to see.
    if (::lstat(path.constData(), &st) != 0)
        throw kv::Exception(QStringLiteral("Der Sperrordner \"%1\" des eingebetteten Datenbankservers ist nicht "
                                           "zugänglich: %2").arg(folder, QString::fromLocal8Bit(std::strerror(errno))));
    // a link is refused whoever laid it: the engine would keep its locks where it points
    if (S_ISLNK(st.st_mode))
        throw kv::Exception(QStringLiteral("Der Sperrordner \"%1\" des eingebetteten Datenbankservers ist kein Ordner, "
                                           "sondern ein Verweis auf \"%2\"; er muss entfernt werden, bevor die "
                                           "Datenbank geöffnet werden kann.")
                                .arg(folder, QFile::symLinkTarget(folder)));
    if (!S_ISDIR(st.st_mode))
        throw kv::Exception(QStringLiteral("Der Sperrordner \"%1\" des eingebetteten Datenbankservers ist kein Ordner, "
                                           "sondern eine Datei; sie muss entfernt werden, bevor die Datenbank geöffnet "
                                           "werden kann.").arg(folder));
    if (st.st_uid != ::geteuid())
        throw kv::Exception(QStringLiteral("Der Sperrordner \"%1\" des eingebetteten Datenbankservers gehört dem Nutzer "
                                           "\"%2\", nicht \"%3\"; er muss entfernt werden, bevor die Datenbank "
                                           "geöffnet werden kann.")
                                .arg(folder, UserName(st.st_uid), UserName(::geteuid())));
    return folder;
}

void PrepareEmbeddedEngine()
{
    // A folder set from outside is kept, and EmbeddedLockFolder is then not called at all. This
    // has to run before the engine is loaded and reads the variable.
    if (!qEnvironmentVariableIsSet("FIREBIRD_LOCK"))
        qputenv("FIREBIRD_LOCK", QFile::encodeName(EmbeddedLockFolder()));
}

QStringList ReadLines(const QString &FileName) { return kv::splitLines(hvs_XmlObjects::ReadTextFile(FileName)); }

// "Müller.fdb" saved as UTF-8 reads as "MÃ¼ller.fdb" in Windows-1252, so a database may exist
// under the second name. That name is returned only when it exists and Name does not; when both
// exist, Name stays and Notice says so.
QString ExistingDatabaseName(const QString &FileName, const QString &Server, const QString &Name, QString *Notice)
{
    if (Notice)
        Notice->clear();
    // a server elsewhere has its files there, not here
    const QString server = Server.section(QLatin1Char('/'), 0, 0).trimmed().toLower();
    if (!server.isEmpty() && server != QLatin1String("127.0.0.1") && server != QLatin1String("localhost") && server != QLatin1String("::1"))
        return Name;
    if (Name.isEmpty())
        return Name;
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly))
        return Name;
    QByteArray bytes = f.readAll();
    // Read as Windows-1252, the mark would become three characters in front of the first line's
    // name, and ListValue would miss a DATABASE there.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    // read as UTF-8, the name may be one a program that read the file as Windows-1252 made
    if (kv::decodeText(bytes).encoding != kv::TextEncoding::Utf8)
        return Name;
    const QString other = ExpandUserFolders(ListValue(kv::splitLines(kv::fromAnsi(bytes)), kKeyDatabase));
    if (other.isEmpty() || other == Name)
        return Name;
    struct stat st{};
    const bool otherThere = ::lstat(QFile::encodeName(other).constData(), &st) == 0;
    // This look-up has to come after the one for the other name, because the ENOENT test below
    // reads the errno it leaves.
    if (::lstat(QFile::encodeName(Name).constData(), &st) == 0) {
        // which of the two holds the laboratory's work nobody but its administrator can tell
        if (otherThere && Notice)
            *Notice = QStringLiteral("Die Verbindungsdatei \"%1\" nennt die Datenbank \"%2\"; sie wurde geöffnet. Es gibt "
                                     "aber auch die Datenbank \"%3\": unter diesem Namen liest sich derselbe Eintrag, wenn "
                                     "die Datei als Windows-1252 statt als UTF-8 gelesen wird, und ein früherer Start kann "
                                     "sie so angelegt und darin gearbeitet haben. Der Administrator muss entscheiden, "
                                     "welche der beiden die Daten des Labors hält.")
                          .arg(FileName, Name, other);
        return Name;
    }
    // a folder this user may not search hides the file rather than lacking it
    if (errno != ENOENT)
        return Name;
    return otherThere ? other : Name;
}

void SaveLines(const QString &FileName, const QStringList &L)
{
    QByteArray bytes;
    for (const QString &l : L) {
        // "NAME=" without a value is left out, since ListValue gives an empty string for a missing
        // line too. Lines beginning with "=" are kept.
        if (l.endsWith(QLatin1Char('=')) && !l.startsWith(QLatin1Char('=')))
            continue;
        bytes += kv::toAnsi(l) + "\r\n";
    }
    // It holds the database password.
    try {
        kv::writeOwnerOnlyFile(FileName, bytes);
    } catch (const kv::Exception &e) {
        // Thrown anew so that the message names the file as well as the cause.
        throw kv::Exception(QStringLiteral("Datei \"%1\" kann nicht erstellt werden. %2").arg(FileName, e.message()));
    }
}

} // namespace hvsIBConfigFile

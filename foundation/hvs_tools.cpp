/*
 * Wraps file search, temporary files, version texts, environment variables, child processes and
 * saved window places in free functions that keep no state between calls, apart from a few
 * constant values built once. Results go back as return values or into lists and structures the
 * caller owns. Failures are reported in different ways: some functions raise EInOutError or
 * EOSError, others answer with false, -1 or an empty text. Paths are joined by plain
 * concatenation, so folder texts need their trailing '/' from IncludeSlash() or the kv helpers.
 */
#include "foundation/hvs_tools.h"
#include "platform/core/kv_syserror.h"

#include "foundation/Hvs_ini.h"
#include "platform/core/kv_folders.h"
#include "platform/core/kv_process.h"
#include "platform/core/kv_eventpump.h"

#include "kv_build_info.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace hvs_tools {

namespace {

QString wildcard(const QString &mask)
{
    // To QDir "*.*" means names containing a dot, which would leave out a file such as "README".
    return mask == QLatin1String("*.*") ? QStringLiteral("*") : mask;
}

} // namespace

QString VersionText()
{
    return QStringLiteral(KV_VERSION_TEXT);
}

QString GetFileVersion(const QString &FileName)
{
    // /proc/self/exe links to the running executable; canonical paths on both sides make a call
    // through a symbolic link match too.
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    const QString file = QFileInfo(FileName).canonicalFilePath();
    // A missing file has an empty canonical path, so it is refused before the comparison.
    if (file.isEmpty() || file != self)
        return {};
    return QStringLiteral("%1.%2.%3.%4").arg(KV_VERSION_MAJOR).arg(KV_VERSION_MINOR).arg(KV_VERSION_PATCH).arg(0);
}

QString IncludeSlash(const QString &Path)
{
    return kv::withTrailingSlash(Path.trimmed());
}

void FindFiles(QStringList &List, const QString &Dir, const QString &Mask, bool LowerCase, bool Recursive,
               bool Clear)
{
    // Cleared here and not in FindFilesIn(), whose recursive calls would wipe the names already
    // found.
    if (Clear)
        List.clear();
    FindFilesIn(List, Dir, QString(), Mask, LowerCase, Recursive);
}

void FindFilesIn(QStringList &List, const QString &Dir, const QString &SubPath, const QString &Mask, bool LowerCase,
                 bool Recursive)
{
    // SubPath is empty or ends in '/', so it can be put directly before a file name.
    const QDir dir(IncludeSlash(Dir) + SubPath);
    // An empty Dir would otherwise make QDir search the current folder.
    if (Dir.trimmed().isEmpty() || !dir.exists())
        return;
    if (Recursive) {
        const QStringList subs =
            dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name | QDir::IgnoreCase);
        // Dir stays the same at every level and only SubPath grows: "a/" and sub-folder "b" give
        // "a/b/", and a file there is listed as "a/b/x.txt".
        for (const QString &sub : subs)
            FindFilesIn(List, Dir, IncludeSlash(SubPath + sub), Mask, LowerCase, Recursive);
    }
    const QStringList files = dir.entryList({wildcard(Mask)}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    // Lowering covers the sub-folder part too, so an entry may differ in case from the name on
    // disk.
    for (const QString &file : files)
        List.append(LowerCase ? (SubPath + file).toLower() : SubPath + file);
}

QString GetTempDir()
{
    return kv::tempFolder();
}

QString TempFileFor(const QString &Path)
{
    return GetTempDir() + QFileInfo(Path).fileName();
}

QString CreateTempFile()
{
    QTemporaryFile file(GetTempDir() + QStringLiteral("$$$XXXXXX.tmp"));
    // Without this the file would vanish when the function returns; deleting it is left to the
    // caller.
    file.setAutoRemove(false);
    if (!file.open())
        throw EInOutError(QStringLiteral("Temporäre Datei in %1 kann nicht angelegt werden: %2")
                              .arg(GetTempDir(), kv::FileErrorText(file)));
    return QFileInfo(file.fileName()).absoluteFilePath();
}

QString ExpandEnvVars(const QString &S)
{
    // At least one character is needed between the signs, so "%%" stays as written.
    static const QRegularExpression var(QStringLiteral("%([^%]+)%"));
    QString result;
    qsizetype last = 0;
    auto it = var.globalMatch(S);
    while (it.hasNext()) {
        const auto m = it.next();
        const QString name = m.captured(1);
        result += S.mid(last, m.capturedStart() - last);
        // A variable that is set but empty is replaced by nothing. The search runs over S and not
        // over the result, so a '%' inside a value is not expanded again.
        result += qEnvironmentVariableIsSet(name.toLocal8Bit().constData()) ? qEnvironmentVariable(name.toLocal8Bit().constData())
                                                                            : m.captured(0);
        last = m.capturedEnd();
    }
    return result + S.mid(last);
}

QString PathToEnvVars(const QString &Path)
{
    // HOME comes last because the other folders often lie inside it: with
    // XDG_CACHE_HOME=/home/bo/.cache, "/home/bo/.cache/x" becomes "%XDG_CACHE_HOME%/x", not
    // "%HOME%/.cache/x".
    static const char *const vars[] = {"XDG_RUNTIME_DIR", "XDG_CACHE_HOME", "XDG_CONFIG_HOME",
                                       "XDG_DATA_HOME",   "TMPDIR",         "HOME"};
    for (const char *name : vars) {
        QString folder = qEnvironmentVariable(name);
        while (folder.endsWith(QLatin1Char('/')))
            folder.chop(1);
        // Skips unset variables and also the value "/", which is empty once its slash is gone.
        if (folder.isEmpty())
            continue;
        // Only a whole folder counts: HOME=/home/bo is no part of /home/bob.
        if (Path == folder || Path.startsWith(folder + QLatin1Char('/')))
            return QLatin1Char('%') + QLatin1String(name) + QLatin1Char('%') + Path.mid(folder.size());
    }
    return Path;
}

int NextVersionPart(QString &S)
{
    const qsizetype dot = S.indexOf(QLatin1Char('.'));
    QString part;
    // Without a dot, or with one in front, the whole rest is taken and S becomes empty. Every call
    // thus shortens a non-empty S, which CompareVersions() relies on to end its loop.
    if (dot <= 0) {
        part = S;
        S.clear();
    } else {
        part = S.left(dot);
        S.remove(0, dot + 1);
    }
    bool ok = false;
    const int value = part.trimmed().toInt(&ok);
    return ok ? value : 0;
}

int CompareVersions(const QString &A, const QString &B)
{
    if (A == B)
        return 0;
    QString a = A, b = B;
    // Parts are compared as numbers, so "1.10" is newer than "1.9". An exhausted text keeps
    // yielding 0: for A "1.2" and B "1.2.1" the third round compares 0 with 1 and returns 1.
    while (!a.isEmpty() || !b.isEmpty()) {
        const int x = NextVersionPart(a);
        const int y = NextVersionPart(b);
        if (x != y)
            return x < y ? 1 : -1;
    }
    return 0;
}

int RunAndWait(const QStringList &Argv)
{
    try {
        return kv::runAndWait(Argv);
    } catch (...) {
        return -1;
    }
}

int RunCommand(QStringList &Lines, const QStringList &Argv)
{
    kv::LetEventsThrough();
    // Events handled between two lines can run other code of the program while Lines is only
    // partly filled.
    return kv::runCollect(Argv, [&Lines](const QString &line) {
        Lines.append(line);
        kv::LetEventsThrough();
    });
}

bool ColorName(int Color, QString &Name)
{
    // Red is in the low byte: 255 is "Rot", 16711680 (255 * 65536) is "Blau", and 8388736 (128 *
    // 65536 + 128) mixes both to "Purpur". The last entry lies above the 24 bits of a colour mix.
    static const struct {
        int value;
        const char *name;
    } colors[] = {
        {0, "Schwarz"},          {128, "Braun"},         {255, "Rot"},         {32768, "Grün"},
        {32896, "Olivgrün"},     {65280, "Limone"},      {65535, "Gelb"},      {8388608, "Dunkelblau"},
        {8388736, "Purpur"},     {8421376, "Grünblau"},  {8421504, "Grau"},    {10789024, "Mittelgrau"},
        {12632256, "Silber"},    {12639424, "Dollargrün"}, {15780518, "Himmelblau"}, {15793151, "Creme"},
        {16711680, "Blau"},      {16711935, "Fuchsie"},  {16776960, "Aquamarin"}, {16777215, "Weiß"},
        {536870911, "Ohne"},
    };
    for (const auto &c : colors)
        if (c.value == Color) {
            Name = QString::fromUtf8(c.name);
            return true;
        }
    // Name keeps its old value here.
    return false;
}

bool IsDeveloperMode(const QString &UserName)
{
    // Tested first, so that the login name, whose lookup can raise, is needed only beside an
    // existing marker file.
    if (!QFileInfo::exists(kv::executableFolder() + QStringLiteral("entwickler_test.txt")))
        return false;
    return UserName.isEmpty() || UserName.compare(GetWindowsUserName(), Qt::CaseInsensitive) == 0;
}

bool DeleteFiles(const QString &Dir, const QString &Mask)
{
    const QDir dir(Dir);
    // Nothing to delete counts as success; an empty Dir must not fall through to the current
    // folder.
    if (Dir.isEmpty() || !dir.exists())
        return true;
    bool all = true;
    // remove() stands before "&& all", so the remaining files are still deleted after one has
    // failed.
    for (const QString &name : dir.entryList({wildcard(Mask)}, QDir::Files))
        all = QFile::remove(dir.filePath(name)) && all;
    return all;
}

qsizetype AddUnique(QStringList &List, const QString &S)
{
    // An exact match wins over an earlier one that differs in case: in {"abc", "ABC"}, "ABC" gives
    // 1, not 0.
    const qsizetype at = List.indexOf(S);
    if (at >= 0)
        return at;
    for (qsizetype i = 0; i < List.size(); ++i)
        if (List[i].compare(S, Qt::CaseInsensitive) == 0)
            return i;
    List.append(S);
    return List.size() - 1;
}

void RemoveString(QStringList &List, const QString &S)
{
    // Removes the first match only; later duplicates stay.
    for (qsizetype i = 0; i < List.size(); ++i)
        if (List[i].compare(S, Qt::CaseInsensitive) == 0) {
            List.removeAt(i);
            return;
        }
}

QString GetWindowsUserName()
{
    passwd entry{};
    passwd *found = nullptr;
    char buffer[4096];
    const int rc = getpwuid_r(geteuid(), &entry, buffer, sizeof buffer, &found);
    // An unknown user is no error to getpwuid_r: it returns 0 and leaves found null, so both are
    // tested.
    if (rc != 0 || !found || !found->pw_name)
        throw EOSError(QStringLiteral("Der Benutzername kann nicht ermittelt werden (Fehler %1)").arg(rc));
    // pw_name points into the local buffer, so the text is copied out before returning.
    return QString::fromLocal8Bit(found->pw_name);
}

bool IsWow64()
{
    // Determined once per process; if the lambda raises, the next call tries again.
    static const bool wow64 = [] {
        if (sizeof(void *) != 4)
            return false;
        utsname u{};
        if (uname(&u) != 0)
            throw EOSError(QStringLiteral("IsWow64: bad process handle"));
        const QByteArray machine(u.machine);
        return machine == "x86_64" || machine == "aarch64";
    }();
    return wow64;
}

void SaveFormPosition(ThvsIniFile &Ini, const QString &Name, const TFormPosition &Pos)
{
    const QString section = Name + QStringLiteral("_Position");
    Ini.Update([&](ThvsIniFile::Batch &batch) {
        // Old keys must go first: a leftover Maximum=1 would make RestoreFormPosition() ignore the
        // new coordinates.
        batch.EraseSection(section);
        if (Pos.Maximized) {
            batch.WriteBool(section, QStringLiteral("Maximum"), true);
            return;
        }
        batch.WriteInteger(section, QStringLiteral("Top"), Pos.Top);
        batch.WriteInteger(section, QStringLiteral("Left"), Pos.Left);
        batch.WriteInteger(section, QStringLiteral("Height"), Pos.Height);
        batch.WriteInteger(section, QStringLiteral("Width"), Pos.Width);
    });
}

bool RestoreFormPosition(ThvsIniFile &Ini, const QString &Name, TFormPosition &Pos, const QRect &Screen)
{
    const QString section = Name + QStringLiteral("_Position");
    if (!Ini.SectionExists(section))
        return false;
    if (Ini.ReadBool(section, QStringLiteral("Maximum"), false)) {
        // Size and position in Pos keep the caller's values.
        Pos.Maximized = true;
        return true;
    }
    // Each key missing from the section falls back to the caller's value.
    TFormPosition p = Pos;
    p.Maximized = false;
    p.Top = Ini.ReadInteger(section, QStringLiteral("Top"), p.Top);
    p.Left = Ini.ReadInteger(section, QStringLiteral("Left"), p.Left);
    p.Height = Ini.ReadInteger(section, QStringLiteral("Height"), p.Height);
    p.Width = Ini.ReadInteger(section, QStringLiteral("Width"), p.Width);
    Pos = FitToScreen(p, Screen);
    return true;
}

TFormPosition FitToScreen(const TFormPosition &Pos, const QRect &Screen)
{
    TFormPosition p = Pos;
    // On a screen from 0 to 1920, Left 1500 with Width 600 ends at 2100, so Left becomes 0; Width
    // 2500 is cut to 1920. The sum is used because QRect::right() is one less than left plus
    // width.
    if (p.Width > Screen.width()) {
        p.Left = Screen.left();
        p.Width = Screen.width();
    } else if (p.Left + p.Width > Screen.left() + Screen.width()) {
        p.Left = Screen.left();
    }
    if (p.Height > Screen.height()) {
        p.Top = Screen.top();
        p.Height = Screen.height();
    } else if (p.Top + p.Height > Screen.top() + Screen.height()) {
        p.Top = Screen.top();
    }
    return p;
}

} // namespace hvs_tools

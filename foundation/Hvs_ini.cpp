/*
 * Keeps program settings in a text file of [section] headers and key=value lines. Reading methods
 * go through snapshot(), which parses the file and reuses the result under a mutex while the file
 * on disk stays the same. Writing methods go through modify(), which takes a lock file, loads the
 * lines afresh, lets a function change them and replaces the whole file; Update() puts several
 * changes into one such pass. Both ways share the line helpers at the top and compare names
 * without case. Hvs_ini::IniFile() supplies the program's own file.
 */
#include "foundation/Hvs_ini.h"

#include "foundation/hvs_SHFolder.h"
#include "foundation/kv_secret_file.h"
#include "platform/core/kv_ansi.h"
#include "platform/core/kv_folders.h"
#include "platform/core/kv_lines.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStringDecoder>
#include <climits>
#include <QHash>
#include <memory>
#include <mutex>

#include <sys/stat.h>

namespace {

// The header may be indented, and text after "]" is ignored; without "]" the rest of the line is
// the name. When the line is no header, name is left alone.
bool sectionName(const QString &line, QString &name)
{
    const QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('[')))
        return false;
    const qsizetype close = t.indexOf(QLatin1Char(']'));
    name = t.mid(1, close < 0 ? -1 : close - 1).trimmed();
    return true;
}

// Splits at the first "=", so a value may hold more of them. Lines whose key is empty or starts
// with ";" are no settings. One pair of equal quotes around the value is removed.
bool keyLine(const QString &line, QString &key, QString &value)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0)
        return false;
    key = line.left(eq).trimmed();
    if (key.isEmpty() || key.startsWith(QLatin1Char(';')))
        return false;
    value = line.mid(eq + 1).trimmed();
    if (value.size() >= 2 && value.front() == value.back() &&
        (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\'')))
        value = value.mid(1, value.size() - 2);
    return true;
}

bool same(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

qsizetype findSection(const QStringList &lines, const QString &section)
{
    QString name;
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (sectionName(lines[i], name) && same(name, section.trimmed()))
            return i;
    return -1;
}

qsizetype sectionEnd(const QStringList &lines, qsizetype header)
{
    QString name;
    qsizetype i = header + 1;
    while (i < lines.size() && !sectionName(lines[i], name))
        ++i;
    return i;
}

// Searches only the first section of that name, in line with snapshot(), which skips the keys of a
// repeated section.
qsizetype findKey(const QStringList &lines, const QString &section, const QString &ident)
{
    const qsizetype header = findSection(lines, section);
    if (header < 0)
        return -1;
    const qsizetype end = sectionEnd(lines, header);
    QString key, value;
    for (qsizetype i = header + 1; i < end; ++i)
        if (keyLine(lines[i], key, value) && same(key, ident.trimmed()))
            return i;
    return -1;
}

// A line break inside a name or value would become a line of its own and change other settings.
void checkWritable(const QString &section, const QString &ident, const QString *value)
{
    auto hasBreak = [](const QString &s) {
        return s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r'));
    };
    // A "]" in the section name would end the header early, and "=" in an ident would move the
    // split. An ident starting with "[" or ";" would be read back as a header or a comment.
    if (section.trimmed().isEmpty() || hasBreak(section) || section.contains(QLatin1Char(']')))
        throw EIniFileError(QStringLiteral("Ungültiger Abschnittsname \"%1\"").arg(section));
    if (ident.trimmed().isEmpty() || hasBreak(ident) || ident.contains(QLatin1Char('=')) ||
        ident.trimmed().startsWith(QLatin1Char('[')) || ident.trimmed().startsWith(QLatin1Char(';')))
        throw EIniFileError(QStringLiteral("Ungültiger Schlüssel \"%1\"").arg(ident));
    if (value && hasBreak(*value))
        throw EIniFileError(QStringLiteral("Der Wert von \"%1\" enthält einen Zeilenumbruch").arg(ident));
}

// Changes the line in place if the ident exists, else adds one at the end of the section, else
// adds the section at the end of the file. The check comes first, so lines are untouched when it
// throws.
void writeValue(QStringList &lines, const QString &section, const QString &ident, const QString &value)
{
    checkWritable(section, ident, &value);
    const qsizetype at = findKey(lines, section, ident);
    if (at >= 0) {
        // The stored spelling of the ident stays.
        lines[at] = lines[at].left(lines[at].indexOf(QLatin1Char('='))).trimmed() + QLatin1Char('=') + value;
        return;
    }
    const QString line = ident.trimmed() + QLatin1Char('=') + value;
    const qsizetype header = findSection(lines, section);
    if (header < 0) {
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
            lines.append(QString());
        lines.append(QLatin1Char('[') + section.trimmed() + QLatin1Char(']'));
        lines.append(line);
        return;
    }
    // Blank lines before the next header stay behind the new line and keep the sections apart.
    qsizetype end = sectionEnd(lines, header);
    while (end > header + 1 && lines[end - 1].trimmed().isEmpty())
        --end;
    lines.insert(end, line);
}

// Many values of one section at once, as writeValue would write them one after the other, with
// one pass over the section instead of one per value.
void writeValues(QStringList &lines, const QString &section, const QList<QPair<QString, QString>> &values)
{
    // All pairs are checked before the first change, so a bad one leaves lines as they were.
    for (const auto &[ident, value] : values)
        checkWritable(section, ident, &value);
    const qsizetype header = findSection(lines, section);
    QHash<QString, qsizetype> present; // case-folded ident -> line, the first of equal idents
    qsizetype insertAt = lines.size();
    if (header >= 0) {
        const qsizetype end = sectionEnd(lines, header);
        QString key, value;
        for (qsizetype i = header + 1; i < end; ++i)
            if (keyLine(lines[i], key, value)) {
                const QString folded = key.toCaseFolded();
                if (!present.contains(folded))
                    present.insert(folded, i);
            }
        insertAt = end;
        while (insertAt > header + 1 && lines[insertAt - 1].trimmed().isEmpty())
            --insertAt;
    }
    QStringList added;
    // Position in added of each ident that is new to the section; if values names one twice, the
    // later value replaces the earlier in its place.
    QHash<QString, qsizetype> addedAt;
    for (const auto &[ident, value] : values) {
        const QString folded = ident.trimmed().toCaseFolded();
        if (const auto at = present.constFind(folded); at != present.constEnd()) {
            QString &line = lines[*at];
            line = line.left(line.indexOf(QLatin1Char('='))).trimmed() + QLatin1Char('=') + value;
        } else if (const auto a = addedAt.constFind(folded); a != addedAt.constEnd()) {
            QString &line = added[*a];
            line = line.left(line.indexOf(QLatin1Char('=')) + 1) + value;
        } else {
            addedAt.insert(folded, added.size());
            added.append(ident.trimmed() + QLatin1Char('=') + value);
        }
    }
    if (added.isEmpty())
        return;
    if (header < 0) {
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
            lines.append(QString());
        lines.append(QLatin1Char('[') + section.trimmed() + QLatin1Char(']'));
        lines.append(added);
        return;
    }
    QStringList merged;
    merged.reserve(lines.size() + added.size());
    merged.append(lines.mid(0, insertAt));
    merged.append(added);
    merged.append(lines.mid(insertAt));
    lines = std::move(merged);
}

void eraseSection(QStringList &lines, const QString &section)
{
    const qsizetype header = findSection(lines, section);
    if (header >= 0)
        lines.remove(header, sectionEnd(lines, header) - header);
}

void deleteKey(QStringList &lines, const QString &section, const QString &ident)
{
    const qsizetype at = findKey(lines, section, ident);
    if (at >= 0)
        lines.removeAt(at);
}

// Accepts an optional sign, then decimal digits, or hexadecimal ones after "$" or "0x". The result
// is stored only on success, so callers can preset value.
bool parseInteger(const QString &text, int &value)
{
    QString t = text.trimmed();
    bool negative = false;
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
        negative = t.front() == QLatin1Char('-');
        t.remove(0, 1);
    }
    int base = 10;
    if (t.startsWith(QLatin1Char('$'))) {
        base = 16;
        t.remove(0, 1);
    } else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        t.remove(0, 2);
    }
    // toLongLong() would itself accept a blank or a second sign here, so "--5" is refused first.
    if (t.isEmpty() || !t.front().isLetterOrNumber())
        return false;
    bool ok = false;
    const qlonglong v = t.toLongLong(&ok, base);
    const qlonglong signedValue = negative ? -v : v;
    // Hexadecimal text may use all 32 bits: "$FFFFFFFF" is 4294967295, passes the limit for base
    // 16 and wraps to -1, while the decimal 4294967295 is refused.
    if (!ok || signedValue < INT_MIN || signedValue > (base == 16 ? qlonglong(UINT_MAX) : INT_MAX))
        return false;
    value = static_cast<int>(static_cast<qint32>(static_cast<quint32>(signedValue)));
    return true;
}

QString decode(const QByteArray &bytes)
{
    QByteArray data = bytes;
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    // UTF-8 is tried first because it shows its errors: one invalid sequence makes the whole text
    // be read as ANSI. modify() writes UTF-8, so such a file is converted by its first change.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(data);
    if (!utf8.hasError())
        return text;
    return kv::fromAnsi(data);
}

} // namespace

// The result of one reading, shared as const once it is cached. A reader keeps its own pointer, so
// a newer snapshot does not pull the old one away. Methods that need file order and spelling use
// lines, single lookups use values.
struct ThvsIniFile::Snapshot {
    // Identity of the file that was read: a write replaces the file, so device, inode, time and
    // size together tell whether it is still the same.
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    qint64 mtimeSec = 0, mtimeNsec = 0, size = 0;
    QStringList lines;
    // Case-folded section -> case-folded ident -> value; the first of equal names only.
    QHash<QString, QHash<QString, QString>> values;

    bool sameFile(const struct stat &st, bool present) const
    {
        // Two absences count as the same file, so the empty snapshot of a missing file is reused
        // until one appears.
        if (!present || !exists)
            return present == exists;
        return device == st.st_dev && inode == st.st_ino && mtimeSec == st.st_mtim.tv_sec &&
               mtimeNsec == st.st_mtim.tv_nsec && size == st.st_size;
    }
    // The pointer leads into values, so the caller must hold the snapshot as long as it uses the
    // result.
    const QString *find(const QString &section, const QString &ident) const
    {
        const auto s = values.constFind(section.trimmed().toCaseFolded());
        if (s == values.constEnd())
            return nullptr;
        const auto v = s->constFind(ident.trimmed().toCaseFolded());
        return v == s->constEnd() ? nullptr : &*v;
    }
};

ThvsIniFile::ThvsIniFile(const QString &FileName) : fileName_(FileName) {}

std::shared_ptr<const ThvsIniFile::Snapshot> ThvsIniFile::snapshot() const
{
    // The state is taken before the content is read. If the file is replaced in between, the
    // snapshot carries the old identity and the next call reads again; the other way round, old
    // lines could stay cached under the new identity.
    struct stat st {};
    const bool present = ::stat(QFile::encodeName(fileName_).constData(), &st) == 0;
    std::lock_guard guard(cacheMutex_);
    if (cache_ && cache_->sameFile(st, present))
        return cache_;
    auto snap = std::make_shared<Snapshot>();
    snap->exists = present;
    if (present) {
        snap->device = st.st_dev;
        snap->inode = st.st_ino;
        snap->mtimeSec = st.st_mtim.tv_sec;
        snap->mtimeNsec = st.st_mtim.tv_nsec;
        snap->size = st.st_size;
    }
    snap->lines = load();
    // Null means that key lines are skipped: before the first header and inside a section whose
    // name has already occurred.
    QHash<QString, QString> *current = nullptr;
    QString name, key, value;
    for (const QString &line : std::as_const(snap->lines)) {
        if (sectionName(line, name)) {
            const QString folded = name.toCaseFolded();
            current = snap->values.contains(folded) ? nullptr : &snap->values[folded];
        } else if (current && keyLine(line, key, value)) {
            const QString folded = key.toCaseFolded();
            if (!current->contains(folded))
                current->insert(folded, value);
        }
    }
    cache_ = snap;
    return snap;
}

QStringList ThvsIniFile::load() const
{
    // A missing file gives no lines: readings fall back to their defaults and modify() starts a
    // new file.
    QFile file(fileName_);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return kv::splitLines(decode(file.readAll()));
}

// The lock is held from loading to writing, so two writers using this class do not undo each
// other's changes; its destructor also releases it on exceptions. If change throws, nothing has
// been written. The cache needs no reset, as snapshot() notices the replaced file.
void ThvsIniFile::modify(const std::function<void(QStringList &)> &change)
{
    QLockFile lock(fileName_ + QStringLiteral(".lock"));
    if (!lock.tryLock(10000)) {
        if (lock.error() == QLockFile::LockFailedError)
            throw EIniFileError(QStringLiteral("Die Einstellungsdatei %1 ist gesperrt").arg(fileName_));
        throw EIniFileError(QStringLiteral("Die Einstellungsdatei %1 kann nicht geschrieben werden").arg(fileName_));
    }
    // Read from disk and not from the cache, because another process may have written while this
    // one waited for the lock.
    QStringList lines = load();
    change(lines);
    QByteArray data;
    for (const QString &line : lines)
        data += line.toUtf8() + '\n';
    // It may hold the remembered login: readable by its owner only.
    try {
        kv::writeOwnerOnlyFile(fileName_, data);
    } catch (const kv::Exception &e) {
        throw EIniFileError(QStringLiteral("Die Einstellungsdatei %1 kann nicht geschrieben werden: %2")
                                .arg(fileName_, e.message()));
    }
}

// The callback must write through the Batch only. A WriteString() of the same object inside it
// would wait for the lock held here and fail after ten seconds.
void ThvsIniFile::Update(const std::function<void(Batch &)> &change)
{
    modify([&](QStringList &lines) {
        Batch batch(lines);
        change(batch);
    });
}

QString ThvsIniFile::ReadString(const QString &Section, const QString &Ident, const QString &Default) const
{
    const auto snap = snapshot();
    // A key stored with an empty value gives the empty text, not Default.
    const QString *value = snap->find(Section, Ident);
    return value ? *value : Default;
}

void ThvsIniFile::WriteString(const QString &Section, const QString &Ident, const QString &Value)
{
    // Checked before modify() so that bad input throws without waiting for the lock.
    checkWritable(Section, Ident, &Value);
    modify([&](QStringList &lines) { writeValue(lines, Section, Ident, Value); });
}

int ThvsIniFile::ReadInteger(const QString &Section, const QString &Ident, int Default) const
{
    int value = Default;
    // A missing key reads as empty text, which parseInteger() refuses just like a malformed
    // number; both lead to Default.
    return parseInteger(ReadString(Section, Ident, QString()), value) ? value : Default;
}

void ThvsIniFile::WriteInteger(const QString &Section, const QString &Ident, int Value)
{
    WriteString(Section, Ident, QString::number(Value));
}

bool ThvsIniFile::ReadBool(const QString &Section, const QString &Ident, bool Default) const
{
    // Any number other than 0 is true; a word such as "true" is no number and gives Default.
    return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

void ThvsIniFile::WriteBool(const QString &Section, const QString &Ident, bool Value)
{
    WriteString(Section, Ident, Value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool ThvsIniFile::SectionExists(const QString &Section) const
{
    // A header without keys counts too, as snapshot() enters the section as soon as it meets the
    // header.
    return snapshot()->values.contains(Section.trimmed().toCaseFolded());
}

bool ThvsIniFile::ValueExists(const QString &Section, const QString &Ident) const
{
    return snapshot()->find(Section, Ident) != nullptr;
}

void ThvsIniFile::ReadSection(const QString &Section, QStringList &Idents) const
{
    Idents.clear();
    QStringList values;
    ReadSectionValues(Section, values);
    for (const QString &v : values)
        Idents.append(v.section(QLatin1Char('='), 0, 0));
}

void ThvsIniFile::ReadSections(QStringList &Sections) const
{
    Sections.clear();
    QString name;
    const auto snap = snapshot();
    // Taken from lines because values has neither the file order nor the stored spelling.
    for (const QString &line : snap->lines)
        if (sectionName(line, name) && !name.isEmpty() &&
            !Sections.contains(name, Qt::CaseInsensitive))
            Sections.append(name);
}

void ThvsIniFile::ReadSectionValues(const QString &Section, QStringList &Values) const
{
    Values.clear();
    const auto snap = snapshot();
    const QStringList &lines = snap->lines;
    const qsizetype header = findSection(lines, Section);
    if (header < 0)
        return;
    const qsizetype end = sectionEnd(lines, header);
    QStringList seen;
    QString key, value;
    for (qsizetype i = header + 1; i < end; ++i)
        if (keyLine(lines[i], key, value) && !seen.contains(key, Qt::CaseInsensitive)) {
            seen.append(key);
            Values.append(key + QLatin1Char('=') + value);
        }
}

void ThvsIniFile::EraseSection(const QString &Section)
{
    modify([&](QStringList &lines) { eraseSection(lines, Section); });
}

void ThvsIniFile::DeleteKey(const QString &Section, const QString &Ident)
{
    modify([&](QStringList &lines) { deleteKey(lines, Section, Ident); });
}

// Reads count and lines from one snapshot, so that they belong together. A missing line becomes an
// empty text and keeps the later ones in place; a missing, malformed or negative count gives an
// empty list.
void ThvsIniFile::ReadStrings(const QString &Section, const QString &Name, QStringList &Strings) const
{
    Strings.clear();
    const auto snap = snapshot();
    auto read = [&](const QString &ident) {
        const QString *value = snap->find(Section, ident);
        return value ? *value : QString();
    };
    int count = 0;
    if (!parseInteger(read(Name + QStringLiteral("_count")), count))
        count = 0;
    // A damaged count must not fill the memory with missing lines.
    count = int(qMin<qsizetype>(count, snap->lines.size() + 10000));
    for (int i = 0; i < count; ++i)
        Strings.append(read(QStringLiteral("%1_Line_%2").arg(Name).arg(i)));
}

// The list "a", "b" under the name X becomes X_count=2, X_Line_0=a and X_Line_1=b in a single
// pass. Surplus lines of a longer earlier list remain in the file, but the smaller count keeps
// ReadStrings() away from them.
void ThvsIniFile::WriteStrings(const QString &Section, const QString &Name, const QStringList &Strings)
{
    QList<QPair<QString, QString>> values;
    values.reserve(Strings.size() + 1);
    values.append({Name + QStringLiteral("_count"), QString::number(Strings.size())});
    for (qsizetype i = 0; i < Strings.size(); ++i)
        values.append({QStringLiteral("%1_Line_%2").arg(Name).arg(i), Strings[i]});
    modify([&](QStringList &lines) { writeValues(lines, Section, values); });
}

int ThvsIniFile::ReadIntegerRange(const QString &Section, const QString &Ident, int Max, int Default) const
{
    const int value = ReadInteger(Section, Ident, Default);
    // Valid are 0 to Max inclusive. Default itself is not checked, so a caller can pass -1 to
    // recognise a missing value.
    return value < 0 || value > Max ? Default : value;
}

// Works on the lines that Update() has loaded. The file is written once the callback has returned;
// an exception in it drops the whole batch.
void ThvsIniFile::Batch::WriteString(const QString &Section, const QString &Ident, const QString &Value)
{
    writeValue(lines_, Section, Ident, Value);
}

void ThvsIniFile::Batch::WriteInteger(const QString &Section, const QString &Ident, int Value)
{
    writeValue(lines_, Section, Ident, QString::number(Value));
}

void ThvsIniFile::Batch::WriteBool(const QString &Section, const QString &Ident, bool Value)
{
    writeValue(lines_, Section, Ident, Value ? QStringLiteral("1") : QStringLiteral("0"));
}

void ThvsIniFile::Batch::EraseSection(const QString &Section)
{
    eraseSection(lines_, Section);
}

void ThvsIniFile::Batch::DeleteKey(const QString &Section, const QString &Ident)
{
    deleteKey(lines_, Section, Ident);
}

namespace Hvs_ini {

namespace {
// Guards both names; the getters copy inside the lock, so callers hold no reference to text that a
// setter may change.
std::mutex namesMutex;
QString &makerName()
{
    static QString name = QStringLiteral("Halvorsted");
    return name;
}
QString &productName()
{
    static QString name;
    return name;
}
} // namespace

QString MakerName()
{
    std::lock_guard guard(namesMutex);
    return makerName();
}

void SetMakerName(const QString &Name)
{
    std::lock_guard guard(namesMutex);
    makerName() = Name;
}

QString ProductName()
{
    std::lock_guard guard(namesMutex);
    return productName();
}

void SetProductName(const QString &Name)
{
    std::lock_guard guard(namesMutex);
    productName() = Name;
}

// IniFile() appends the file name directly, so the folder has to end with a separator.
QString GetIniFolder()
{
    return hvs_SHFolder::GetUserAppDataFolder(ProductName(), MakerName());
}

// The path is fixed by the first call; SetMakerName() and SetProductName() after that no longer
// move the file.
ThvsIniFile &IniFile()
{
    static const std::unique_ptr<ThvsIniFile> file = [] {
        // applicationFilePath() needs an application object; without one the link in /proc leads
        // to the running program.
        QString exe = QFileInfo(QCoreApplication::instance()
                                    ? QCoreApplication::applicationFilePath()
                                    : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath())
                          .fileName();
        // "tool.bin" becomes "tool"; a dot in first place is kept, since cutting there would leave
        // no name.
        const qsizetype dot = exe.lastIndexOf(QLatin1Char('.'));
        if (dot > 0)
            exe.truncate(dot);
        return std::make_unique<ThvsIniFile>(GetIniFolder() + exe + QStringLiteral(".ini"));
    }();
    return *file;
}

} // namespace Hvs_ini

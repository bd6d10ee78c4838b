#include "httpserver/hvs_Template.h"

#include "platform/core/kv_error.h"
#include "platform/core/kv_format.h"
#include "platform/core/kv_lines.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <dirent.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Longer request paths are refused outright; no file name of the web folder comes near it.
constexpr qsizetype kMaxKeyLength = 2048;
constexpr int kMaxSymlinks = 40;

struct ResolvedFile {
    QByteArray path;
    qint64 mtimeNs = 0;
};

bool lstatAt(const QByteArray &path, struct stat &st) { return ::lstat(path.constData(), &st) == 0; }

// The name in `dir` that equals `lowerName` ignoring case (web folders come from systems that
// ignore case); the first in byte order when several do.
std::optional<QByteArray> findIgnoringCase(const QByteArray &dir, const QByteArray &lowerName)
{
    DIR *d = ::opendir(dir.constData());
    if (!d)
        return std::nullopt;
    const QString wanted = QString::fromUtf8(lowerName);
    std::optional<QByteArray> best;
    while (dirent *e = ::readdir(d)) {
        const QByteArray name(e->d_name);
        if (name == "." || name == ".." || QString::fromUtf8(name).toLower() != wanted)
            continue;
        if (!best || name < *best)
            best = name;
    }
    ::closedir(d);
    return best;
}

// Walks `parts` below `root` one entry at a time without ever looking at anything outside it:
// links are read, not followed, and their targets are walked the same way.
std::optional<ResolvedFile> resolveInside(const QByteArray &root, QList<QByteArray> parts)
{
    QList<QByteArray> done;
    int links = 0;
    struct stat st {};
    bool haveStat = false;
    auto pathOf = [&root](const QList<QByteArray> &names) {
        QByteArray p = root;
        for (const QByteArray &n : names)
            p += '/' + n;
        return p;
    };
    while (!parts.isEmpty()) {
        QByteArray part = parts.takeFirst();
        if (part.isEmpty() || part == ".")
            continue;
        if (part == "..") {
            if (done.isEmpty())
                return std::nullopt;
            done.removeLast();
            haveStat = false;
            continue;
        }
        QByteArray path = pathOf(done) + '/' + part;
        if (!lstatAt(path, st)) {
            const auto other = findIgnoringCase(pathOf(done), part.toLower());
            if (!other)
                return std::nullopt;
            part = *other;
            path = pathOf(done) + '/' + part;
            if (!lstatAt(path, st))
                return std::nullopt;
        }
        if (S_ISLNK(st.st_mode)) {
            if (++links > kMaxSymlinks)
                return std::nullopt;
            QByteArray target(4096, Qt::Uninitialized);
            const ssize_t n = ::readlink(path.constData(), target.data(), size_t(target.size()));
            if (n <= 0 || n >= target.size())
                return std::nullopt;
            target.truncate(n);
            if (target.startsWith('/')) {
                if (target != root && !target.startsWith(root + '/'))
                    return std::nullopt;
                target = target.mid(root.size());
                done.clear();
            }
            parts = target.split('/') + parts;
            haveStat = false;
            continue;
        }
        done.append(part);
        haveStat = true;
    }
    if (!haveStat || !S_ISREG(st.st_mode))
        return std::nullopt;
    return ResolvedFile{pathOf(done), qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

bool isDotDot(const QString &segment)
{
    return segment == QLatin1String("..") ||
           QByteArray::fromPercentEncoding(segment.toUtf8()) == QByteArrayLiteral("..");
}

QString extensionOf(const QString &fileName)
{
    const qsizetype slash = fileName.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot > slash ? fileName.mid(dot).toLower() : QString();
}

QByteArray readWholeFile(const QString &fileName, const QString &key)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw kv::Exception(QStringLiteral("Die Datei %1 kann nicht gelesen werden").arg(key));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw kv::Exception(QStringLiteral("Die Datei %1 kann nicht gelesen werden").arg(key));
    return bytes;
}

template <class T> std::unique_ptr<ThvsFileCache> make(ThvsTemplateCache *owner, const QString &key)
{
    return std::make_unique<T>(owner, key);
}

} // namespace

ThvsFileCache::ThvsFileCache(ThvsTemplateCache *Owner, const QString &Key) : Key(Key), owner_(Owner) {}

QByteArray ThvsFileCache::GetStream() const
{
    QByteArray stream;
    SaveToStream(stream);
    return stream;
}

QDateTime ThvsFileCache::FileTime() const { return QDateTime::fromMSecsSinceEpoch(FileTimeNs / 1000000); }

void ThvsTextFileCache::LoadFromFile(const QString &FileName)
{
    QByteArray bytes = readWholeFile(FileName, Key); // first, so that a failed reload keeps the content
    Tag = 0;
    lines_.clear();
    served_.clear();
    static const QByteArray utf8Bom("\xEF\xBB\xBF");
    QByteArray bom;
    if (bytes.startsWith(utf8Bom)) {
        bom = utf8Bom;
        bytes.remove(0, utf8Bom.size());
    } else if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decode(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE,
                              QStringDecoder::Flag::Stateless);
        const QString text = decode(QByteArrayView(bytes).sliced(2));
        bom = utf8Bom;
        bytes = text.toUtf8();
    }
    lines_ = kv::splitLines(bytes);
    if (!lines_.isEmpty() && lines_.first().toLower().contains("#tag=")) {
        QString tag = QString::fromLatin1(lines_.first()).toLower();
        tag.remove(tag.indexOf(QLatin1String("#tag=")), 5);
        tag = tag.trimmed();
        const qsizetype hash = tag.indexOf(QLatin1Char('#'));
        if (hash >= 0)
            tag.remove(hash, 1);
        const qint64 value = kv::StrToIntDef(tag.trimmed(), 0);
        Tag = value >= INT_MIN && value <= INT_MAX ? int(value) : 0;
        lines_.removeFirst();
    }
    if (lines_.isEmpty())
        return;
    qsizetype size = bom.size();
    for (const QByteArray &line : std::as_const(lines_))
        size += line.size() + 2;
    served_.reserve(size);
    served_ += bom;
    for (const QByteArray &line : std::as_const(lines_)) {
        served_ += line;
        served_ += "\r\n";
    }
}

void ThvsTextFileCache::SaveToStream(QByteArray &Stream) const { Stream += served_; }

void ThvsBinFileCache::LoadFromFile(const QString &FileName) { Content = readWholeFile(FileName, Key); }

void ThvsBinFileCache::SaveToStream(QByteArray &Stream) const { Stream = Content; }

ThvsTemplateCache::ThvsTemplateCache(const QString &Folder, const QString &DefaultDocument,
                                     const QString &DefaultExtension)
    : folder_(Folder), defaultExtension_(DefaultExtension), defaultDocument_(DefaultDocument)
{
}

ThvsTemplateCache::~ThvsTemplateCache() = default;

QString ThvsTemplateCache::NormalisedKey(const QString &Path) const
{
    const QString key = Path.trimmed().toLower();
    if (key.size() > kMaxKeyLength)
        return QString();
    for (QChar c : key) {
        // Control characters (NUL among them) and ":" (drive letters, streams) name no web file.
        if (c.unicode() < 0x20 || c == QLatin1Char(':'))
            return QString();
    }
    QString slashed = key;
    slashed.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (slashed.startsWith(QLatin1String("//")))
        return QString(); // a network or absolute name, not a path of the web folder
    const QStringList segments = slashed.split(QLatin1Char('/'));
    QStringList kept;
    for (const QString &segment : segments) {
        if (isDotDot(segment))
            return QString();
        if (!segment.isEmpty() && segment != QLatin1String("."))
            kept.append(segment);
    }
    QString result = QLatin1Char('/') + kept.join(QLatin1Char('/'));
    const QString &last = segments.last();
    if (kept.isEmpty() || last.isEmpty() || last == QLatin1String(".")) {
        if (!result.endsWith(QLatin1Char('/')))
            result += QLatin1Char('/');
        result += defaultDocument_.toLower();
    }
    return result;
}

ThvsFileCache *ThvsTemplateCache::Find(const QString &Path)
{
    const QString key = NormalisedKey(Path);
    if (key.isEmpty())
        return nullptr;
    if (RememberMisses && misses_.contains(key))
        return nullptr;

    ThvsFileCache *entry = entryFor(key);

    QString relative = key.mid(1);
    if (extensionOf(relative).isEmpty())
        relative += defaultExtension_;
    if (root_.isEmpty()) {
        if (char *real = ::realpath(QFile::encodeName(folder_).constData(), nullptr)) {
            root_ = QByteArray(real);
            ::free(real);
            if (root_ == "/")
                root_.clear(); // paths are built as root + "/" + name
        }
    }
    const auto file = root_.isEmpty() ? std::nullopt : resolveInside(root_, QFile::encodeName(relative).split('/'));
    if (file) {
        const QString fileName = QFile::decodeName(file->path);
        if (!entry) {
            auto created = hvs_Template::CacheClassFor(relative)(this, key);
            created->FileName = fileName;
            created->mimeType_ = hvs_Template::MimeTypeFor(relative);
            created->FileTimeNs = file->mtimeNs;
            created->LoadFromFile(fileName); // a file that cannot be read is not kept
            entry = created.get();
            entries_.push_back(std::move(created));
            byKey_.insert(key, entry);
        } else if (file->mtimeNs > entry->FileTimeNs) {
            entry->LoadFromFile(fileName);
            entry->FileName = fileName;
            entry->FileTimeNs = file->mtimeNs;
        }
    }
    if (!entry && RememberMisses)
        rememberMiss(key);
    return entry;
}

void ThvsTemplateCache::rememberMiss(const QString &key)
{
    if (maxMisses_ <= 0)
        return;
    while (int(missOrder_.size()) >= maxMisses_) {
        misses_.remove(missOrder_.front());
        missOrder_.pop_front();
    }
    misses_.insert(key);
    missOrder_.push_back(key);
}

void ThvsTemplateCache::SetMaxMisses(int max)
{
    maxMisses_ = std::max(0, max);
    while (int(missOrder_.size()) > maxMisses_) {
        misses_.remove(missOrder_.front());
        missOrder_.pop_front();
    }
}

namespace hvs_Template {

FileCacheClass CacheClassFor(const QString &FileName)
{
    static const QSet<QString> text{".html", ".txt", ".css", ".js"};
    return text.contains(extensionOf(FileName)) ? &make<ThvsTextFileCache> : &make<ThvsBinFileCache>;
}

QString MimeTypeFor(const QString &FileName)
{
    static const QHash<QString, QString> types{
        {".html", "text/html"},           {".htm", "text/html"},
        {".css", "text/css"},             {".js", "text/javascript"},
        {".txt", "text/plain"},           {".json", "application/json"},
        {".xml", "text/xml"},             {".png", "image/png"},
        {".gif", "image/gif"},            {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},          {".svg", "image/svg+xml"},
        {".ico", "image/x-icon"},         {".bmp", "image/bmp"},
        {".webp", "image/webp"},          {".pdf", "application/pdf"},
        {".zip", "application/zip"},      {".woff", "font/woff"},
        {".woff2", "font/woff2"},         {".ttf", "font/ttf"},
        {".csv", "text/csv"},             {".map", "application/json"},
    };
    return types.value(extensionOf(FileName), QStringLiteral("application/octet-stream"));
}

} // namespace hvs_Template

#include "httpserver/hvs_Template.h"

#include "platform/core/kv_error.h"
#include "platform/core/kv_format.h"
#include "platform/core/kv_lines.h"
#include "platform/net/kv_http_server.h"

#include <QFile>
#include <QStringDecoder>

#include <QPair>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <atomic>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// Longer request paths are refused outright; no file name of the web folder comes near it.
constexpr qsizetype kMaxKeyLength = 2048;
constexpr int kMaxSymlinks = 40;
// Folder listings kept for matching names in another case; beyond this many folders they are
// read afresh (a folder tree that large is not a web folder).
constexpr int kMaxListings = 4096;
// What makes a checked path or a listing stale: anything written, renamed, created or removed
// in a watched folder, and any change of a watched file.
constexpr uint32_t kWatchMask = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_DELETE_SELF |
                                IN_MOVE_SELF | IN_MOVED_FROM | IN_MOVED_TO;

using InodeKey = QPair<quint64, quint64>;
InodeKey inodeOf(const struct stat &st) { return {quint64(st.st_dev), quint64(st.st_ino)}; }
qint64 mtimeNsOf(const struct stat &st) { return qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec; }

} // namespace

namespace hvs_Template {

// An owned file descriptor.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(Fd &&other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd &operator=(Fd &&other) noexcept
    {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    int get() const { return fd_; }
    void reset()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

} // namespace hvs_Template

using hvs_Template::Fd;

namespace {

QByteArray readAll(int fd, qint64 sizeHint, const QString &key)
{
    QByteArray bytes;
    if (sizeHint > 0)
        bytes.reserve(sizeHint);
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw kv::Exception(QStringLiteral("Die Datei %1 kann nicht gelesen werden").arg(key));
        }
        bytes.append(buffer, n);
    }
    return bytes;
}

} // namespace

// The web folder on disk: opened once, walked entry by entry, watched for changes.
struct ThvsTemplateCache::Disk {
    enum class Result { Found, Missing, Unreadable };
    struct Opened {
        Fd fd;
        struct stat st {};
        QByteArray path;
        bool watched = false; // every folder on the way and the file itself report changes
    };
    struct Listing {
        quint64 generation = 0;
        QHash<QString, QByteArray> byLowerName;
    };

    explicit Disk(QString folder) : folder(std::move(folder)) {}
    ~Disk()
    {
        if (watcher.joinable()) {
            const quint64 one = 1;
            [[maybe_unused]] const ssize_t n = ::write(wake, &one, sizeof one);
            watcher.join();
        }
        if (wake >= 0)
            ::close(wake);
        if (notify >= 0)
            ::close(notify);
    }

    bool ensureRoot();
    // Reads the events queued so far; each batch counts as one change.
    void readEvents();
    // Forgets the watches the kernel dropped (their folder or file is gone).
    void applyIgnored();
    void watchLoop();
    bool watch(int fd, const struct stat &st);
    std::optional<QByteArray> matchCase(int dirFd, const QByteArray &name, quint64 now);
    Result open(const QByteArray &relative, Opened &opened, quint64 now);

    QString folder;
    bool tried = false;
    Fd rootFd;
    QByteArray root; // canonical path of the folder, for absolute link targets
    int notify = -1;
    int wake = -1;
    // A thread of its own waits for the events, so that a hit costs no system call; it counts the
    // changes here. 0 marks an entry whose path cannot be watched (checked on every hit).
    std::atomic<quint64> generation{1};
    std::thread watcher;
    std::mutex ignoredMutex;
    std::vector<int> ignored;
    QSet<InodeKey> watched;
    QHash<int, InodeKey> watchOf;
    QHash<InodeKey, Listing> listings;
    int scans = 0;
};

bool ThvsTemplateCache::Disk::ensureRoot()
{
    if (tried)
        return rootFd.get() >= 0;
    tried = true;
    const QByteArray name = QFile::encodeName(folder);
    rootFd = Fd(::open(name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (rootFd.get() < 0)
        return false;
    if (char *real = ::realpath(name.constData(), nullptr)) {
        root = QByteArray(real);
        ::free(real);
    }
    if (root == "/")
        root.clear(); // paths are built as root + "/" + name
    notify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    wake = ::eventfd(0, EFD_CLOEXEC);
    if (notify >= 0 && wake >= 0) {
        watcher = std::thread([this] { watchLoop(); });
    } else if (notify >= 0) {
        ::close(notify);
        notify = -1; // without the thread every hit is checked on disk
    }
    return true;
}

void ThvsTemplateCache::Disk::readEvents()
{
    if (notify < 0)
        return;
    alignas(struct inotify_event) char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(notify, buffer, sizeof buffer);
        if (n <= 0)
            return;
        std::vector<int> gone;
        for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= n;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            if (event->mask & IN_IGNORED)
                gone.push_back(event->wd);
            at += ssize_t(sizeof(inotify_event)) + event->len;
        }
        if (!gone.empty()) {
            std::lock_guard lock(ignoredMutex);
            ignored.insert(ignored.end(), gone.begin(), gone.end());
        }
        generation.fetch_add(1, std::memory_order_acq_rel);
    }
}

void ThvsTemplateCache::Disk::applyIgnored()
{
    std::vector<int> gone;
    {
        std::lock_guard lock(ignoredMutex);
        gone.swap(ignored);
    }
    // A new folder or file with the same number must be watched anew.
    for (int wd : gone) {
        watched.remove(watchOf.value(wd));
        watchOf.remove(wd);
    }
}

void ThvsTemplateCache::Disk::watchLoop()
{
    for (;;) {
        pollfd fds[2] = {{notify, POLLIN, 0}, {wake, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents)
            return;
        if (fds[0].revents)
            readEvents();
    }
}

bool ThvsTemplateCache::Disk::watch(int fd, const struct stat &st)
{
    if (notify < 0)
        return false;
    const InodeKey key = inodeOf(st);
    if (watched.contains(key))
        return true;
    // The handle's own entry in /proc names exactly what was opened, whatever its path is now.
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    const int wd = ::inotify_add_watch(notify, self.constData(), kWatchMask);
    if (wd < 0)
        return false;
    watched.insert(key);
    watchOf.insert(wd, key);
    return true;
}

std::optional<QByteArray> ThvsTemplateCache::Disk::matchCase(int dirFd, const QByteArray &name, quint64 now)
{
    struct stat st {};
    if (::fstat(dirFd, &st) != 0)
        return std::nullopt;
    const InodeKey key = inodeOf(st);
    const bool watchedDir = watched.contains(key);
    auto found = listings.find(key);
    if (found == listings.end() || !watchedDir || found->generation != now) {
        if (listings.size() >= kMaxListings)
            listings.clear();
        Listing listing;
        listing.generation = now;
        const int copy = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (copy < 0)
            return std::nullopt;
        DIR *d = ::fdopendir(copy);
        if (!d) {
            ::close(copy);
            return std::nullopt;
        }
        ++scans;
        while (dirent *e = ::readdir(d)) {
            const QByteArray entry(e->d_name);
            if (entry == "." || entry == "..")
                continue;
            const QString lower = QString::fromUtf8(entry).toLower();
            auto it = listing.byLowerName.find(lower);
            // The first in byte order when several names differ only in case.
            if (it == listing.byLowerName.end())
                listing.byLowerName.insert(lower, entry);
            else if (entry < *it)
                *it = entry;
        }
        ::closedir(d);
        found = listings.insert(key, std::move(listing));
    }
    const auto it = found->byLowerName.constFind(QString::fromUtf8(name).toLower());
    if (it == found->byLowerName.cend())
        return std::nullopt;
    return *it;
}

// Walks `relative` below the folder one entry at a time, each opened relative to the folder
// before it and never through a link: links are read and their targets walked the same way, so
// nothing outside the folder is ever looked at. Only a regular file is opened, without blocking
// (a FIFO put in its place cannot hold the request), and checked again on the handle.
ThvsTemplateCache::Disk::Result ThvsTemplateCache::Disk::open(const QByteArray &relative, Opened &opened, quint64 now)
{
    if (!ensureRoot())
        return Result::Missing;
    struct stat st {};
    if (::fstat(rootFd.get(), &st) != 0)
        return Result::Missing;
    bool allWatched = watch(rootFd.get(), st);
    std::vector<Fd> folders; // below the root
    QList<QByteArray> names;
    QList<QByteArray> parts = relative.split('/');
    int links = 0;
    auto top = [&] { return folders.empty() ? rootFd.get() : folders.back().get(); };
    auto onlyEmptyLeft = [&parts] {
        return std::all_of(parts.cbegin(), parts.cend(), [](const QByteArray &p) { return p.isEmpty() || p == "."; });
    };
    while (!parts.isEmpty()) {
        QByteArray part = parts.takeFirst();
        if (part.isEmpty() || part == ".")
            continue;
        if (part == "..") {
            if (names.isEmpty())
                return Result::Missing;
            folders.pop_back();
            names.removeLast();
            continue;
        }
        if (::fstatat(top(), part.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT)
                return Result::Missing;
            const auto other = matchCase(top(), part, now);
            if (!other)
                return Result::Missing;
            part = *other;
            if (::fstatat(top(), part.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
                return Result::Missing;
        }
        if (S_ISLNK(st.st_mode)) {
            if (++links > kMaxSymlinks)
                return Result::Missing;
            QByteArray target(4096, Qt::Uninitialized);
            const ssize_t n = ::readlinkat(top(), part.constData(), target.data(), size_t(target.size()));
            if (n <= 0 || n >= target.size())
                return Result::Missing;
            target.truncate(n);
            if (target.startsWith('/')) {
                if (target != root && !target.startsWith(root + '/'))
                    return Result::Missing;
                target = target.mid(root.size());
                folders.clear();
                names.clear();
            }
            parts = target.split('/') + parts;
            continue;
        }
        if (onlyEmptyLeft()) {
            if (!S_ISREG(st.st_mode))
                return Result::Missing;
            Fd fd(::openat(top(), part.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
            if (fd.get() < 0)
                return errno == ENOENT || errno == ELOOP ? Result::Missing : Result::Unreadable;
            if (::fstat(fd.get(), &opened.st) != 0 || !S_ISREG(opened.st.st_mode))
                return Result::Missing; // swapped since the look
            allWatched = watch(fd.get(), opened.st) && allWatched;
            names.append(part);
            opened.path = root + '/' + names.join('/');
            opened.fd = std::move(fd);
            opened.watched = allWatched;
            return Result::Found;
        }
        if (!S_ISDIR(st.st_mode))
            return Result::Missing;
        Fd dir(::openat(top(), part.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (dir.get() < 0 || ::fstat(dir.get(), &st) != 0)
            return Result::Missing;
        allWatched = watch(dir.get(), st) && allWatched;
        folders.push_back(std::move(dir));
        names.append(part);
    }
    return Result::Missing;
}

namespace {

// A path that normalises to itself: "/" and lower-case printable ASCII, no "\\", ":" or "%",
// no empty, "." or ".." segment, not ending in "/". Most requests are such; the rest take the
// full normalisation.
bool isPlainKey(const QString &path)
{
    const qsizetype n = path.size();
    if (n < 2 || n > kMaxKeyLength || path.front() != QLatin1Char('/') || path.back() == QLatin1Char('/'))
        return false;
    const char16_t *c = reinterpret_cast<const char16_t *>(path.constData());
    qsizetype segmentStart = 1;
    for (qsizetype i = 1; i <= n; ++i) {
        if (i == n || c[i] == '/') {
            const qsizetype len = i - segmentStart;
            if (len == 0 || (len == 1 && c[segmentStart] == '.') ||
                (len == 2 && c[segmentStart] == '.' && c[segmentStart + 1] == '.'))
                return false;
            segmentStart = i + 1;
            continue;
        }
        const char16_t u = c[i];
        if (u <= 0x20 || u >= 0x7f || (u >= 'A' && u <= 'Z') || u == '\\' || u == ':' || u == '%')
            return false;
    }
    return true;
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

std::shared_ptr<const kv::net::HttpFileBody> ThvsFileCache::FileBody() const
{
    // A reload makes new bytes; the ones kept here stay allocated, so their address tells.
    const QByteArray stream = GetStream();
    if (stream.constData() != bodyOf_.constData() || stream.size() != bodyOf_.size()) {
        bodyOf_ = stream;
        body_ = stream.size() >= kv::net::kFileBodyMinBytes ? kv::net::makeFileBody(stream) : nullptr;
    }
    return body_;
}

QByteArray ThvsFileCache::LastModified() const
{
    if (lastModifiedOf_ != FileTimeNs) {
        lastModifiedOf_ = FileTimeNs;
        lastModified_ = kv::net::httpDate(FileTimeNs / 1000000000);
    }
    return lastModified_;
}

const kv::net::HttpResponse &ThvsFileCache::Reply(const QList<QPair<QByteArray, QByteArray>> &Headers) const
{
    // A reload makes new bytes while the reply kept here holds the old ones, so their address tells.
    const QByteArray stream = GetStream();
    if (stream.constData() != reply_.body.constData() || stream.size() != reply_.body.size() || replyOf_ != FileTimeNs ||
        replyHeaders_ != Headers || reply_.contentType != mimeTypeHeader_) {
        kv::net::HttpResponse reply;
        reply.headers = Headers;
        reply.setHeader(QByteArrayLiteral("Last-Modified"), LastModified());
        reply.contentType = mimeTypeHeader_;
        reply.body = stream;
        reply.file = FileBody();
        reply.headCache = kv::net::makeHeadCache();
        reply_ = std::move(reply);
        replyOf_ = FileTimeNs;
        replyHeaders_ = Headers;
    }
    return reply_;
}

QDateTime ThvsFileCache::FileTime() const { return QDateTime::fromMSecsSinceEpoch(FileTimeNs / 1000000); }

void ThvsFileCache::LoadFromFile(const QString &FileName)
{
    Fd fd(::open(QFile::encodeName(FileName).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        throw kv::Exception(QStringLiteral("Die Datei %1 kann nicht gelesen werden").arg(Key));
    LoadFromBytes(readAll(fd.get(), st.st_size, Key));
}

void ThvsTextFileCache::LoadFromBytes(QByteArray bytes)
{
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

void ThvsBinFileCache::LoadFromBytes(QByteArray Bytes) { Content = std::move(Bytes); }

void ThvsBinFileCache::SaveToStream(QByteArray &Stream) const { Stream = Content; }

ThvsTemplateCache::ThvsTemplateCache(const QString &Folder, const QString &DefaultDocument,
                                     const QString &DefaultExtension)
    : folder_(Folder), disk_(std::make_unique<Disk>(Folder)), defaultExtension_(DefaultExtension),
      defaultDocument_(DefaultDocument)
{
}

int ThvsTemplateCache::ListingScans() const { return disk_->scans; }

void ThvsTemplateCache::Sync()
{
    if (disk_->ensureRoot()) {
        disk_->readEvents();
        disk_->applyIgnored();
    }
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
    const QString key = isPlainKey(Path) ? Path : NormalisedKey(Path);
    if (key.isEmpty())
        return nullptr;
    // A key is kept either as an entry or as a miss, never as both: a hit needs one look-up.
    ThvsFileCache *entry = entryFor(key);
    if (entry && entry->checked_ == disk_->generation.load(std::memory_order_acquire))
        return entry; // nothing on its way changed since it was checked
    if (!entry && RememberMisses && misses_.contains(key))
        return nullptr;

    disk_->applyIgnored();
    // Taken before the walk: a change while it runs makes the next hit check again.
    const quint64 now = disk_->generation.load(std::memory_order_acquire);
    QString relative = key.mid(1);
    if (extensionOf(relative).isEmpty())
        relative += defaultExtension_;
    Disk::Opened file;
    const Disk::Result result = disk_->open(QFile::encodeName(relative), file, now);
    if (result == Disk::Result::Unreadable)
        throw kv::Exception(QStringLiteral("Die Datei %1 kann nicht gelesen werden").arg(key));
    if (result == Disk::Result::Found) {
        const QString fileName = QFile::decodeName(file.path);
        const qint64 mtimeNs = mtimeNsOf(file.st);
        if (!entry) {
            auto created = hvs_Template::CacheClassFor(relative)(this, key);
            created->FileName = fileName;
            created->mimeType_ = hvs_Template::MimeTypeFor(relative);
            created->mimeTypeHeader_ = created->mimeType_.toLatin1();
            created->FileTimeNs = mtimeNs;
            // A file that cannot be read is not kept.
            created->LoadFromBytes(readAll(file.fd.get(), file.st.st_size, key));
            entry = created.get();
            entries_.push_back(std::move(created));
            byKey_.insert(key, entry);
        } else if (mtimeNs > entry->FileTimeNs) {
            entry->LoadFromBytes(readAll(file.fd.get(), file.st.st_size, key));
            entry->FileName = fileName;
            entry->FileTimeNs = mtimeNs;
        }
        entry->checked_ = file.watched ? now : 0;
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

#pragma once
// The static files of the web folder, kept in memory and reloaded when the file on disk is newer.
// Paths that were not found are remembered and answered at once (a bounded number of them).
// Only regular files inside the web folder are ever served: every entry of a path is opened
// relative to its folder without following links, and the content is read from the handle that
// was checked. A hit is checked again only after the folder tree reported a change; a thread of
// the cache waits for those reports, so a hit costs no system call and a change is seen a moment
// after it happened (Sync sees it at once). Not thread-safe: callers hold the server's request
// lock.
#include "platform/net/kv_http_server.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <deque>
#include <memory>
#include <vector>

class ThvsTemplateCache;

class ThvsFileCache {
public:
    ThvsFileCache(ThvsTemplateCache *Owner, const QString &Key);
    virtual ~ThvsFileCache() = default;
    ThvsFileCache(const ThvsFileCache &) = delete;
    ThvsFileCache &operator=(const ThvsFileCache &) = delete;

    // Raises kv::Exception when the file cannot be read. The cache itself loads from the handle
    // it checked (LoadFromBytes), never by name.
    void LoadFromFile(const QString &FileName);
    virtual void LoadFromBytes(QByteArray Bytes) = 0;
    virtual void SaveToStream(QByteArray &Stream) const = 0;
    // A new stream for one reply.
    QByteArray GetStream() const;
    // The same bytes in a sealed memory file that the server sends without copying them; made once
    // per load, nullptr for a file below kv::net::kFileBodyMinBytes or when the system cannot make one.
    std::shared_ptr<const kv::net::HttpFileBody> FileBody() const;
    // The file time as an HTTP date, made once per load.
    QByteArray LastModified() const;
    // The reply to a request for this file: 200 with `Headers` first, then Last-Modified, its
    // content type and bytes (with the memory file) and a head cache of its own; made once per
    // load (and for other headers), so that a request costs neither building nor formatting it.
    const kv::net::HttpResponse &Reply(const QList<QPair<QByteArray, QByteArray>> &Headers) const;

    ThvsTemplateCache *Owner() const { return owner_; }
    // Last write of the file when it was (re)loaded, local time.
    QDateTime FileTime() const;
    // Content type by the requested name with the default extension, so that /kontakt served
    // from kontakt.html is text/html (a link's target does not change it).
    QString MimeType() const { return mimeType_; }
    // The same as the Content-Type header sends it.
    const QByteArray &MimeTypeHeader() const { return mimeTypeHeader_; }

    QString Key;
    int Tag = 0;
    QString FileName;
    qint64 FileTimeNs = 0;

private:
    friend class ThvsTemplateCache;
    ThvsTemplateCache *owner_;
    QString mimeType_;
    QByteArray mimeTypeHeader_;
    mutable QByteArray bodyOf_; // the stream FileBody was made of
    mutable std::shared_ptr<const kv::net::HttpFileBody> body_;
    mutable qint64 lastModifiedOf_ = -1;
    mutable QByteArray lastModified_;
    mutable kv::net::HttpResponse reply_;
    mutable qint64 replyOf_ = -1; // the file time it was made for
    mutable QList<QPair<QByteArray, QByteArray>> replyHeaders_;
    quint64 checked_ = 0; // the folder tree's change count when the path was last checked
};

// .html, .txt, .css, .js: lines served with CR LF; a first line holding "#tag=" becomes the tag
// and is not served. The bytes are kept as they are (a UTF-16 file is served as UTF-8 with BOM).
class ThvsTextFileCache : public ThvsFileCache {
public:
    using ThvsFileCache::ThvsFileCache;
    void LoadFromBytes(QByteArray Bytes) override;
    void SaveToStream(QByteArray &Stream) const override;

    const QList<QByteArray> &Lines() const { return lines_; }

private:
    QList<QByteArray> lines_;
    QByteArray served_; // what every reply gets, built once per load
};

class ThvsBinFileCache : public ThvsFileCache {
public:
    using ThvsFileCache::ThvsFileCache;
    void LoadFromBytes(QByteArray Bytes) override;
    void SaveToStream(QByteArray &Stream) const override;

    QByteArray Content;
};

class ThvsTemplateCache {
public:
    ThvsTemplateCache(const QString &Folder, const QString &DefaultDocument, const QString &DefaultExtension);
    virtual ~ThvsTemplateCache();
    ThvsTemplateCache(const ThvsTemplateCache &) = delete;
    ThvsTemplateCache &operator=(const ThvsTemplateCache &) = delete;

    // The entry for a request path, or nullptr when there is no such file inside the folder.
    // Raises kv::Exception when the file exists but cannot be read; nothing is cached then.
    ThvsFileCache *Find(const QString &Path);

    // The key a request path is cached under: lower case, "\" as "/", no empty or "." segments,
    // the default document for a folder. Empty for a path that may not be served.
    QString NormalisedKey(const QString &Path) const;

    int Count() const { return int(entries_.size()); }
    ThvsFileCache *Items(int index) const { return entries_.at(size_t(index)).get(); }
    int MissCount() const { return int(misses_.size()); }
    bool IsRememberedMiss(const QString &Key) const { return misses_.contains(Key); }
    // Once full, the oldest remembered miss makes room for the next.
    void SetMaxMisses(int max);
    int MaxMisses() const { return maxMisses_; }

    QString Folder() const { return folder_; }
    QString DefaultDocument() const { return defaultDocument_; }
    QString DefaultExtension() const { return defaultExtension_; }

    bool RememberMisses = true;

    // Folder listings read so far to match a name in another case (the others are remembered).
    int ListingScans() const;
    // Takes every change made on disk so far into account for the next Find.
    void Sync();

private:
    struct Disk;
    void rememberMiss(const QString &key);
    ThvsFileCache *entryFor(const QString &key) const { return byKey_.value(key); }

    QString folder_;
    std::unique_ptr<Disk> disk_;
    std::vector<std::unique_ptr<ThvsFileCache>> entries_;
    QHash<QString, ThvsFileCache *> byKey_;
    QSet<QString> misses_;
    std::deque<QString> missOrder_;
    int maxMisses_ = 10000;
    QString defaultExtension_;
    QString defaultDocument_;
};

namespace hvs_Template {

using FileCacheClass = std::unique_ptr<ThvsFileCache> (*)(ThvsTemplateCache *Owner, const QString &Key);

// Text for .html, .txt, .css and .js, binary for every other extension.
FileCacheClass CacheClassFor(const QString &FileName);
// By the lower-cased extension; application/octet-stream for an unknown one.
QString MimeTypeFor(const QString &FileName);

} // namespace hvs_Template

/*
 * Packs one file into a zip archive or takes the first file out of one with libzip, and turns byte
 * arrays into compressed blobs and back with zlib. The field routines reduce a TField to optional
 * bytes and hand these to the BlobBytes functions, which all end in CompressBytes or
 * DecompressBytes. Extracted files and unpacked blobs go through QSaveFile, so they appear under
 * their final name only when complete. Two things outlive a call: the extraction limits, shared by
 * all threads behind a mutex, and one deflate stream per thread.
 */
#include "foundation/hvs_Zip.h"
#include "platform/core/kv_filewrite.h"
#include "platform/core/kv_syserror.h"

#include "foundation/hvs_tools.h"
#include "platform/core/kv_ansi.h"
#include "platform/data/kv_dataset.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QScopeGuard>
#include <QtEndian>

#include <algorithm>
#include <limits>
#include <memory>
#include <mutex>
#include <zip.h>
#include <zlib.h>

namespace hvs_Zip {

namespace {

constexpr char kMagic[4] = {'K', 'V', 'Z', 'B'};
// DecompressBytes accepts exactly this value, so raising it makes blobs already stored unreadable
// unless the check there admits both versions.
constexpr char kVersion = 1;
// Magic, version and length: 13 bytes. CompressBytes and DecompressBytes use the offsets 4 and 5
// as literals, so a change of layout has to be made in both as well.
constexpr int kHeaderSize = 4 + 1 + 8;
// QByteArray holds at most this; a larger length in a header is damage, not data.
constexpr quint64 kMaxLength = quint64(1) << 30;

// For a failed zip_open, where there is no archive handle to ask, only the code. The text belongs
// to the error structure and is therefore copied before zip_error_fini.
QString zipErrorText(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = kv::SystemErrorText(QString::fromUtf8(zip_error_strerror(&error)));
    zip_error_fini(&error);
    return text;
}

// Reads the last error out of the handle, so it must be called before the archive is closed or
// discarded.
QString archiveError(zip_t *za)
{
    return kv::SystemErrorText(QString::fromUtf8(zip_error_strerror(zip_get_error(za))));
}

[[noreturn]] void fail(const QString &archive, const QString &why)
{
    throw EhvsZipError(QStringLiteral("Zip-Archiv %1: %2").arg(archive, why));
}

// Discarding closes the archive without writing it, so an exception in ZipFile drops the pending
// changes. After a successful zip_close the handle is already freed and must be released from the
// pointer.
struct ZipCloser {
    void operator()(zip_t *za) const { zip_discard(za); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;

struct FileCloser {
    void operator()(zip_file_t *f) const { zip_fclose(f); }
};

// The last part of an entry name, whichever delimiter the packer used; empty for a name that
// is no safe file name.
QString baseName(const QString &entry)
{
    // Without a delimiter both searches give -1, so the whole name is kept. "a/b.txt" gives
    // "b.txt"; a folder entry such as "a/" gives an empty name.
    const qsizetype cut = std::max(entry.lastIndexOf(QLatin1Char('/')), entry.lastIndexOf(QLatin1Char('\\')));
    const QString name = entry.mid(cut + 1);
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return {};
    // A line break or other control character in a file name fools every list and log that
    // shows it.
    for (QChar c : name)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line ||
            c.category() == QChar::Separator_Paragraph)
            return {};
    return name;
}

// Callers run this first, so a refused password leaves the target stream or file untouched.
void checkNoPassword(const QString &password)
{
    if (!password.isEmpty())
        throw EhvsZipError(QStringLiteral("Kennwortgeschützte komprimierte Daten werden nicht unterstützt"));
}

std::mutex g_limitsMutex;
TExtractLimits g_limits;

// Returns a copy, so UnzipFirst checks a whole entry against one consistent set even if
// SetExtractLimits runs meanwhile.
TExtractLimits limits()
{
    std::lock_guard guard(g_limitsMutex);
    return g_limits;
}

// Leaving before commit discards the temporary file, so a failed write leaves nothing under
// fileName.
void writeFile(const QString &fileName, const QByteArray &data)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || !kv::WriteAll(file, data.constData(), data.size()) ||
        !file.commit())
        throw EInOutError(QStringLiteral("Datei %1 kann nicht geschrieben werden: %2").arg(fileName, kv::FileErrorText(file)));
}

} // namespace

void ZipFile(const QString &FileName, const QString &ArchiveName, const QString &Password, const QString &Comment)
{
    // The old archive goes before the new one is built, so a failure after this point leaves no
    // archive under this name.
    if (QFileInfo::exists(ArchiveName) && !QFile::remove(ArchiveName))
        throw EInOutError(QStringLiteral("Datei %1 kann nicht gelöscht werden").arg(ArchiveName));
    int code = 0;
    ZipPtr za(zip_open(QFile::encodeName(ArchiveName).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code));
    if (!za)
        fail(ArchiveName, zipErrorText(code));
    // This only registers the file; libzip reads it during zip_close, so it must stay in place
    // until then. The length -1 means up to the end of the file.
    zip_source_t *src = zip_source_file(za.get(), QFile::encodeName(FileName).constData(), 0, -1);
    if (!src)
        fail(ArchiveName, QStringLiteral("%1: %2").arg(FileName, archiveError(za.get())));
    const QByteArray entry = QFileInfo(FileName).fileName().toUtf8();
    const zip_int64_t index = zip_file_add(za.get(), entry.constData(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    // A successful zip_file_add passes ownership of the source to the archive; after a failure it
    // still belongs to this function.
    if (index < 0) {
        zip_source_free(src);
        fail(ArchiveName, archiveError(za.get()));
    }
    // UnzipFirst converts the password with the same kv::toAnsi. Both must keep the same encoding,
    // or a password with umlauts would no longer open the archive.
    if (!Password.isEmpty() &&
        zip_file_set_encryption(za.get(), zip_uint64_t(index), ZIP_EM_AES_256, kv::toAnsi(Password).constData()) < 0)
        fail(ArchiveName, archiveError(za.get()));
    if (!Comment.isEmpty()) {
        // libzip takes comments as UTF-8 (or plain ASCII), which every zip reader shows correctly.
        const QByteArray comment = Comment.toUtf8();
        if (zip_set_archive_comment(za.get(), comment.constData(), zip_uint16_t(comment.size())) < 0)
            fail(ArchiveName, archiveError(za.get()));
    }
    // The archive is really written here. On failure the handle stays valid, so the reason can
    // still be read from it and ZipPtr discards it afterwards.
    if (zip_close(za.get()) < 0) {
        const QString why = archiveError(za.get());
        QFile::remove(ArchiveName);
        fail(ArchiveName, why);
    }
    // zip_close has freed the handle; without the release ZipPtr would free it a second time.
    za.release();
}

// Walks the entries in order, extracts the first one with a usable base name and returns; later
// entries are not looked at. FileName is set only after the commit, so it stays empty if
// extraction fails.
void UnzipFirst(const QString &ArchiveName, const QString &DestDir, const QString &Password, QString &FileName)
{
    if (!QFileInfo(ArchiveName).isFile())
        throw EInOutError(QStringLiteral("Datei %1 nicht vorhanden").arg(ArchiveName));
    FileName.clear();
    int code = 0;
    ZipPtr za(zip_open(QFile::encodeName(ArchiveName).constData(), ZIP_RDONLY, &code));
    if (!za)
        fail(ArchiveName, zipErrorText(code));
    if (!Password.isEmpty())
        zip_set_default_password(za.get(), kv::toAnsi(Password).constData());

    const zip_int64_t count = zip_get_num_entries(za.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char *raw = zip_get_name(za.get(), zip_uint64_t(i), 0);
        const QString name = raw ? baseName(QString::fromUtf8(raw)) : QString();
        if (name.isEmpty())
            continue; // a folder entry, or a name that is no file name
        // An entry that cannot be opened ends the whole call; the loop does not move on to the
        // next one.
        std::unique_ptr<zip_file_t, FileCloser> in(zip_fopen_index(za.get(), zip_uint64_t(i), 0));
        if (!in)
            fail(ArchiveName, archiveError(za.get()));
        // The folder is created only once there is a file to extract, so an archive without one
        // leaves no folder behind.
        const QString dir = hvs_tools::IncludeSlash(DestDir);
        if (!QDir().mkpath(dir))
            throw EInOutError(QStringLiteral("Verzeichnis %1 kann nicht angelegt werden").arg(dir));
        const QString target = dir + name;
        // A link placed there beforehand must not redirect the write elsewhere.
        if (QFileInfo(target).isSymLink())
            QFile::remove(target);
        zip_stat_t st;
        zip_stat_init(&st);
        const TExtractLimits bounds = limits();
        // The compressed size comes from the archive and cannot exceed the archive itself.
        qint64 packed = QFileInfo(ArchiveName).size();
        // When the entry's size is unknown or larger than the archive, the archive's own size
        // stays the base of the ratio. The stated uncompressed size merely allows an early
        // refusal; the copy loop counts the bytes that really arrive.
        if (zip_stat_index(za.get(), zip_uint64_t(i), 0, &st) == 0) {
            if ((st.valid & ZIP_STAT_COMP_SIZE) && st.comp_size < zip_uint64_t(packed))
                packed = qint64(st.comp_size);
            if ((st.valid & ZIP_STAT_SIZE) && st.size > zip_uint64_t(bounds.MaxSize))
                fail(ArchiveName, QStringLiteral("%1 ist zu groß zum Entpacken").arg(name));
        }
        // Without commit the partial file is removed.
        QSaveFile out(target);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            throw EInOutError(QStringLiteral("Datei %1 kann nicht geschrieben werden: %2").arg(target, kv::FileErrorText(out)));
        char buffer[65536];
        qint64 written = 0;
        for (;;) {
            const zip_int64_t n = zip_fread(in.get(), buffer, sizeof buffer);
            if (n < 0)
                fail(ArchiveName, kv::SystemErrorText(QString::fromUtf8(zip_error_strerror(zip_file_get_error(in.get())))));
            if (n == 0)
                break;
            written += n;
            // Checked before the chunk is written. With the default limits an entry of 40,000
            // compressed bytes may pass the 16,777,216 bytes where the ratio starts to count, but
            // is refused at 20,040,000, where the integer quotient reaches 501. The max guards
            // against division by zero.
            if (written > bounds.MaxSize ||
                (written > bounds.RatioFrom && written / std::max<qint64>(packed, 1) > bounds.MaxRatio))
                fail(ArchiveName, QStringLiteral("%1 ist zu groß zum Entpacken").arg(name));
            if (!kv::WriteAll(out, buffer, n))
                throw EInOutError(QStringLiteral("Datei %1 kann nicht geschrieben werden: %2").arg(target, kv::FileErrorText(out)));
        }
        if (!out.commit())
            throw EInOutError(QStringLiteral("Datei %1 kann nicht geschrieben werden: %2").arg(target, kv::FileErrorText(out)));
        FileName = target;
        return;
    }
}

void UnzipFirstNoPassword(const QString &ArchiveName, const QString &DestDir, QString &FileName)
{
    UnzipFirst(ArchiveName, DestDir, QString(), FileName);
}

TExtractLimits ExtractLimits() { return limits(); }

// Swaps under the lock and hands back the old limits, so a caller can restore them later.
TExtractLimits SetExtractLimits(const TExtractLimits &Limits)
{
    std::lock_guard guard(g_limitsMutex);
    return std::exchange(g_limits, Limits);
}

namespace {
// One deflate stream per thread, reset for each blob: setting one up allocates and clears some
// 256 KB, which cost more than compressing a letter's document, and freeing it again made the
// heap shrink and grow once per blob. The bytes are those of compress2 at the same level.
class TDeflater {
public:
    // A failed setup is only remembered here; Reset then returns null and CompressBytes raises the
    // error.
    TDeflater() { ok_ = deflateInit(&zs_, Z_DEFAULT_COMPRESSION) == Z_OK; }
    ~TDeflater()
    {
        if (ok_)
            deflateEnd(&zs_);
    }
    // A copy would end the same zlib state twice, and that state also points back to its own
    // z_stream.
    TDeflater(const TDeflater &) = delete;
    TDeflater &operator=(const TDeflater &) = delete;
    z_stream *Reset() { return ok_ && deflateReset(&zs_) == Z_OK ? &zs_ : nullptr; }

private:
    z_stream zs_{};
    bool ok_ = false;
};
} // namespace

QByteArray CompressBytes(const QByteArray &Data)
{
    // The same bound as in DecompressBytes, so whatever is compressed here can be read back. It
    // also keeps the size within zlib's 32-bit counters.
    if (quint64(Data.size()) > kMaxLength)
        throw EhvsZipError(QStringLiteral("Die Daten sind zu groß zum Komprimieren"));
    thread_local TDeflater deflater;
    z_stream *zs = deflater.Reset();
    if (!zs)
        throw EhvsZipError(QStringLiteral("Die Daten können nicht komprimiert werden"));
    // The bound depends on the stream's settings, so it is asked of the reset stream. The buffer
    // holds header and worst case, and is cut to total_out at the end.
    const uLong bound = deflateBound(zs, uLong(Data.size()));
    QByteArray out(kHeaderSize + qsizetype(bound), Qt::Uninitialized);
    memcpy(out.data(), kMagic, 4);
    out[4] = kVersion;
    qToLittleEndian<quint64>(quint64(Data.size()), out.data() + 5);
    zs->next_in = reinterpret_cast<Bytef *>(const_cast<char *>(Data.constData()));
    zs->avail_in = uInt(Data.size());
    zs->next_out = reinterpret_cast<Bytef *>(out.data() + kHeaderSize);
    zs->avail_out = uInt(bound);
    // the whole output fits (deflateBound), so one call ends the stream
    if (deflate(zs, Z_FINISH) != Z_STREAM_END)
        throw EhvsZipError(QStringLiteral("Die Daten können nicht komprimiert werden"));
    out.truncate(kHeaderSize + qsizetype(zs->total_out));
    return out;
}

QByteArray DecompressBytes(const QByteArray &Blob)
{
    // The size test comes first, so the reads of magic, version and length below stay inside the
    // blob.
    if (Blob.size() < kHeaderSize || memcmp(Blob.constData(), kMagic, 4) != 0)
        throw EhvsZipError(QStringLiteral("Die komprimierten Daten haben ein unbekanntes Format"));
    if (Blob.at(4) != kVersion)
        throw EhvsZipError(QStringLiteral("Die komprimierten Daten haben die unbekannte Formatversion %1")
                               .arg(int(static_cast<unsigned char>(Blob.at(4)))));
    const quint64 length = qFromLittleEndian<quint64>(Blob.constData() + 5);
    if (length > kMaxLength)
        throw EhvsZipError(QStringLiteral("Die komprimierten Daten sind beschädigt"));
    // The header is not trusted for memory: the buffer grows with what the stream really yields,
    // never past the length the header claims.
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        throw EhvsZipError(QStringLiteral("Die komprimierten Daten können nicht entpackt werden"));
    const auto end = qScopeGuard([&] { inflateEnd(&zs); });
    const qsizetype packed = Blob.size() - kHeaderSize;
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(Blob.constData() + kHeaderSize));
    zs.avail_in = uInt(packed);
    QByteArray out;
    qsizetype done = 0;
    int rc = Z_OK;
    while (rc == Z_OK) {
        if (done == out.size()) {
            // One byte past the claimed length shows a stream that runs longer; it also gives an
            // empty blob a buffer, which zlib needs.
            if (quint64(done) > length)
                break;
            // Grows to the largest of 64 KB, eight times the packed size and double the present
            // size, capped at length + 1. For 1,000 packed bytes claiming 200,000 the buffer goes
            // 65,536, 131,072, 200,001.
            const qsizetype grown = std::max({qsizetype(64) << 10, 8 * packed, 2 * out.size()});
            out.resize(qsizetype(std::min<quint64>(quint64(grown), length + 1)));
        }
        zs.next_out = reinterpret_cast<Bytef *>(out.data() + done);
        zs.avail_out = uInt(std::min<qsizetype>(out.size() - done, std::numeric_limits<uInt>::max()));
        const uInt room = zs.avail_out;
        rc = inflate(&zs, Z_NO_FLUSH);
        done += qsizetype(room - zs.avail_out);
    }
    // A truncated stream ends the loop with an error code instead of Z_STREAM_END; a stream
    // shorter or longer than claimed fails the length test, and bytes after its end remain in
    // avail_in.
    if (rc != Z_STREAM_END || quint64(done) != length || zs.avail_in != 0)
        throw EhvsZipError(QStringLiteral("Die komprimierten Daten sind beschädigt"));
    out.truncate(done);
    return out;
}

bool BlobBytesToStream(const std::optional<QByteArray> &Blob, QByteArray &Stream, const QString &Password)
{
    checkNoPassword(Password);
    // Cleared before unpacking, so a damaged blob leaves the stream empty and not with its former
    // content.
    Stream.clear();
    if (!Blob)
        return false;
    Stream = DecompressBytes(*Blob);
    return true;
}

bool BlobBytesToFile(const std::optional<QByteArray> &Blob, const QString &FileName, const QString &Password)
{
    checkNoPassword(Password);
    // exists() follows links and reports a dangling one as missing, hence the second test.
    // Removing a link leaves the file it points to alone.
    if ((QFileInfo::exists(FileName) || QFileInfo(FileName).isSymLink()) && !QFile::remove(FileName))
        throw EInOutError(QStringLiteral("Datei %1 kann nicht gelöscht werden").arg(FileName));
    if (!Blob)
        return false;
    // Unpacking finishes before writeFile opens anything, so a damaged blob creates no file,
    // though the old one is already gone.
    writeFile(FileName, DecompressBytes(*Blob));
    return true;
}

// A folder counts as missing too and gives NULL, while a file that cannot be opened raises an
// error. An empty file gives a blob of length 0, not NULL.
std::optional<QByteArray> FileToBlobBytes(const QString &FileName, const QString &Password)
{
    checkNoPassword(Password);
    QFile file(FileName);
    if (!QFileInfo(FileName).isFile())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Datei %1 kann nicht gelesen werden: %2").arg(FileName, kv::FileErrorText(file)));
    return CompressBytes(file.readAll());
}

namespace {
// Keeps NULL apart from an empty value: NULL makes the readers return false, whereas an empty
// value is refused by DecompressBytes as shorter than the header.
std::optional<QByteArray> fieldBytes(const TField &field)
{
    if (field.IsNull())
        return std::nullopt;
    return field.AsBytes();
}
} // namespace

bool BlobToStream(const TField &Field, QByteArray &Stream, const QString &Password)
{
    return BlobBytesToStream(fieldBytes(Field), Stream, Password);
}

bool BlobToFile(const TField &Field, const QString &FileName, const QString &Password)
{
    return BlobBytesToFile(fieldBytes(Field), FileName, Password);
}

void FileToBlob(TField &Field, const QString &FileName, const QString &Password)
{
    // Compressing comes first, so an exception leaves the field as it was.
    const std::optional<QByteArray> blob = FileToBlobBytes(FileName, Password);
    if (blob)
        Field.SetValue(*blob);
    else
        Field.Clear();
}

} // namespace hvs_Zip

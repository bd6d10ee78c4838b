/*
 * Writes a zip archive with a single deflated entry whose size is unknown until the data ends. The
 * constructor writes a local header with empty checksum and sizes, writeData compresses each piece
 * into the temporary file while counting, and Finish goes back to fill in the header, then appends
 * the directory and renames the file. Checksum, counters and zlib stream live in Impl and are
 * carried from call to call. Finish must be called explicitly, since destruction without it throws
 * the archive away.
 */
#include "foundation/hvs_ZipStream.h"
#include "platform/core/kv_filewrite.h"
#include "platform/core/kv_syserror.h"

#include <QDateTime>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cstdio>
#include <unistd.h>
#include <zlib.h>

namespace hvs_Zip {

namespace {

// Written low byte first, so this one appears in the file as 50 4B 03 04, which starts with "PK".
constexpr quint32 kLocalSig = 0x04034b50;
constexpr quint32 kCentralSig = 0x02014b50;
constexpr quint32 kEndSig = 0x06054b50;
constexpr quint32 kEnd64Sig = 0x06064b50;
constexpr quint32 kLocator64Sig = 0x07064b50;
constexpr quint16 kZip64Tag = 0x0001;
// Room for the ZIP64 sizes, kept under a tag no reader knows until they are needed.
constexpr quint16 kReservedTag = 0x4b56;
// In a 32-bit size or offset field this value tells the reader to take the number from the ZIP64
// data.
constexpr quint32 kMax32 = 0xffffffffu;

// Builds records byte by byte, low byte first, so the result does not depend on the machine's byte
// order. The calls chain in the order of the fields.
struct Bytes {
    QByteArray b;
    Bytes &u16(quint16 v)
    {
        b.append(char(v & 0xff)).append(char(v >> 8));
        return *this;
    }
    Bytes &u32(quint32 v) { return u16(quint16(v & 0xffff)).u16(quint16(v >> 16)); }
    Bytes &u64(quint64 v) { return u32(quint32(v & kMax32)).u32(quint32(v >> 32)); }
    Bytes &raw(const QByteArray &v)
    {
        b.append(v);
        return *this;
    }
};

// Two seconds are the finest step, and years before 1980 become 1980. 2024-03-15 14:35:51 gives
// time 29817 (14, 35, 25) and date 22639 (44, 3, 15), which reads back as second 50.
void dosTime(const QDateTime &t, quint16 &time, quint16 &date)
{
    const QDate d = t.date();
    const QTime c = t.time();
    time = quint16((c.hour() << 11) | (c.minute() << 5) | (c.second() / 2));
    date = quint16(((qMax(d.year(), 1980) - 1980) << 9) | (d.month() << 5) | d.day());
}

} // namespace

struct TZipEntryWriter::Impl {
    QString archive;
    QByteArray name;
    QTemporaryFile file;
    z_stream z{};
    bool zOpen = false;
    bool finished = false;
    quint32 crc = 0;
    quint64 usize = 0;
    quint64 csize = 0;
    quint16 time = 0, date = 0;
    qint64 dataStart = 0;
    QByteArray out = QByteArray(256 * 1024, Qt::Uninitialized);

    void put(const QByteArray &bytes)
    {
        if (!kv::WriteAll(file, bytes.constData(), bytes.size()))
            throw EhvsZipError(QStringLiteral("Fehler beim Schreiben von %1: %2").arg(archive, kv::FileErrorText(file)));
    }
    // Runs deflate until it leaves room in the output buffer, which means all input is consumed;
    // with Z_FINISH it runs on to the end of the stream. Z_BUF_ERROR is no failure here: it comes
    // when the previous call filled the buffer exactly and nothing is left.
    void drain(int flush)
    {
        int rc;
        do {
            z.next_out = reinterpret_cast<Bytef *>(out.data());
            z.avail_out = uInt(out.size());
            rc = deflate(&z, flush);
            if (rc == Z_STREAM_ERROR)
                throw EhvsZipError(QStringLiteral("Fehler beim Packen von %1").arg(archive));
            const qint64 n = out.size() - qint64(z.avail_out);
            if (n > 0) {
                put(QByteArray::fromRawData(out.constData(), int(n)));
                csize += quint64(n);
            }
        } while (z.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
    }
};

TZipEntryWriter::TZipEntryWriter(const QString &ArchiveName, const QString &EntryName) : d_(std::make_unique<Impl>())
{
    d_->archive = ArchiveName;
    d_->name = QFileInfo(EntryName).fileName().toUtf8();
    // Beside the target, because the rename in Finish works only within one file system.
    d_->file.setFileTemplate(ArchiveName + QStringLiteral(".XXXXXX"));
    // QTemporaryFile creates it for its owner only: the archive holds password hashes. Unbuffered,
    // so that a full disk is told as such (kv::WriteAll).
    if (!static_cast<QFile &>(d_->file).open(QIODevice::ReadWrite | QIODevice::Unbuffered))
        throw EhvsZipError(QStringLiteral("Das Archiv %1 kann nicht angelegt werden: %2").arg(ArchiveName, kv::FileErrorText(d_->file)));
    dosTime(QDateTime::currentDateTime(), d_->time, d_->date);
    Bytes h;
    h.u32(kLocalSig).u16(20).u16(0).u16(8).u16(d_->time).u16(d_->date).u32(0).u32(0).u32(0);
    h.u16(quint16(d_->name.size())).u16(20).raw(d_->name);
    // Tag, length and two 8-byte numbers make the 20 bytes announced above. Finish overwrites them
    // in place, so the size must not change.
    h.u16(kReservedTag).u16(16).u64(0).u64(0);
    d_->put(h.b);
    d_->dataStart = d_->file.pos();
    // Negative window bits give raw deflate data without zlib header and trailer, as zip entries
    // require. If this throws, the destructor does not run and QTemporaryFile removes the file
    // itself.
    if (deflateInit2(&d_->z, Z_BEST_SPEED, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw EhvsZipError(QStringLiteral("Fehler beim Packen von %1").arg(ArchiveName));
    d_->zOpen = true;
    QIODevice::open(QIODevice::WriteOnly);
}

TZipEntryWriter::~TZipEntryWriter()
{
    if (d_->zOpen)
        deflateEnd(&d_->z);
    if (!d_->finished)
        d_->file.remove();
}

qint64 TZipEntryWriter::UncompressedSize() const { return qint64(d_->usize); }

qint64 TZipEntryWriter::writeData(const char *data, qint64 len)
{
    if (d_->finished || !d_->zOpen)
        return -1;
    // The device interface reports failure as -1, so the exception stops here and its text goes
    // into errorString.
    try {
        qint64 left = len;
        const char *p = data;
        while (left > 0) {
            // zlib counts input in 32 bits, so larger blocks are fed in pieces of at most 1 GB.
            const uInt chunk = uInt(qMin<qint64>(left, 1 << 30));
            d_->crc = quint32(crc32(d_->crc, reinterpret_cast<const Bytef *>(p), chunk));
            d_->z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(p));
            d_->z.avail_in = chunk;
            d_->drain(Z_NO_FLUSH);
            p += chunk;
            left -= chunk;
            d_->usize += chunk;
        }
    } catch (const EhvsZipError &e) {
        setErrorString(QString::fromUtf8(e.what()));
        return -1;
    }
    return len;
}

void TZipEntryWriter::Finish()
{
    if (d_->finished)
        return;
    d_->z.next_in = nullptr;
    d_->z.avail_in = 0;
    d_->drain(Z_FINISH);
    deflateEnd(&d_->z);
    d_->zOpen = false;

    // The comparison includes kMax32 itself, since a size of exactly that value would be read as
    // the ZIP64 marker.
    const bool zip64 = d_->usize >= kMax32 || d_->csize >= kMax32;
    const quint16 needed = zip64 ? 45 : 20;
    // the local header learns crc and sizes now: no data descriptor needed
    const qint64 cdOffset = d_->file.pos();
    Bytes fix;
    // The header fields hold the compressed size first; the ZIP64 extra field below holds the
    // uncompressed size first.
    fix.u32(d_->crc).u32(zip64 ? kMax32 : quint32(d_->csize)).u32(zip64 ? kMax32 : quint32(d_->usize));
    Bytes extra;
    extra.u16(zip64 ? kZip64Tag : kReservedTag).u16(16).u64(zip64 ? d_->usize : 0).u64(zip64 ? d_->csize : 0);
    // Offsets in the local header: 4 is the version needed, 14 the checksum followed by both
    // sizes, 30 the name, with the extra field right behind it.
    if (!d_->file.seek(4))
        throw EhvsZipError(QStringLiteral("Fehler beim Schreiben von %1").arg(d_->archive));
    d_->put(Bytes().u16(needed).b);
    d_->file.seek(14);
    d_->put(fix.b);
    d_->file.seek(30 + d_->name.size());
    d_->put(extra.b);
    // Back to the end of the data; otherwise the directory would overwrite the entry.
    d_->file.seek(cdOffset);

    Bytes cd;
    cd.u32(kCentralSig).u16(0x0300 | 45).u16(needed).u16(0).u16(8).u16(d_->time).u16(d_->date);
    cd.raw(fix.b).u16(quint16(d_->name.size())).u16(zip64 ? 20 : 0).u16(0).u16(0).u16(0);
    // The upper half holds the Unix mode, a regular file readable and writable by its owner; the
    // local header's offset is 0 because the only entry starts the file.
    cd.u32(quint32(0100600) << 16).u32(0).raw(d_->name);
    if (zip64)
        cd.u16(kZip64Tag).u16(16).u64(d_->usize).u64(d_->csize);
    d_->put(cd.b);
    const quint64 cdSize = quint64(cd.b.size());
    const bool offset64 = zip64 || quint64(cdOffset) >= kMax32;
    Bytes end;
    if (offset64) {
        const qint64 end64 = d_->file.pos();
        // 44 is the size of this 56-byte record without its first 12 bytes, signature and size
        // field. The locator after it tells readers where the record begins.
        end.u32(kEnd64Sig).u64(44).u16(0x0300 | 45).u16(45).u32(0).u32(0).u64(1).u64(1).u64(cdSize).u64(quint64(cdOffset));
        end.u32(kLocator64Sig).u32(0).u64(quint64(end64)).u32(1);
    }
    end.u32(kEndSig).u16(0).u16(0).u16(1).u16(1).u32(quint32(cdSize)).u32(offset64 ? kMax32 : quint32(cdOffset)).u16(0);
    d_->put(end.b);
    // The data must reach the disk before the rename, or a crash could leave the final name on an
    // incomplete archive.
    if (!d_->file.flush() || ::fsync(d_->file.handle()) != 0)
        throw EhvsZipError(QStringLiteral("Fehler beim Schreiben von %1: %2").arg(d_->archive, kv::FileErrorText(d_->file)));
    // an archive of the same name goes only now, replaced in one step
    if (std::rename(QFile::encodeName(d_->file.fileName()).constData(), QFile::encodeName(d_->archive).constData()) != 0)
        throw EhvsZipError(QStringLiteral("Das Archiv %1 kann nicht angelegt werden").arg(d_->archive));
    // The temporary name no longer exists; finished is set last, so after a failed rename the
    // destructor still removes the file.
    d_->file.setAutoRemove(false);
    d_->finished = true;
    QIODevice::close();
}

} // namespace hvs_Zip

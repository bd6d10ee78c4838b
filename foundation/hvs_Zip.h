#pragma once
// Zip archives (libzip) and compressed blobs (zlib).
//
// Archives: an entry is always extracted under its base name into the target folder, so names
// like "../x" or "/etc/x" from an archive of unknown origin end up as "x" inside that folder; an
// entry named "..", or with a line break or another control character in its name, is passed
// over like a folder entry. An entry that would grow past a size or a compression ratio no real
// file reaches is refused while it is copied, and nothing of it stays on disk.
//
// Compressed blob: "KVZB", format version 1 (one byte), the uncompressed length (8 bytes, little
// endian), then a zlib stream. Anything else, and data whose zlib stream or length does not check
// out, raises EhvsZipError; nothing of it is written. Blobs of the former Windows installations
// are in another format and are refused the same way.
#include "platform/core/kv_error.h"

#include <QByteArray>
#include <QString>
#include <optional>

class TField;

class EhvsZipError : public kv::Exception {
public:
    using kv::Exception::Exception;
};

namespace hvs_Zip {

// Replaces ArchiveName by a new archive holding FileName under its base name. A non-empty
// Password encrypts the entry (AES-256); Comment becomes the archive comment.
void ZipFile(const QString &FileName, const QString &ArchiveName, const QString &Password, const QString &Comment);
// Extracts the first file of the archive into DestDir (created when missing); FileName becomes
// DestDir with trailing '/' and the entry's base name, empty when the archive holds no file.
// A missing archive raises EInOutError "Datei %s nicht vorhanden".
void UnzipFirst(const QString &ArchiveName, const QString &DestDir, const QString &Password, QString &FileName);
void UnzipFirstNoPassword(const QString &ArchiveName, const QString &DestDir, QString &FileName);

// Bounds of one extracted entry: at most MaxSize bytes, and from RatioFrom bytes on at most
// MaxRatio times the entry's compressed size. Setting them returns the previous ones (for tests).
struct TExtractLimits {
    qint64 MaxSize = qint64(4) << 30;
    qint64 MaxRatio = 500;
    qint64 RatioFrom = qint64(16) << 20;
};
TExtractLimits ExtractLimits();
TExtractLimits SetExtractLimits(const TExtractLimits &Limits);

// The blob format of the system. Password must be empty: encrypted blobs are not supported and a
// password is refused rather than ignored.
QByteArray CompressBytes(const QByteArray &Data);
QByteArray DecompressBytes(const QByteArray &Blob);

// The routines on blob contents: std::nullopt stands for NULL.
// Stream := the decompressed content (emptied for NULL); whether the blob had a value.
bool BlobBytesToStream(const std::optional<QByteArray> &Blob, QByteArray &Stream, const QString &Password = {});
// Deletes FileName, then writes the decompressed content when there is one; whether the blob had a
// value.
bool BlobBytesToFile(const std::optional<QByteArray> &Blob, const QString &FileName, const QString &Password = {});
// The file's content compressed; NULL when the file does not exist.
std::optional<QByteArray> FileToBlobBytes(const QString &FileName, const QString &Password = {});

// The same on a dataset's blob field.
bool BlobToStream(const TField &Field, QByteArray &Stream, const QString &Password = {});
bool BlobToFile(const TField &Field, const QString &FileName, const QString &Password = {});
void FileToBlob(TField &Field, const QString &FileName, const QString &Password = {});

} // namespace hvs_Zip

/*
 * Provides the steps both imports share: looking up barcodes, reporting progress, and moving a
 * file out of its source folder by way of an archive folder for the day. A derived class names the
 * archive subfolders and must have set folder_, fileName_ and code_ before it calls Archivieren or
 * EndFile. A failed copy or deletion raises an exception instead of setting a code.
 */
#include "lab/files/kvFileImport.h"

#include "platform/core/kv_error.h"
#include "platform/core/kv_progress.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/fb/kv_fb_transaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

TkvFileImport::TkvFileImport(kv::fb::Database &db, int job, const QString &archiveRoot)
    : db_(db), tr_(std::make_unique<kv::fb::Transaction>(db, this, QStringLiteral("tr"))), job_(job), archiveRoot_(archiveRoot),
      findBarcode_(std::make_unique<kv::fb::Statement>(db, *tr_, QStringLiteral("SELECT ID, NUMMER, STATUS, NEU FROM KVP_FIND_APPEND_BARCODE(:ANUMMER,:AJOB)")))
{
}

// Defined here because the header only forward-declares Statement and Transaction, and unique_ptr
// needs the complete types to delete them.
TkvFileImport::~TkvFileImport() = default;

std::optional<TkvFileImport::TFoundBarcode> TkvFileImport::FindBarcodeRow(const QString &text)
{
    kv::fb::Statement &q = *findBarcode_;
    // At most ten characters are passed on; a longer text is cut.
    q.param(QStringLiteral("ANUMMER")).setString(text.left(10));
    q.param(QStringLiteral("AJOB")).setInteger(job_);
    q.execute();
    std::optional<TFoundBarcode> row;
    if (q.next())
        row = TFoundBarcode{q.field(0).asInteger(), q.field(2).asInteger()};
    q.close();
    return row;
}

void TkvFileImport::Archivieren(const QString &name)
{
    QString folder = archiveRoot_;
    for (const QString &f : ArchiveFolders())
        folder = QDir(folder).filePath(f);
    folder = QDir(folder).filePath(Today().toString(QStringLiteral("yyyy_MM_dd")));
    archived_ << ArchiveCopy(QDir(folder_).filePath(fileName_), folder, name.isEmpty() ? fileName_ : name);
}

bool TkvFileImport::EndFile()
{
    // The copy comes before the deletion: if archiving throws, the source is still in place. A
    // source already gone is no error.
    if (code_ != 0)
        Archivieren(QString());
    const QString src = QDir(folder_).filePath(fileName_);
    if (QFile::exists(src) && !QFile::remove(src))
        throw kv::Exception(QStringLiteral("Datei \"%1\" konnte nicht gelöscht werden").arg(src));
    return code_ == 0;
}

QString TkvFileImport::EncodingCause(const QString &encoding)
{
    return QStringLiteral("die Datei ist in %1 geschrieben; gelesen werden Windows-1252 und UTF-8").arg(encoding);
}

void TkvFileImport::StartProgress(int total)
{
    if (progress_)
        progress_->Start(total);
}

void TkvFileImport::StepProgress()
{
    if (progress_) {
        progress_->Step();
        progress_->Cancelled();
    }
}

QString TkvFileImport::ArchiveCopy(const QString &source, const QString &folder, const QString &name)
{
    if (!QDir().mkpath(folder))
        throw kv::Exception(QStringLiteral("Verzeichnis \"%1\" konnte nicht angelegt werden").arg(folder));
    const QFileInfo src(source);
    const QFileInfo base(name);
    // The stem reaches to the last dot, so when "a.b.txt" is taken the next names are "a.b_1.txt"
    // and "a.b_2.txt".
    const QString stem = base.completeBaseName(), suffix = base.suffix();
    for (int n = 0; n < 100000; ++n) {
        QString target = name;
        if (n > 0)
            target = suffix.isEmpty() ? QStringLiteral("%1_%2").arg(stem).arg(n)
                                      : QStringLiteral("%1_%2.%3").arg(stem).arg(n).arg(suffix);
        const QString path = QDir(folder).filePath(target);
        if (QFileInfo::exists(path))
            continue;
        // QFile::copy writes a temporary file and renames it, and never replaces a file
        if (QFile::copy(source, path)) {
            // A copy of a different size is removed again and ends in the exception below, so no
            // partial file stays in the archive.
            if (QFileInfo(path).size() != src.size()) {
                QFile::remove(path);
                break;
            }
            return path;
        }
        // If the target exists after a failed copy, the name was taken since the check above, and
        // the next number is tried. Otherwise another name would not help.
        if (!QFileInfo::exists(path))
            break;
    }
    throw kv::Exception(QStringLiteral("Datei \"%1\" konnte nicht archiviert werden").arg(source));
}

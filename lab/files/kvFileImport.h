#pragma once
// What the laboratory's two file imports share (the analyser files, TdmLabordaten, and the
// tanker-truck files, TdmTankwagen): the module's own transaction, the file being imported with
// its result code, its copies in the archive, the barcode lookup and the progress of its records.
#include "platform/core/kv_error.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kv {
class Progress;
}
namespace kv::fb {
class Database;
class Statement;
class Transaction;
} // namespace kv::fb

class TkvFileImport {
public:
    // db: the attachment; job: the user's job of the day; archiveRoot: the archive folder.
    TkvFileImport(kv::fb::Database &db, int job, const QString &archiveRoot);
    virtual ~TkvFileImport();

    int ResultCode() const { return code_; }
    // The archive copies of the last file.
    const QStringList &ArchivedFiles() const { return archived_; }
    // The clock of the archive's day folders.
    std::function<QDate()> Today = [] { return QDate::currentDate(); };

    // The source's bytes under name in folder, never over another file (a counter goes before the
    // extension); the path written.
    static QString ArchiveCopy(const QString &source, const QString &folder, const QString &name);

protected:
    // Adds a reader class; a second class of the same name raises message.
    template <class TClass>
    static void AddReader(std::vector<TClass> &readers, const TClass &cls, const QString &message)
    {
        for (const TClass &r : readers)
            if (r.Name == cls.Name)
                throw kv::Exception(message);
        readers.push_back(cls);
    }

    struct TFoundBarcode {
        int ID = 0;
        int Status = 0;
    };
    // The barcode's row (created when new); none for a wrong check digit.
    std::optional<TFoundBarcode> FindBarcodeRow(const QString &text);
    // The folders below the archive root where the file being imported is kept, each day in a
    // folder of its own.
    virtual QStringList ArchiveFolders() const = 0;
    // Copies the file being imported into the archive as name (its own name when empty).
    void Archivieren(const QString &name);
    // The end of a file: a refused file goes to the archive under its own name, and the source
    // is deleted; true when it was imported.
    bool EndFile();
    // The message of a result code with what made the file refused, when it was more than the
    // code says.
    QString WithCause(const QString &message) const { return cause_.isEmpty() || message.isEmpty() ? message : message + QStringLiteral(": ") + cause_; }
    // The cause of a file refused for the way its text is written (UTF-16).
    static QString EncodingCause(const QString &encoding);
    void StartProgress(int total);
    // A step of the records; a cancel stops the work here.
    void StepProgress();

    kv::fb::Database &db_;
    std::unique_ptr<kv::fb::Transaction> tr_;
    int job_;
    QString archiveRoot_;
    QString folder_, fileName_;
    int code_ = 0;
    // why the file was refused beyond its code; cleared with the code
    QString cause_;
    QStringList archived_;
    kv::Progress *progress_ = nullptr;

private:
    // prepared once on tr_
    std::unique_ptr<kv::fb::Statement> findBarcode_;
};

#include "database/dm/kvBackup.h"
#include "platform/core/kv_syserror.h"

#include "foundation/Hvs_ini.h"
#include "foundation/hvs_SHFolder.h"
#include "foundation/hvs_ZipStream.h"
#include "platform/fb/kv_fb_database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kvBackup {

namespace {

const QString kSection = QStringLiteral("Datensicherung");
const QString kKept = QStringLiteral("Sicherung vor Anpassung");
const QString kKeptDatabase = QStringLiteral("Datenbank");
const QString kKeptFile = QStringLiteral("Datei");
const QString kKeptDone = QStringLiteral("Angepasst");

// Passes the backup on to the archive and reports every few megabytes.
class TCountingDevice : public QIODevice {
public:
    TCountingDevice(QIODevice &target, const TLogLine &log) : target_(target), log_(log)
    {
        QIODevice::open(QIODevice::WriteOnly);
    }
    bool isSequential() const override { return true; }
    qint64 total() const { return total_; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 len) override
    {
        const qint64 n = target_.write(data, len);
        if (n != len) {
            setErrorString(kv::FileErrorText(target_));
            return -1;
        }
        total_ += n;
        if (log_ && total_ >= nextReport_) {
            log_(QStringLiteral("%1 MB gesichert").arg(total_ >> 20));
            nextReport_ = total_ + kStep;
        }
        return n;
    }

private:
    static constexpr qint64 kStep = qint64(64) << 20;
    QIODevice &target_;
    const TLogLine &log_;
    qint64 total_ = 0;
    qint64 nextReport_ = kStep;
};

// "host[/port]" and the path of "host[/port]:path"; an empty host for a plain path.
std::pair<QString, QString> splitName(const QString &name)
{
    const qsizetype colon = name.indexOf(QLatin1Char(':'));
    if (colon > 0 && !name.startsWith(QLatin1Char('/')))
        return {name.left(colon), name.mid(colon + 1)};
    return {QString(), name};
}

} // namespace

qint64 BackupToArchive(const kv::fb::ServiceTarget &target, const QString &database, const QString &archive,
                       const TLogLine &log)
{
    hvs_Zip::TZipEntryWriter zip(archive, QStringLiteral("Korvanel.fbk"));
    TCountingDevice counter(zip, log);
    kv::fb::Services services(target);
    services.backup(database, counter);
    if (log)
        log(QStringLiteral("Bitte warten Datensicherung wird gepackt !!"));
    zip.Finish();
    return counter.total();
}

kv::fb::ServiceTarget ServiceTargetOf(const kv::fb::Database &db)
{
    kv::fb::ServiceTarget t;
    t.server = splitName(db.dbName()).first;
    t.user = db.userName();
    t.password = db.password();
    return t;
}

QString ServerPathOf(const kv::fb::Database &db) { return splitName(db.dbName()).second; }

QString SafetyArchiveName(const QString &folder, const QDateTime &at)
{
    return QDir(folder).filePath(QStringLiteral("Korvanel_vor_Anpassung_%1.zip").arg(at.toString(QStringLiteral("yyyyMMdd_HHmm"))));
}

TSafetyBackup::TSafetyBackup(kv::fb::Database &db, ThvsIniFile &settings) : db_(db), settings_(settings) {}

void TSafetyBackup::Bind(THvsIBDef &def)
{
    def.OnBackupBeforeChange = [this](THvsIBDef *) { return BeforeChange(); };
}

bool TSafetyBackup::Enabled() const { return settings_.ReadBool(kSection, QStringLiteral("Vor Anpassung"), true); }

QString TSafetyBackup::Folder() const
{
    const QString chosen = settings_.ReadString(kSection, QStringLiteral("Verzeichnis"), QString()).trimmed();
    if (!chosen.isEmpty())
        return chosen;
    // a server's path names a folder on the server, not here
    if (ServiceTargetOf(db_).server.isEmpty())
        return QFileInfo(db_.dbName()).absolutePath();
    QString docs;
    hvs_SHFolder::GetMyDocumentsFolder(docs);
    return docs;
}

QString TSafetyBackup::BeforeChange()
{
    const bool ours = settings_.ReadString(kKept, kKeptDatabase, QString()) == db_.dbName();
    const QString kept = ours ? settings_.ReadString(kKept, kKeptFile, QString()) : QString();
    const bool keptDone = settings_.ReadBool(kKept, kKeptDone, false);
    // A try that did not complete may have changed the database: the backup from before it is
    // the way back, not one of what it left.
    if (!kept.isEmpty() && !keptDone && QFileInfo(kept).isFile())
        return kept;
    if (!Enabled())
        return {};
    const QString folder = Folder();
    if (!QFileInfo(folder).isDir())
        throw kv::Exception(QStringLiteral("Das Verzeichnis %1 ist nicht vorhanden").arg(folder));
    const QDateTime at = Now();
    QString archive = SafetyArchiveName(folder, at);
    for (int n = 2; QFileInfo::exists(archive); ++n)
        archive = SafetyArchiveName(folder, at).replace(QLatin1String(".zip"), QStringLiteral("_%1.zip").arg(n));
    BackupToArchive(ServiceTargetOf(db_), ServerPathOf(db_), archive);
    // the backup of a completed upgrade has done its work once this one exists
    if (!kept.isEmpty() && keptDone)
        QFile::remove(kept);
    settings_.Update([&](ThvsIniFile::Batch &b) {
        b.EraseSection(kKept);
        b.WriteString(kKept, kKeptDatabase, db_.dbName());
        b.WriteString(kKept, kKeptFile, archive);
        b.WriteBool(kKept, kKeptDone, false);
    });
    return archive;
}

void TSafetyBackup::AfterOpen(TibDBOpenResult result)
{
    if (settings_.ReadString(kKept, kKeptDatabase, QString()) != db_.dbName())
        return;
    if (result == iboChange || (result == iboNone && !settings_.ReadBool(kKept, kKeptDone, false))) {
        settings_.WriteBool(kKept, kKeptDone, true);
    } else if (result == iboNone) {
        QFile::remove(settings_.ReadString(kKept, kKeptFile, QString()));
        settings_.EraseSection(kKept);
    }
}

} // namespace kvBackup

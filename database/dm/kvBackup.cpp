#include "database/dm/kvBackup.h"
#include "platform/core/kv_filewrite.h"
#include "platform/core/kv_syserror.h"

#include "database/schema/hvsFIBDef.h"
#include "foundation/Hvs_ini.h"
#include "foundation/hvs_SHFolder.h"
#include "foundation/hvs_Zip.h"
#include "foundation/hvs_ZipStream.h"
#include "platform/fb/kv_fb_database.h"

#include "platform/fb/kv_fb_error.h"
#include "platform/fb/kv_fb_name.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/fb/kv_fb_transaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kvBackup {

namespace {

const QString kSection = QStringLiteral("Datensicherung");
const QString kKeptFile = QStringLiteral("Datei");
const QString kKeptDone = QStringLiteral("Angepasst");
const QString kKeptCheck = QStringLiteral("Pruefen");
const QString kKeptOlder = QStringLiteral("Aelter");
const QString kKeptUnsaved = QStringLiteral("Ohne");
const QString kKeptSize = QStringLiteral("Groesse");
const QString kKeptTime = QStringLiteral("Zeit");
const QString kKeptOlderSize = QStringLiteral("AelterGroesse");
const QString kKeptOlderTime = QStringLiteral("AelterZeit");
const QString kRestoredAside = QStringLiteral("Beschaedigt");
// isc_dsql_relation_err: the table is unknown
constexpr qint64 kTableUnknown = 335544580;

// Whether the engine said the file is damaged: isc_bug_check, isc_db_corrupt, isc_metadata_corrupt,
// isc_corrupt, isc_badpage, isc_bad_checksum, isc_page_type_err. Its validation does not look at
// everything the engine reads (a temporary table's pages that a drop cut off left behind).
bool saysCorrupt(const QList<qint64> &codes)
{
    static const qint64 corrupt[] = {335544333, 335544335, 335544346, 335544404, 335544405, 335544649, 335544650};
    for (const qint64 c : corrupt)
        if (codes.contains(c))
            return true;
    return false;
}

// Whether the engine refused a change of the catalog (isc_no_meta_update) for another cause than
// a concurrent one or the laboratory's own objects: a kill at the end of a commit that made a work
// table anew can leave its index half in the catalog, which the validation does not see and every
// completion meets again.
bool saysCatalogRefused(const QList<qint64> &codes)
{
    using namespace kv::fb::code;
    constexpr qint64 noMetaUpdate = 335544351;
    // isc_obj_in_use: another attachment holds the object; isc_dependency, isc_no_delete: an
    // object of the database's own needs what the upgrade drops, and so does the backup's
    constexpr qint64 objectInUse = 335544453, dependency = 335544630, noDelete = 335544673;
    for (const qint64 c : {lockConflict, deadlock, updateConflict, objectInUse, dependency, noDelete})
        if (codes.contains(c))
            return false;
    return codes.contains(noMetaUpdate);
}

// What BeforeChange hands to a failed upgrade's message: the backup from right before it (an
// empty line: none), then the older ones that stay.
QString wayBack(const QString &backup, const QStringList &older)
{
    QStringList lines{backup};
    for (const QString &file : older)
        if (!file.isEmpty() && file != backup)
            lines << file;
    return lines.join(QLatin1Char('\n'));
}

QStringList keptFiles(const TSafetyBackup::TRecord &r)
{
    QStringList files;
    for (const QString &file : {r.Older, r.File})
        if (!file.isEmpty())
            files << file;
    return files;
}

// A line of the record: "key=value".
QString entry(const QString &key, const QString &value)
{
    return key + QLatin1Char('=') + value + QStringLiteral("\r\n");
}
QString entry(const QString &key, qint64 value)
{
    return entry(key, QString::number(value));
}

// Deletes a backup only when the file under its name is the one the upgrade wrote (its recorded
// size and time); any other file there is left alone.
void removeWritten(const QString &file, qint64 size, qint64 time)
{
    const QFileInfo f(file);
    if (!file.isEmpty() && size >= 0 && f.isFile() && !f.isSymLink() && f.size() == size
        && f.lastModified().toMSecsSinceEpoch() == time)
        QFile::remove(file);
}

// Whether the archive is gone for sure; one in a folder this user cannot look into (another
// user's documents) still counts as kept.
bool surelyGone(const QString &file)
{
    struct stat st{};
    if (::stat(QFile::encodeName(file).constData(), &st) == 0)
        return !S_ISREG(st.st_mode);
    return errno == ENOENT && ::access(QFile::encodeName(QFileInfo(file).absolutePath()).constData(), X_OK) == 0;
}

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

// Removes the work folders beside the database file that restores cut off left (a kill amid the
// restore, or right after its copy took the database's name); false when one may be at work: another
// start holds it, or this start can neither open nor lock it.
bool removeCutOffRestores(const QString &path)
{
    const QFileInfo info(path);
    const QRegularExpression workName(
        QStringLiteral("^\\.%1_Ruecksicherung_[A-Za-z0-9]{6}$").arg(QRegularExpression::escape(info.completeBaseName())));
    bool alone = true;
    for (const QFileInfo &f : info.dir().entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (f.isSymLink() || !workName.match(f.fileName()).hasMatch())
            continue;
        // one that another start holds is at work; one this start cannot open or lock (another
        // user's, private to him) is no less possibly at work, and not this start's to remove
        const int fd = ::open(QFile::encodeName(f.filePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const auto unlock = qScopeGuard([fd] {
            if (fd >= 0)
                ::close(fd);
        });
        if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            alone = false;
            continue;
        }
        QDir(f.filePath()).removeRecursively();
    }
    return alone;
}

bool sameFile(const QString &a, const QString &b)
{
    struct stat sa{}, sb{};
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 && ::stat(QFile::encodeName(b).constData(), &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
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
    t.server = kv::fb::splitDatabaseName(db.dbName()).server;
    t.user = db.userName();
    t.password = db.password();
    return t;
}

QString ServerPathOf(const kv::fb::Database &db) { return kv::fb::splitDatabaseName(db.dbName()).path; }

QString SafetyArchiveName(const QString &folder, const QDateTime &at)
{
    return QDir(folder).filePath(QStringLiteral("Korvanel_vor_Anpassung_%1.zip").arg(at.toString(QStringLiteral("yyyyMMdd_HHmm"))));
}

TSafetyBackup::TSafetyBackup(kv::fb::Database &db, ThvsIniFile &settings) : db_(db), settings_(settings) {}

int RecordId(int projekt) { return -1 - projekt; }

void TSafetyBackup::Bind(THvsIBDef &def)
{
    recordId_ = RecordId(def.ProjektID);
    def.OnBackupBeforeChange = [this](THvsIBDef *) { return BeforeChange(); };
    // read before the upgrade script is built: a damaged catalog may refuse that already
    def.OnBeforeChangeDatabase = [this](THvsIBDef *def) {
        unfinishedBackup_.clear();
        missingBackup_.clear();
        try {
            const TRecord r = Record();
            if (r.Exists && !r.Done && !r.Unsaved && QFileInfo(r.File).isFile() && begunUnstored(def->ProjektID)) {
                unfinishedBackup_ = r.File;
                unfinishedRecord_ = r;
            } else if (r.Exists && !r.Done && !r.Unsaved && !r.File.isEmpty() && surelyGone(r.File)) {
                missingBackup_ = r.File;
            }
            if (!r.Aside.isEmpty())
                untold_ = QStringLiteral("Ein früherer Start hat die Datenbank aus der Sicherung \"%1\" wiederhergestellt und "
                                         "wurde danach beendet. Die beschädigte Datei liegt unter \"%2\".")
                              .arg(r.File, r.Aside);
        } catch (const std::exception &) {
            // unread, nothing is restored; the backup itself meets the failure and says it
        }
    };
}

TibDBOpenResult TSafetyBackup::Open(THvsIBDef &def, kv::TDateTime programDate)
{
    restored_.clear();
    unfinishedBackup_.clear();
    missingBackup_.clear();
    unfinishedRecord_ = {};
    untold_.clear();
    foundClean_ = false;
    if (ServiceTargetOf(db_).server.isEmpty()) {
        // a start killed right after its restore's move leaves the emptied work folder behind
        if (const QString file = QFileInfo(ServerPathOf(db_)).canonicalFilePath(); !file.isEmpty() && QFileInfo(file).isFile())
            removeCutOffRestores(file);
    }
    QString archive, why, found;
    try {
        const TibDBOpenResult result = def.Open(programDate);
        restored_ = untold_;
        archive = unfinishedBackup_;
        if (result != iboChange || archive.isEmpty() || !ServiceTargetOf(db_).server.isEmpty())
            return result;
        // completing what a kill cut off can leave the catalog's indexes damaged; the database
        // has not been used since its backup either, so the backup is the way to a sound one
        if (const TVerdict v = validation(found); v != TVerdict::Damaged) {
            db_.open();
            // a check that could not run proves nothing: AfterOpen checks again and keeps the backups
            foundClean_ = v == TVerdict::Clean;
            return result;
        }
        why = QStringLiteral("Die Anpassung der Datenbank, die ein früherer Start nicht beendet hatte, wurde abgeschlossen; die "
                             "Prüfung danach fand Fehler:\n%1").arg(found.section(QLatin1Char('\n'), 0, 5));
        QString damaged;
        try {
            damaged = restoreFrom(archive);
        } catch (const std::exception &r) {
            // the completed database stays in use; the start's validation names its errors and the backup
            db_.open();
            restored_ += (restored_.isEmpty() ? QString() : QStringLiteral("\n\n")) + why + QStringLiteral("\n\nDie Sicherung \"%1\" konnte nicht zurückgespielt werden:\n%2").arg(archive, QString::fromUtf8(r.what()));
            return result;
        }
        return completeRestored(def, programDate, why, archive, damaged);
    } catch (const EhvsIBDefException &e) {
        archive = unfinishedBackup_;
        if (e.code() == iboScriptError && !missingBackup_.isEmpty() && why.isEmpty()) {
            EhvsIBDefException missing(e.message()
                                           + QStringLiteral("\n\nDie Sicherung von vor der unterbrochenen Anpassung \"%1\" ist nicht "
                                                            "mehr vorhanden: sie wurde gelöscht oder verschoben. Nur sie führt zur "
                                                            "Datenbank, wie sie vor der Anpassung war.")
                                                 .arg(missingBackup_),
                                       e.code());
            missing.EngineCodes = e.EngineCodes;
            throw missing;
        }
        if (e.code() != iboScriptError || archive.isEmpty() || !ServiceTargetOf(db_).server.isEmpty() || !why.isEmpty())
            throw;
        const QString refused = e.message();
        // a restore mends damage only: a refusal for any other cause meets the restored copy too.
        // The upgrade's own catalog changes refused count as damage: nothing has used the
        // database since its backup, and the backup has none of what the kill left.
        const bool damage = saysCorrupt(e.EngineCodes) || saysCatalogRefused(e.EngineCodes);
        if (!damage && validation(found) != TVerdict::Damaged) {
            EhvsIBDefException kept(refused + QStringLiteral("\n\n") + found
                                        + QStringLiteral("\nDie Datenbank bleibt, wie sie ist, und wird nicht aus der Sicherung "
                                                         "wiederhergestellt; die Sicherung vor der Anpassung bleibt erhalten:\n%1")
                                              .arg(archive),
                                    iboScriptError);
            kept.EngineCodes = e.EngineCodes;
            throw kept;
        }
        QString damaged;
        try {
            damaged = restoreFrom(archive);
        } catch (const std::exception &r) {
            EhvsIBDefException unrestored(refused + QStringLiteral("\n\nDie Sicherung \"%1\" konnte nicht zurückgespielt werden:\n%2")
                                                        .arg(archive, QString::fromUtf8(r.what())),
                                          iboScriptError);
            unrestored.EngineCodes = e.EngineCodes;
            throw unrestored;
        }
        why = QStringLiteral("Die Anpassung der Datenbank, die ein früherer Start nicht beendet hatte, wies Firebird ab:\n%1")
                  .arg(refused.section(QLatin1Char('\n'), 0, 2));
        return completeRestored(def, programDate, why, archive, damaged);
    }
}

TibDBOpenResult TSafetyBackup::completeRestored(THvsIBDef &def, kv::TDateTime programDate, const QString &why,
                                                const QString &archive, const QString &damaged)
{
    const QString told = why + QStringLiteral("\n\nSeit der Sicherung vor der Anpassung war die Datenbank nicht benutzt worden: "
                                              "sie wurde aus \"%1\" wiederhergestellt. Die beschädigte Datei liegt unter \"%2\".")
                                   .arg(archive, damaged);
    TibDBOpenResult result;
    try {
        result = def.Open(programDate);
    } catch (const EhvsIBDefException &again) {
        EhvsIBDefException failed(told + QStringLiteral("\n\nAuch die wiederhergestellte Datenbank ließ sich nicht anpassen:\n") +
                                      again.message(),
                                  again.code());
        failed.EngineCodes = again.EngineCodes;
        throw failed;
    }
    restored_ = told + QStringLiteral("\nDie Anpassung ist abgeschlossen.");
    return result;
}

TSafetyBackup::TVerdict TSafetyBackup::validation(QString &found)
{
    db_.close();
    kv::fb::Services::Validation v;
    try {
        v = kv::fb::Services(ServiceTargetOf(db_)).validate(ServerPathOf(db_));
    } catch (const std::exception &e) {
        found = QStringLiteral("Die Datenbank konnte nicht geprüft werden, ob sie beschädigt ist:\n%1").arg(QString::fromUtf8(e.what()));
        return TVerdict::Unchecked;
    }
    if (v.clean) {
        found = QStringLiteral("Die Prüfung der Datenbank fand keine Schäden: die Ursache liegt nicht in einer beschädigten "
                               "Datei, eine Rücksicherung behebt sie nicht.");
        return TVerdict::Clean;
    }
    found = v.report;
    return TVerdict::Damaged;
}

bool TSafetyBackup::begunUnstored(int projekt) const
{
    // the upgrade marks its beginning with an empty script and stores the script once it ran:
    // from then on the database is complete and other programs may have written to it
    kv::fb::Transaction t(db_, QStringLiteral("SafetyBackup"), QStringLiteral("begunUnstored.t"), kv::fb::TransactionParams::readOnlyCommitted());
    kv::fb::Statement st(db_, t, QStringLiteral("select SQL from HVS$UPDATE where ID=:ID"));
    st.param(QStringLiteral("ID")).setInteger(projekt);
    st.execute();
    const bool begun = st.next() && st.field(0).asString().trimmed().isEmpty();
    st.close();
    t.commit();
    return begun;
}

QString TSafetyBackup::restoreFrom(const QString &archive)
{
    const QString named = ServerPathOf(db_);
    // the file itself, not a link to it: the restored copy takes its place in its folder
    const QString path = QFileInfo(named).canonicalFilePath();
    const QFileInfo info(path);
    struct stat own{};
    // a relative name is the engine's as this process's: relative to its working folder
    if (path.isEmpty() || !info.isFile() || ::stat(QFile::encodeName(path).constData(), &own) != 0)
        throw kv::Exception(QStringLiteral("Die Datenbank \"%1\" ist keine Datei dieses Rechners").arg(named));
    // the restored copy must get the database's owner, which only he and root can give it
    if (::geteuid() != 0 && ::geteuid() != own.st_uid)
        throw kv::Exception(QStringLiteral("Die Datenbank \"%1\" gehört dem Nutzer \"%2\": aus der Sicherung wiederherstellen "
                                           "kann sie nur dieser Nutzer oder root. Starten Sie das Programm einmal als einer "
                                           "von ihnen.")
                                .arg(path, info.owner().isEmpty() ? QString::number(own.st_uid) : info.owner()));
    const QFileInfo backup(archive);
    if (unfinishedRecord_.Size >= 0
        && (backup.size() != unfinishedRecord_.Size || backup.lastModified().toMSecsSinceEpoch() != unfinishedRecord_.Time))
        throw kv::Exception(QStringLiteral("Unter dem Namen \"%1\" liegt nicht mehr die Sicherung, die vor der Anpassung angelegt "
                                           "wurde (Größe oder Zeit weichen ab); sie wird nicht zurückgespielt")
                                .arg(archive));
    const QDir folder = info.dir();
    const QString base = QRegularExpression::escape(info.completeBaseName());
    // names compared literally: a database's name may hold what a wildcard would read
    const QRegularExpression asideName(QStringLiteral("^%1_beschaedigt_\\d{8}_\\d{6}%2$")
                                           .arg(base, info.suffix().isEmpty() ? QString()
                                                                             : QStringLiteral("\\.") + QRegularExpression::escape(info.suffix())));
    if (!removeCutOffRestores(path))
        throw kv::Exception(QStringLiteral("Die Datenbank \"%1\" wird gerade von einem anderen Start aus ihrer Sicherung "
                                           "wiederhergestellt; starten Sie das Programm erneut, wenn er fertig ist")
                                .arg(path));
    // once only: a damaged file set aside after this backup was made means a restore from it was
    // tried, and its upgrade failed again; the next try would only fill the disk
    const QDateTime made = QFileInfo(archive).lastModified();
    for (const QFileInfo &f : folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (asideName.match(f.fileName()).hasMatch()) {
            // a try cut off between the damaged file's second name and the restored copy's move
            if (sameFile(f.filePath(), path))
                QFile::remove(f.filePath());
            else if (f.lastModified() >= made)
                throw kv::Exception(QStringLiteral("Sie wurde schon einmal daraus wiederhergestellt; die damals beschädigte Datei "
                                                   "liegt unter \"%1\"").arg(f.filePath()));
        }
    }
    db_.close();
    // unpacked and restored beside the database, which keeps its name and file until the restored
    // copy is complete: a try cut off leaves it for the next start
    QTemporaryDir work(folder.filePath(QStringLiteral(".%1_Ruecksicherung_XXXXXX").arg(info.completeBaseName())));
    if (!work.isValid())
        throw kv::Exception(QStringLiteral("Im Ordner \"%1\" kann nichts entpackt werden: %2").arg(info.absolutePath(), work.errorString()));
    // held while the restore runs: another start must not take it for one cut off
    const int held = ::open(QFile::encodeName(work.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const auto release = qScopeGuard([held] {
        if (held >= 0)
            ::close(held);
    });
    if (held < 0 || ::flock(held, LOCK_EX | LOCK_NB) != 0)
        throw kv::Exception(QStringLiteral("Der Ordner \"%1\" kann nicht gesperrt werden").arg(work.path()));
    const QString restored = QDir(work.path()).filePath(info.fileName());
    try {
        QString fbk;
        hvs_Zip::UnzipFirstNoPassword(archive, work.path(), fbk);
        kv::fb::Services(ServiceTargetOf(db_)).restoreFromFile(fbk, restored, false);
        QFile::remove(fbk);
    } catch (const kv::Exception &e) {
        // the work folder goes with the failure: where room must be made is the database's folder
        const QString where = kv::SaysDiskFull(e.message())
                                  ? QStringLiteral("Auf dem Datenträger ist kein Platz mehr: im Ordner \"%1\" neben der Datenbank "
                                                   "brauchen die entpackte Sicherung und die wiederhergestellte Datenbank Platz.")
                                  : QStringLiteral("Im Ordner \"%1\" neben der Datenbank lässt sich die Sicherung nicht entpacken "
                                                   "und zurückspielen:");
        throw kv::Exception(where.arg(info.absolutePath()) + QLatin1Char('\n') + e.message());
    }
    // whoever may use the database now may use the restored copy
    const QByteArray restoredName = QFile::encodeName(restored);
    if (::chown(restoredName.constData(), own.st_uid, own.st_gid) != 0 || ::chmod(restoredName.constData(), own.st_mode & 07777) != 0)
        throw kv::Exception(QStringLiteral("Die wiederhergestellte Datenbank kann nicht Eigentümer, Gruppe und Rechte von \"%1\" "
                                           "erhalten: %2")
                                .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    const QString damaged = hvsFIBDef::SetAsideName(path, QStringLiteral("beschaedigt"), Now());
    markRestored(restored, damaged);
    // the damaged file takes its second name first, then the restored copy replaces the first in
    // one step: the database's name never lacks a whole database
    if (QFileInfo::exists(damaged) || ::link(QFile::encodeName(path).constData(), QFile::encodeName(damaged).constData()) != 0)
        throw kv::Exception(QStringLiteral("Die beschädigte Datenbank kann nicht nach \"%1\" beiseitegelegt werden").arg(damaged));
    if (::rename(QFile::encodeName(restored).constData(), QFile::encodeName(path).constData()) != 0) {
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(damaged);
        throw kv::Exception(QStringLiteral("Die wiederhergestellte Datenbank kann nicht nach \"%1\" gebracht werden: %2").arg(path, why));
    }
    return damaged;
}

void TSafetyBackup::markRestored(const QString &restored, const QString &damaged)
{
    // a start stopped right after the move still leaves the restore to be told by the next
    kv::fb::Database copy;
    copy.setDBName(restored);
    copy.setUserName(db_.userName());
    copy.setPassword(db_.password());
    copy.open();
    {
        kv::fb::Transaction t(copy, QStringLiteral("SafetyBackup"), QStringLiteral("markRestored.t"));
        kv::fb::Statement st(copy, t, QStringLiteral("update HVS$UPDATE set SQL = SQL || :LINE where ID = :ID"));
        QString line = entry(kRestoredAside, damaged);
        // the backup holds its record as written before it was made, without what the backup is
        if (unfinishedRecord_.Size >= 0)
            line += entry(kKeptSize, unfinishedRecord_.Size) + entry(kKeptTime, unfinishedRecord_.Time);
        st.param(QStringLiteral("LINE")).setString(line);
        st.param(QStringLiteral("ID")).setInteger(recordId_);
        st.execute();
        st.close();
        t.commit();
    }
    copy.close();
}

TSafetyBackup::TRecord TSafetyBackup::Record() const
{
    TRecord r;
    try {
        kv::fb::Transaction t(db_, QStringLiteral("SafetyBackup"), QStringLiteral("Record.t"), kv::fb::TransactionParams::readOnlyCommitted());
        kv::fb::Statement st(db_, t, QStringLiteral("select SQL from HVS$UPDATE where ID=:ID"));
        st.param(QStringLiteral("ID")).setInteger(recordId_);
        st.execute();
        if (st.next()) {
            r.Exists = true;
            const QStringList lines = st.field(0).asString().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
            for (const QString &line : lines) {
                // the key ends at the first "=": a file's name may hold one
                const qsizetype eq = line.indexOf(QLatin1Char('='));
                if (eq < 0)
                    continue;
                const QString key = line.left(eq);
                const QString value = line.mid(eq + 1);
                if (key == kKeptFile)
                    r.File = value;
                else if (key == kKeptDone)
                    r.Done = value == QLatin1String("1");
                else if (key == kKeptCheck)
                    r.Check = value == QLatin1String("1");
                else if (key == kKeptOlder)
                    r.Older = value;
                else if (key == kKeptUnsaved)
                    r.Unsaved = value == QLatin1String("1");
                else if (key == kKeptSize)
                    r.Size = value.toLongLong();
                else if (key == kKeptTime)
                    r.Time = value.toLongLong();
                else if (key == kKeptOlderSize)
                    r.OlderSize = value.toLongLong();
                else if (key == kKeptOlderTime)
                    r.OlderTime = value.toLongLong();
                else if (key == kRestoredAside)
                    r.Aside = value;
            }
        }
    } catch (const kv::fb::Error &e) {
        // a database without the table records nothing; any other failure may hide a kept backup
        if (!e.hasCode(kTableUnknown))
            throw;
    }
    return r;
}

void TSafetyBackup::writeRecord(const TRecord &record)
{
    QString text = entry(kKeptFile, record.File) + entry(kKeptDone, record.Done ? 1 : 0) + entry(kKeptCheck, record.Check ? 1 : 0);
    if (!record.Older.isEmpty())
        text += entry(kKeptOlder, record.Older);
    if (record.Unsaved)
        text += entry(kKeptUnsaved, 1);
    if (record.Size >= 0)
        text += entry(kKeptSize, record.Size) + entry(kKeptTime, record.Time);
    if (!record.Older.isEmpty() && record.OlderSize >= 0)
        text += entry(kKeptOlderSize, record.OlderSize) + entry(kKeptOlderTime, record.OlderTime);
    kv::fb::Transaction t(db_, QStringLiteral("SafetyBackup"), QStringLiteral("writeRecord.t"));
    kv::fb::Statement st(db_, t, QStringLiteral("update or insert into HVS$UPDATE (ID, DATUM, SQL) values (:ID, :DATUM, :SQL) "
                                                "matching (ID)"));
    st.param(QStringLiteral("ID")).setInteger(recordId_);
    st.param(QStringLiteral("DATUM")).setDate(Now().date());
    st.param(QStringLiteral("SQL")).setString(text);
    st.execute();
    t.commit();
}

void TSafetyBackup::eraseRecord()
{
    kv::fb::Transaction t(db_, QStringLiteral("SafetyBackup"), QStringLiteral("eraseRecord.t"));
    kv::fb::Statement st(db_, t, QStringLiteral("delete from HVS$UPDATE where ID=:ID"));
    st.param(QStringLiteral("ID")).setInteger(recordId_);
    st.execute();
    t.commit();
}

void TSafetyBackup::keepOnly(const TRecord &record)
{
    if (record.File.isEmpty() && record.Older.isEmpty() && !record.Check)
        eraseRecord();
    else
        writeRecord(record);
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
    const TRecord kept = Record();
    // A try that did not complete may have changed the database: the backup from before it is
    // the way back, not one of what it left; also when it lies where only its maker can look.
    // One begun without a backup has none, but it must still be checked once completed.
    if (kept.Exists && !kept.Done && (kept.Unsaved || !surelyGone(kept.File))) {
        resumed_ = true;
        return wayBack(kept.Unsaved ? QString() : kept.File, {kept.Unsaved ? kept.File : QString(), kept.Older});
    }
    // A backup kept until a validation finds the database clean stays through a later upgrade:
    // the one made now may be of the damage. So does the check of a record whose own upgrade
    // ended before its backup was made (the database untouched by it).
    const bool unchecked = kept.Exists && kept.Check;
    // without HVS$UPDATE (an upgrade makes it) there is no record; the message still names the
    // backup. Any other failure refuses the upgrade: unrecorded, a kill in it would go unseen.
    auto record = [&](const TRecord &r) {
        try {
            writeRecord(r);
            return true;
        } catch (const kv::fb::Error &e) {
            if (!e.hasCode(kTableUnknown))
                throw;
            return false;
        }
    };
    if (!Enabled()) {
        // no way back, but an upgrade that a kill leaves unfinished is still seen and checked
        TRecord off = kept;
        off.Done = false;
        off.Check = unchecked;
        off.Unsaved = true;
        record(off);
        return wayBack(QString(), {kept.File, kept.Older});
    }
    const QString folder = Folder();
    if (!QFileInfo(folder).isDir())
        throw kv::Exception(QStringLiteral("Das Verzeichnis %1 ist nicht vorhanden").arg(folder));
    const QDateTime at = Now();
    QString archive = SafetyArchiveName(folder, at);
    for (int n = 2; QFileInfo::exists(archive); ++n)
        archive = SafetyArchiveName(folder, at).replace(QLatin1String(".zip"), QStringLiteral("_%1.zip").arg(n));
    // recorded first, so that the backup carries its own name; the backup from before the damage
    // is named beside it (the first one kept, when upgrades follow one another)
    TRecord begun{archive, false, unchecked};
    if (unchecked) {
        const bool fromFile = kept.Older.isEmpty() && kept.Done;
        begun.Older = fromFile ? kept.File : kept.Older;
        begun.OlderSize = fromFile ? kept.Size : kept.OlderSize;
        begun.OlderTime = fromFile ? kept.Time : kept.OlderTime;
    }
    const bool recorded = record(begun);
    try {
        BackupToArchive(ServiceTargetOf(db_), ServerPathOf(db_), archive);
    } catch (...) {
        if (recorded) {
            if (kept.Exists)
                writeRecord(kept);
            else
                eraseRecord();
        }
        throw;
    }
    // what the backup is, so that an archive put under its name later is not taken for it
    if (recorded) {
        const QFileInfo made(archive);
        begun.Size = made.size();
        begun.Time = made.lastModified().toMSecsSinceEpoch();
        writeRecord(begun);
    }
    // the backup of a completed upgrade has done its work once this one exists, unless it is the
    // one from before the damage
    if (!kept.File.isEmpty() && kept.Done && kept.File != begun.Older)
        removeWritten(kept.File, kept.Size, kept.Time);
    return wayBack(archive, {begun.Older});
}

int TSafetyBackup::othersAttached() const
{
    // a user other than the owner sees only his own attachments: then the validation's own
    // failure tells
    kv::fb::Transaction t(db_, QStringLiteral("SafetyBackup"), QStringLiteral("othersAttached.t"), kv::fb::TransactionParams::readOnlyCommitted());
    return kv::fb::Statement(db_, t, QStringLiteral("select count(*) from MON$ATTACHMENTS where MON$SYSTEM_FLAG = 0 "
                                                     "and MON$ATTACHMENT_ID <> CURRENT_CONNECTION"))
        .scalar()
        .toInt();
}

bool TSafetyBackup::written()
{
    // a client's kill costs a server nothing it holds
    if (!ServiceTargetOf(db_).server.isEmpty())
        return true;
    // A DDL commit leaves catalog pages (index entries among them) in the engine's cache; a
    // local database's file gets them when the last attachment of this process leaves it and
    // no linger keeps it open.
    if (othersAttached() > 0)
        return false;
    {
        kv::fb::Transaction t(db_, QStringLiteral("SafetyBackup"), QStringLiteral("written.t"), kv::fb::TransactionParams::readOnlyCommitted());
        if (kv::fb::Statement(db_, t, QStringLiteral("select coalesce(RDB$LINGER, 0) from RDB$DATABASE")).scalar().toInt() > 0)
            return false;
    }
    db_.close();
    db_.open();
    return true;
}

bool TSafetyBackup::validated(const TRecord &kept, QString &text)
{
    const QString files = keptFiles(kept).join(QLatin1Char('\n'));
    QString keptText;
    if (kept.Unsaved)
        keptText = QStringLiteral("Vor der Anpassung wurde keine Sicherung angelegt (Datensicherung \"Vor Anpassung\" ist "
                                  "ausgeschaltet), es gibt keine Sicherung von vor der Anpassung.")
                   + (files.isEmpty() ? QString()
                                      : QStringLiteral("\nErhalten bleiben, bis eine Prüfung die Datenbank fehlerfrei findet, "
                                                       "die Sicherungen vor früheren Anpassungen:\n%1").arg(files));
    else if (kept.Older.isEmpty())
        keptText = QStringLiteral("Die Sicherung vor der Anpassung bleibt erhalten, bis eine Prüfung die Datenbank "
                                  "fehlerfrei findet:\n%1").arg(files);
    else
        keptText = QStringLiteral("Die Sicherungen vor den Anpassungen bleiben erhalten, bis eine Prüfung die "
                                  "Datenbank fehlerfrei findet (die ältere ist von vor dem Schaden):\n%1").arg(files);
    // The validation needs the database to itself (other programs, other users of a server
    // database): it is not tried while others are seen attached, and runs again at a later start.
    const QString alone = QStringLiteral("Die Prüfung braucht die Datenbank für sich allein; sie läuft bei einem späteren "
                                         "Start wieder, wenn kein anderes Programm mit der Datenbank verbunden ist.");
    auto impossible = [&](const QString &why) {
        text = QStringLiteral("Die Datenbank konnte nach einer unterbrochenen Anpassung nicht geprüft werden:\n%1\n%2\n%3")
                   .arg(why, alone, keptText);
        return false;
    };
    if (const int others = othersAttached(); others > 0)
        return impossible(QStringLiteral("Andere Verbindungen mit der Datenbank: %1").arg(others));
    kv::fb::Services::Validation v;
    db_.close();
    try {
        v = kv::fb::Services(ServiceTargetOf(db_)).validate(ServerPathOf(db_));
    } catch (const std::exception &e) {
        db_.open();
        return impossible(QString::fromUtf8(e.what()));
    }
    db_.open();
    if (v.clean)
        return true;
    text = QStringLiteral("Die Prüfung der Datenbank nach einer unterbrochenen Anpassung hat Fehler gefunden:\n%1\n%2\n"
                          "Eine Sicherung und Rücksicherung mit gbak (gbak -b, dann gbak -c in eine neue Datei, die die "
                          "alte ersetzt) behebt solche Fehler; die Prüfung beim nächsten Start gibt die Sicherung dann frei.")
               .arg(v.report, keptText);
    return false;
}

QString TSafetyBackup::AfterOpen(TibDBOpenResult result)
{
    const TRecord kept = Record();
    if (!kept.Exists)
        return {};
    QString text;
    try {
        if (result == iboChange || (result == iboNone && !kept.Done)) {
            // An earlier start that left the upgrade unfinished may have left a damaged catalog too.
            const bool check = kept.Check || resumed_ || result == iboNone;
            TRecord done = kept;
            done.Done = true;
            // the next start removes the backup of an upgrade recorded as done without a look at
            // the database: one whose last pages a kill could still cost asks for that look
            done.Check = check || !written();
            keepOnly(done);
            if (check && (foundClean_ || validated(done, text))) {
                // found clean: the backup from before the damage has done its work
                TRecord clean = done;
                clean.Check = false;
                clean.Unsaved = false;
                clean.Older.clear();
                keepOnly(clean);
                removeWritten(kept.Older, kept.OlderSize, kept.OlderTime);
            }
        } else if (result == iboNone) {
            if (kept.Check && !validated(kept, text))
                return text;
            // the record goes first: one that names a removed backup would be a lie
            eraseRecord();
            removeWritten(kept.File, kept.Size, kept.Time);
            removeWritten(kept.Older, kept.OlderSize, kept.OlderTime);
        }
    } catch (const std::exception &e) {
        const QStringList files = keptFiles(kept);
        throw kv::Exception(QString::fromUtf8(e.what())
                            + (files.isEmpty() ? QString()
                                               : QStringLiteral("\nErhalten bleibt:\n") + files.join(QLatin1Char('\n'))));
    }
    return text;
}

} // namespace kvBackup

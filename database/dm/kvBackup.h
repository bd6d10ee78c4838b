#pragma once
// The streamed backup into a zip archive, and the safety backup that an upgrade makes before it
// changes anything.
//
// A Firebird DDL commit that is interrupted (a killed program, a power cut) can leave pages that
// no later upgrade gets past; only a backup and restore mends such a database. So before an
// upgrade the database is backed up into "Korvanel_vor_Anpassung_yyyymmdd_hhnn.zip" (holding
// "Korvanel.fbk", like the archives of the backup dialog) in the backup folder; when none is set,
// beside a local database, else in the documents folder. The backup is kept until the upgrade has
// completed and a later start has opened the database unchanged. An upgrade that fails, and every
// start after it, names that backup: restoring it and starting again completes the upgrade.
//
// Settings file: section "Datensicherung", "Verzeichnis" (the folder, shared with the backup
// dialog) and "Vor Anpassung" (0 switches the safety backup off, for server databases too large to
// back up at every upgrade).
//
// The kept backup is recorded in the database itself, so that whoever starts next (another user
// of a server database, another machine) is told the same backup: a row of HVS$UPDATE of its own
// (ID -1 - project), "Datei=<archive>", "Angepasst=0|1", "Pruefen=0|1" and, while a later upgrade
// keeps the backup from before a damage beside its own, "Aelter=<archive>" in its text; "Ohne=1"
// for an upgrade begun with the safety backup switched off; "Groesse=", "Zeit=": the backup's size
// and time once it is made ("AelterGroesse=", "AelterZeit=": the older one's; a backup is deleted only
// while the file under its name still has them); "Beschaedigt=": in a restored copy, the damaged file a restore set
// aside, until a start has told it. It is written before the backup is taken, so that a database
// restored from it still names it.
//
// An upgrade that an earlier start left unfinished (killed amid a DDL commit) can leave a damaged
// catalog behind even when the next start completes it. A local database that no start has used
// since is then restored from the backup and completed on the restored copy. Otherwise (a server's
// database, a backup that cannot be restored) the backup is kept until Firebird's
// validation finds the database clean ("Pruefen=1" until then); what the validation found is
// shown, with the backup and the backup-and-restore cycle that mends such a database.
#include "database/schema/hvsIBDef.h"
#include "platform/fb/kv_fb_services.h"

#include <QDateTime>
#include <QString>
#include <functional>

class ThvsIniFile;

namespace kv::fb {
class Database;
}

namespace kvBackup {

using TLogLine = std::function<void(const QString &line)>;

// Streams the backup of database (its name as the server sees it) into the entry "Korvanel.fbk" of
// archive; an earlier archive of that name is replaced only by a complete new one, a failure
// raises and leaves none. The archive is readable by its owner only. Returns the backup's bytes.
qint64 BackupToArchive(const kv::fb::ServiceTarget &target, const QString &database, const QString &archive,
                       const TLogLine &log = {});

// The services API's view of an attachment's database: "host[/port]:path" gives the server and
// the path, a plain path is the embedded engine's.
kv::fb::ServiceTarget ServiceTargetOf(const kv::fb::Database &db);
QString ServerPathOf(const kv::fb::Database &db);

// "<folder>/Korvanel_vor_Anpassung_yyyymmdd_hhnn.zip"
QString SafetyArchiveName(const QString &folder, const QDateTime &at);

// The safety backup of one database, bound to its schema definition's open.
class TSafetyBackup {
public:
    TSafetyBackup(kv::fb::Database &db, ThvsIniFile &settings);

    // The time that names the archive.
    std::function<QDateTime()> Now = [] { return QDateTime::currentDateTime(); };

    // Hands the backup to the definition: it runs once an upgrade is certain.
    void Bind(THvsIBDef &def);
    // Opens the database through the bound definition, as a start does. A local database whose
    // completion of an upgrade that an earlier start left unfinished leaves damage that a
    // validation finds is restored from the backup and completed in the same way. When the engine refuses
    // the completion of an upgrade that an earlier start left unfinished, the database has not
    // been used since its backup (no start got past that upgrade: its record says so, and the
    // database holds it begun, its script not stored): a local database is then restored from
    // that backup beside it when a validation finds it damaged or the engine's refusal calls the
    // file damaged (its corruption codes), and only the complete copy takes
    // its name, the damaged file kept beside it under a name that says so; the upgrade is
    // completed; Restored() tells the user. A refusal of a database found sound keeps the file
    // as it is and names the cause and the backup; any other refusal, and one that the restored
    // database meets again, raises as before.
    TibDBOpenResult Open(THvsIBDef &def, kv::TDateTime programDate);
    // What the user must be told of a restore by the last Open; empty: none.
    QString Restored() const { return restored_; }

    // The backup the database names (empty: none) and whether its upgrade has completed.
    struct TRecord {
        QString File;
        bool Done = false;
        bool Check = false; // kept until a validation finds the database clean
        QString Older{};    // the backup from before a damage that a later upgrade kept beside File
        bool Exists = false; // the database holds the record
        bool Unsaved = false; // the upgrade began without a backup of its own (switched off)
        qint64 Size = -1;     // the backup's size and time (ms since the epoch) once made; -1: unknown
        qint64 Time = 0;
        QString Aside{};      // a restore from the backup set this damaged file aside, and nobody was told yet
        qint64 OlderSize = -1; // Older's size and time, as Size and Time
        qint64 OlderTime = 0;
    };
    // Raises on every failure but a database without the table, which records nothing: a
    // failure read as "none" would forget a kept backup.
    TRecord Record() const;
    // Before an upgrade changes anything: the archive that leads back to the database as it was
    // before the first try (kept from a failed try, or made now; an empty line when switched
    // off), then one a line the older backups that stay. Switched off, the upgrade is still
    // recorded as begun, so that a start after a kill checks it. Raises when the backup fails.
    QString BeforeChange();
    // After a successful open: a completed upgrade keeps its backup, a later start that finds the
    // database unchanged removes it; unseen only when this start could show the upgrade written
    // out (a local database detached and attached again while alone), else after a validation.
    // An upgrade that an earlier start left unfinished is validated once this start has
    // completed it (the database is detached meanwhile, so it must be alone);
    // its backup stays until a validation finds the database clean. What the user must be told
    // at every start until then (the errors found, or why the validation could not run, with the
    // kept backups); empty: nothing. Raises, naming the kept backups, when the record cannot be
    // read or written; no backup goes then.
    QString AfterOpen(TibDBOpenResult result);

    QString Folder() const;
    bool Enabled() const;

private:
    void writeRecord(const TRecord &record);
    void eraseRecord();
    // Writes the record, or erases it when it keeps nothing.
    void keepOnly(const TRecord &record);
    // Whether the database is clean; the text for the user when not, or when it could not be
    // validated.
    bool validated(const TRecord &kept, QString &text);
    int othersAttached() const;
    // Whether all the database's pages are on disk, after a detach and attach where that is what
    // writes them; false when that cannot be shown (another attachment, a linger).
    bool written();
    // Restores the local database from the archive, the damaged file set aside; its new name.
    QString restoreFrom(const QString &archive);
    // Opens the database restored from the archive and completes its upgrade; what the user is
    // told, after why, goes into Restored().
    TibDBOpenResult completeRestored(THvsIBDef &def, kv::TDateTime programDate, const QString &why, const QString &archive,
                                     const QString &damaged);
    // Writes into the restored copy, before it takes the database's name, where the damaged file lies.
    void markRestored(const QString &restored, const QString &damaged);
    enum class TVerdict { Clean, Damaged, Unchecked };
    // What a validation finds; what it found, or why it could not run, in found. The database is
    // detached.
    TVerdict validation(QString &found);
    // Whether the project's upgrade is marked begun and its script not yet stored.
    bool begunUnstored(int projekt) const;
    kv::fb::Database &db_;
    ThvsIniFile &settings_;
    int recordId_ = -1;
    bool resumed_ = false; // this start completes an upgrade that an earlier one began
    bool foundClean_ = false; // Open has validated the database it completed
    QString unfinishedBackup_; // the backup of an earlier start's unfinished upgrade, found by this one
    TRecord unfinishedRecord_; // its record
    QString missingBackup_;    // the backup an earlier start's unfinished upgrade recorded, gone since
    QString untold_; // a restore that an earlier start made and did not tell
    QString restored_;
};

// The row of HVS$UPDATE that records the kept backup of the project's upgrade.
int RecordId(int projekt);

} // namespace kvBackup

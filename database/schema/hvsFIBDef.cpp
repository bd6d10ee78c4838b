/*
 * Opens or creates a Firebird database and compares its catalog with a schema definition, so that
 * a script can bring it up to date. ConnectOrCreate is the way in: it opens the file, sets aside
 * what a cut-off creation left behind and makes a new database where none lies. A locked marker
 * file beside the database stands for a running creation and has to be ended with CreationDone. In
 * an upgrade, BeginUpgrade writes an empty script to HVS$UPDATE, ExecuteScript runs the statements
 * and StoreScript records the full text that ReadStoredScript compares later. The methods work on
 * the Database and Transaction the caller has assigned.
 */
#include "database/schema/hvsFIBDef.h"

#include "database/schema/hvsFIB_OpenDB.h"
#include "database/schema/hvsIBConst.h"
#include "platform/core/kv_format.h"
#include "platform/fb/kv_fb_database.h"
#include "platform/fb/kv_fb_name.h"
#include "platform/fb/kv_fb_script.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/fb/kv_fb_transaction.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QScopeGuard>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

using kv::Format;
namespace fb = kv::fb;

namespace {

// Runs one piece of work in the transaction, started when inactive; a transaction that was not
// active before is committed afterwards, or rolled back when the work fails.
template <class Work>
void inBorrowed(fb::Transaction &tr, Work &&work)
{
    // Read before start(), because afterwards a borrowed transaction and one begun here look the
    // same. A transaction the caller had already begun must be neither committed nor rolled back
    // here, since it may hold other work of the caller.
    const bool wasActive = tr.active();
    tr.start();
    auto undo = qScopeGuard([&] {
        if (!wasActive)
            tr.rollbackIfActive();
    });
    work();
    if (!wasActive)
        tr.commitIfActive();
    // Dismissed after the commit and not before it, so that a commit that throws still leads to
    // the rollback.
    undo.dismiss();
}

} // namespace

namespace hvsFIBDef {

// The query comes from the IBTypenSQL row for the kind. Found names are trimmed, put in upper case
// and appended, so a caller that wants a fresh list has to set clear. A null transaction, an
// unknown kind or a kind without a catalog relation gives no error, just no names.
void ListCatalog(fb::Transaction *tr, QStringList &names, int kind, bool clear, const QString &table)
{
    if (clear)
        names.clear();
    if (!tr || kind < 0 || kind >= int(hvsIBConst::IBTypenSQL.size()))
        return;
    const auto &row = hvsIBConst::IBTypenSQL[size_t(kind)];
    if (!*row.relation)
        return;
    QString sql = Format(QStringLiteral("select RDB$%s from RDB$%s"),
                         {QString::fromLatin1(row.nameColumn), QString::fromLatin1(row.relation)});
    const QString filter = QString::fromLatin1(row.filter);
    // Tested on the filter as written, since the replacement below removes the %s. Setting a
    // parameter the statement does not contain is avoided this way for kinds that do not depend on
    // a table.
    const bool withTable = filter.contains(QLatin1String("%s"));
    if (!filter.isEmpty()) {
        QString f = filter;
        // The quotes are replaced together with the %s: a condition such as X = '%s' becomes X =
        // :TABLE_NAME. The table name is then bound as a value and is not part of the SQL text.
        f.replace(QLatin1String("'%s'"), QLatin1String(":TABLE_NAME"));
        sql += QStringLiteral(" where ") + f;
    }
    sql += QStringLiteral(" order by 1");
    inBorrowed(*tr, [&] {
        fb::Statement st(tr->database(), *tr, sql);
        if (withTable)
            st.param(QStringLiteral("TABLE_NAME")).setString(table);
        st.execute();
        while (st.next())
            names << st.field(0).asString().trimmed().toUpper();
    });
}

// Looks the object up in the catalog first and returns true only when a drop statement was run.
// The table is needed for fields, indexes, foreign keys and triggers; kinds outside the range from
// okProcedure to okTrigger are refused with false.
bool DropIfExists(fb::Transaction &tr, const QString &name, int kind, const QString &table)
{
    if (kind < okProcedure || kind > okTrigger)
        return false;
    bool dropped = false;
    inBorrowed(tr, [&] {
        QStringList names;
        ListCatalog(&tr, names, kind, true, table);
        QString catalogName = name.toUpper();
        // These kinds are stored under a name composed with the table, so the plain name would not
        // be found. Index NR of table KV_TOUR is looked up as IDX_KV_TOUR_NR, a trigger BI as
        // KV_TOUR_BI. The same composed name is used in the drop statement.
        switch (kind) {
        case okIndex: catalogName = Format(QStringLiteral("IDX_%s_%s"), {table, name}).toUpper(); break;
        case okForeignKey: catalogName = Format(QStringLiteral("FK_%s_%s"), {table, name}).toUpper(); break;
        case okTrigger: catalogName = Format(QStringLiteral("%s_%s"), {table, name}).toUpper(); break;
        default: break;
        }
        // This return leaves the lambda only: inBorrowed still ends its own transaction, and
        // dropped stays false.
        if (!names.contains(catalogName))
            return;
        // names from the catalog and the definition only, checked to be plain identifiers
        const QString n = fb::checkedIdentifier(catalogName);
        QString sql;
        switch (kind) {
        case okProcedure: sql = QStringLiteral("drop procedure ") + n; break;
        case okTable: sql = Format(QStringLiteral("drop table %s"), {n}); break;
        case okField: sql = Format(QStringLiteral("alter table %s drop %s"), {fb::checkedIdentifier(table), n}); break;
        case okIndex: sql = Format(QStringLiteral("drop index %s"), {n}); break;
        case okForeignKey:
            sql = Format(QStringLiteral("alter table %s drop constraint %s"), {fb::checkedIdentifier(table), n});
            break;
        default: sql = Format(QStringLiteral("drop trigger %s"), {n}); break;
        }
        // A cached statement may still refer to the object, and Firebird can then refuse the drop
        // because the object is in use.
        tr.database().clearStatementCache();
        fb::executeImmediate(tr, sql);
        dropped = true;
    });
    return dropped;
}

// The marker lies in the folder of the database, with the whole file name kept: kv.fdb gets
// kv.fdb.unfertig.
QString CreationMarker(const QString &file) { return file + QStringLiteral(".unfertig"); }

// Returns a German phrase that fits into the refusal text of ConnectOrCreate. An empty result
// means only that the name is none of these four kinds; missing paths, ordinary files and
// directories give it too, so it is no proof that a file exists.
QString NoFileKind(const QString &file)
{
    struct stat st{};
    // a link counts by what it leads to
    if (::stat(QFile::encodeName(file).constData(), &st) != 0)
        return {};
    if (S_ISCHR(st.st_mode))
        return QStringLiteral("ein zeichenorientiertes Gerät");
    if (S_ISBLK(st.st_mode))
        return QStringLiteral("ein blockorientiertes Gerät");
    if (S_ISFIFO(st.st_mode))
        return QStringLiteral("eine benannte Pipe (FIFO)");
    if (S_ISSOCK(st.st_mode))
        return QStringLiteral("ein Socket");
    return {};
}

// A megabyte is 2^20 bytes here, shown with one decimal in German notation: 1572864 bytes become
// "1,5 MB".
QString RoomText(qint64 bytes)
{
    return QStringLiteral("%1 MB").arg(QLocale(QLocale::German).toString(double(bytes) / (1 << 20), 'f', 1));
}

// Returns -1 when the file system reports no usable figures, which the caller takes as unknown and
// not as full. The division tests for overflow before multiplying: 1000 free blocks of 4096 give
// 4096000, while a product beyond the range of qint64 is cut to its largest value.
qint64 FreeRoom(quint64 blocks, quint64 available, quint64 fragmentSize)
{
    if (blocks == 0 || fragmentSize == 0)
        return -1;
    const quint64 most = quint64(std::numeric_limits<qint64>::max());
    return available > most / fragmentSize ? qint64(most) : qint64(available * fragmentSize);
}

// For kv.fdb and the reason "unfertig" the name is kv_unfertig_, the time to the second, and .fdb.
// A file without a suffix gets no trailing dot. The result stays in the same folder, which the
// hard link made by DiscardUnfinishedCreation needs, as links cannot cross file systems.
QString SetAsideName(const QString &file, const QString &why, const QDateTime &at)
{
    const QFileInfo info(file);
    return info.dir().filePath(QStringLiteral("%1_%2_%3%4")
                                   .arg(info.completeBaseName(), why, at.toString(QStringLiteral("yyyyMMdd_HHmmss")),
                                        info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix()));
}

// Composes the message alone and touches nothing on disk. An empty connectionFile or engineText
// leaves out its paragraph.
QString ExistingFileRefused(const QString &file, const QString &connectionFile, const QString &engineText)
{
    QString text = QStringLiteral("Die Datenbank \"%1\" %2.").arg(file, kv::fb::whyNoDatabase(file));
    if (!connectionFile.isEmpty())
        text += QStringLiteral("\nSie ist in der Verbindungsdatei \"%1\" eingetragen.").arg(connectionFile);
    text += QStringLiteral("\nDie Datei bleibt unverändert; eine neue Datenbank wird nur angelegt, wo keine Datei liegt.");
    if (!engineText.isEmpty())
        text += QStringLiteral("\n\nFirebird meldet: ") + engineText;
    return text;
}

} // namespace hvsFIBDef

namespace {

// isc_dsql_relation_err: the table is unknown
constexpr qint64 kTableUnknown = 335544580;

// The file of a database this engine opens on this machine; empty for a server's ("host:path").
QString localFile(const fb::Database &db) { return fb::splitDatabaseName(db.dbName()).localFile(); }

// The marker, opened (made when missing and make is set) and locked; -1 when there is none or a
// living process holds it.
int lockMarker(const QString &marker, bool make)
{
    // O_CLOEXEC keeps the descriptor from programs started later; an inherited copy would hold the
    // lock beyond the life of this process. Without make a missing marker is not created and gives
    // -1.
    const int fd = ::open(QFile::encodeName(marker).constData(), O_RDWR | O_CLOEXEC | (make ? O_CREAT : 0), 0600);
    if (fd < 0)
        return -1;
    // The kernel drops this lock when its holder ends, even by a crash, while the marker file
    // stays. A marker that can be locked therefore belongs to a creation that was cut off, and one
    // that cannot belongs to a creation still running. LOCK_NB makes the call return at once
    // instead of waiting for that one.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

THvsFIBDef::THvsFIBDef() = default;

THvsFIBDef::~THvsFIBDef()
{
    // a creation that did not end keeps its marker: the next start makes the file anew
    if (creating_ >= 0)
        ::close(creating_);
}

bool THvsFIBDef::IsConnected() const { return Database && Database->connected(); }

void THvsFIBDef::Disconnect()
{
    if (Database)
        Database->close();
}

// Stands at the start of the methods that use both pointers and turns a missing assignment into a
// readable exception. It does not test whether the database is connected or the transaction is
// active.
void THvsFIBDef::CheckDatabase()
{
    if (!Transaction)
        throw kv::Exception(QStringLiteral("Keine Transaktion zugewiesen"));
    if (!Database)
        throw kv::Exception(QStringLiteral("Keine Database zugewiesen"));
}

// Answers whether the file holds anything beyond what a cut-off creation can have written, first
// by HVS$UPDATE and then by rows in the other tables. A true result keeps the file under its name,
// so doubtful cases have to end in true. Its own read-only transaction leaves the assigned
// Transaction alone.
bool THvsFIBDef::HoldsMoreThanACreation()
{
    fb::Transaction t(*Database, QStringLiteral("THvsFIBDef"), QStringLiteral("HoldsMoreThanACreation.t"),
                      fb::TransactionParams::readOnlyCommitted());
    bool more = false;
    try {
        // a creation writes only its own row, with an empty script until the script has run
        fb::Statement st(*Database, t, QStringLiteral("select ID, SQL from HVS$UPDATE"));
        st.execute();
        // A row of another project or a script text that is not blank proves a finished run. The
        // loop stops at the first such row; a blank row with this ProjektID is what a creation
        // itself leaves and proves nothing.
        while (!more && st.next())
            more = st.field(0).asInteger() != ProjektID || !st.field(1).asString().trimmed().isEmpty();
        st.close();
    } catch (const fb::Error &e) {
        if (!e.hasCode(kTableUnknown))
            throw;
        // a creation makes HVS$UPDATE before anything else: tables without it are an older database's
        more = fb::Statement(*Database, t, QStringLiteral("select count(*) from RDB$RELATIONS where coalesce(RDB$SYSTEM_FLAG, 0) = 0"))
                   .scalar()
                   .toInt() > 0;
    }
    if (!more) {
        // a creation cut off has filled no table yet; rows are a laboratory's, whatever HVS$UPDATE
        // holds (an older database whose first upgrade stopped right after marking itself begun)
        QStringList tables;
        // The conditions leave the permanent user tables: system relations, views and tables of
        // another relation type, such as temporary ones, are not asked for rows.
        fb::Statement st(*Database, t, QStringLiteral("select trim(RDB$RELATION_NAME) from RDB$RELATIONS "
                                                      "where coalesce(RDB$SYSTEM_FLAG, 0) = 0 and RDB$VIEW_BLR is null "
                                                      "and coalesce(RDB$RELATION_TYPE, 0) = 0"));
        st.execute();
        while (st.next())
            tables << st.field(0).asString();
        st.close();
        for (int i = 0; !more && i < tables.size(); ++i) {
            if (tables[i] == QLatin1String("HVS$UPDATE"))
                continue;
            // The name is written in double quotes so that mixed case and special characters work;
            // a quote inside the name has to be doubled for that.
            QString quoted = tables[i];
            quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
            // One row is enough for the answer, so nothing is counted, which would read a large
            // table to its end.
            fb::Statement rows(*Database, t, QStringLiteral("select first 1 1 from \"%1\"").arg(quoted));
            rows.execute();
            more = rows.next();
        }
    }
    t.commit();
    return more;
}

// True means that the name is free again and the caller may create a database there; false means
// that the file has to be treated as it is. opened tells whether the engine could open the file,
// because an unopened file is given up only when it is empty. A database on a server has no local
// file and gives false.
bool THvsFIBDef::DiscardUnfinishedCreation(bool opened)
{
    const QString file = localFile(*Database);
    if (file.isEmpty())
        return false;
    const QFileInfo info(file);
    // only a regular file can be one a creation left empty: a device or a pipe under the name is not ours
    struct stat st{};
    // lstat looks at the name itself, so a link does not count as an empty file even when it leads
    // to one.
    const bool empty = ::lstat(QFile::encodeName(file).constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0;
    // a file that does not open proves nothing of a creation (a copy still being made, another
    // version's database, a damaged one): it is named below and left as it is, marker included
    if (!opened && !empty)
        return false;
    // only the marker says a creation of ours was here; a running one keeps it locked
    const QString marker = hvsFIBDef::CreationMarker(file);
    const bool marked = QFileInfo::exists(marker);
    // -1 stands for two cases: there is no marker, or another process holds it. The next test lets
    // the first pass for an empty file only and stops at the second, so that a creation running
    // elsewhere keeps its file even while that is still empty.
    const int fd = marked ? lockMarker(marker, false) : -1;
    // an empty file holds nothing to keep, marker or not (a name an administrator made for the database)
    if (fd < 0 && !(empty && !marked))
        return false;
    const auto unlock = qScopeGuard([fd] {
        if (fd >= 0)
            ::close(fd);
    });
    // Being able to open the file and lock its marker is not yet enough to set it aside; the
    // contents decide. If they are more than a creation leaves, the marker alone is removed, since
    // it would bring up the same question at each start.
    if (opened && HoldsMoreThanACreation()) {
        // a database put under this name after a creation was cut off (moved from another machine)
        if (!QFile::remove(marker))
            return false;
        Notice = QStringLiteral("Neben der Datenbank \"%1\" lag die Markierung \"%2\" einer abgebrochenen Erzeugung. "
                                "Die Datenbank enthält Daten und bleibt erhalten; die Markierung wurde entfernt.")
                     .arg(file, marker);
        return false;
    }
    // a file reached through a link is refused below with its reason, not taken for half made
    if (info.isSymLink())
        return false;
    // The connection has to be closed before the file is moved, or the engine would go on working
    // with it under its new name.
    Database->close();
    if (empty) {
        if (!QFile::remove(file))
            return false;
    } else {
        // The move is a hard link followed by removing the old name. link() fails when the target
        // exists, whereas rename() would silently replace a file of that name.
        const QString aside = hvsFIBDef::SetAsideName(file, QStringLiteral("unfertig"), QDateTime::currentDateTime());
        // renamed, never deleted: whatever it holds stays for whoever looks
        if (QFileInfo::exists(aside) || ::link(QFile::encodeName(file).constData(), QFile::encodeName(aside).constData()) != 0
            || ::unlink(QFile::encodeName(file).constData()) != 0)
            throw kv::Exception(QStringLiteral("Die abgebrochen erzeugte Datenbank \"%1\" kann nicht nach \"%2\" "
                                               "beiseitegelegt werden: %3")
                                    .arg(file, aside, QString::fromLocal8Bit(std::strerror(errno))));
        Notice = QStringLiteral("Die Erzeugung der Datenbank \"%1\" war abgebrochen worden; die unfertige Datei liegt jetzt "
                                "unter \"%2\".")
                     .arg(file, aside);
    }
    // Removed last: if the program ends before this point, the marker is still there for the next
    // start. The lock is held until the function returns.
    QFile::remove(marker);
    return true;
}

// The result tells the caller what to do next. iboNewFile means that an empty database was created
// and is open, with its schema still to be made; iboNone means that an existing one is open.
// iboUserPassword and iboConfigError report a failed login or network connection without an
// exception, while a name occupied by something unusable throws EhvsIBDefException.
TibDBOpenResult THvsFIBDef::ConnectOrCreate()
{
    Notice.clear();
    // the engine would wait for ever on a pipe and take a device for a database to overwrite
    if (const QString file = localFile(*Database); !file.isEmpty())
        if (const QString kind = hvsFIBDef::NoFileKind(file); !kind.isEmpty()) {
            QString text = QStringLiteral("Die Datenbank \"%1\" ist keine Datei, sondern %2.").arg(file, kind);
            if (!Database->nameSource().isEmpty())
                text += QStringLiteral("\nSie ist in der Verbindungsdatei \"%1\" eingetragen.").arg(Database->nameSource());
            text += QStringLiteral("\nSie bleibt unverändert; eine Datenbank wird nur in einer gewöhnlichen Datei geöffnet oder "
                                   "angelegt.");
            throw EhvsIBDefException(text, iboConfigError);
        }
    try {
        Database->open();
    } catch (const fb::Error &e) {
        // the connection file is applied by now, so the name is the one that failed
        if (DiscardUnfinishedCreation(false)) {
            CreateDatabase();
            return iboNewFile;
        }
        // A failed login is exempt from the refusal below, because it says nothing against the
        // file and is reported as iboUserPassword. The extra test for a link catches one whose
        // target is missing, for which exists() gives false; creating a database there would write
        // through the link. For a server's database localFile is empty and the switch alone
        // decides.
        const fb::ConnectFailure failure = fb::connectFailure(e);
        // a database is made only where no file lies: whatever lies there is not overwritten
        if (const QString file = localFile(*Database); !file.isEmpty() && failure != fb::ConnectFailure::Login
            && (QFileInfo::exists(file) || QFileInfo(file).isSymLink()))
            throw EhvsIBDefException(hvsFIBDef::ExistingFileRefused(file, Database->nameSource(), e.message()), iboConfigError);
        switch (failure) {
        case fb::ConnectFailure::MissingFile:
            CreateDatabase();
            return iboNewFile;
        case fb::ConnectFailure::Login:
            return iboUserPassword;
        case fb::ConnectFailure::Network:
            return iboConfigError;
        default:
            throw;
        }
    }
    // a file whose creation was cut short after its first pages opens, but holds half a script
    if (DiscardUnfinishedCreation(true)) {
        CreateDatabase();
        return iboNewFile;
    }
    return iboNone;
}

// For a local file the order is room, marker, database: a refusal for lack of room then leaves
// nothing behind, and from the first byte of the database on a marker shows that it is unfinished.
// creating_ stays open after the return, and the caller ends this state with CreationDone.
void THvsFIBDef::CreateDatabase()
{
    if (const QString file = localFile(*Database); !file.isEmpty()) {
        // a full disk ends the engine amid the creation; looked for before anything is made
        const QString folder = QFileInfo(file).absolutePath();
        struct statvfs fs{};
        // A CreationRoom of 0 or less switches the check off, and a folder that statvfs cannot
        // examine does not stop the creation either.
        if (CreationRoom > 0 && ::statvfs(QFile::encodeName(folder).constData(), &fs) == 0) {
            // f_bavail counts the blocks open to ordinary users, without the reserve for root, and
            // is measured in units of f_frsize.
            const qint64 free = hvsFIBDef::FreeRoom(fs.f_blocks, fs.f_bavail, fs.f_frsize);
            if (free >= 0 && free < CreationRoom)
                throw EhvsIBDefException(QStringLiteral("Für die neue Datenbank \"%1\" ist auf dem Datenträger nicht genug Platz: "
                                                        "frei sind %2, gebraucht werden %3, es fehlen %4 im Ordner \"%5\". "
                                                        "Es wurde nichts angelegt; schaffen Sie dort Platz und starten Sie das "
                                                        "Programm erneut.")
                                             .arg(file, hvsFIBDef::RoomText(free), hvsFIBDef::RoomText(CreationRoom),
                                                  hvsFIBDef::RoomText(CreationRoom - free), folder),
                                         iboConfigError);
        }
        creatingMarker_ = hvsFIBDef::CreationMarker(file);
        creating_ = lockMarker(creatingMarker_, true);
        if (creating_ < 0)
            throw kv::Exception(QStringLiteral("Die Datenbank \"%1\" wird gerade von einem anderen Programm erzeugt "
                                               "(oder \"%2\" kann nicht angelegt werden)")
                                    .arg(file, creatingMarker_));
    }
    TdmTest helper;
    helper.CreateDatabase(*Database, 4096, Charset);
    Database->open();
}

// The marker is deleted while its lock is still held, so no other process can lock it in between
// and take the database for abandoned. If it cannot be deleted, the exception leaves creating_ and
// the lock as they are. Without a creation in progress, as for a server's database, nothing
// happens.
void THvsFIBDef::CreationDone()
{
    if (creating_ < 0)
        return;
    // left behind, it would make a later start throw this database away
    if (!QFile::remove(creatingMarker_) && QFileInfo::exists(creatingMarker_))
        throw kv::Exception(QStringLiteral("Die Datei \"%1\" kann nicht entfernt werden").arg(creatingMarker_));
    ::close(creating_);
    creating_ = -1;
}

// An open transaction would stand in the way of the drop, and the drop itself needs a connection,
// hence the first two steps. The marker goes last: if dropDatabase throws, it still marks the
// remaining file as unfinished.
void THvsFIBDef::DropCreatedDatabase()
{
    CheckDatabase();
    Transaction->rollbackIfActive();
    if (!Database->connected())
        Database->open();
    Database->dropDatabase();
    CreationDone();
}

// Returns true when the stored script differs from text, and also when there is no row for
// ProjektID. date is written only when a row is found and tableExists is only ever set to false,
// so the caller has to give both a starting value. An engine error while reading counts as a
// missing table.
bool THvsFIBDef::ReadStoredScript(const QString &text, kv::TDateTime &date, bool &tableExists)
{
    CheckDatabase();
    bool differs = true;
    try {
        fb::Statement st(*Database, *Transaction, QStringLiteral("select ID,DATUM,SQL from HVS$UPDATE where ID=:ID"));
        st.param(QStringLiteral("ID")).setInteger(ProjektID);
        st.execute();
        if (st.next()) {
            date = kv::TDateTime::fromDate(st.field(QStringLiteral("DATUM")).asDate());
            differs = st.field(QStringLiteral("SQL")).asString() != text;
        }
        st.close();
    } catch (const fb::Error &) {
        tableExists = false;
    }
    return differs;
}

// The own connection is among those counted, so 1 means nobody else. Firebird fixes the monitoring
// data at their first use in a transaction; asking again within the same one repeats the old
// answer.
bool THvsFIBDef::IsExclusive()
{
    CheckDatabase();
    // the engine's own attachments (garbage collector, cache writer) carry the system flag
    fb::Statement st(*Database, *Transaction,
                     QStringLiteral("SELECT count(*) FROM MON$ATTACHMENTS WHERE MON$SYSTEM_FLAG = 0"));
    return st.scalar().toLongLong() == 1;
}

// False asks for the domain to be altered. Items that are not domains, types not listed here and
// domains the catalog does not know yet count as current, so a missing domain has to be noticed
// elsewhere.
bool THvsFIBDef::IsItemCurrent(const ThvsIBDefItem &item)
{
    const auto *d = dynamic_cast<const TDomainItem *>(&item);
    if (!d)
        return true;
    using namespace hvsIBConst;
    const int ti = d->TypeIndex();
    if (ti != tiInteger && ti != tiNumeric && ti != tiDecimal && ti != tiVarchar && ti != tiBigint)
        return true;
    CheckDatabase();
    fb::Statement st(*Database, *Transaction,
                     QStringLiteral("SELECT RDB$FIELD_NAME,RDB$FIELD_LENGTH,RDB$FIELD_SCALE,RDB$FIELD_TYPE,"
                                    "RDB$FIELD_SUB_TYPE,RDB$SEGMENT_LENGTH,RDB$CHARACTER_LENGTH,RDB$FIELD_PRECISION "
                                    "FROM RDB$FIELDS WHERE upper(RDB$FIELD_NAME) = :NAME"));
    st.param(QStringLiteral("NAME")).setString(d->Name().toUpper());
    st.execute();
    if (!st.next())
        return true;
    const int type = st.field(3).asInteger();
    // The catalog codes are 7 for SMALLINT, 8 for INTEGER and 37 for VARCHAR. Only a widening is
    // reported: a stored VARCHAR(30) is not current for a definition of 50, but a stored 50 is
    // current for 30 and is not shortened.
    switch (ti) {
    case tiInteger: return type != 7;
    case tiBigint: return type != 8;
    case tiVarchar: return type != 37 || st.field(6).asInteger() >= d->Size();
    default: break;
    }
    // Firebird cannot change the scale of a numeric domain, and a precision of its own would
    // never be widened: both are refused instead of being taken as current.
    const int scale = -st.field(2).asInteger();
    const int precision = st.field(7).asInteger();
    if (scale != d->Decimal())
        throw EhvsIBDefException(Format(QStringLiteral("Die Nachkommastellen der Domäne %s können nicht von %d auf %d "
                                                       "geändert werden"),
                                        {d->Name(), scale, d->Decimal()}),
                                 iboScriptError);
    if (precision != d->Size())
        throw EhvsIBDefException(Format(QStringLiteral("Die Stellenzahl der Domäne %s kann nicht von %d auf %d "
                                                       "geändert werden"),
                                        {d->Name(), precision, d->Size()}),
                                 iboScriptError);
    return true;
}

// Fetches at most one row, so the size of the table does not matter.
bool THvsFIBDef::TableHasRows(const QString &table)
{
    CheckDatabase();
    bool rows = false;
    inBorrowed(*Transaction, [&] {
            // a name of the definition, checked to be a plain identifier
            fb::Statement st(*Database, *Transaction,
                             Format(QStringLiteral("select first 1 1 from %s"), {fb::checkedIdentifier(table)}));
            st.execute();
            rows = st.next();
    });
    return rows;
}

// Definition and catalog are both turned into lines of text, sorted and compared. The letter in
// front tells relation, field, constraint and index apart. Both sides have to build a line in
// exactly the same form; a changed space or order on one side makes every table look changed. Own
// SQL or a complete foreign key in the definition gives false at once.
bool THvsFIBDef::IsTableCurrent(const TTableItem &t)
{
    CheckDatabase();
    // what the definition writes, in the catalog's words; anything it cannot say so is taken as
    // changed (the table is made anew, as always before)
    for (const QString &l : t.CreateSQL)
        if (!l.trimmed().isEmpty())
            return false;
    for (int i = 0; i < t.ForeignKeys.Count(); ++i)
        if (t.ForeignKeys[i]->Complete())
            return false;
    const QString name = t.Name();
    QStringList want;
    // The numbers are Firebird's relation types: 4 is a temporary table that keeps its rows for
    // the connection, 5 one that keeps them for the transaction, 0 a permanent table.
    want << QStringLiteral("R %1").arg(t.Typ == TTableTyp::ttGlobalTemporyTableConnection   ? 4
                                       : t.Typ == TTableTyp::ttGlobalTemporyTableTransaction ? 5
                                                                                             : 0);
    QStringList pk;
    for (int i = 0; i < t.Fields.Count(); ++i) {
        const TFieldItem *f = t.Fields[i];
        const TDomainItem *d = f->Domain();
        if (!f->ComputedBy.isEmpty() || !d)
            return false;
        // A first field ID with domain KV_ID, not null and without a default becomes "F 0 ID KV_ID
        // 1 " with a blank at the end, as the default is empty. Key fields count as not null even
        // if the definition does not say so.
        want << QStringLiteral("F %1 %2 %3 %4 %5")
                    .arg(i)
                    .arg(f->Name(), d->Name())
                    .arg(f->notNull || f->PrimaryIndex() ? 1 : 0)
                    .arg(f->Default.trimmed());
        if (f->PrimaryIndex())
            pk << f->Name();
        else if (f->Unique)
            want << QStringLiteral("C UNIQUE UQ_%1_%2 %2").arg(name, f->Name());
    }
    if (!pk.isEmpty())
        want << QStringLiteral("C PRIMARY KEY PK_%1 %2").arg(name, pk.join(QLatin1Char(',')));
    for (int i = 0; i < t.Indexes.Count(); ++i) {
        const TIndexItem *x = t.Indexes[i];
        QStringList fields;
        // FieldNames separates with semicolons, the comparison with commas: "a; b" becomes "A,B".
        // The order is kept, because it matters for an index.
        for (const QString &f : x->FieldNames.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            fields << f.trimmed().toUpper();
        want << QStringLiteral("I %1 %2 %3 %4").arg(x->GetSQLName()).arg(x->Unique ? 1 : 0).arg(x->Descending ? 1 : 0).arg(fields.join(QLatin1Char(',')));
    }

    QStringList have;
    inBorrowed(*Transaction, [&] {
        auto rows = [&](const QString &sql, const std::function<void(fb::Statement &)> &row) {
            fb::Statement st(*Database, *Transaction, sql);
            st.param(QStringLiteral("T")).setString(name);
            st.execute();
            while (st.next())
                row(st);
        };
        rows(QStringLiteral("select coalesce(RDB$RELATION_TYPE, 0) from RDB$RELATIONS where RDB$RELATION_NAME = :T"),
             [&](fb::Statement &st) { have << QStringLiteral("R %1").arg(st.field(0).asInteger()); });
        // Counted here and not taken from RDB$FIELD_POSITION, whose numbers may have gaps after a
        // column was dropped; the definition counts from 0 without gaps.
        int position = 0;
        rows(QStringLiteral("select trim(RDB$FIELD_NAME), trim(RDB$FIELD_SOURCE), coalesce(RDB$NULL_FLAG, 0), "
                            "cast(coalesce(RDB$DEFAULT_SOURCE, '') as varchar(2000)) from RDB$RELATION_FIELDS "
                            "where RDB$RELATION_NAME = :T order by RDB$FIELD_POSITION"),
             [&](fb::Statement &st) {
                 // The catalog stores the default with its keyword: "DEFAULT 0" is cut by seven
                 // characters to "0", the form the definition side uses.
                 QString def = st.field(3).asString().trimmed();
                 if (def.startsWith(QLatin1String("DEFAULT"), Qt::CaseInsensitive))
                     def = def.mid(7).trimmed();
                 have << QStringLiteral("F %1 %2 %3 %4 %5")
                             .arg(position++)
                             .arg(st.field(0).asString(), st.field(1).asString())
                             .arg(st.field(2).asInteger() ? 1 : 0)
                             .arg(def);
             });
        // A key over several fields arrives as one row per field. The maps gather them under type
        // and name, in the order of the segments, so that each key or index ends as one line. A
        // foreign key found in the catalog also gives a line, which has no partner in the
        // definition and makes the table differ.
        QMap<QString, QStringList> keys, indexes;
        rows(QStringLiteral("select trim(c.RDB$CONSTRAINT_TYPE) || ' ' || trim(c.RDB$CONSTRAINT_NAME), trim(s.RDB$FIELD_NAME) "
                            "from RDB$RELATION_CONSTRAINTS c join RDB$INDEX_SEGMENTS s on s.RDB$INDEX_NAME = c.RDB$INDEX_NAME "
                            "where c.RDB$RELATION_NAME = :T order by c.RDB$CONSTRAINT_NAME, s.RDB$FIELD_POSITION"),
             [&](fb::Statement &st) { keys[st.field(0).asString()] << st.field(1).asString(); });
        rows(QStringLiteral("select trim(i.RDB$INDEX_NAME) || ' ' || coalesce(i.RDB$UNIQUE_FLAG, 0) || ' ' || "
                            "coalesce(i.RDB$INDEX_TYPE, 0), trim(s.RDB$FIELD_NAME) from RDB$INDICES i "
                            "join RDB$INDEX_SEGMENTS s on s.RDB$INDEX_NAME = i.RDB$INDEX_NAME where i.RDB$RELATION_NAME = :T "
                            "and not exists (select 1 from RDB$RELATION_CONSTRAINTS c where c.RDB$INDEX_NAME = i.RDB$INDEX_NAME) "
                            "order by i.RDB$INDEX_NAME, s.RDB$FIELD_POSITION"),
             [&](fb::Statement &st) { indexes[st.field(0).asString()] << st.field(1).asString(); });
        for (auto it = keys.cbegin(); it != keys.cend(); ++it)
            have << QStringLiteral("C %1 %2").arg(it.key(), it.value().join(QLatin1Char(',')));
        for (auto it = indexes.cbegin(); it != indexes.cend(); ++it)
            have << QStringLiteral("I %1 %2").arg(it.key(), it.value().join(QLatin1Char(',')));
    });
    // The two sides collect keys and indexes in different orders, so both are sorted. The order of
    // the fields still counts, since the position is part of each F line.
    want.sort();
    have.sort();
    return want == have;
}

// Once this row is committed, ReadStoredScript reports a difference for any text that is not
// empty. An upgrade that stops before StoreScript is thus found unfinished at the next comparison.
void THvsFIBDef::BeginUpgrade(kv::TDateTime date)
{
    CheckDatabase();
    TdmTest::PostUpdateRow(*Database, *Transaction, ProjektID, date.date(), QString());
}

// On an engine error the transaction is rolled back if still active, and the exception goes on
// with the first 50 characters of the failing statement added to its message. An empty script does
// nothing.
void THvsFIBDef::ExecuteScript(const QStringList &lines)
{
    CheckDatabase();
    if (lines.isEmpty())
        return;
    try {
        fb::runScript(*Database, *Transaction, lines, OnExecuteStatement);
    } catch (const fb::Error &e) {
        Transaction->rollbackIfActive();
        // the codes stay: a file the engine finds damaged is restored from its backup
        throw fb::Error(e.codes(), e.message() + QStringLiteral("\n") + e.statement().left(50));
    }
}

// The lines are joined with CR LF, and the last one gets it as well: A and B are stored as A, CR
// LF, B, CR LF. ReadStoredScript compares the whole text, so a caller has to build its side in the
// same way. The commit also ends everything else pending in Transaction, so this belongs after the
// script has run.
void THvsFIBDef::StoreScript(const QStringList &lines, kv::TDateTime date)
{
    CheckDatabase();
    TdmTest::PostUpdateRow(*Database, *Transaction, ProjektID, date.date(),
                           lines.join(QLatin1String("\r\n")) + QLatin1String("\r\n"));
    Transaction->commit();
}

void THvsFIBDef::ListObjects(int kind, const QString &table, QStringList &names)
{
    CheckDatabase();
    hvsFIBDef::ListCatalog(Transaction, names, kind, true, table);
}

namespace {

// A column's type as DDL writes it, from its RDB$FIELDS row.
QString typeText(int type, int subType, int length, int scale, int precision, int charLength, int segment)
{
    // Fixed-point columns are stored as integers with a negative scale, so they have to be caught
    // before the switch, which would call them plain integers. Type 8 with subtype 1, precision 9
    // and scale -2 gives NUMERIC(9,2).
    if (scale < 0 && (type == 7 || type == 8 || type == 16))
        return Format(QStringLiteral("%s(%d,%d)"), {subType == 2 ? QStringLiteral("DECIMAL") : QStringLiteral("NUMERIC"),
                                                    precision, -scale});
    switch (type) {
    case 7: return QStringLiteral("SMALLINT");
    case 8: return QStringLiteral("INTEGER");
    case 16: return QStringLiteral("BIGINT");
    case 10: return QStringLiteral("FLOAT");
    case 27: return QStringLiteral("DOUBLE PRECISION");
    case 12: return QStringLiteral("DATE");
    case 13: return QStringLiteral("TIME");
    case 35: return QStringLiteral("TIMESTAMP");
    // RDB$FIELD_LENGTH counts bytes. In a character set with up to four bytes per character, 30
    // characters have length 120, so the character length goes first and the byte length serves
    // only when that is missing.
    case 14: return Format(QStringLiteral("CHAR(%d)"), {charLength > 0 ? charLength : length});
    case 37: return Format(QStringLiteral("VARCHAR(%d)"), {charLength > 0 ? charLength : length});
    case 23: return QStringLiteral("BOOLEAN");
    case 261:
        return Format(QStringLiteral("BLOB SUB_TYPE %d SEGMENT SIZE %d"), {subType, segment});
    default: return QStringLiteral("UNKNOWN");
    }
}

} // namespace

// Rebuilds the create statement of a procedure or trigger from the catalog; an unknown name
// throws. The result is gathered in out and handed over at the end, so an exception leaves lines
// unchanged, as does a kind that is neither of the two.
void THvsFIBDef::ExtractDDL(int kind, const QString &name, QStringList &lines)
{
    CheckDatabase();
    if (kind != okProcedure && kind != okTrigger)
        return;
    if (!Database->connected())
        Database->open();
    QStringList out;
    inBorrowed(*Transaction, [&] {
    if (kind == okProcedure) {
        fb::Statement src(*Database, *Transaction,
                          QStringLiteral("select RDB$PROCEDURE_SOURCE from RDB$PROCEDURES where RDB$PROCEDURE_NAME = :N"));
        src.param(QStringLiteral("N")).setString(name.toUpper());
        src.execute();
        if (!src.next())
            throw kv::Exception(QStringLiteral("Procedure nicht gefunden!"));
        const QString body = src.field(0).asString();
        src.close();
        fb::Statement par(*Database, *Transaction,
                          QStringLiteral("select p.RDB$PARAMETER_NAME, p.RDB$PARAMETER_TYPE, p.RDB$FIELD_SOURCE, "
                                         "f.RDB$FIELD_TYPE, f.RDB$FIELD_SUB_TYPE, f.RDB$FIELD_LENGTH, f.RDB$FIELD_SCALE, "
                                         "f.RDB$FIELD_PRECISION, f.RDB$CHARACTER_LENGTH, f.RDB$SEGMENT_LENGTH "
                                         "from RDB$PROCEDURE_PARAMETERS p join RDB$FIELDS f on f.RDB$FIELD_NAME = p.RDB$FIELD_SOURCE "
                                         "where p.RDB$PROCEDURE_NAME = :N order by p.RDB$PARAMETER_TYPE, p.RDB$PARAMETER_NUMBER"));
        par.param(QStringLiteral("N")).setString(name.toUpper());
        par.execute();
        QStringList in, outp;
        while (par.next()) {
            // A source beginning with RDB$ is a domain the engine made for a type written out
            // directly, so the type is spelled out again. Other sources are named domains, such as
            // KV_ID, and are written by their name.
            const QString source = par.field(2).asString().trimmed();
            const QString type = source.startsWith(QLatin1String("RDB$"))
                                     ? typeText(par.field(3).asInteger(), par.field(4).asInteger(), par.field(5).asInteger(),
                                                par.field(6).asInteger(), par.field(7).asInteger(),
                                                par.field(8).asInteger(), par.field(9).asInteger())
                                     : source;
            (par.field(1).asInteger() == 0 ? in : outp) << par.field(0).asString().trimmed() + QLatin1Char(' ') + type;
        }
        par.close();
        auto params = [&](const QStringList &ps) {
            out << QStringLiteral("(");
            for (int i = 0; i < ps.size(); ++i)
                out << ps[i] + (i + 1 < ps.size() ? QStringLiteral(",") : QString());
            out << QStringLiteral(")");
        };
        out << QString() << QStringLiteral("CREATE PROCEDURE ") + name.toUpper();
        if (!in.isEmpty())
            params(in);
        if (!outp.isEmpty()) {
            out << QStringLiteral("RETURNS");
            params(outp);
        }
        out << QStringLiteral("AS") << body.split(QLatin1Char('\n'));
    } else {
        fb::Statement st(*Database, *Transaction,
                         QStringLiteral("select RDB$RELATION_NAME, RDB$TRIGGER_TYPE, RDB$TRIGGER_SEQUENCE, "
                                        "RDB$TRIGGER_INACTIVE, RDB$TRIGGER_SOURCE from RDB$TRIGGERS where RDB$TRIGGER_NAME = :N"));
        st.param(QStringLiteral("N")).setString(name.toUpper());
        st.execute();
        if (!st.next())
            throw kv::Exception(QStringLiteral("Trigger nicht gefunden!"));
        const QString relation = st.field(0).asString().trimmed();
        const int type = st.field(1).asInteger();
        // Firebird packs time and up to three actions: (type + 1) holds the time in bit 0 and
        // each action (1 insert, 2 update, 3 delete) in two bits from bit 1 on
        QStringList acts;
        static const char *words[] = {"", "INSERT", "UPDATE", "DELETE"};
        // Type 17 gives 18, binary 10010: bit 0 is 0 for BEFORE, the next two bits are 1 for
        // INSERT, the two after them 2 for UPDATE, and the last pair is 0. The result is BEFORE
        // INSERT OR UPDATE. Type 4 gives 5 and so AFTER UPDATE.
        for (int slot = 1; slot <= 3; ++slot)
            if (const int a = ((type + 1) >> (slot * 2 - 1)) & 3)
                acts << QString::fromLatin1(words[a]);
        QString when = QString::fromLatin1(((type + 1) & 1) ? "AFTER " : "BEFORE ") + acts.join(QLatin1String(" OR "));
        // Triggers on the database are numbered from 8192 on and do not follow the packing above,
        // so the text decoded there is replaced. They belong to no table, which is why FOR is left
        // out below when relation is empty.
        if (type >= 8192 && type <= 8196) {
            static const char *db[] = {"ON CONNECT", "ON DISCONNECT", "ON TRANSACTION START", "ON TRANSACTION COMMIT",
                                       "ON TRANSACTION ROLLBACK"};
            when = QString::fromLatin1(db[type - 8192]);
        }
        // The terminator is changed to ^ around the trigger, because the semicolons inside its
        // body would otherwise end the statement early when the text is run as a script.
        out << QStringLiteral("SET TERM ^ ;") << QString() << QStringLiteral("/* Trigger: %1 */").arg(name.toUpper()) << QString()
            << QStringLiteral("CREATE TRIGGER ") + name.toUpper() + (relation.isEmpty() ? QString() : QStringLiteral(" FOR ") + relation)
            << Format(QStringLiteral("%s %s POSITION %d"),
                      {st.field(3).asInteger() ? QStringLiteral("INACTIVE") : QStringLiteral("ACTIVE"), when,
                       st.field(2).asInteger()})
            << st.field(4).asString().split(QLatin1Char('\n')) << QStringLiteral(" ^") << QString()
            << QStringLiteral("COMMIT WORK ^") << QStringLiteral("SET TERM ;^");
        st.close();
    }
    });
    lines = out;
}

// The backup into a zip archive, on the embedded engine and through a server: the archive is
// opened and its backup restored into a new database.
#include "database/tools/Datensicherung.h"
#include "foundation/hvs_Zip.h"
#include "tools_db.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace kvtest;

namespace {

// Writes backups into a temporary folder and judges them by the files left there and by the rows
// that come back after a restore. backup() always passes the same day, so the archive name is
// known beforehand: 14 December 2026 gives Korvanel_20261214.zip. restoredCount() takes an archive
// through unzipping, a service restore and a query on the new database. The failure tests compare
// folder and archive bytes before and after.
const QDate kDay(2026, 12, 14);

class Backup : public ToolsDbTest {
protected:
    kv::fb::ServiceTarget target() { return fb().serviceTarget(); }
    QString backup(const kv::fb::ServiceTarget &t, QStringList *log = nullptr)
    {
        return Datensicherung::BackupToZip(t, path_, dir_.path(), kDay, [log](const QString &l) {
            if (log)
                *log << l;
        });
    }
    // Restores the archive's backup into a new database and counts a table there.
    int restoredCount(const QString &archive, const QString &name, const QString &sql)
    {
        // Holds the unpacked fbk file, so it has to live until restoreFromFile has read it.
        TempDir out;
        QString fbk;
        hvs_Zip::UnzipFirstNoPassword(archive, out.path(), fbk);
        EXPECT_EQ(QFileInfo(fbk).fileName(), QStringLiteral("Korvanel.fbk"));
        const QString restored = fb().siblingPath(name);
        kv::fb::Services(target()).restoreFromFile(fbk, restored);
        kv::fb::Database db;
        fb().configure(db, restored);
        db.open();
        kv::fb::Transaction t(db, "test", "t");
        kv::fb::Statement q(db, t, sql);
        const int n = q.scalar().toInt();
        t.commit();
        db.close();
        return n;
    }
    // Hidden files count too, so a temporary file left behind under a dotted name would break the
    // comparisons.
    QStringList folder() const { return QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden); }
    TempDir dir_;
};

TEST_P(Backup, ArchiveRestoresWithTheSameRowsAndOnlyTheOwnerReadsIt)
{
    QStringList log;
    const QString archive = backup(target(), &log);
    EXPECT_EQ(archive, QDir(dir_.path()).filePath(QStringLiteral("Korvanel_20261214.zip")));
    EXPECT_EQ(folder(), QStringList{QStringLiteral("Korvanel_20261214.zip")});
    // The mask drops the owner's bits; what remains must be empty, so neither group nor others may
    // read or write.
    EXPECT_EQ(QFile::permissions(archive) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
    ASSERT_FALSE(log.isEmpty());
    EXPECT_TRUE(log.last().startsWith(QStringLiteral("Datensicherung abgeschlossen")));

    const QString sql = QStringLiteral("select count(*) from KV_NUTZER");
    const int rows = p().count(sql);
    // Without a row in the source, a restore that lost everything would still compare equal, 0
    // with 0.
    ASSERT_GT(rows, 0);
    EXPECT_EQ(restoredCount(archive, QStringLiteral("restored"), sql), rows);
}

TEST_P(Backup, SecondBackupOfTheDayReplacesTheFirst)
{
    const QString first = backup(target());
    // Both archives carry the same name, so this row, added between the two backups, is what tells
    // the second from the first.
    p().exec(QStringLiteral("insert into KV_JOB(ID,NUTZER,DATUM) values(77,0,'2020-01-01')"));
    const QString second = backup(target());
    EXPECT_EQ(first, second);
    EXPECT_EQ(folder(), QStringList{QStringLiteral("Korvanel_20261214.zip")});
    EXPECT_EQ(restoredCount(second, QStringLiteral("later"), QStringLiteral("select count(*) from KV_JOB where ID=77")), 1);
}

// A failing backup raises and keeps the archive of the day that was there before, untouched.
TEST_P(Backup, FailureRaisesAndLeavesNoArchive)
{
    const QString archive = backup(target());
    QFile f(archive);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();

    std::vector<kv::fb::ServiceTarget> failing;
    kv::fb::ServiceTarget unreachable = target();
    unreachable.server = QStringLiteral("127.0.0.1/1"); // nothing listens there
    failing.push_back(unreachable);
    // The embedded engine checks no password, so a wrong one makes a backup fail only through a
    // server.
    if (GetParam() == FbMode::Server) {
        kv::fb::ServiceTarget wrong = target();
        wrong.password = QStringLiteral("falsch-") + wrong.password;
        failing.push_back(wrong);
    }
    for (const auto &t : failing) {
        SCOPED_TRACE(t.server.toStdString());
        // The archive of the day already exists here, so a backup that wrote straight to its final
        // name would damage it before failing.
        EXPECT_THROW(backup(t), kv::Exception);
        EXPECT_EQ(folder(), QStringList{QStringLiteral("Korvanel_20261214.zip")});
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), before);
        f.close();
    }
    // without an earlier archive nothing is left at all
    QFile::remove(archive);
    EXPECT_THROW(backup(unreachable), kv::Exception);
    EXPECT_TRUE(folder().isEmpty());
}

TEST_P(Backup, MissingFolderIsRefused)
{
    EXPECT_THROW(Datensicherung::BackupToZip(target(), path_, dir_.file(QStringLiteral("fehlt")), kDay), kv::Exception);
    // A refusal must not create the folder as a side effect.
    EXPECT_FALSE(QFileInfo::exists(dir_.file(QStringLiteral("fehlt"))));
}

KV_FB_INSTANTIATE(Backup);

} // namespace

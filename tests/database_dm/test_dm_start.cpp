// The start of the desktop program on its database: created, unchanged, upgraded, refused, with
// the seed done again when it is missing and failed clean-up steps shown.
#include "dm_test.h"

#include "database/product/kvIndexStatistics.h"
#include "foundation/hvs_Zip.h"
#include "platform/core/kv_ansi.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QRegularExpression>
#include <QUuid>
#include <gtest/gtest.h>
#include <chrono>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <thread>

using namespace kvtest;
namespace fb = kv::fb;

namespace {

// The older procedures named no index in a plan: those of a definition without the indexes.
void dropPlans(THvsIBDef &def)
{
    static const QRegularExpression plan(QStringLiteral("plan (join )?\\((\\w+ (order [\\w$]+|index \\([\\w$]+\\))(, )?)+\\)"));
    for (int i = 0; i < def.StoredProcedure.Count(); ++i)
        def.StoredProcedure[i]->Text.replaceInStrings(plan, QString());
}

class DmStart : public FbTest {
protected:
    void SetUp() override
    {
        KV_SET_UP_BASE(FbTest);
        path_ = fb().siblingPath(QStringLiteral("korvanel"));
        settings_.ini.WriteString(QStringLiteral("Datensicherung"), QStringLiteral("Verzeichnis"), backups_.path());
    }
    QStringList backups(const QString &folder = {}) const
    {
        return QDir(folder.isEmpty() ? backups_.path() : folder)
            .entryList({QStringLiteral("Korvanel_vor_Anpassung_*.zip")}, QDir::Files);
    }
    int count(const QString &sql)
    {
        fb::Database d;
        fb().configure(d, path_);
        d.open();
        fb::Transaction t(d, "test", "t");
        fb::Statement q(d, t, sql);
        return q.scalar().toInt();
    }
    void exec(const QString &sql)
    {
        fb::Database d;
        fb().configure(d, path_);
        d.open();
        fb::Transaction t(d, "test", "t");
        fb::Statement q(d, t, sql);
        q.execute();
        t.commit();
    }
    // The product schema with extra generators: another script, as a newer program has.
    static TdmDB::TSchemaFiller withGenerators(int n)
    {
        return [n](THvsIBDef &def) {
            kvSchema::Fill(def);
            for (int i = 1; i <= n; ++i)
                def.Generator.Add(QStringLiteral("KV_TEST_NEU%1").arg(i));
        };
    }
    QString path_;
    OwnSettings settings_;
    TempDir backups_;
};

TEST_P(DmStart, NewUnchangedUpgradedThenRefused)
{
    RecordedBoxes boxes;
    // the list styles are handed out first, before the database is even opened
    QStringList styled;
    TdmDB::OnSetListStyles() = [&](TdmDB &dm) {
        styled << QString::number(dm.srGrid.Style(QStringLiteral("syPflichtfeld")).Color, 16) +
                      (dm.db.Connected() ? QStringLiteral(" open") : QStringLiteral(" closed"));
    };
    const auto unhook = qScopeGuard([] { TdmDB::OnSetListStyles() = nullptr; });
    {
        DmDB d(fb(), path_);
        ASSERT_TRUE(d->DataModuleCreate()) << boxes.shown.join('\n').toStdString();
        EXPECT_EQ(styled, QStringList{"c0dcc0 closed"});
        EXPECT_EQ(d->OpenResult, iboNewFile);
        EXPECT_EQ(boxes.shown, QStringList{"I: Datenbank wurde neu erzeugt"});
        EXPECT_EQ(d->DatumDB, kProductDate);
        EXPECT_EQ(d->GetLaborID(), 1);
        EXPECT_TRUE(d->TourModus);
        EXPECT_EQ(dmDB, d.dm.get());
    }
    EXPECT_EQ(dmDB, nullptr);
    // seeded, and the constant tables written by the reorganisation
    EXPECT_EQ(count("select count(*) from KV_LIEF_MOLK where ID=0"), 1);
    EXPECT_GT(count("select count(*) from KV_SCHLUESSEL"), 90);
    boxes.shown.clear();
    {
        DmDB d(fb(), path_);
        ASSERT_TRUE(d->DataModuleCreate());
        EXPECT_EQ(d->OpenResult, iboNone);
        EXPECT_TRUE(boxes.shown.isEmpty()) << boxes.shown.join('\n').toStdString();
    }
    // an upgrade; the obsolete index of older schemas goes with it
    exec("create descending index IDX_KV_UERGEBNIS_PDATUM_DESC on KV_UERGEBNIS (PDATUM)");
    exec("delete from KV_SCHLUESSEL where GRUPPE=8");
    {
        DmDB d(fb(), path_);
        d->SetSchemaFiller(withGenerators(1));
        ASSERT_TRUE(d->DataModuleCreate()) << boxes.shown.join('\n').toStdString();
        EXPECT_EQ(d->OpenResult, iboChange);
        EXPECT_EQ(boxes.shown, QStringList{"I: Datenbank wurde angepasst"});
    }
    EXPECT_EQ(count("select count(*) from RDB$INDICES where RDB$INDEX_NAME='IDX_KV_UERGEBNIS_PDATUM_DESC'"), 0);
    EXPECT_GT(count("select count(*) from KV_SCHLUESSEL where GRUPPE=8"), 0) << "the reorganisation ran";
    // an older program before a newer database: update message, end
    boxes.shown.clear();
    {
        DmDB d(fb(), path_, kProductDate.addDays(-1));
        EXPECT_FALSE(d->DataModuleCreate());
        EXPECT_EQ(boxes.shown, QStringList{"I: Führen Sie bitte ein Update des Programms durch"});
        EXPECT_FALSE(d->db.Connected());
    }
    // an upgrade while another program is attached: its message, end
    boxes.shown.clear();
    fb::Database other;
    fb().configure(other, path_);
    other.open();
    {
        DmDB d(fb(), path_);
        d->SetSchemaFiller(withGenerators(2));
        EXPECT_FALSE(d->DataModuleCreate());
        EXPECT_EQ(boxes.shown, QStringList{"E: " + OpenResultMessage(iboNotExclusive)});
    }
    other.close();
}

// Before an upgrade changes anything the database is backed up; the backup stays until a later
// start finds the database unchanged. Switched off, there is none; a backup that fails refuses
// the upgrade and leaves the database as it was.
TEST_P(DmStart, AnUpgradeIsBackedUpFirst)
{
    RecordedBoxes boxes;
    {
        DmDB d(fb(), path_);
        ASSERT_TRUE(d->DataModuleCreate());
    }
    EXPECT_TRUE(backups().isEmpty()) << "a new database needs none";
    const auto startWith = [&](int generators) {
        boxes.shown.clear();
        DmDB d(fb(), path_);
        d->SetSchemaFiller(withGenerators(generators));
        const bool started = d->DataModuleCreate();
        return started ? d->OpenResult : iboScriptError;
    };
    EXPECT_EQ(startWith(1), iboChange);
    ASSERT_EQ(backups().size(), 1);
    QString fbk;
    hvs_Zip::UnzipFirstNoPassword(QDir(backups_.path()).filePath(backups().first()), backups_.file("entpackt"), fbk);
    EXPECT_TRUE(fbk.endsWith("/Korvanel.fbk"));
    EXPECT_GT(QFileInfo(fbk).size(), 100000);
    EXPECT_EQ(startWith(1), iboNone);
    EXPECT_TRUE(backups().isEmpty()) << "removed once the upgraded database opened unchanged";

    settings_.ini.WriteBool(QStringLiteral("Datensicherung"), QStringLiteral("Vor Anpassung"), false);
    EXPECT_EQ(startWith(2), iboChange);
    EXPECT_TRUE(backups().isEmpty());

    settings_.ini.WriteBool(QStringLiteral("Datensicherung"), QStringLiteral("Vor Anpassung"), true);
    settings_.ini.WriteString(QStringLiteral("Datensicherung"), QStringLiteral("Verzeichnis"), backups_.file("fehlt"));
    EXPECT_EQ(startWith(3), iboScriptError);
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_TRUE(boxes.shown.first().startsWith("E: Die Datenbank konnte nicht angepasst werden:\n"
                                               "Die Sicherung vor der Anpassung ist fehlgeschlagen, die Datenbank ist unverändert"))
        << boxes.shown.first().toStdString();
    EXPECT_EQ(count("select count(*) from RDB$GENERATORS where RDB$GENERATOR_NAME='KV_TEST_NEU3'"), 0);
    EXPECT_EQ(count("select count(*) from HVS$UPDATE where char_length(SQL) > 0"), 1) << "not marked as begun";

    // without a folder of its own: beside a database on this machine
    if (GetParam() == FbMode::Embedded) {
        settings_.ini.DeleteKey(QStringLiteral("Datensicherung"), QStringLiteral("Verzeichnis"));
        EXPECT_EQ(startWith(3), iboChange);
        EXPECT_EQ(backups(QFileInfo(path_).absolutePath()).size(), 1);
    }
}

// An upgrade refused after its safety backup: whoever starts next, with settings of his own, is
// told that backup, not one of what the refused upgrade left; restoring it still leads back.
TEST_P(DmStart, ARefusedUpgradeNamesTheFirstBackupToWhoeverStartsNext)
{
    RecordedBoxes boxes;
    {
        DmDB d(fb(), path_);
        ASSERT_TRUE(d->DataModuleCreate());
    }
    // an older script, and rows that the unique index it lacks cannot take
    exec("drop index IDX_KV_WEB_NAME");
    exec("insert into KV_ADRESSE(ID,KURZ,JOB) values(9901,'Hof Brandt',0)");
    exec("insert into KV_WEB(ID,ADRESSE,NAME,PASSWORT) values(9901,9901,'brandt',0)");
    exec("insert into KV_WEB(ID,ADRESSE,NAME,PASSWORT) values(9902,9901,'brandt',0)");
    exec("update HVS$UPDATE set SQL='alt', DATUM='2001-01-01' where ID=0");
    const auto refused = [&] {
        boxes.shown.clear();
        DmDB d(fb(), path_);
        EXPECT_FALSE(d->DataModuleCreate());
        return boxes.shown.join('\n');
    };
    const QString first = refused();
    ASSERT_EQ(backups().size(), 1) << first.toStdString();
    const QString backup = QDir(backups_.path()).filePath(backups().first());
    EXPECT_TRUE(first.contains(backup)) << first.toStdString();

    // a colleague: settings and backup folder of his own
    TempDir hisFolder;
    ThvsIniFile his(hisFolder.file(QStringLiteral("Korvanel.ini")));
    his.WriteString(QStringLiteral("Datensicherung"), QStringLiteral("Verzeichnis"), hisFolder.path());
    kvTools::SetSettings(&his);
    const QString second = refused();
    kvTools::SetSettings(&settings_.ini);
    EXPECT_TRUE(second.contains(backup)) << second.toStdString();
    EXPECT_TRUE(second.contains(QStringLiteral("Stellen Sie diese Sicherung mit der Rücksicherung wieder her")));
    EXPECT_TRUE(QDir(hisFolder.path()).entryList({QStringLiteral("*.zip")}, QDir::Files).isEmpty())
        << "no safety backup of the half-upgraded database";
    EXPECT_EQ(backups().size(), 1);

    // the way back: the clean backup restored, the obstacle gone, the upgrade completes
    QString fbk;
    hvs_Zip::UnzipFirstNoPassword(backup, backups_.file("entpackt"), fbk);
    kv::fb::Services(fb().serviceTarget()).restoreFromFile(fbk, path_, true);
    QFile::remove(fbk);
    exec("delete from KV_WEB where ID=9902");
    boxes.shown.clear();
    {
        DmDB d(fb(), path_);
        ASSERT_TRUE(d->DataModuleCreate()) << boxes.shown.join('\n').toStdString();
        EXPECT_EQ(d->OpenResult, iboChange);
    }
    EXPECT_EQ(count("select count(*) from RDB$INDICES where RDB$INDEX_NAME='IDX_KV_WEB_NAME'"), 1);
    EXPECT_EQ(backups().size(), 1) << "the restored database still names its backup";
    {
        DmDB d(fb(), path_);
        ASSERT_TRUE(d->DataModuleCreate());
        EXPECT_EQ(d->OpenResult, iboNone);
    }
    // restored by hand, the database's record knows the backup by name only (its size and time
    // come after it was made): it no longer names it, and the file stays for whoever removes it
    EXPECT_EQ(backups().size(), 1);
    EXPECT_EQ(count("select count(*) from HVS$UPDATE where SQL starting with 'Datei='"), 0);
}

// A record of the safety backup that cannot be written (another program's change of its row wins)
// does not end the start, but whoever starts is told, with the backup, which stays.
TEST_P(DmStart, ARecordOfTheBackupThatCannotBeWrittenIsTold)
{
    RecordedBoxes boxes;
    {
        DmDB d(fb(), path_);
        ASSERT_TRUE(d->DataModuleCreate());
    }
    {
        DmDB d(fb(), path_);
        d->SetSchemaFiller(withGenerators(1));
        ASSERT_TRUE(d->DataModuleCreate()) << boxes.shown.join('\n').toStdString();
        ASSERT_EQ(d->OpenResult, iboChange);
    }
    ASSERT_EQ(backups().size(), 1);
    const QString backup = QDir(backups_.path()).filePath(backups().first());
    boxes.shown.clear();

    fb::Database other;
    fb().configure(other, path_);
    other.open();
    fb::Transaction held(other, "test", "held");
    fb::Statement(other, held, QStringLiteral("update HVS$UPDATE set DATUM = DATUM where SQL starting with 'Datei='")).execute();
    // committed once the start waits for the row, so that its own change conflicts
    std::thread committer([&] {
        fb::Database watch;
        fb().configure(watch, path_);
        watch.open();
        for (int i = 0; i < 1200; ++i) {
            fb::Transaction t(watch, "test", "t");
            const int waiting = fb::Statement(watch, t, QStringLiteral("select count(*) from MON$STATEMENTS where MON$STATE = 1 "
                                                                       "and MON$SQL_TEXT starting with 'delete from HVS$UPDATE'"))
                                    .scalar()
                                    .toInt();
            t.commit();
            if (waiting > 0)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        watch.close();
        held.commit();
    });
    {
        DmDB d(fb(), path_);
        d->SetSchemaFiller(withGenerators(1));
        const bool started = d->DataModuleCreate();
        committer.join();
        ASSERT_TRUE(started) << boxes.shown.join('\n').toStdString();
        EXPECT_EQ(d->OpenResult, iboNone);
    }
    other.close();
    ASSERT_EQ(boxes.shown.size(), 1) << boxes.shown.join('\n').toStdString();
    EXPECT_TRUE(boxes.shown.first().startsWith(QStringLiteral("E: Der Vermerk der Sicherung vor der Anpassung"))) << boxes.shown.first().toStdString();
    EXPECT_TRUE(boxes.shown.first().contains(backup)) << boxes.shown.first().toStdString();
    EXPECT_TRUE(QFileInfo(backup).isFile()) << "kept while its record names it";
}

// A database of a program before the indexes that keep the daily jobs independent of the history
// gets them at its next start, through the upgrade and its backup.
TEST_P(DmStart, AnOlderDatabaseGetsTheIndexesOfItsDailyJobs)
{
    RecordedBoxes boxes;
    const std::pair<const char *, const char *> added[] = {
        {"KV_UERGEBNIS", "LIEF_PDATUM"},      {"KV_UERGEBNIS", "LIEF_MW"},       {"KV_BEW_PROBE", "UERGEBNIS"},
        {"KV_PROBE_AWERTE", "PROBE_ID"},      {"KV_PROBE_AWERTE", "BPROBE_ID"},  {"KV_PROBE", "UERGEBNIS_ID"},
        {"KV_PROBE", "TOUR_PDATUM"},          {"KV_BATCHPROBE", "BATCHLAB_ID"},
        {"KV_LIEF_MOLK", "NUMMER"},
        {"KV_UERGEBNIS", "BARCODE"},          {"KV_BRIEF_VERSAND", "LIEF_ID"},   {"KV_BRIEF_VERSAND", "DJOB_ID"},
        {"KV_VERARBJOB", "DATUM"},            {"KV_UERGEBNIS", "LIEF_PD_DESC"},
        {"KV_TOUR", "STATUS"},                {"KV_TOUR", "TWAGEN"},             {"KV_BATCHLAB", "STATUS"},
        {"KV_TOUR", "SPERRE"},                {"KV_BATCHLAB", "SPERRE"},         {"KV_PROBE", "LIEF_PDATUM"},
        {"KV_LIEF_MOLK_AEND", "TRANS"}};
    // those of the copies of corrected rows, declared with the table they copy
    const std::pair<const char *, const char *> addedToCopies[] = {{"KV_UERGEBNIS", "ID_HID"}, {"KV_UERG_AWERTE", "UERG_HID"},
                                                                     {"KV_LIEF_MOLK", "MOLKEREI"}};
    {
        DmDB d(fb(), path_);
        d->SetSchemaFiller([&](THvsIBDef &def) {
            kvSchema::Fill(def);
            for (const auto &[table, index] : added) {
                auto &indexes = def.Table.Find(QLatin1String(table))->Indexes;
                const int i = indexes.IndexOf(QLatin1String(index));
                ASSERT_GE(i, 0) << table << "." << index << " is not in the definition";
                indexes.Delete(i);
            }
            dropPlans(def);
            for (const auto &[table, index] : addedToCopies)
                ASSERT_EQ(def.Table.Find(QLatin1String(table))->HistoryIndexes.remove(QLatin1String(index)), 1)
                    << table << "." << index << " is not in the definition";
        });
        ASSERT_TRUE(d->DataModuleCreate()) << boxes.shown.join('\n').toStdString();
        EXPECT_EQ(d->OpenResult, iboNewFile);
    }
    const auto indexed = [&](const QByteArray &table, const char *index) {
        return count(QStringLiteral("select count(*) from RDB$INDICES where RDB$INDEX_NAME = 'IDX_%1_%2' "
                                    "and coalesce(RDB$INDEX_INACTIVE, 0) = 0")
                         .arg(QLatin1String(table), QLatin1String(index)));
    };
    const auto copyIndexed = [&](const char *table, const char *index) { return indexed(QByteArray("H$") + table, index); };
    for (const auto &[table, index] : added)
        EXPECT_EQ(indexed(table, index), 0) << table << "." << index;
    for (const auto &[table, index] : addedToCopies)
        EXPECT_EQ(copyIndexed(table, index), 0) << table << "." << index;
    boxes.shown.clear();
    {
        DmDB d(fb(), path_);
        ASSERT_TRUE(d->DataModuleCreate()) << boxes.shown.join('\n').toStdString();
        EXPECT_EQ(d->OpenResult, iboChange);
        EXPECT_EQ(boxes.shown, QStringList{"I: Datenbank wurde angepasst"});
    }
    EXPECT_EQ(backups().size(), 1);
    for (const auto &[table, index] : added)
        EXPECT_EQ(indexed(table, index), 1) << table << "." << index;
    for (const auto &[table, index] : addedToCopies)
        EXPECT_EQ(copyIndexed(table, index), 1) << table << "." << index;
    {
        DmDB d(fb(), path_);
        ASSERT_TRUE(d->DataModuleCreate());
        EXPECT_EQ(d->OpenResult, iboNone) << "the upgraded database matches the definition";
    }
}

// The marks of changed results of an older database lose their primary key at the next start, and
// a result written afterwards still leaves its mark.
TEST_P(DmStart, AnOlderDatabasesMarksLoseTheirPrimaryKey)
{
    RecordedBoxes boxes;
    {
        DmDB d(fb(), path_);
        d->SetSchemaFiller([](THvsIBDef &def) {
            kvSchema::Fill(def);
            def.Table.Find(QStringLiteral("KV_LIEF_MOLK_AEND"))->Fields.Find(QStringLiteral("ID"))->SetPrimaryIndex(true);
        });
        ASSERT_TRUE(d->DataModuleCreate()) << boxes.shown.join('\n').toStdString();
        EXPECT_EQ(d->OpenResult, iboNewFile);
    }
    const QString key = QStringLiteral("select count(*) from RDB$RELATION_CONSTRAINTS where RDB$CONSTRAINT_NAME = 'PK_KV_LIEF_MOLK_AEND'");
    ASSERT_EQ(count(key), 1);
    boxes.shown.clear();
    {
        DmDB d(fb(), path_);
        ASSERT_TRUE(d->DataModuleCreate()) << boxes.shown.join('\n').toStdString();
        EXPECT_EQ(d->OpenResult, iboChange);
        EXPECT_EQ(boxes.shown, QStringList{"I: Datenbank wurde angepasst"});
    }
    EXPECT_EQ(count(key), 0);
    const QString marks = QStringLiteral("select count(*) from KV_LIEF_MOLK_AEND where LIEF_MOLK = 0");
    const int before = count(marks);
    exec(QStringLiteral("update KV_UERGEBNIS set MMENGE = 1 where ID = 0"));
    EXPECT_EQ(count(marks), before + 1);
    {
        DmDB d(fb(), path_);
        ASSERT_TRUE(d->DataModuleCreate()) << boxes.shown.join('\n').toStdString();
        EXPECT_EQ(d->OpenResult, iboNone) << "the upgraded database matches the definition";
    }
}

// A database of a program before the letters' day gets it at its next start: the column, its
// index and triggers, and every letter dated as its result or rating dates it; the index of a
// membership's samples takes the place of the one that repeated the foreign key's.
TEST_P(DmStart, AnOlderDatabaseGetsTheLettersDay)
{
    RecordedBoxes boxes;
    const std::pair<const char *, const char *> triggers[] = {
        {"KV_BRIEF_VERSAND", "DATUM"}, {"KV_UERGEBNIS", "BRIEF_DATUM"}, {"KV_BEWERTUNG", "BRIEF_DATUM"}};
    {
        DmDB d(fb(), path_);
        d->SetSchemaFiller([&](THvsIBDef &def) {
            kvSchema::Fill(def);
            TTableItem *letters = def.Table.Find(QStringLiteral("KV_BRIEF_VERSAND"));
            letters->Fields.Delete(letters->Fields.IndexOf(QStringLiteral("BRIEF_DATUM")));
            letters->Indexes.Delete(letters->Indexes.IndexOf(QStringLiteral("LIEF_DATUM")));
            for (const auto &[table, trigger] : triggers) {
                auto &t = def.Table.Find(QLatin1String(table))->Triggers;
                ASSERT_GE(t.IndexOf(QLatin1String(trigger)), 0) << table << "." << trigger;
                t.Delete(t.IndexOf(QLatin1String(trigger)));
            }
            ASSERT_EQ(def.InitSql.removeIf([](const QString &l) { return l.contains(QLatin1String("BRIEF_DATUM")); }), 1);
            // the older procedures knew no day
            for (int i = 0; i < def.StoredProcedure.Count(); ++i)
                def.StoredProcedure[i]->Text.replaceInStrings(QStringLiteral("V.BRIEF_DATUM"), QStringLiteral("cast(null as date)"));
            dropPlans(def);
            TTableItem *samples = def.Table.Find(QStringLiteral("KV_PROBE"));
            samples->Indexes.Delete(samples->Indexes.IndexOf(QStringLiteral("LIEF_PDATUM")));
            samples->Indexes.Add(QStringLiteral("LIEF_MOLK")).FieldNames = QStringLiteral("LIEF_MOLK");
        });
        ASSERT_TRUE(d->DataModuleCreate()) << boxes.shown.join('\n').toStdString();
        EXPECT_EQ(d->OpenResult, iboNewFile);
    }
    for (const char *sql : {"insert into KV_UERGEBNIS(ID,LIEF_MOLK,PDATUM,JOB) values(101,0,'2026-03-20 06:00',0)",
                            "insert into KV_BEWERTUNG(ID,BDATUM,LIEF_MOLK,JOB) values(201,'2026-02-01',0,0)",
                            "insert into KV_BRIEF_VERSAND(ID,LIEF_MOLK,GRUPPE,ART,UERGEBNIS,JOB) values(1,0,2,9,101,0)",
                            "insert into KV_BRIEF_VERSAND(ID,LIEF_MOLK,GRUPPE,ART,BEWERTUNG,JOB) values(2,0,2,1,201,0)",
                            "insert into KV_BRIEF_VERSAND(ID,LIEF_MOLK,GRUPPE,ART,UERGEBNIS,BEWERTUNG,JOB) values(3,0,2,2,999,201,0)",
                            "insert into KV_BRIEF_VERSAND(ID,LIEF_MOLK,GRUPPE,ART,JOB) values(4,0,2,2,0)"})
        exec(QLatin1String(sql));
    boxes.shown.clear();
    {
        DmDB d(fb(), path_);
        ASSERT_TRUE(d->DataModuleCreate()) << boxes.shown.join('\n').toStdString();
        EXPECT_EQ(d->OpenResult, iboChange);
        EXPECT_EQ(boxes.shown, QStringList{"I: Datenbank wurde angepasst"});
    }
    const auto days = [&] {
        QStringList out;
        for (int id = 1; id <= 4; ++id)
            out << QString::number(count(QStringLiteral("select coalesce(datediff(day from date '2026-01-01' to BRIEF_DATUM), -1) "
                                                        "from KV_BRIEF_VERSAND where ID = %1")
                                             .arg(id)));
        return out.join(QLatin1Char(','));
    };
    EXPECT_EQ(days(), QStringLiteral("78,31,31,-1")) << "20 March, 1 February twice, none";
    EXPECT_EQ(count(QStringLiteral("select count(*) from RDB$INDICES where RDB$INDEX_NAME in "
                                   "('IDX_KV_BRIEF_VERSAND_LIEF_DATUM', 'IDX_KV_PROBE_LIEF_PDATUM')")),
              2);
    EXPECT_EQ(count(QStringLiteral("select count(*) from RDB$INDICES where RDB$INDEX_NAME = 'IDX_KV_PROBE_LIEF_MOLK'")), 0);
    for (const auto &[table, trigger] : triggers)
        EXPECT_EQ(count(QStringLiteral("select count(*) from RDB$TRIGGERS where RDB$TRIGGER_NAME = '%1_%2'")
                            .arg(QLatin1String(table), QLatin1String(trigger))),
                  1)
            << table << "." << trigger;
    exec(QStringLiteral("update KV_UERGEBNIS set PDATUM = '2026-04-02 06:00' where ID = 101"));
    EXPECT_EQ(days(), QStringLiteral("91,31,31,-1")) << "the result's new day";
    {
        DmDB d(fb(), path_);
        ASSERT_TRUE(d->DataModuleCreate());
        EXPECT_EQ(d->OpenResult, iboNone) << "the upgraded database matches the definition";
    }
}

TEST_P(DmStart, MissingSeedIsDoneAtTheNextStartAndAFailedOneEndsIt)
{
    // a database whose schema exists but whose seed failed: a row stands in its way
    {
        ProductDb p(fb(), path_);
        ASSERT_EQ(p.open(), iboNewFile);
        p.exec("insert into KV_ADRESSE(ID,KURZ,JOB) values(4,'im Weg',0)");
    }
    RecordedBoxes boxes;
    {
        DmDB d(fb(), path_);
        EXPECT_FALSE(d->DataModuleCreate());
        ASSERT_EQ(boxes.shown.size(), 1);
        EXPECT_TRUE(boxes.shown.first().startsWith("E: ")) << boxes.shown.first().toStdString();
    }
    EXPECT_EQ(count("select count(*) from KV_LABOR"), 0);
    exec("delete from KV_ADRESSE");
    boxes.shown.clear();
    {
        DmDB d(fb(), path_);
        ASSERT_TRUE(d->DataModuleCreate()) << boxes.shown.join('\n').toStdString();
        EXPECT_EQ(d->OpenResult, iboNone);
        EXPECT_TRUE(boxes.shown.isEmpty());
    }
    EXPECT_EQ(count("select count(*) from KV_UERGEBNIS where ID=0"), 1);
    EXPECT_GT(count("select count(*) from KV_SCHL_PWERT"), 20);
}

TEST_P(DmStart, FailedCleanUpIsShownAndTheStartGoesOn)
{
    {
        DmDB d(fb(), path_);
        ASSERT_TRUE(d->DataModuleCreate());
    }
    // an obsolete table that a view still uses cannot be dropped
    exec("create table KV_BRIEFVERSAND (A integer)");
    exec("create view KV_TEST_SICHT as select A from KV_BRIEFVERSAND");
    RecordedBoxes boxes;
    DmDB d(fb(), path_);
    ASSERT_TRUE(d->DataModuleCreate());
    ASSERT_EQ(boxes.shown.size(), 1) << boxes.shown.join('\n').toStdString();
    EXPECT_TRUE(boxes.shown.first().startsWith("E: Veraltete Datenbankobjekte konnten nicht entfernt werden:"));
    EXPECT_TRUE(boxes.shown.first().contains("KV_BRIEFVERSAND")) << boxes.shown.first().toStdString();
    EXPECT_EQ(d->GetLaborID(), 1);
}

// RDB$STATISTICS of a table's indexes, read on an attachment of its own.
std::map<QString, double> indexStatistics(const FbDatabase &f, const QString &path, const QString &table)
{
    fb::Database d;
    f.configure(d, path);
    d.open();
    fb::Transaction t(d, "test", "t");
    fb::Statement q(d, t, QStringLiteral("select trim(RDB$INDEX_NAME), RDB$STATISTICS from RDB$INDICES where RDB$RELATION_NAME = ?"));
    q.param(0).setString(table);
    q.execute();
    std::map<QString, double> out;
    while (q.next())
        out[q.field(0).asString()] = q.field(1).asDouble();
    return out;
}

// Dairies first to last registered through the program's procedure on the program's connection.
void registerDairies(int first, int last)
{
    fb::Transaction t(dmDB->db, "test", "t");
    fb::Statement q(dmDB->db, t, QStringLiteral("select ID from KVP_FIND_APPEND_MOLKEREI(?, 1, 0)"));
    for (int n = first; n <= last; ++n) {
        q.param(0).setInteger(n);
        q.scalar();
    }
    t.commit();
}

// Dairies registered, and KV_MOLKEREI as grown since its statistics as a laboratory's table that
// gained pointer pages (a few rows add none): noted with none.
void growDairies(int first, int last)
{
    registerDairies(first, last);
    fb::Transaction t(dmDB->db, "test", "t");
    fb::Statement(dmDB->db, t, QStringLiteral("update KV_INDEX_STATISTIK set SEITEN = 0 where TABELLE = 'KV_MOLKEREI'")).execute();
    t.commit();
}

// The start takes the statistics of the tables grown since they were taken in the background: it
// returns while the job waits for a row a user holds, the user writes meanwhile, and a program
// that ends while the job waits stops it. A table not grown since is left alone.
TEST_P(DmStart, AStartTakesTheStatisticsOfGrownTablesInTheBackground)
{
    RecordedBoxes boxes;
    {
        DmDB d(fb(), path_);
        ASSERT_TRUE(d->DataModuleCreate());
        kvIndexStatistics::Background(d->db)->Wait();
        EXPECT_EQ(kvIndexStatistics::Background(d->db)->Refreshed(), QStringList()) << "the creation took them";
        growDairies(1, 150);
    }
    const std::map<QString, double> before = indexStatistics(fb(), path_, QStringLiteral("KV_MOLKEREI"));
    fb::Database other;
    fb().configure(other, path_);
    other.open();
    fb::Transaction hold(other, "test", "hold");
    const auto holdRow = [&] {
        fb::Statement(other, hold, QStringLiteral("update KV_INDEX_STATISTIK set ZEIT = ZEIT where TABELLE = 'KV_MOLKEREI'")).execute();
    };
    holdRow();
    {
        DmDB d(fb(), path_);
        ASSERT_TRUE(d->DataModuleCreate());
        EXPECT_FALSE(kvIndexStatistics::Background(d->db)->Finished()) << "the job waits for the row held";
        registerDairies(151, 160);
        hold.rollback();
        kvIndexStatistics::Background(d->db)->Wait();
        EXPECT_TRUE(kvIndexStatistics::Background(d->db)->Refreshed().contains(QStringLiteral("KV_MOLKEREI")))
            << kvIndexStatistics::Background(d->db)->Refreshed().join(' ').toStdString();
    }
    const std::map<QString, double> taken = indexStatistics(fb(), path_, QStringLiteral("KV_MOLKEREI"));
    EXPECT_NE(taken, before);
    {
        // what they are now
        fb::Transaction t(other, "test", "t");
        kvIndexStatistics::Refresh(t, QStringLiteral("KV_MOLKEREI"));
        t.commit();
    }
    EXPECT_EQ(indexStatistics(fb(), path_, QStringLiteral("KV_MOLKEREI")), taken);
    {
        DmDB d(fb(), path_);
        ASSERT_TRUE(d->DataModuleCreate());
        kvIndexStatistics::Background(d->db)->Wait();
        growDairies(161, 400);
    }
    // a program that ends while its job waits
    holdRow();
    {
        DmDB d(fb(), path_);
        ASSERT_TRUE(d->DataModuleCreate());
        EXPECT_FALSE(kvIndexStatistics::Background(d->db)->Finished());
    }
    hold.rollback();
    EXPECT_EQ(indexStatistics(fb(), path_, QStringLiteral("KV_MOLKEREI")), taken) << "the job was stopped";
    {
        DmDB d(fb(), path_);
        ASSERT_TRUE(d->DataModuleCreate());
        kvIndexStatistics::Background(d->db)->Wait();
        EXPECT_TRUE(kvIndexStatistics::Background(d->db)->Refreshed().contains(QStringLiteral("KV_MOLKEREI")));
    }
    {
        DmDB d(fb(), path_);
        ASSERT_TRUE(d->DataModuleCreate());
        kvIndexStatistics::Background(d->db)->Wait();
        EXPECT_EQ(kvIndexStatistics::Background(d->db)->Refreshed(), QStringList()) << "nothing grew since";
    }
    EXPECT_EQ(boxes.shown, QStringList{"I: Datenbank wurde neu erzeugt"});
}

// A table counts as grown by the pointer pages the catalogue lists for it, without reading it: a
// hundred rows are no growth, rows that take a pointer page more are.
TEST_P(DmStart, ATableGrowsByItsPointerPages)
{
    DmDB d(fb(), path_);
    ASSERT_TRUE(d->DataModuleCreate());
    kvIndexStatistics::Background(d->db)->Wait();
    const auto exec = [&](const QString &sql) {
        fb::Transaction t(d->db, "test", "t");
        fb::Statement(d->db, t, sql).execute();
        t.commit();
    };
    exec(QStringLiteral("create table KV_T_WACHSEN(ID integer not null primary key, S varchar(8000))"));
    const auto grown = [&] {
        fb::Transaction t(d->db, "test", "t");
        return kvIndexStatistics::GrownTables(t).contains(QStringLiteral("KV_T_WACHSEN"));
    };
    const auto fill = [&](int rows) {
        exec(QStringLiteral("execute block as declare n integer = 0; begin "
                            "while (n < %1) do begin "
                            "insert into KV_T_WACHSEN(ID, S) values (gen_id(KV_ID, 1), "
                            "lpad('', 7900, uuid_to_char(gen_uuid()) || uuid_to_char(gen_uuid()))); n = n + 1; end end")
                 .arg(rows));
    };
    const auto pointerPages = [&] {
        fb::Transaction t(d->db, "test", "t");
        return fb::Statement(d->db, t,
                             QStringLiteral("select count(*) from RDB$PAGES p join RDB$RELATIONS r on r.RDB$RELATION_ID = "
                                            "p.RDB$RELATION_ID where r.RDB$RELATION_NAME = 'KV_T_WACHSEN' and p.RDB$PAGE_TYPE = 4"))
            .scalar()
            .toLongLong();
    };
    fill(1);
    EXPECT_TRUE(grown()) << "never noted";
    {
        fb::Transaction t(d->db, "test", "t");
        kvIndexStatistics::Refresh(t, QStringLiteral("KV_T_WACHSEN"));
        t.commit();
    }
    EXPECT_FALSE(grown());
    fill(100);
    EXPECT_FALSE(grown()) << "a hundred rows";
    const qint64 before = pointerPages();
    while (pointerPages() == before)
        fill(500);
    EXPECT_TRUE(grown());
}

// The job ends with the program wherever it is: between two statements as well as in one that
// waits for a row a user holds.
TEST_P(DmStart, AJobStopsWheneverTheProgramEnds)
{
    DmDB d(fb(), path_);
    ASSERT_TRUE(d->DataModuleCreate());
    kvIndexStatistics::Background(d->db)->Wait();
    growDairies(1, 150);
    fb::Database other;
    fb().configure(other, path_);
    other.open();
    fb::Transaction hold(other, "test", "hold");
    fb::Statement(other, hold, QStringLiteral("update KV_INDEX_STATISTIK set ZEIT = ZEIT where TABELLE = 'KV_MOLKEREI'")).execute();
    for (int run = 0; run < 20; ++run) {
        kvIndexStatistics::TBackgroundRefresh job(d->db);
        if (run % 2)
            std::this_thread::yield();
    }
    hold.rollback();
    kvIndexStatistics::TBackgroundRefresh job(d->db);
    job.Wait();
    EXPECT_TRUE(job.Refreshed().contains(QStringLiteral("KV_MOLKEREI")));
}

// Two attachments that take one table's statistics at once (a workstation's start beside a
// reorganisation): the one that meets the other's index leaves it to that one and ends its work.
TEST_P(DmStart, StatisticsTakenElsewhereAtOnceAreLeftToThem)
{
    DmDB d(fb(), path_);
    ASSERT_TRUE(d->DataModuleCreate());
    kvIndexStatistics::Background(d->db)->Wait();
    fb::Database other;
    fb().configure(other, path_);
    other.open();
    // begun before the other's statistics are in: it meets them
    fb::Transaction late(d->db, "test", "late", fb::TransactionParams::snapshot());
    fb::Statement(d->db, late, QStringLiteral("select count(*) from KV_MOLKEREI")).scalar();
    {
        fb::Transaction t(other, "test", "t");
        kvIndexStatistics::Refresh(t, QStringLiteral("KV_MOLKEREI"));
        t.commit();
    }
    EXPECT_NO_THROW(kvIndexStatistics::Refresh(late, QStringLiteral("KV_MOLKEREI")));
    EXPECT_NO_THROW(late.commit());
    fb::Transaction t(d->db, "test", "t");
    EXPECT_EQ(fb::Statement(d->db, t, QStringLiteral("select count(*) from KV_INDEX_STATISTIK where TABELLE = 'KV_MOLKEREI'")).scalar().toInt(), 1);
}

// A user who may read and write every table but is not the database's owner starts as before;
// the statistics of the grown tables, which only the owner may take, are left for the owner.
TEST_P(DmStart, ANonOwnersStartLeavesTheStatistics)
{
    RecordedBoxes boxes;
    // the owner made the database and has started the program since
    for (int start = 0; start < 2; ++start) {
        DmDB d(fb(), path_);
        ASSERT_TRUE(d->DataModuleCreate());
        kvIndexStatistics::Background(d->db)->Wait();
        if (start == 1)
            growDairies(1, 150);
    }
    boxes.shown.clear();
    const QString user = QStringLiteral("KV_GAST_%1").arg(::getpid());
    const QString password = QStringLiteral("gast1");
    fb::Database owner;
    fb().configure(owner, path_);
    owner.open();
    {
        fb::Transaction t(owner, "test", "t");
        QStringList grants;
        fb::Statement tables(owner, t, QStringLiteral("select trim(RDB$RELATION_NAME) from RDB$RELATIONS where coalesce(RDB$SYSTEM_FLAG, 0) = 0"));
        tables.execute();
        while (tables.next())
            grants << QStringLiteral("grant all on \"%1\" to %2").arg(tables.field(0).asString(), user);
        fb::Statement procedures(owner, t, QStringLiteral("select trim(RDB$PROCEDURE_NAME) from RDB$PROCEDURES where coalesce(RDB$SYSTEM_FLAG, 0) = 0"));
        procedures.execute();
        while (procedures.next())
            grants << QStringLiteral("grant execute on procedure \"%1\" to %2").arg(procedures.field(0).asString(), user);
        for (const QString &g : grants)
            fb::Statement(owner, t, g).execute();
        t.commit();
    }
    const bool server = fb().mode() == FbMode::Server;
    if (server) {
        fb::Transaction t(owner, "test", "t");
        fb::Statement(owner, t, QStringLiteral("create user %1 password '%2'").arg(user, password)).execute();
        t.commit();
    }
    const auto dropUser = qScopeGuard([&] {
        if (!server)
            return;
        try {
            fb::Transaction t(owner, "test", "t");
            fb::Statement(owner, t, QStringLiteral("drop user %1").arg(user)).execute();
            t.commit();
        } catch (const std::exception &e) {
            ADD_FAILURE() << e.what();
        }
    });
    const std::map<QString, double> before = indexStatistics(fb(), path_, QStringLiteral("KV_MOLKEREI"));
    {
        DmDB d(fb(), path_);
        d->db.setUserName(user);
        d->db.setPassword(password);
        ASSERT_TRUE(d->DataModuleCreate()) << boxes.shown.join('\n').toStdString();
        EXPECT_EQ(d->OpenResult, iboNone);
        kvIndexStatistics::Background(d->db)->Wait();
        EXPECT_EQ(kvIndexStatistics::Background(d->db)->Refreshed(), QStringList());
    }
    EXPECT_TRUE(boxes.shown.isEmpty()) << boxes.shown.join('\n').toStdString();
    EXPECT_EQ(indexStatistics(fb(), path_, QStringLiteral("KV_MOLKEREI")), before);
    {
        DmDB d(fb(), path_);
        ASSERT_TRUE(d->DataModuleCreate());
        kvIndexStatistics::Background(d->db)->Wait();
        EXPECT_TRUE(kvIndexStatistics::Background(d->db)->Refreshed().contains(QStringLiteral("KV_MOLKEREI"))) << "left for the owner";
    }
}

// A connection file that a Linux editor wrote in UTF-8 (no byte-order mark), naming the laboratory's
// database with umlauts in its folder and its name: that database opens and no second one is made
// beside it. So too where the database lies under the name that a start reading the file as
// Windows-1252 gave it: the file under that name is the laboratory's. With a file under both names
// the name as read opens, and the start tells of the other for the administrator to decide.
TEST_P(DmStart, AUtf8ConnectionFileOpensTheLaboratorysDatabase)
{
    const QString folder = QFileInfo(fb().siblingPath(QStringLiteral("umlaut"))).absolutePath();
    const QString tag = QUuid::createUuid().toString(QUuid::Id128).left(8);
    const QString root = QDir(folder).filePath(QStringLiteral("kv_%1_Milchprüfung").arg(tag));
    const QString lab = QDir(root).filePath(QStringLiteral("Mölkerei.fdb"));
    // the names as Windows-1252 reads the UTF-8 bytes
    const QString misRoot = QDir(folder).filePath(kv::fromAnsi(QStringLiteral("kv_%1_Milchprüfung").arg(tag).toUtf8()));
    const QString misLab = QDir(misRoot).filePath(kv::fromAnsi(QStringLiteral("Mölkerei.fdb").toUtf8()));
    const auto clean = qScopeGuard([&] {
        QDir(root).removeRecursively();
        QDir(misRoot).removeRecursively();
    });
    ASSERT_TRUE(QDir().mkpath(root));
    // the server makes the file
    ASSERT_TRUE(QFile::setPermissions(root, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                                QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                                QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther));
    RecordedBoxes boxes;
    {
        DmDB d(fb(), lab);
        ASSERT_TRUE(d->DataModuleCreate()) << boxes.shown.join('\n').toStdString();
        ASSERT_EQ(d->OpenResult, iboNewFile);
    }
    fb::Database login;
    fb().configure(login, lab);
    const QString conf = settings_.dir.file(QStringLiteral("Korvanel.ibconf"));
    {
        QFile f(conf);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write((QStringLiteral("DATABASE=%1\nUSER_NAME=%2\nPASSWORD=%3\n").arg(fb().connectName(lab), login.userName(), login.password())).toUtf8());
    }
    const bool local = GetParam() == FbMode::Embedded;
    const struct {
        const char *what;
        bool misNamed; // the database lies under the Windows-1252 reading of the names
        bool both;     // and a copy under its name too: that one opens, and the other is told of
    } cases[] = {{"under its name", false, false},
                 {"under the name read as Windows-1252", true, false},
                 {"under both names", false, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // the server's names carry its address: only this machine's files are looked for
        if ((c.misNamed || c.both) && !local)
            continue;
        if (c.misNamed) {
            ASSERT_TRUE(QDir().rename(root, misRoot));
            ASSERT_TRUE(QFile::rename(QDir(misRoot).filePath(QFileInfo(lab).fileName()), misLab));
        }
        if (c.both) {
            ASSERT_TRUE(QDir().mkpath(root));
            ASSERT_TRUE(QFile::copy(misLab, lab));
        }
        const QString file = c.misNamed ? misLab : lab;
        struct stat before{};
        ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &before), 0);
        boxes.shown.clear();
        {
            TdmDB dm;
            dm.SetConfigFile(conf);
            dm.SetSchemaFiller(kvSchema::Fill);
            dm.ProgramDate = kProductDate;
            ASSERT_TRUE(dm.DataModuleCreate()) << boxes.shown.join('\n').toStdString();
            EXPECT_EQ(dm.OpenResult, iboNone) << boxes.shown.join('\n').toStdString();
        }
        struct stat after{};
        ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << "the laboratory's database";
        EXPECT_EQ(QFileInfo::exists(lab), !c.misNamed) << "no second database";
        EXPECT_EQ(QFileInfo::exists(misLab), c.misNamed || c.both) << "no second database";
        EXPECT_EQ(QDir(QFileInfo(file).absolutePath()).entryList({QStringLiteral("*.fdb")}, QDir::Files).size(), 1);
        const QStringList told = boxes.shown.filter(QStringLiteral("Windows-1252"));
        if (c.both) {
            ASSERT_EQ(told.size(), 1) << boxes.shown.join('\n').toStdString();
            for (const QString &part : {QStringLiteral("I: "), conf, lab, misLab})
                EXPECT_TRUE(told.first().contains(part)) << part.toStdString() << " in: " << told.first().toStdString();
        } else {
            EXPECT_EQ(told, QStringList()) << "nothing to tell";
        }
    }
}

KV_FB_INSTANTIATE(DmStart);

TEST(DmStartFailuresOnServer, WrongPasswordAndUnreachableServer)
{
    KV_REQUIRE_SERVER_OR_SKIP();
    FbDatabase f(FbMode::Server);
    const QString path = f.siblingPath(QStringLiteral("korvanel"));
    RecordedBoxes boxes;
    {
        DmDB d(f, path);
        d->db.setPassword(QStringLiteral("falsch"));
        EXPECT_FALSE(d->DataModuleCreate());
    }
    {
        DmDB d(f, path);
        d->db.setDBName(QStringLiteral("127.0.0.1/1:") + path);
        EXPECT_FALSE(d->DataModuleCreate());
    }
    EXPECT_EQ(boxes.shown, (QStringList{"E: Ungültiger Nutzer bzw. Passwort", "E: Datenbankserver wurde nicht gefunden"}));
}

} // namespace

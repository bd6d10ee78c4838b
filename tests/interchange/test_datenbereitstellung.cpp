// Supplier data provision on a product database (embedded and server): the file of a marked
// supplier in its mailbox folder with ratings and results of its period, and the error lines
// of missing, unsafe and empty boxes and of suppliers without data; a failure rolls back.
#include "interchange/kvLieferDatenbereitstellung.h"

#include "database/product_db.h"
#include "interchange/hvs_AdisStream.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using kv::TDateTime;
using namespace kvLieferDatenbereitstellung;

// Gives each test its own product database with five marked suppliers, each box leading to a
// different outcome: a good name, "..", a name with a slash, NULL, and a good name whose supplier
// has no samples. The tests count on this order, so list[0] is supplier 101 and list[4] is 105.
class Datenbereitstellung : public kvtest::FbTest {
protected:
    void SetUp() override
    {
        KV_SET_UP_BASE(FbTest);
        path_ = kvtest::freshProductDatabase(fb(), QStringLiteral("bereitst"));
        p_ = std::make_unique<kvtest::ProductDb>(fb(), path_);
        ASSERT_EQ(p_->open(), iboNone);
        exec("update KV_LABOR set NUMMER=815, ADIS_BEREITST=1 where ID=1");
        exec("insert into KV_ADRESSE(ID,KURZ,JOB) values(7001,'Molkerei',0)");
        exec("insert into KV_MOLKEREI(ID,NUMMER,AKTIV,ANMELDUNG,JOB) values(7001,12,1,'2010-01-01',0)");
        // supplier number, mailbox, marked
        const struct {
            int nr;
            QVariant box;
        } suppliers[] = {{101, QStringLiteral("hof101")}, {102, QStringLiteral("..")}, {103, QStringLiteral("a/b")},
                         {104, QVariant()},                {105, QStringLiteral("leer")}};
        for (const auto &s : suppliers) {
            // Keys derive from the supplier number: 101 gives address and supplier 8101 and
            // membership 9101. The address and the supplier share one ID, and the expected texts
            // of marks() use these IDs.
            exec("insert into KV_ADRESSE(ID,KURZ,JOB) values(?,'Hof',0)", {8000 + s.nr});
            exec("insert into KV_LIEFERANT(ID,MOLKEREI,ANMELDUNG,ADIS_BEREITST,ADIS_BEREITST_AKTIV,MAILBOXFACH,JOB) "
                 "values(?,7001,'2010-01-01',1,1,?,0)",
                 {8000 + s.nr, s.box});
            exec("insert into KV_LIEF_MOLK(ID,MOLKEREI,LIEFERANT,NUMMER,ANMELDUNG,AKTIV,JOB) values(?,7001,?,?,'2010-01-01',1,0)",
                 {9000 + s.nr, 8000 + s.nr, s.nr});
        }
        // results of January to March for 101 (its last sample in March), one for 102..104
        int id = 0;
        // Supplier 105 (membership 9105) is left out on purpose, so that its valid box ends in the
        // "Keine Daten" line.
        for (const auto &[lm, day] : {std::pair{9101, QDate(2017, 1, 10)}, std::pair{9101, QDate(2017, 2, 14)},
                                      std::pair{9101, QDate(2017, 3, 6)}, std::pair{9102, QDate(2017, 3, 6)},
                                      std::pair{9103, QDate(2017, 3, 6)}, std::pair{9104, QDate(2017, 3, 6)}}) {
            ++id;
            exec("insert into KV_UERGEBNIS(ID,LIEF_MOLK,PDATUM,P_BKZ,JOB) values(?,?,?,1,0)", {id, lm, QDateTime(day, QTime(6, 0))});
            // One counter serves both tables, so value row 3 belongs to result 3.
            exec("insert into KV_UERG_AWERTE(ID,UERGEBNIS,ART,WERT,BKZ,BGR,JOB) values(?,?,1,4.1,0,0,0)", {id, id});
        }
        for (int m = 1; m <= 3; ++m)
            exec("insert into KV_BEWERTUNG(ID,LIEF_MOLK,BDATUM,BEW_STATUS,MW_FETT,JOB) values(?,9101,?,2,4.1,0)", {m, QDate(2017, m, 1)});
    }
    void TearDown() override
    {
        // The database object was built from fb(), so it must go before the base fixture is torn
        // down.
        p_.reset();
        FbTest::TearDown();
    }
    // Runs one statement in a transaction of its own and commits it, so the change is visible to
    // transactions a test starts afterwards. Parameters are bound by position, counted from 0.
    void exec(const QString &sql, const QVariantList &params = {})
    {
        kv::fb::Transaction t(p_->db, "test", "t");
        kv::fb::Statement st(p_->db, t, sql);
        for (int i = 0; i < params.size(); ++i)
            st.param(i).setValue(params[i]);
        st.execute();
        t.commit();
    }
    // The inner select sorts, so the joined IDs can be compared as one string, such as
    // "8102,8103".
    QString marks() { return p_->scalar("select list(ID) from (select ID from KV_LIEFERANT where ADIS_BEREITST_AKTIV=1 order by ID)").toString(); }
    QString path_;
    std::unique_ptr<kvtest::ProductDb> p_;
};

TEST_P(Datenbereitstellung, FilesOfMarkedSuppliersAndErrorLines)
{
    QTemporaryDir tmp;
    const QString root = tmp.filePath("mailbox/fach"); // missing, parents too
    kv::fb::Transaction tr(p_->db, "test", "tr");
    const std::vector<TLieferant> list = Lieferanten(tr);
    // Must stop the test on failure, as the lines below index list up to 4.
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(InfoText(int(list.size())), "Datenbereitstellung für 5 Lieferanten exportieren?");
    EXPECT_EQ(list[0].L_PROBE.date(), QDate(2017, 3, 6));
    EXPECT_TRUE(list[4].L_PROBE.isNull());
    const TErgebnis r = kvLieferDatenbereitstellung::Run(tr, list, root, nullptr);
    EXPECT_EQ(r.Dateien, 1);
    const QStringList files = QDir(root + "/hof101").entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    // 0317 matches month and year of the supplier's last sample, 6 March 2017.
    EXPECT_TRUE(files[0].startsWith("GUETEDATEN_0317_")) << files[0].toStdString();
    EXPECT_EQ(files[0], FileName(list[0]));
    QFile f(root + "/hof101/" + files[0]);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    hvs_AdisStream::ThvsAdisStream s;
    s.LoadFromBytes(f.readAll());
    // Collects one item over all lines of an entity. Sorting makes the check independent of the
    // line order in the file; a missing entity gives an empty string.
    auto values = [&](qint32 entity, qint32 item) {
        QStringList out;
        if (hvs_AdisStream::ThvsEntitaet *e = s.FindEntitaet(entity))
            for (e->First(); !e->Eof(); e->Next())
                out << e->FindItem(item)->AsString();
        out.sort();
        return out.join(QLatin1Char(','));
    };
    // Ratings reach back one month further than results: the January rating is expected, but the
    // sample of 10 January is not.
    EXPECT_EQ(values(884411, 804611), "201701,201702,201703");
    EXPECT_EQ(values(884412, 804638), "20170214,20170306");
    // ".." and "a/b" are no mailbox names; nothing was written beside the root
    ASSERT_EQ(r.Fehler.size(), 4) << r.Fehler.join('\n').toStdString();
    EXPECT_TRUE(r.Fehler[0].endsWith(" - Mailboxfach '..'konnte nicht angelegt werden.")) << r.Fehler[0].toStdString();
    EXPECT_TRUE(r.Fehler[1].endsWith(" - Mailboxfach 'a/b'konnte nicht angelegt werden.")) << r.Fehler[1].toStdString();
    EXPECT_TRUE(r.Fehler[2].endsWith(" - Eintrag Mailboxfach fehlt.")) << r.Fehler[2].toStdString();
    EXPECT_TRUE(r.Fehler[3].endsWith(" - Keine Daten für Lieferant vorhanden.")) << r.Fehler[3].toStdString();
    // A box ".." taken literally would put its file here, beside "fach".
    EXPECT_EQ(QDir(tmp.filePath("mailbox")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"fach"});
    // "a/b" must not leave a folder "a". "leer" exists although its supplier got no file.
    EXPECT_EQ(QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), (QStringList{"hof101", "leer"}));
    // Only the supplier whose file was written loses its mark; those with an error line keep
    // theirs.
    EXPECT_EQ(marks(), "8102,8103,8104,8105");
}

TEST_P(Datenbereitstellung, AFailureRollsBackAndNamesTheSupplier)
{
    // Every supplier needs a valid box here; with ".." supplier 102 would end in an error line
    // instead of being the second export call.
    exec("update KV_LIEFERANT set MAILBOXFACH='box'||ID");
    QTemporaryDir tmp;
    kv::fb::Transaction tr(p_->db, "test", "tr");
    const std::vector<TLieferant> list = Lieferanten(tr);
    int calls = 0;
    try {
        // The callback replaces the real export: the first call writes a one-byte file and
        // succeeds, the second throws while list[1] is in work.
        kvLieferDatenbereitstellung::Run(tr, list, tmp.path(), nullptr, [&](kv::fb::Transaction &, int, TDateTime, TDateTime, const QString &file) {
            if (++calls == 2)
                throw kv::Exception(QStringLiteral("Platte voll"));
            QFile f(file);
            return f.open(QIODevice::WriteOnly) && f.write("x") == 1;
        });
        ADD_FAILURE() << "no failure";
    } catch (const kv::Exception &e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), "Datenbereitstellung Lieferant " + list[1].MOLK_LIEF_NR + ": Platte voll");
    }
    // The first supplier is marked again too, although its export had succeeded.
    EXPECT_EQ(marks(), "8101,8102,8103,8104,8105");
    // The rollback covers the database only; the file already written stays on disk.
    EXPECT_EQ(QDir(tmp.filePath("box8101")).entryList(QDir::Files).size(), 1);
}

TEST_P(Datenbereitstellung, NoSupplierMarked)
{
    exec("update KV_LIEFERANT set ADIS_BEREITST_AKTIV=0");
    kv::fb::Transaction tr(p_->db, "test", "tr");
    EXPECT_TRUE(Lieferanten(tr).empty());
    EXPECT_EQ(InfoText(0), "Keine Datenbereitstellung vorhanden!");
    // Empty names, the dot names and both kinds of slash are refused, while a blank inside a name
    // is allowed.
    for (const char *bad : {"", ".", "..", "a/b", "a\\b", "/etc"})
        EXPECT_FALSE(ValidBox(QString::fromLatin1(bad))) << bad;
    EXPECT_TRUE(ValidBox(QStringLiteral("hof 7")));
}

KV_FB_INSTANTIATE(Datenbereitstellung);

} // namespace

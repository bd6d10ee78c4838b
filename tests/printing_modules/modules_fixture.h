/*
 * Builds a complete program environment around a fresh database for each test and takes it down
 * again. Set-up creates the database, opens the data module on it, fills it by a reorganisation
 * run and replaces the preview, editor and printer dialog by hooks that answer at once. The
 * builders insert rows through one shared transaction, which opens on first use and must be
 * committed before a print routine with its own transaction reads them. A test then prints with a
 * request and fetches the PDF by the name it gave there.
 */
#pragma once
// A central data module on a product database (embedded or server) whose standard lists carry the
// shipped layouts of the repository's REPORT folder, PDF output into a temporary folder, and small
// builders of dairies, suppliers, results and ratings. A print routine's PDF is read back with
// pdftotext.
#include "database_dm/dm_test.h"
#include "database/product/dm_Reorganisation.h"
#include "printing/hvsPrint.h"
#include "printing/lists/dm_Liste.h"
#include "printing/modules/dm_PR_Layouts.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPrinter>
#include <gtest/gtest.h>

namespace modulestest {

using namespace kvtest;

inline QString repoRoot() { return QDir::cleanPath(dataFile(QStringLiteral("../.."))); }

// The text pdftotext reads (layout kept, whitespace runs joined).
inline QString pdfFileText(const QString &file)
{
    // A missing pdftotext or a run beyond 60 seconds gives an empty or partial text rather than an
    // error, so the caller's comparison fails. simplified() also turns the form feeds between
    // pages into spaces, so page limits are lost here.
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), file, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput()).simplified();
}

class ModulesTest : public FbTest {
protected:
    void SetUp() override
    {
        KV_SET_UP_BASE(FbTest);
        qputenv("XDG_DATA_HOME", tmp_.file(QStringLiteral("xdg")).toUtf8());
        QDir().mkpath(pdfDir());
        settings_.ini.WriteString(QStringLiteral("Nutzer"), QStringLiteral("Signum"), QStringLiteral("ADM"));
        kvTools::SetVerzeichnis(1, 10, pdfDir());
        dm_Liste::ProgramFolder() = repoRoot();
        dm_PR_Layouts::Install();
        path_ = freshProductDatabase(fb(), QStringLiteral("korvanel"));
        dm_ = std::make_unique<DmDB>(fb(), path_);
        ASSERT_TRUE((*dm_)->DataModuleCreate()) << boxes_.shown.join('\n').toStdString();
        const auto run = kvInitialData::RunReorganisation(dm().db, 0);
        ASSERT_TRUE(run.ok()) << run.failures.join('\n').toStdString();
        // Messages of the set-up are dropped, so boxes_ holds only what the test itself causes.
        boxes_.shown.clear();
        // No modal window may open in a test, as nobody would close it. Each preview or editor
        // call overwrites lastDocument_; the counters tell how often each one ran.
        auto &h = dm_Liste::Hooks();
        h.Preview = [this](ThvsPrint &p, QPrinter &) {
            ++previews_;
            lastDocument_ = p.RenderDocument();
        };
        h.Editor = [this](ThvsPrint &p) {
            ++editors_;
            lastDocument_ = p.RenderDocument();
            return true;
        };
        h.PrinterDialog = [](QPrinter &) { return true; };
        tr_ = std::make_unique<kv::fb::Transaction>(dm().db, "test", "tr");
    }
    void TearDown() override
    {
        // Uncommitted rows are discarded. The transaction works on the data module's database, so
        // it has to be gone before dm_.reset().
        if (tr_ && tr_->active())
            tr_->rollback();
        tr_.reset();
        dm_Liste::FreeListeModule();
        // These settings outlive the fixture and would carry over into the next test; the preview
        // and editor hooks also hold a pointer to this object.
        dm_Liste::Hooks() = {};
        dm_Liste::ProgramFolder().clear();
        dm_Reorganisation::Layouts() = {};
        dm_.reset();
        qunsetenv("XDG_DATA_HOME");
        FbTest::TearDown();
    }
    TdmDB &dm() { return *dm_->dm; }
    QString pdfDir() const { return tmp_.file(QStringLiteral("pdf")); }

    // ---- data (in the fixture's transaction; commit() before a print reads it) ------------------
    kv::fb::Transaction &t()
    {
        // The object is inactive after a commit or rollback, so the next statement starts it again
        // and callers need not track its state.
        if (!tr_->active())
            tr_->start();
        return *tr_;
    }
    void run(const QString &sql)
    {
        kv::fb::Statement st(dm().db, t(), sql);
        // The SQL carries its values as text, so parameter parsing is off and colons in times such
        // as '07:00' stay literal. Text values must not contain a single quote, since nothing
        // escapes them.
        st.setParamCheck(false);
        st.execute();
    }
    QVariant val(const QString &sql)
    {
        kv::fb::Statement st(dm().db, t(), sql);
        st.setParamCheck(false);
        return st.scalar();
    }
    void commit()
    {
        if (tr_->active())
            tr_->commit();
    }
    // Steps the generator by one. Firebird does not take such a step back on rollback, so a
    // discarded ID is not handed out again.
    int gen(const char *g) { return val(QStringLiteral("select gen_id(%1,1) from RDB$DATABASE").arg(QLatin1String(g))).toInt(); }
    int dairy(int nr, const QString &name)
    {
        // The address row and the dairy row share one ID. Number 4711 gives the short name M4711.
        const int id = gen("KV_ID");
        run(QStringLiteral("insert into KV_ADRESSE(ID,KURZ,NAME1,STRASSE,PLZ,ORT,JOB) values(%1,'M%2','%3','Hafenstraße 4','26603','Aurich',0)")
                .arg(id).arg(nr).arg(name));
        run(QStringLiteral("insert into KV_MOLKEREI(ID,NUMMER,AKTIV,ANMELDUNG,JOB) values(%1,%2,1,'2020-01-01',0)").arg(id).arg(nr));
        return id;
    }
    // membership of a new supplier (active unless told)
    int supplier(int dairyId, int lnr, const QString &name, bool active = true)
    {
        // The address and supplier rows share this ID, but the caller gets the ID of the
        // membership row, which result() and rating() expect as lm. A supplier who is not active
        // gets the leaving date 2025-12-31 and AKTIV 0.
        const int id = gen("KV_ID");
        run(QStringLiteral("insert into KV_ADRESSE(ID,KURZ,NAME1,PLZ,ORT,JOB) values(%1,'L%2','%3','26789','Leer',0)").arg(id).arg(lnr).arg(name));
        run(QStringLiteral("insert into KV_LIEFERANT(ID,ANMELDUNG,MOLKEREI,JOB) values(%1,'2020-01-01',%2,0)").arg(id).arg(dairyId));
        const int lm = gen("KV_LIEF_MOLK");
        run(QStringLiteral("insert into KV_LIEF_MOLK(ID,MOLKEREI,LIEFERANT,NUMMER,ANMELDUNG,ABMELDUNG,AKTIV,JOB) values(%1,%2,%3,%4,'2020-01-01',%5,%6,0)")
                .arg(lm).arg(dairyId).arg(id).arg(lnr).arg(active ? QStringLiteral("null") : QStringLiteral("'2025-12-31'")).arg(active ? 1 : 0));
        return lm;
    }
    int result(int lm, const QString &pdatum, double mmenge = 1000)
    {
        // QString::arg writes a double with a decimal point whatever the locale, so 1250.5 stays a
        // valid SQL number.
        const int id = gen("KV_UERGEBNIS");
        run(QStringLiteral("insert into KV_UERGEBNIS(ID,LIEF_MOLK,PDATUM,P_BKZ,P_BGR,MMENGE,JOB) values(%1,%2,'%3',1,0,%4,1)")
                .arg(id).arg(lm).arg(pdatum).arg(mmenge));
        return id;
    }
    int rvalue(int uerg, int art, double wert, const QString &udatum)
    {
        const int id = gen("KV_UERG_AWERTE");
        run(QStringLiteral("insert into KV_UERG_AWERTE(ID,UERGEBNIS,UDATUM,ART,WERT,BKZ,BGR,JOB) values(%1,%2,'%3',%4,%5,1,0,1)")
                .arg(id).arg(uerg).arg(udatum).arg(art).arg(wert));
        return id;
    }
    int rating(int lm, const QString &bdatum, const QString &cols = {}, const QString &vals = {})
    {
        // cols and vals are parallel lists without a leading comma, which is added here: N_ZZ with
        // 2 turns into ",N_ZZ" and ",2". Give both or neither, or the counts of columns and values
        // differ.
        const int id = gen("KV_BEWERTUNG");
        run(QStringLiteral("insert into KV_BEWERTUNG(ID,BDATUM,LIEF_MOLK,BEW_STATUS,JOB%1) values(%2,'%3',%4,2,1%5)")
                .arg(cols.isEmpty() ? QString() : QStringLiteral(",") + cols).arg(id).arg(bdatum).arg(lm)
                .arg(vals.isEmpty() ? QString() : QStringLiteral(",") + vals));
        return id;
    }

    // The month the list walks print: dairy 4711 with Janssen and Meyer (and Onken, who left), a
    // veterinary office taking the suppliers of their district, and their March ratings (Janssen's
    // means qualify for the best list, Meyer's cells do not).
    struct March {
        // janssen, meyer and onken are membership IDs, while recipient is an address ID. onken
        // stays 0 when no leaver was asked for.
        int dairy = 0, janssen = 0, meyer = 0, onken = 0, recipient = 0, ratingJanssen = 0, ratingMeyer = 0;
    };
    March seedMarch(bool withLeaver)
    {
        // The rows are left uncommitted, so a test can add its own before it calls commit().
        March m;
        m.dairy = dairy(4711, QStringLiteral("Molkerei Nordmark"));
        run(QStringLiteral("update KV_MOLKEREI set NOTIF_MOLKEREI=0 where ID=%1").arg(m.dairy));
        m.janssen = supplier(m.dairy, 101, QStringLiteral("Hof Janssen"));
        m.meyer = supplier(m.dairy, 102, QStringLiteral("Hof Meyer"));
        if (withLeaver)
            m.onken = supplier(m.dairy, 103, QStringLiteral("Hof Onken"), false);
        m.recipient = gen("KV_ID");
        run(QStringLiteral("insert into KV_ADRESSE(ID,KURZ,NAME1,PLZ,ORT,LAND,RBEZ,KREIS,JOB) "
                           "values(%1,'VET','Veterinäramt Leer','26789','Leer',3,1,2,0)").arg(m.recipient));
        run(QStringLiteral("insert into KV_INFOEMPF(ID,AKTIV,NUMMER,ANMELDUNG,TYP,KREIS_AKTIV,ADIS_AUSG_BEW,JOB) "
                           "values(%1,1,7,'2020-01-01',1,1,0,0)").arg(m.recipient));
        // Runs after the suppliers exist, because it gives them the same LAND 3, RBEZ 1 and KREIS
        // 2 as the office above.
        run(QStringLiteral("update KV_ADRESSE set LAND=3, RBEZ=1, KREIS=2 where ID in (select LIEFERANT from KV_LIEF_MOLK "
                           "where MOLKEREI=%1)").arg(m.dairy));
        // Both value lists below must follow this order, twelve entries each: GMW_ZELLEN, the
        // third, is 180 for Janssen and 420 for Meyer.
        const QString cols = QStringLiteral("MW_FETT,MW_EIW,GMW_ZELLEN,GMW_KEIME,MW_GPKT,N_ZZ,N_KZ,GT_KLASSE,BEZ_KLASSE,"
                                            "MW_ZELLEN_A,MW_KEIME_A,MW_GPKT_A");
        m.ratingJanssen = rating(m.janssen, QStringLiteral("2026-03-01"), cols, QStringLiteral("4.12,3.41,180,25,-0.521,1,1,1,1,120,8,-0.521"));
        m.ratingMeyer = rating(m.meyer, QStringLiteral("2026-03-01"), cols, QStringLiteral("3.95,3.38,420,30,-0.518,11,1,2,2,420,30,-0.518"));
        return m;
    }

    // ---- printing -----------------------------------------------------------------------------
    TPrParameter request(int liste, int address, const QDate &date, const QString &name)
    {
        // The name comes back as the base name of the PDF, which printed() and pdfExists() look
        // for. BisDatum is not set here; a caller that needs an end date adds it.
        TPrParameter p;
        p.Liste = liste;
        p.Adresse = address;
        p.VonDatum = date;
        p.Ausgabe = 4;
        p.David.Name = name;
        return p;
    }
    // The PDF the print wrote into the PDF folder, as text.
    QString printed(const QString &name)
    {
        const QString file = QDir(pdfDir()).filePath(name + QStringLiteral(".pdf"));
        // KV_UI_SHOTS keeps the PDFs for a look by eye
        if (const QString shots = qEnvironmentVariable("KV_UI_SHOTS"); !shots.isEmpty()) {
            QDir().mkpath(shots);
            // QFile::copy does not overwrite, so an older copy has to go first.
            QFile::remove(QDir(shots).filePath(name + QStringLiteral(".pdf")));
            QFile::copy(file, QDir(shots).filePath(name + QStringLiteral(".pdf")));
        }
        return pdfFileText(file);
    }
    bool pdfExists(const QString &name) const { return QFileInfo::exists(QDir(pdfDir()).filePath(name + QStringLiteral(".pdf"))); }

    TempDir tmp_;
    OwnSettings settings_;
    RecordedBoxes boxes_;
    QString path_;
    // Declared before tr_, so the transaction is destroyed first even when TearDown did not get
    // that far.
    std::unique_ptr<DmDB> dm_;
    std::unique_ptr<kv::fb::Transaction> tr_;
    kv::report::Document lastDocument_;
    int previews_ = 0, editors_ = 0;
};

} // namespace modulestest

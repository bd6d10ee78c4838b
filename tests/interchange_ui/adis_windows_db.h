/*
 * Builds a running program around a fresh product database and gives tests short calls to drive
 * its modal windows. SetUp goes from database to data module, seeded rows, menu entries and main
 * window; TearDown takes the window down before the data module it works on. A test passes
 * fromMenu a function that runs while the opened window is modal, and the static helpers reach
 * that window's widgets and the data sets behind its editors. SQL from exec and col goes through
 * the same central data module as the windows, so a test can prepare and check what they read and
 * write.
 */
#pragma once
// The ADIS windows' tests: a product database of either engine behind the central data module,
// seeded with two dairies, their suppliers, results, ratings and a letter bill, a settings file of
// its own, and the running program's main window with the interchange entries registered.
#include "database/dm/dm_DB.h"
#include "database_dm/dm_test.h"
#include "foundation/kvWindowMessages.h"
#include "foundation/ui/HvsForm.h"
#include "foundation/ui/hvsWizard.h"
#include "interchange/dm_AdisExport.h"
#include "interchange/ui/fm_AdisImport.h"
#include "interchange/ui/kvInterchangeEntries.h"
#include "platform/fb/kv_fb_transaction.h"
#include "platform/ui/kv_dateedit.h"
#include "platform/ui/kv_dbedits.h"
#include "platform/ui/kv_grid.h"
#include "platform/ui/kv_gui_test.h"
#include "shell/ui/fm_main.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

namespace kvtest {

// Googletest creates a new instance for each test, so the temporary folder and the members below
// start afresh every time.
class AdisWindows : public kvtest::FbTest {
protected:
    void SetUp() override
    {
        // The base set-up has to come first, because the following lines already ask fb() for the
        // engine.
        KV_SET_UP_BASE(FbTest);
        path_ = kvtest::freshProductDatabase(fb(), QStringLiteral("adiswin"));
        dm_ = std::make_unique<kvtest::DmDB>(fb(), path_);
        settings_.ini.WriteString(QStringLiteral("Nutzer"), QStringLiteral("Signum"), QStringLiteral("ADM"));
        // A failed start leaves SetUp here and prints the recorded message boxes as the reason.
        // TearDown still runs then, and resetting the empty main_ does nothing.
        ASSERT_TRUE((*dm_)->DataModuleCreate()) << records_.shown.join('\n').toStdString();
        // Seeding needs the data module, since exec runs through it, and comes before the main
        // window is built.
        seed();
        kvInterchangeEntries::RegisterEntries();
        main_ = std::make_unique<TfmMain>();
        main_->OnAfterCreate = nullptr; // the login is the fixture's
        main_->AfterLogin();
    }
    void TearDown() override
    {
        // The window goes first while its data module still exists. UnregisterAll also removes
        // handlers that a test registered and did not take back.
        main_.reset();
        kvWindowMessages::UnregisterAll();
        dm_.reset();
        FbTest::TearDown();
    }
    void exec(const QString &sql, const QVariantList &params = {}) { kvtest::DmExec(sql, params); }
    // Results are compared as text: a count arrives as "3", and a null becomes an empty string.
    QString col(const QString &sql) { return kvtest::DmScalar(sql).toString(); }
    // Dairy 12 with supplier 345 and a letter bill of March 2017; dairy 4701 with the suppliers
    // 101-103, results and ratings of March 2017.
    void seed()
    {
        exec("update KV_LABOR set NUMMER=815 where ID=1");
        // A dairy or supplier shares its ID with its address row. KV_LIEF_MOLK joins supplier and
        // dairy and carries the supplier's number there, so 9345 stands for supplier 345 of dairy
        // 12.
        exec("insert into KV_ADRESSE(ID,KURZ,NAME1,ORT,JOB) values(7012,'Molkerei 12','Meierei Nord','Husum',0)");
        exec("insert into KV_MOLKEREI(ID,NUMMER,AKTIV,ANMELDUNG,JOB) values(7012,12,1,'2010-01-01',0)");
        exec("insert into KV_ADRESSE(ID,KURZ,JOB) values(8345,'Hof',0)");
        exec("insert into KV_LIEFERANT(ID,MOLKEREI,ANMELDUNG,JOB) values(8345,7012,'2010-01-01',0)");
        exec("insert into KV_LIEF_MOLK(ID,MOLKEREI,LIEFERANT,NUMMER,ANMELDUNG,AKTIV,JOB) values(9345,7012,8345,345,'2010-01-01',1,0)");
        exec("insert into KV_ARTIKEL(ID,NUMMER,BEZEICHNUNG,PREIS,MWST,JOB) values(501,'A1','Brief',0.50,19.0,0)");
        // ART_VERSAND_BRIEF points to article 501 above, and ART 5 returns in the dispatched
        // letters below. The ID comes from the generator, unlike the fixed IDs around it.
        exec("insert into KV_MOLK_WBRIEFE(ID,MOLKEREI,ART,EW_VBED,EW_VWERT,EW_AKTIV,VERSAND,LISTE,ART_VERSAND_BRIEF,JOB) "
             "values(gen_id(KV_MOLK_WBRIEFE,1),1,5,4,100,1,1,77,501,0)");
        exec("insert into KV_UERGEBNIS(ID,LIEF_MOLK,PDATUM,P_BKZ,P_BGR,JOB) values(601,9345,'2017-03-05 06:00',1,0,0)");
        exec("insert into KV_UERG_AWERTE(ID,UERGEBNIS,ART,WERT,BKZ,BGR,UDATUM,JOB) values(601,601,1,4.05,0,0,'2017-03-06',0)");
        // Three letters, 701 to 703, hang on the one result 601; the billing test expects their
        // sum.
        for (int id = 701; id <= 703; ++id)
            exec("insert into KV_BRIEF_VERSAND(ID,LIEF_MOLK,GRUPPE,ART,UERGEBNIS,VERSAND,DRUCK,JOB) values(?,9345,1,5,601,1,x'01',0)", {id});

        exec("insert into KV_ADRESSE(ID,KURZ,NAME1,JOB) values(7001,'Molkerei 4701','Meierei Süd',0)");
        exec("insert into KV_MOLKEREI(ID,NUMMER,AKTIV,ANMELDUNG,JOB) values(7001,4701,1,'2010-01-01',0)");
        // For k = 1 this gives address and supplier 8001, link 9001 and supplier number 101; k = 3
        // ends at 8003, 9003 and 103.
        for (int k = 1; k <= 3; ++k) {
            exec("insert into KV_ADRESSE(ID,KURZ,NAME1,JOB) values(?,?,?,0)", {8000 + k, QStringLiteral("Hof%1").arg(k), QStringLiteral("Hof %1").arg(k)});
            exec("insert into KV_LIEFERANT(ID,MOLKEREI,ANMELDUNG,JOB) values(?,7001,'2010-01-01',0)", {8000 + k});
            exec("insert into KV_LIEF_MOLK(ID,MOLKEREI,LIEFERANT,NUMMER,ANMELDUNG,AKTIV,JOB) values(?,7001,?,?,'2010-01-01',1,0)",
                 {9000 + k, 8000 + k, 100 + k});
        }
        // Supplier 101 gets two results, 102 gets one and 103 none, so 103 shows whether a
        // supplier without samples is still counted.
        const struct {
            int id, lm;
            QDateTime at;
        } results[] = {{1, 9001, QDateTime(QDate(2017, 3, 6), QTime(6, 30))},
                       {2, 9001, QDateTime(QDate(2017, 3, 20), QTime(6, 0))},
                       {3, 9002, QDateTime(QDate(2017, 3, 10), QTime(7, 0))}};
        for (const auto &r : results)
            exec("insert into KV_UERGEBNIS(ID,LIEF_MOLK,PDATUM,P_BKZ,MMENGE,JOB) values(?,?,?,1,1000,0)", {r.id, r.lm, r.at});
        int id = 0;
        for (const auto &[u, wert] : {std::pair{1, 4.17}, std::pair{2, 4.0}, std::pair{3, 3.9}})
            exec("insert into KV_UERG_AWERTE(ID,UERGEBNIS,ART,WERT,BKZ,BGR,UDATUM,JOB) values(?,?,1,?,0,0,'2017-03-08',0)", {++id, u, wert});
        // The ratings of suppliers 101 and 102 start with BEW_STATUS 2, which the import of the
        // monthly file is expected to raise to 4.
        exec("insert into KV_BEWERTUNG(ID,LIEF_MOLK,BDATUM,BEW_STATUS,MW_FETT,MW_ZELLEN,MW_KEIME,JOB) values(1,9001,'2017-03-01',2,4.1,190,30,0)");
        exec("insert into KV_BEWERTUNG(ID,LIEF_MOLK,BDATUM,BEW_STATUS,MW_FETT,MW_ZELLEN,MW_KEIME,JOB) values(2,9002,'2017-03-01',2,3.9,150,20,0)");
        // The rows above use fixed IDs below 1000. Restarting the sequences there keeps IDs drawn
        // during an import from colliding with them, and makes new rows easy to tell from seeded
        // ones.
        for (const char *gen : {"KV_UERGEBNIS", "KV_UERG_AWERTE", "KV_BEWERTUNG"})
            exec(QStringLiteral("alter sequence %1 restart with 1000").arg(QLatin1String(gen)));
    }
    // Our own monthly file of dairy 4701, March 2017.
    QByteArray monthlyExport()
    {
        kv::fb::Transaction tr(dmDB->db, "test", "tr");
        TdmAdisExport m;
        m.SetTransaction(&tr);
        m.Program = QStringLiteral("1");
        // Start and end are both the first of March, yet the file covers the whole month: its
        // latest sample is from the 20th.
        m.SetParameter(7001, TdmAdisExport::efNurEndgueltig | TdmAdisExport::efAdressen, false, kv::TDateTime::encode(2017, 3, 1),
                       kv::TDateTime::encode(2017, 3, 1));
        // The file is collected in memory, and the returned byte array stays valid after the
        // buffer is gone.
        QBuffer b;
        b.open(QIODevice::WriteOnly);
        m.SaveToStream(b, false);
        tr.commit();
        return b.data();
    }
    QString file(const QString &name, const QByteArray &bytes)
    {
        const QString f = dir_.filePath(name);
        QFile out(f);
        // EXPECT is used because a googletest ASSERT cannot stand in a function that returns a
        // value. The file is closed on return, so its bytes are on disk before a window reads it.
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return f;
    }
    // Triggers the main menu's entry and drives the window it opens; a window still open
    // afterwards is closed.
    void fromMenu(const char *action, const std::function<void(QWidget *)> &drive)
    {
        QAction *a = main_->Action(QLatin1String(action));
        ASSERT_NE(a, nullptr) << action;
        ASSERT_TRUE(a->isEnabled()) << action;
        bool driven = false;
        // The handler must be in place before trigger(), which does not return until the modal
        // window is closed. A failed ASSERT inside drive leaves just drive, so the window is still
        // closed below and the test cannot hang.
        kvguitest::OnNextModal<THvsForm>([&](QWidget *w) {
            drive(w);
            driven = true;
            // Some tests let the window end itself; it is closed here only if it is still the
            // active modal one.
            if (QApplication::activeModalWidget() == w)
                w->close();
        });
        a->trigger();
        // Catches an entry that opens no window, in which case drive never ran and its checks
        // would be missed silently.
        EXPECT_TRUE(driven) << action;
    }
    template <class T>
    static T *child(QWidget *w, const char *name) { return kvguitest::ChildNamed<T>(w, name); }
    // A button the window shows, by its caption.
    static QAbstractButton *button(QWidget *w, const char *caption)
    {
        // Captions are matched as UTF-8 because several contain umlauts. Callers use the result at
        // once, so a missing button throws instead of returning null.
        QAbstractButton *b = kvguitest::ButtonByText(w, QString::fromUtf8(caption));
        if (!b)
            throw std::runtime_error(std::string("the window shows no button ") + caption);
        return b;
    }
    // The wizard page the export window shows.
    static QString shownPage(QWidget *w) { return child<ThvsWizard>(w, "Wizard")->ActivePage()->objectName(); }
    // The export's selection record, as its editors show it.
    static TDataSet &shownRecord(QWidget *w) { return *child<kvui::TkvDBDateEdit>(w, "edvDatum")->DataSource()->DataSet(); }
    // The import's choices, as its editors show them ("Anzahl Lieferanten" reads them).
    static TDataSet &setupOf(TfmAdisImport *fm)
    {
        // The editor comes back as a widget, and the cast reaches its data-aware side. It gives
        // null for an editor that has none.
        auto *count = dynamic_cast<kvui::TkvDataAware *>(fm->Editor(QStringLiteral("AnzLieferanten")));
        if (!count)
            throw std::runtime_error("the import shows no supplier count");
        return *count->DataSource()->DataSet();
    }
    // The rows a grid of the window shows.
    static TDataSet &rowsOf(QWidget *w, const char *grid) { return *child<kvui::TkvGrid>(w, grid)->DataSource()->DataSet(); }
    static ThvsWizard *wizardOf(QWidget *w) { return child<ThvsWizard>(w, "Wizard"); }
    static void setField(TDataSet &ds, const char *field, const QVariant &v)
    {
        // A field takes a value only in an edit state. Edit is skipped when the record is already
        // being changed, and nothing is posted, so several calls build up one pending change.
        if (!IsEditState(ds.State()))
            ds.Edit();
        ds.FieldByName(QLatin1String(field))->SetValue(v);
    }
    // Page 1 for dairy 4701 and the file, "Weiter >": whether the file's information shows.
    static bool fileInfoOf(TfmAdisImport *fm, const QString &file)
    {
        // Dairy and file must both be set before the step forward. A refusal leaves GoPage as an
        // exception; false means merely that another page shows.
        setField(setupOf(fm), "MOLKEREI", 7001);
        child<QLineEdit>(fm, "edDatei")->setText(file);
        wizardOf(fm)->GoPage(true);
        return shownPage(fm) == QStringLiteral("wpDateiInfo");
    }

    // Members are destroyed in reverse order, so the settings and this folder outlive the window
    // and the data module.
    QTemporaryDir dir_;
    QString path_;
    kvtest::OwnSettings settings_;
    kvtest::RecordedBoxes records_;
    std::unique_ptr<kvtest::DmDB> dm_;
    std::unique_ptr<TfmMain> main_;
};

} // namespace kvtest

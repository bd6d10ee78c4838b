// The administrative windows driven off screen on real product databases as a user would: users,
// articles, the dairy merger, deleting a dairy's results, and the supplier-and-month choice.
#include "admin_db.h"
#include "database/product/kvSchema.h"
#include "foundation/hvs_hash.h"
#include "foundation/kvException.h"
#include "foundation/kvWindowMessages.h"
#include "platform/core/kv_progress.h"
#include "platform/ui/kv_grid.h"
#include "platform/ui/kv_gui_test.h"
#include "shell/admin/kvMolkFusion.h"
#include "shell/admin/ui/fm_Ausw_LieferantMonat.h"
#include "shell/admin/ui/fm_DelMolkUErgebnisse.h"
#include "shell/admin/ui/fm_ErfArtikel.h"
#include "shell/admin/ui/fm_ErfMolkFusion.h"
#include "shell/admin/ui/fm_ErfNutzer.h"
#include "shell/admin/ui/kvAdminEntries.h"
#include "shell/month/ui/kvMonatEingabe.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QKeyEvent>
#include <QTreeWidget>

using admintest::AdminDb;
using admintest::keepShot;
using namespace kvguitest;
using kvWindowMessages::TEntry;

namespace {

// A window opened through the menu or an Execute function blocks its caller. The tests therefore
// pass OnNextModal a handler first and then open the window; the handler works the window and has
// to close it, or the call would not return.
class AdminWindows : public AdminDb {
protected:
    // Points the XDG data and config folders at a temporary directory, away from those of the user
    // running the tests. The static local keeps the directory until the process ends, and Merger,
    // which inherits this function, gets the same one.
    static void SetUpTestSuite()
    {
        static kvtest::TempDir home;
        qputenv("XDG_DATA_HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    }
    void TearDown() override
    {
        // RegisterEntries was given the address of db(), which AdminDb::TearDown destroys, so the
        // entries have to go before it.
        kvWindowMessages::UnregisterAll();
        AdminDb::TearDown();
    }
    // Returns the message of the kv::Exception that fn throws, or an empty string when fn ends
    // normally. Exceptions of other types pass through and fail the test.
    template <class F>
    QString inputError(F &&fn)
    {
        try {
            fn();
        } catch (const kv::Exception &e) {
            return e.message();
        }
        return {};
    }
};

// ---- users

TEST_P(AdminWindows, UsersAreChosenBySignumAndNewOnesKeptOnlyOnSave)
{
    TfmErfNutzer f(db());
    // The choice is made here with signum and name, as one text. Other tests pass the bare signum,
    // such as "XY", and that finds the user as well.
    f.ChooseSignum(QStringLiteral("ADM - Administrator"));
    EXPECT_EQ(f.NutzerId(), 10);
    EXPECT_EQ(f.Table().FieldByName(QStringLiteral("SIGNUM"))->AsString().trimmed(), QStringLiteral("ADM"));
    // Covers the signum 0 alone, an unknown signum and 0 with its name. A refused choice must
    // leave the user chosen before, so ID 10 is checked again after the loop.
    for (const char *bad : {"0", "XYZ", "0 - Konvertierung"})
        EXPECT_EQ(inputError([&] { f.ChooseSignum(QString::fromUtf8(bad)); }), QStringLiteral("Nutzer ist nicht angemeldet!")) << bad;
    EXPECT_EQ(f.NutzerId(), 10);
    f.FillList();
    for (int i = 0; i < f.cbSignum->count(); ++i)
        EXPECT_FALSE(f.cbSignum->itemText(i).startsWith(QLatin1Char('0'))) << f.cbSignum->itemText(i).toStdString();

    // a new user is modified until saved; a signum with an apostrophe is a value like any other
    f.NeuerNutzer(QStringLiteral("O'B"));
    EXPECT_TRUE(f.Modified());
    EXPECT_FALSE(f.btnNeu->isEnabled());
    EXPECT_TRUE(f.btnUebernehmen()->isEnabled());
    f.Table().FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("Olga O'Brien"));
    keepShot(&f, QStringLiteral("ErfNutzer"));
    f.Uebernehmen();
    EXPECT_FALSE(f.Modified());
    EXPECT_TRUE(f.btnNeu->isEnabled()) << "the next user without reopening";
    // The doubled apostrophe is SQL quoting; the signum looked for is O'B.
    EXPECT_EQ(scalar(QStringLiteral("select NAME from KV_NUTZER where SIGNUM='O''B'")).toString(), QStringLiteral("Olga O'Brien"));
    // the new user has full rights and the standard password from the column defaults
    EXPECT_EQ(scalar(QStringLiteral("select RECHTE from KV_NUTZER where SIGNUM='O''B'")).toInt(), 3);
    EXPECT_EQ(scalar(QStringLiteral("select PASSWORT from KV_NUTZER where SIGNUM='O''B'")).toInt(),
              hvs_hash::HashString(kvSchema::StandardPassword()));

    // a taken signum chooses that user instead of adding one
    const int users = count(QStringLiteral("select count(*) from KV_NUTZER"));
    f.NeuerNutzer(QStringLiteral("ADM"));
    EXPECT_EQ(f.NutzerId(), 10);
    EXPECT_FALSE(f.Modified());
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_NUTZER")), users);
}

TEST_P(AdminWindows, ANewUserFromTheDialogGetsTheColumnDefaults)
{
    // the user asks for a new user, types the signum into the dialog and a name, and saves
    TfmErfNutzer f(db());
    f.show();
    // Set up before the button is clicked, because that click does not return until the dialog has
    // closed.
    OnNextModal<TfmErfNutzerNeu>([&](QWidget *w) {
        auto *signum = w->findChild<QLineEdit *>();
        ASSERT_NE(signum, nullptr);
        signum->setFocus();
        // Key events reach the line edit as typing does, which setText would not imitate. For
        // capital letters the character code is also the Qt key code: 'N' is 0x4E, the value of
        // Qt::Key_N.
        for (const QChar c : QStringLiteral("NWU")) {
            QKeyEvent press(QEvent::KeyPress, c.unicode(), Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(signum, &press);
        }
        Click(w, QStringLiteral("OK"));
    });
    {
        // Records any message box the click might raise. The empty list shows that the signum was
        // accepted without a question or a refusal.
        BoxRecorder none;
        Click(&f, QStringLiteral("neuer Nutzer"));
        EXPECT_EQ(none.texts, QStringList{});
    }
    // The new user has an ID before it is saved, above the administrator's 10. The stored row is
    // compared with this ID further down, so saving must not assign another.
    ASSERT_GT(f.NutzerId(), 10);
    EXPECT_TRUE(f.Modified());
    // before it is saved the window already shows the defaults: full rights, registered today
    ASSERT_NE(f.rgRechte->checkedButton(), nullptr);
    EXPECT_EQ(f.rgRechte->checkedId(), 3);
    // The expected day comes from the database, because its clock and the test's may differ.
    EXPECT_EQ(f.Table().FieldByName(QStringLiteral("ANMELDUNG"))->AsDate(), scalar(QStringLiteral("select current_date from rdb$database")).toDate());
    f.Table().FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("Nora Wulf"));
    f.Uebernehmen();

    const QString row = QStringLiteral("from KV_NUTZER where SIGNUM='NWU'");
    EXPECT_EQ(scalar(QStringLiteral("select ID ") + row).toInt(), f.NutzerId());
    EXPECT_EQ(scalar(QStringLiteral("select NAME ") + row).toString(), QStringLiteral("Nora Wulf"));
    EXPECT_EQ(scalar(QStringLiteral("select RECHTE ") + row).toInt(), 3);
    EXPECT_EQ(scalar(QStringLiteral("select PASSWORT ") + row).toInt(), hvs_hash::HashString(kvSchema::StandardPassword()));
    EXPECT_EQ(scalar(QStringLiteral("select ANMELDUNG ") + row).toDate(), scalar(QStringLiteral("select current_date from rdb$database")).toDate());
    // Counts the row only if JOB has a value, so 1 means that saving did not leave the column
    // null.
    EXPECT_EQ(count(QStringLiteral("select count(*) ") + row + QStringLiteral(" and JOB is not null")), 1);
}

TEST_P(AdminWindows, UserDeletesAskAndTheAdministratorStays)
{
    exec(QStringLiteral("insert into KV_NUTZER (ID, SIGNUM, NAME, JOB) values (gen_id(KV_ID, 1), 'XY', 'Xaver', 0)"));
    TfmErfNutzer f(db());
    f.ChooseSignum(QStringLiteral("XY"));
    {
        BoxRecorder boxes(QStringLiteral("Nein"));
        // Answering "Nein" ends the deletion with EAbort, not with a normal return, so code after
        // the call in a caller does not run. The row is still there afterwards.
        EXPECT_THROW(f.NutzerLoeschen(), kv::EAbort);
        EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("Nutzer wirklich löschen?")});
    }
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_NUTZER where SIGNUM='XY'")), 1);
    {
        BoxRecorder boxes(QStringLiteral("Ja"));
        f.NutzerLoeschen();
    }
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_NUTZER where SIGNUM='XY'")), 0);
    // After a deletion no user is chosen, which NutzerId reports as -1.
    EXPECT_EQ(f.NutzerId(), -1);

    f.ChooseSignum(QStringLiteral("ADM"));
    {
        BoxRecorder boxes(QStringLiteral("Ja"));
        // The question is answered with "Ja" here too, so it is not the answer that keeps the
        // administrator. The refusal arrives as an exception and the row with ID 10 stays.
        const QString error = inputError([&] { f.NutzerLoeschen(); });
        EXPECT_TRUE(error.contains(QStringLiteral("Nutzer kann nicht gelöscht werden."))) << error.toStdString();
    }
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_NUTZER where ID=10")), 1);
}

TEST_P(AdminWindows, ADiscardedNewUserLeavesNoRowThroughTheMenu)
{
    kvAdminEntries::RegisterEntries(&db());
    const int users = count(QStringLiteral("select count(*) from KV_NUTZER"));
    // Held by pointer so that it can end before the second dialog. There the refusal box belongs
    // to the recorder named refused.
    auto boxes = std::make_unique<BoxRecorder>(QStringLiteral("Ja"));
    OnNextModal<TfmErfNutzer>([&](QWidget *w) {
        auto *f = static_cast<TfmErfNutzer *>(w);
        f->NeuerNutzer(QStringLiteral("NEU"));
        f->Table().FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("Neu"));
        keepShot(f, QStringLiteral("ErfNutzer_neu"));
        // The user has been changed and not saved, so the click raises the discard question, which
        // the recorder answers with "Ja". The window then closes and Call returns 0.
        Click(f, QStringLiteral("Abbrechen"));
    });
    EXPECT_EQ(kvWindowMessages::Call(TEntry::Nutzer), 0);
    EXPECT_EQ(boxes->texts, QStringList{QStringLiteral("Änderungen verwerfen!")});
    boxes.reset();
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_NUTZER")), users);

    OnNextModal<TfmErfNutzerNeu>([&](QWidget *w) {
        auto *f = static_cast<TfmErfNutzerNeu *>(w);
        keepShot(f, QStringLiteral("ErfNutzerNeu"));
        // Written into the dialog's dataset instead of its edit field, so the check on OK sees the
        // value without simulated typing.
        f->mem().FieldByName(QStringLiteral("SIGNUM"))->SetAsString(QStringLiteral("0"));
        {
            BoxRecorder refused;
            Click(f, QStringLiteral("OK"));
            EXPECT_EQ(refused.texts, QStringList{QStringLiteral("Signum muss <> '0' sein!")});
        }
        // The refusal must not close the dialog: the corrected signum is entered in the same
        // window, and Execute returns that one.
        EXPECT_TRUE(f->isVisible());
        f->mem().FieldByName(QStringLiteral("SIGNUM"))->SetAsString(QStringLiteral("ABC"));
        Click(f, QStringLiteral("OK"));
    });
    EXPECT_EQ(fm_ErfNutzerNeu::Execute(), QStringLiteral("ABC"));
}

// ---- articles

TEST_P(AdminWindows, ArticlesRefuseDuplicatesAndTooMuchVatAndCancelRestores)
{
    exec(QStringLiteral("insert into KV_ARTIKEL (ID, NUMMER, BEZEICHNUNG, PREIS, MWST, JOB) values (gen_id(KV_ARTIKEL, 1), 'A1', 'Brief', 1.5, 19, 0)"));
    kvAdminEntries::RegisterEntries(&db());
    OnNextModal<TfmErfArtikel>([&](QWidget *w) {
        auto *f = static_cast<TfmErfArtikel *>(w);
        // Nothing has been changed yet, so there is nothing for OK to store. The button goes off
        // again after Uebernehmen and comes on after a deletion.
        EXPECT_FALSE(f->btnOK()->isEnabled());
        f->Neu();
        f->Table().FieldByName(QStringLiteral("NUMMER"))->SetAsString(QStringLiteral("A1"));
        f->Table().FieldByName(QStringLiteral("BEZEICHNUNG"))->SetAsString(QStringLiteral("Fax"));
        // The limit is checked when the field is set, before any attempt to save: 100.5 percent
        // throws at once. The row stays in insertion and takes 7 next.
        EXPECT_THROW(f->Table().FieldByName(QStringLiteral("MWST"))->SetAsFloat(100.5), kv::Exception);
        f->Table().FieldByName(QStringLiteral("MWST"))->SetAsFloat(7);
        {
            BoxRecorder boxes;
            // A duplicate number is reported in a box and then EAbort is thrown. The dataset stays
            // in dsInsert, so changing A1 to A2 is enough to save the same article.
            EXPECT_THROW(f->Speichern(), kv::EAbort);
            EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("Artikelnummer \"A1\" schon vorhanden!")});
        }
        EXPECT_EQ(f->Table().State(), dsInsert);
        f->Table().FieldByName(QStringLiteral("NUMMER"))->SetAsString(QStringLiteral("A2"));
        f->Speichern();
        keepShot(f, QStringLiteral("ErfArtikel"));
        // Makes the stored article permanent, so the "Abbrechen" further down cannot take A2 away
        // again.
        f->Uebernehmen();
        EXPECT_FALSE(f->btnOK()->isEnabled());
        EXPECT_FALSE(f->btnUebernehmen()->isEnabled());
        EXPECT_TRUE(f->actNew()->isEnabled()) << "the next article without reopening";
        // deleting asks; Abbrechen then asks again and gives the article back
        f->Table().First();
        {
            BoxRecorder boxes(QStringLiteral("Ja"));
            f->Loeschen();
            EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("Artikel löschen?")});
        }
        EXPECT_TRUE(f->btnOK()->isEnabled());
        auto *boxes = new BoxRecorder(QStringLiteral("Ja"));
        Click(f, QStringLiteral("Abbrechen"));
        EXPECT_EQ(boxes->texts, QStringList{QStringLiteral("Änderungen verwerfen!")});
        delete boxes;
    });
    EXPECT_EQ(kvWindowMessages::Call(TEntry::ErfArtikel), 0);
    // Both articles count: A2 because it was applied before the cancel, A1 because the cancel
    // undid its deletion.
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_ARTIKEL where NUMMER in ('A1', 'A2')")), 2);
}

// A row left through the grid (moving to another row) is checked and refused as "Speichern" does,
// and stays as typed; what is stored waits for "Ü&bernehmen" or OK.
TEST_P(AdminWindows, ArticlesLeftThroughTheGridAreCheckedLikeSaved)
{
    // B2 is inserted before B1, so finding B1 first proves sorting by number and not by order of
    // insertion.
    exec(QStringLiteral("insert into KV_ARTIKEL (ID, NUMMER, BEZEICHNUNG, PREIS, MWST, JOB) values (gen_id(KV_ARTIKEL, 1), 'B2', 'Fax', 1, 19, 0)"));
    exec(QStringLiteral("insert into KV_ARTIKEL (ID, NUMMER, BEZEICHNUNG, PREIS, MWST, JOB) values (gen_id(KV_ARTIKEL, 1), 'B1', 'Brief', 1, 19, 0)"));
    TfmErfArtikel f(db());
    TDataSet &q = f.Table();
    ASSERT_EQ(q.RecordCount(), 2);
    EXPECT_EQ(q.FieldByName(QStringLiteral("NUMMER"))->AsString(), QStringLiteral("B1")) << "by number";
    // Each case has the number typed for a new article and the message it must cause. The empty
    // number concerns a missing value, B2 the number inserted above.
    const struct {
        const char *what;
        const char *nummer;
        QString refusal;
    } cases[] = {
        {"no number", "", QStringLiteral("Feld 'Nummer' muss einen Wert haben")},
        {"a number taken", "B2", QStringLiteral("Artikelnummer \"B2\" schon vorhanden!")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        f.Neu();
        q.FieldByName(QStringLiteral("NUMMER"))->SetAsString(QString::fromUtf8(c.nummer));
        q.FieldByName(QStringLiteral("BEZEICHNUNG"))->SetAsString(QStringLiteral("Paket"));
        BoxRecorder boxes;
        // Moving to the first row makes the dataset store the one being inserted, which is where
        // the check runs. No save method is called.
        const QString error = inputError([&] { q.First(); });
        // A refusal may come as a message box or as an exception. The box text counts if there was
        // one, otherwise the exception's message.
        EXPECT_EQ(boxes.texts.isEmpty() ? error : boxes.texts.value(0), c.refusal);
        EXPECT_EQ(q.State(), dsInsert);
        EXPECT_EQ(q.FieldByName(QStringLiteral("BEZEICHNUNG"))->AsString(), QStringLiteral("Paket"));
        // Drops the refused row so that the next case starts from B1 and B2 again. A row left
        // behind would also upset the count of 3 below.
        q.Cancel();
    }
    f.Neu();
    // No BEZEICHNUNG is set, so an article without one is accepted. The blanks around B3 are there
    // to be trimmed.
    q.FieldByName(QStringLiteral("NUMMER"))->SetAsString(QStringLiteral(" B3 "));
    q.First();
    EXPECT_EQ(q.RecordCount(), 3);
    EXPECT_TRUE(f.Modified());
    f.Uebernehmen();
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_ARTIKEL where NUMMER='B3'")), 1) << "stored trimmed";
}

// ---- dairy merger

class Merger : public AdminWindows {
public:
    int recipient(int number)
    {
        kv::fb::Transaction t(db(), "test", "t");
        kv::fb::Statement q(db(), t, QStringLiteral("select ID from KVP_FIND_APPEND_IEMPF(:N, 1, 0)"));
        q.param(QStringLiteral("N")).setInteger(number);
        const int id = q.scalar().toInt();
        q.close();
        t.commit();
        return id;
    }
    // Gives a membership as "dairy ID|number|registered|deregistered|active", so that one
    // comparison covers the whole state. A null date leaves its place empty, as in
    // "...|101|2016-07-01||1", and a missing row gives an empty string. It reads in its own
    // transaction, so changes that another one has not committed do not appear.
    QString membership(int id)
    {
        kv::fb::Transaction t(db(), "test", "t");
        kv::fb::Statement q(db(), t, QStringLiteral("select MOLKEREI, NUMMER, ANMELDUNG, ABMELDUNG, AKTIV from KV_LIEF_MOLK where ID=:ID"));
        q.param(QStringLiteral("ID")).setInteger(id);
        q.execute();
        if (!q.next())
            return {};
        return QStringLiteral("%1|%2|%3|%4|%5")
            .arg(q.field(0).asString(), q.field(1).asString(), q.field(2).asDate().toString(Qt::ISODate),
                 q.field(3).asDate().toString(Qt::ISODate), q.field(4).asString());
    }
};

TEST_P(Merger, MembershipsMoveOnTheSameRowAndObstaclesStay)
{
    const int alt = dairy(11), neu = dairy(12);
    const int a = member(alt, 101), b = member(alt, 102);
    const int late = member(alt, 103, QDate(2016, 7, 5));
    const int taken = member(alt, 104);
    member(neu, 104);
    kv::fb::Transaction tr(db(), "test", "tr");
    const auto list = kvMolkFusion::Kandidaten(tr, alt, neu, QDate(2016, 7, 1));
    std::map<int, int> fm;
    for (const auto &k : list)
        fm[k.LiefMolk] = k.FM;
    // The month of change begins on 1 July 2016. a and b registered on 15 March 2015 and have free
    // numbers, so they get 0. late registered on 5 July 2016, after the change, and gets 1. The
    // new dairy already has a supplier 104, so taken gets 2.
    EXPECT_EQ(fm, (std::map<int, int>{{a, 0}, {b, 0}, {late, 1}, {taken, 2}}));
    EXPECT_EQ(kvMolkFusion::FehlerText(1), QStringLiteral("Lieferanten Anmeldedatum >= ab Monat!"));
    EXPECT_EQ(kvMolkFusion::FehlerText(3), QStringLiteral("Lieferant unter der Nummer schon vorhanden!"));
    kv::SilentProgress progress;
    // Only a is passed, though b would be free to move as well. The result 1 is the number moved,
    // and b is checked below to be unchanged.
    EXPECT_EQ(kvMolkFusion::Ausfuehren(tr, {a}, neu, QDate(2016, 7, 1), 0, 0, progress), 1);
    // Ausfuehren works in the caller's transaction and leaves the commit to it. membership reads
    // in another transaction and would otherwise still find the old state.
    tr.commit();
    EXPECT_EQ(membership(a), QStringLiteral("%1|101|2016-07-01||1").arg(neu));
    EXPECT_EQ(membership(b), QStringLiteral("%1|102|2015-03-15||1").arg(alt));
    // the history keeps the former state and the deregistration
    EXPECT_GE(count(QStringLiteral("select count(*) from H$KV_LIEF_MOLK where ID=%1 and MOLKEREI=%2").arg(a).arg(alt)), 1);
}

TEST_P(Merger, RecipientsFollowTheFourRules)
{
    const int alt = dairy(21), neu = dairy(22);
    kv::fb::Transaction mk(db(), "test", "mk");
    kv::fb::Statement r(db(), mk, QStringLiteral("select ID from KVP_FIND_APPEND_INFOEMPF(5, 1, 0)"));
    const int ie = r.scalar().toInt();
    r.close();
    // exec works in a different transaction, so the recipient has to be committed before the
    // updates below can find it.
    mk.commit();
    // The four names stand for the cases: none has no assignment to the recipient, gone and
    // goneKept have one with STATUS 1, and active has one with STATUS 0.
    const int none = member(alt, 201), gone = member(alt, 202), goneKept = member(alt, 203), active = member(alt, 204);
    // the recipient is responsible for the district of the suppliers "gone" and "active" only
    exec(QStringLiteral("update KV_INFOEMPF set KREIS_AKTIV=1 where ID=%1").arg(ie));
    exec(QStringLiteral("update KV_ADRESSE set LAND=1, KREIS=1 where ID=%1").arg(ie));
    // The recipient's district is 1. gone and active get district 1, none and goneKept get 2, so
    // of the two rows with STATUS 1 one lies inside the recipient's district and one outside. The
    // district belongs to the supplier's address, hence the lookup through LIEFERANT.
    for (int m : {none, gone, goneKept, active})
        exec(QStringLiteral("update KV_ADRESSE set LAND=1, KREIS=%1 where ID=(select LIEFERANT from KV_LIEF_MOLK where ID=%2)")
                 .arg(m == goneKept || m == none ? 2 : 1)
                 .arg(m));
    exec(QStringLiteral("insert into KV_LIEF_IEMPF (LIEF_MOLK, IEMPF, STATUS, JOB) values (%1, %2, 1, 0)").arg(gone).arg(ie));
    exec(QStringLiteral("insert into KV_LIEF_IEMPF (LIEF_MOLK, IEMPF, STATUS, JOB) values (%1, %2, 1, 0)").arg(goneKept).arg(ie));
    exec(QStringLiteral("insert into KV_LIEF_IEMPF (LIEF_MOLK, IEMPF, STATUS, JOB) values (%1, %2, 0, 0)").arg(active).arg(ie));
    // max gives one row even when nothing matches, and coalesce turns its null into -1. So -1
    // means that there is no assignment, as distinct from STATUS 0 or 1.
    const QString stateSql = QStringLiteral("select coalesce(max(STATUS), -1) from KV_LIEF_IEMPF where LIEF_MOLK=%1 and IEMPF=%2");

    kv::fb::Transaction tr(db(), "test", "tr");
    kv::SilentProgress progress;
    // All four memberships move, whatever happens to their assignments: the result counts
    // memberships, not changes to recipients.
    EXPECT_EQ(kvMolkFusion::Ausfuehren(tr, {none, gone, goneKept, active}, neu, QDate(2016, 7, 1), ie, 7, progress), 4);
    tr.commit();
    EXPECT_EQ(scalar(stateSql.arg(none).arg(ie)).toInt(), 0);      // assigned
    EXPECT_EQ(scalar(stateSql.arg(gone).arg(ie)).toInt(), -1);     // an automatic one given up is removed
    EXPECT_EQ(scalar(stateSql.arg(goneKept).arg(ie)).toInt(), 0);  // assigned again
    EXPECT_EQ(scalar(stateSql.arg(active).arg(ie)).toInt(), 0);    // as it was
    // JOB still has the 0 from the insert above, so an assignment that was already active keeps
    // its own value.
    EXPECT_EQ(scalar(QStringLiteral("select JOB from KV_LIEF_IEMPF where LIEF_MOLK=%1").arg(active)).toInt(), 0);
}

TEST_P(Merger, TheWizardChecksItsPagesAndAFailureLeavesEverythingAsBefore)
{
    const int alt = dairy(31), neu = dairy(32);
    const int a = member(alt, 301), b = member(alt, 302);
    const int late = member(alt, 303, QDate(2016, 8, 1));
    member(neu, 304);
    const int taken = member(alt, 304);
    // The state of the four memberships in one string. It is compared after the cancelled run and
    // again after the failed one.
    const QString before = membership(a) + membership(b) + membership(late) + membership(taken);
    kvAdminEntries::RegisterEntries(&db());

    // cancel on page 2 changes nothing; equal dairies and no choice are refused
    BoxRecorder boxes;
    OnNextModal<TfmErfMolkFusion>([&](QWidget *w) {
        auto *f = static_cast<TfmErfMolkFusion *>(w);
        f->memErf.Edit();
        f->memErf.FieldByName(QStringLiteral("MOLKEREI_OLD"))->SetAsInteger(alt);
        f->memErf.FieldByName(QStringLiteral("MOLKEREI_NEU"))->SetAsInteger(alt);
        // The month is entered as text here, 0716 for July 2016; the later runs set the date
        // itself.
        f->edMonat->Edit->setText(QStringLiteral("0716"));
        EXPECT_EQ(inputError([&] { f->LeaveParameter(); }), QStringLiteral("Molkerei alt muss <> Molkerei neu sein."));
        // Puts the dataset into edit state again before the correction, in case the refused
        // LeaveParameter has ended it.
        f->memErf.Edit();
        f->memErf.FieldByName(QStringLiteral("MOLKEREI_NEU"))->SetAsInteger(neu);
        keepShot(f, QStringLiteral("ErfMolkFusion_1"));
        Click(f, QStringLiteral("Weiter >"));
        ASSERT_EQ(f->lvLieferanten->topLevelItemCount(), 4);
        EXPECT_EQ(f->lCaption->text(), QStringLiteral("Wechsel zur Molkerei -> 0032"));
        QStringList texts;
        for (int i = 0; i < 4; ++i) {
            QTreeWidgetItem *item = f->lvLieferanten->topLevelItem(i);
            // Joins the supplier, the obstacle and the check state, where 2 is Qt::Checked and 0
            // is Qt::Unchecked. Suppliers without an obstacle start checked, the others unchecked
            // with the reason beside them.
            texts << item->text(1) + QLatin1Char('|') + item->text(2) + QLatin1Char('|') + QString::number(item->checkState(0));
        }
        EXPECT_EQ(texts, (QStringList{QStringLiteral("0031/000301||2"), QStringLiteral("0031/000302||2"),
                                      QStringLiteral("0031/000303|Lieferanten Anmeldedatum >= ab Monat!|0"),
                                      QStringLiteral("0031/000304|Lieferant unter der Nummer schon vorhanden!|0")}));
        // an item with obstacles cannot be checked
        f->lvLieferanten->topLevelItem(3)->setCheckState(0, Qt::Checked);
        EXPECT_EQ(f->lvLieferanten->topLevelItem(3)->checkState(0), Qt::Unchecked);
        // The two free suppliers are checked at this point, so one click on the box for all clears
        // them, and leaving the page is refused for want of a choice.
        f->cbAlle->click();
        EXPECT_TRUE(f->Gewaehlt().empty());
        EXPECT_EQ(inputError([&] { f->LeaveLieferanten(); }), QStringLiteral("Es wurde kein Lieferant ausgewählt."));
        keepShot(f, QStringLiteral("ErfMolkFusion_2"));
        Click(f, QStringLiteral("Abbrechen"));
    });
    EXPECT_EQ(kvWindowMessages::Call(TEntry::Molkereifusion), 0);
    EXPECT_EQ(membership(a) + membership(b) + membership(late) + membership(taken), before);

    // a failure in the middle of the run leaves every membership as it was
    exec(QStringLiteral("create exception KV_TEST_FUSION 'Testabbruch'"));
    // Fires for b alone, and only when it is written as active; updates of other rows pass. The
    // run has two memberships to move and fails on one, so a must be found unmoved as well.
    exec(QStringLiteral("create trigger KV_TEST_FUSION_T for KV_LIEF_MOLK before update as begin "
                        "if (new.ID = %1 and new.AKTIV = 1) then exception KV_TEST_FUSION; end").arg(b));
    OnNextModal<TfmErfMolkFusion>([&](QWidget *w) {
        auto *f = static_cast<TfmErfMolkFusion *>(w);
        f->memErf.Edit();
        f->memErf.FieldByName(QStringLiteral("MOLKEREI_OLD"))->SetAsInteger(alt);
        f->memErf.FieldByName(QStringLiteral("MOLKEREI_NEU"))->SetAsInteger(neu);
        f->edMonat->SetMonat(QDate(2016, 7, 1));
        Click(f, QStringLiteral("Weiter >"));
        Click(f, QStringLiteral("Start"));
        // A failed run leaves the wizard open with its error already shown, so the test has to
        // cancel it before Call can return 0.
        EXPECT_TRUE(f->isVisible());
        Click(f, QStringLiteral("Abbrechen"));
    });
    EXPECT_EQ(kvWindowMessages::Call(TEntry::Molkereifusion), 0);
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts[0].startsWith(QStringLiteral("Fehler bei der Molkereifusion"))) << boxes.texts[0].toStdString();
    // The text of the database exception reaches the user, after the program's own heading.
    EXPECT_TRUE(boxes.texts[0].contains(QStringLiteral("Testabbruch"))) << boxes.texts[0].toStdString();
    EXPECT_EQ(membership(a) + membership(b) + membership(late) + membership(taken), before);

    // without the trigger the two free memberships move, committed before the report
    exec(QStringLiteral("drop trigger KV_TEST_FUSION_T"));
    // The report of the last run is also a message box. With the recorder's timer stopped, the
    // handler for QMessageBox below gets it and can look at the database while it is open.
    boxes.timer.stop();
    QString report;
    OnNextModal<TfmErfMolkFusion>([&](QWidget *w) {
        auto *f = static_cast<TfmErfMolkFusion *>(w);
        f->memErf.Edit();
        f->memErf.FieldByName(QStringLiteral("MOLKEREI_OLD"))->SetAsInteger(alt);
        f->memErf.FieldByName(QStringLiteral("MOLKEREI_NEU"))->SetAsInteger(neu);
        f->edMonat->SetMonat(QDate(2016, 7, 1));
        Click(f, QStringLiteral("Weiter >"));
        // Set up inside the wizard's handler and before "Start", because that click shows the
        // report before it returns.
        OnNextModal<QMessageBox>([&](QWidget *box) {
            report = BoxText(box);
            // the moves are committed when the report shows
            EXPECT_EQ(membership(a), QStringLiteral("%1|301|2016-07-01||1").arg(neu));
            Click(box, QStringLiteral("OK"));
        });
        Click(f, QStringLiteral("Start"));
    });
    // A completed merger makes the call return 1, where the cancelled and the failed run gave 0.
    EXPECT_EQ(kvWindowMessages::Call(TEntry::Molkereifusion), 1);
    EXPECT_EQ(report, QStringLiteral("2 Lieferanten haben die Molkerei gewechselt."));
    EXPECT_EQ(membership(b), QStringLiteral("%1|302|2016-07-01||1").arg(neu));
    // Registered on 1 August 2016, after the change on 1 July, so it was not selectable and stays
    // with the old dairy.
    EXPECT_EQ(membership(late), QStringLiteral("%1|303|2016-08-01||1").arg(alt));
}

// ---- deleting a dairy's results

TEST_P(AdminWindows, DeletingResultsFromAMonthKeepsTheMonthBefore)
{
    const int d = dairy(41);
    const int m = member(d, 401);
    // The two results lie on either side of 1 March 2016, one on 20 February and one on 2 March,
    // so a deletion from March on must take exactly one.
    exec(QStringLiteral("insert into KV_UERGEBNIS (ID, LIEF_MOLK, PDATUM, JOB) values (gen_id(KV_UERGEBNIS, 1), %1, '2016-02-20', 0)").arg(m));
    exec(QStringLiteral("insert into KV_UERGEBNIS (ID, LIEF_MOLK, PDATUM, JOB) values (gen_id(KV_UERGEBNIS, 1), %1, '2016-03-02', 0)").arg(m));
    kvAdminEntries::RegisterEntries(&db());
    QStringList asked;
    OnNextModal<TfmDelMolkUErgebnisse>([&](QWidget *w) {
        auto *f = static_cast<TfmDelMolkUErgebnisse *>(w);
        EXPECT_FALSE(f->acStart->isEnabled());
        // Fixes the day the month field works from, so that reading the short entry does not
        // depend on when the test runs. "316" then means March 2016, as the date 01.03.16 in the
        // question shows.
        ChildNamed<TkvMonatEingabe>(f, "edMonat")->SetToday(QDate(2017, 4, 20));
        ChildNamed<TkvMonatEingabe>(f, "edMonat")->Edit->setText(QStringLiteral("316"));
        ChildNamed<TkvMonatEingabe>(f, "edMonat")->Edit->commitText();
        f->SetMolkerei(d);
        // Start was disabled when the window opened and is enabled now that month and dairy are
        // both given.
        EXPECT_TRUE(f->acStart->isEnabled());
        keepShot(f, QStringLiteral("DelMolkUErgebnisse"));
        {
            BoxRecorder boxes(QStringLiteral("Nein"));
            // "Nein" makes Start return false without deleting, which the count of 2 confirms. The
            // window stays open for the second try.
            EXPECT_FALSE(f->Start());
            asked = boxes.texts;
        }
        EXPECT_EQ(count(QStringLiteral("select count(*) from KV_UERGEBNIS where LIEF_MOLK=%1").arg(m)), 2);
        // The second run shows two boxes with different buttons, the question and then the closing
        // message. Each gets the answer it offers, "Ja" for the first and "OK" for the second.
        admintest::BoxAnswers boxes({QStringLiteral("Ja"), QStringLiteral("OK")});
        EXPECT_TRUE(f->Start());
        asked << boxes.texts;
        Click(f, QStringLiteral("Abbrechen"));
    });
    kvWindowMessages::Call(TEntry::DelMolkUErgebnisse);
    // One text from the refused run and two from the completed one, so index 2 is the closing
    // message.
    ASSERT_EQ(asked.size(), 3);
    EXPECT_EQ(asked[0], QStringLiteral("Sollen wirklich für Molkerei \"0041\" alle U-Ergebnisse deren P-Datum >= 01.03.16 gelöscht werden?"));
    EXPECT_EQ(asked[2], QStringLiteral("U-Ergebnisse wurden gelöscht?"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_UERGEBNIS where LIEF_MOLK=%1 and PDATUM < '2016-03-01'").arg(m)), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_UERGEBNIS where LIEF_MOLK=%1 and PDATUM >= '2016-03-01'").arg(m)), 0);
}

// ---- supplier and month

TEST_P(AdminWindows, TheSupplierMonthChoiceIsKeptForTheUser)
{
    const int d1 = dairy(51), d2 = dairy(52);
    const int m1 = member(d1, 501), m2 = member(d2, 502);
    // a stored membership that is gone opens empty with today's month
    exec(QStringLiteral("update KV_NUTZER set I_LIEF_MOLK_AUSW=999999, I_LIEF_MOLK_AUSWDATUM='2016-05-17' where ID=10"));
    {
        TfmAusw_LieferantMonat f(db(), 10);
        EXPECT_EQ(f.Lieferant(), 0);
        // The stored date of 17 May 2016 is dropped together with the missing membership. The
        // field shows the first day of the current month.
        EXPECT_EQ(ChildNamed<TkvMonatEingabe>(&f, "edMonat")->Monat(), QDate(QDate::currentDate().year(), QDate::currentDate().month(), 1));
    }
    OnNextModal<TfmAusw_LieferantMonat>([&](QWidget *w) {
        auto *f = static_cast<TfmAusw_LieferantMonat *>(w);
        // The membership determines its dairy, so that one is set along with it.
        f->SetLieferant(m1);
        EXPECT_EQ(f->Molkerei(), d1);
        // another dairy clears the supplier
        f->SetMolkerei(d2);
        EXPECT_EQ(f->Lieferant(), 0);
        // the search wizard's membership of another dairy sets that dairy and stays
        f->SetLieferantSuchen([&] { return m1; });
        f->LieferantSuchenClick();
        EXPECT_EQ(f->Lieferant(), m1);
        EXPECT_EQ(f->Molkerei(), d1);
        ChildNamed<TkvMonatEingabe>(f, "edMonat")->SetMonat(QDate(2016, 9, 1));
        keepShot(f, QStringLiteral("Ausw_LieferantMonat"));
        Click(f, QStringLiteral("OK"));
    });
    EXPECT_TRUE(fm_Ausw_LieferantMonat::Execute(db(), 10));
    EXPECT_EQ(scalar(QStringLiteral("select I_LIEF_MOLK_AUSW from KV_NUTZER where ID=10")).toInt(), m1);
    EXPECT_EQ(scalar(QStringLiteral("select I_LIEF_MOLK_AUSWDATUM from KV_NUTZER where ID=10")).toDate(), QDate(2016, 9, 1));
    {
        // A new window for the same user reads the stored choice back, so the values come from the
        // database and not from the closed window.
        TfmAusw_LieferantMonat f(db(), 10);
        EXPECT_EQ(f.Lieferant(), m1);
        EXPECT_EQ(f.Molkerei(), d1);
        EXPECT_EQ(ChildNamed<TkvMonatEingabe>(&f, "edMonat")->Monat(), QDate(2016, 9, 1));
        (void)m2;
    }
}

// Tests written with TEST_P run only for suites that are instantiated. Merger is a suite of its
// own although it derives from AdminWindows, so it needs its own line.
KV_FB_INSTANTIATE(AdminWindows);
KV_FB_INSTANTIATE(Merger);

} // namespace

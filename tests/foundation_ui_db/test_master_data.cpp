// The article editor on its master-data base, driven as a user would: a new record, a required
// field refused with the record kept, save, cancel, a duplicate key, the record checks and the
// standard actions following the dataset.
#include "windows_db.h"

#include "database/product/kvSchema.h"
#include "foundation/hvs_hash.h"
#include "platform/ui/kv_boundary.h"

#include <QAction>
#include <QPushButton>
#include <functional>

using namespace kvguitest;
using namespace kvtest;

namespace {
using MasterDataTest = WindowsDbTest;

// The cast is unchecked, so the widget passed in has to be a window derived from
// TkvMasterDataForm; the modal handlers below get a plain QWidget.
TkvMasterDataForm *form(QWidget *w)
{
    return static_cast<TkvMasterDataForm *>(w);
}
// Finds the input widget by the name of its table column, not by position. The result is a bare
// QWidget, so callers that need its text cast it to QLineEdit themselves.
QWidget *editor(QWidget *w, const char *field)
{
    return form(w)->Rows().Editor(QString::fromLatin1(field));
}
} // namespace

// The handler is registered before Execute runs, because Execute shows the window modally and
// comes back only when the handler has closed it. The handler clicks OK twice in one window: the
// first click is refused for the missing number, the second stores the record.
TEST_P(MasterDataTest, NewRecordRequiredFieldSaveAndPicture)
{
    BoxRecorder boxes;
    OnNextModal<TfmArtikel>([&](QWidget *w) {
        EXPECT_EQ(form(w)->Table().State(), dsInsert) << "key 0 opens a new record";
        TypeInto(editor(w, "BEZEICHNUNG"), QStringLiteral("Versand Brief"));
        TypeInto(editor(w, "PREIS"), QStringLiteral("1,45"));
        form(w)->btnOK()->click();
        EXPECT_TRUE(w->isVisible()) << "the number is missing";
        EXPECT_EQ(w->focusWidget(), editor(w, "NUMMER")) << "the missing field takes the focus";
        EXPECT_EQ(form(w)->Table().State(), dsInsert);
        EXPECT_EQ(form(w)->Table().FieldByName("BEZEICHNUNG")->AsString(), QStringLiteral("Versand Brief"))
            << "what was typed is kept";
        // Only the missing field is typed now. The name and price from before the refusal have to
        // be still in the record for the second OK to store all three.
        TypeInto(editor(w, "NUMMER"), QStringLiteral("MD-100"));
        // The picture is taken before the second OK, since that click ends the window.
        KeepPicture(w, QStringLiteral("master_data_artikel"));
        form(w)->btnOK()->click();
    });
    EXPECT_TRUE(TfmArtikel::Execute(db(), 0));
    // Comparing the whole list proves two things: the first OK gave this one message, and the
    // second OK gave none.
    EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("Feld 'Nummer' muss einen Wert haben")});
    EXPECT_EQ(countArtikel(QStringLiteral("MD-100")), 1);
    // The price was typed with a decimal comma, "1,45", and has to arrive in the column as the
    // number 1.45.
    EXPECT_EQ(p().scalar("select PREIS from KV_ARTIKEL where NUMMER = 'MD-100'").toDouble(), 1.45);
    EXPECT_EQ(p().scalar("select JOB from KV_ARTIKEL where NUMMER = 'MD-100'").toInt(), 0) << "the new record's default";
}

// Opens the same stored record twice, first leaving it by cancel and then by OK, and reads the
// column back from the database after each window.
TEST_P(MasterDataTest, CancelRollsBackAndOkStoresTheChangedRecord)
{
    addArtikel(QStringLiteral("MD-200"), QStringLiteral("Fax"), QStringLiteral("0.80"));
    const qint64 id = idOf(QStringLiteral("MD-200"));
    // The order of the cases matters. Cancel comes first and leaves "Fax" stored, so the OK case
    // still finds "Fax" when its window opens; the other way round the cancel case would open on
    // "Telefax".
    struct Case { bool ok; QString typed; QString stored; } cases[] = {
        {false, QStringLiteral("Telefax"), QStringLiteral("Fax")},
        {true, QStringLiteral("Telefax"), QStringLiteral("Telefax")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ok ? "OK" : "Abbrechen");
        OnNextModal<TfmArtikel>([&](QWidget *w) {
            auto *ed = qobject_cast<QLineEdit *>(editor(w, "BEZEICHNUNG"));
            EXPECT_EQ(ed->text(), QStringLiteral("Fax")) << "the stored record is shown";
            TypeInto(ed, c.typed);
            (c.ok ? form(w)->btnOK() : form(w)->btnAbbrechen())->click();
        });
        // Execute reports whether the window stored something: false after cancel, true after OK.
        EXPECT_EQ(TfmArtikel::Execute(db(), id), c.ok);
        EXPECT_EQ(p().scalar(QStringLiteral("select BEZEICHNUNG from KV_ARTIKEL where ID = %1").arg(id)).toString(), c.stored);
        // OK has changed the stored name, so a case after it could no longer meet the "Fax"
        // expected on opening. New cases belong before the OK row.
        if (c.ok)
            break;
    }
    EXPECT_EQ(countArtikel(QStringLiteral("MD-200")), 1) << "edited, not inserted again";
}

// Two refusals follow each other on one unsaved record. The price -1 fails the record check first;
// with the price set to 2 the check passes and the existing number MD-300 is what stops the save.
TEST_P(MasterDataTest, DuplicateKeyAndRecordCheckKeepTheRecordAsTyped)
{
    addArtikel(QStringLiteral("MD-300"), QStringLiteral("Brief"), QStringLiteral("0.70"));
    BoxRecorder boxes;
    OnNextModal<TfmArtikel>([&](QWidget *w) {
        TypeInto(editor(w, "NUMMER"), QStringLiteral("MD-300"));
        TypeInto(editor(w, "BEZEICHNUNG"), QStringLiteral("Doppelt"));
        TypeInto(editor(w, "PREIS"), QStringLiteral("-1"));
        form(w)->btnOK()->click();
        EXPECT_TRUE(w->isVisible());
        TypeInto(editor(w, "PREIS"), QStringLiteral("2"));
        form(w)->btnOK()->click();
        EXPECT_TRUE(w->isVisible()) << "the number exists already";
        // Even after the refusal for the duplicate number the dataset is still inserting, so the
        // user could correct the number and try again.
        EXPECT_EQ(form(w)->Table().State(), dsInsert);
        EXPECT_EQ(qobject_cast<QLineEdit *>(editor(w, "BEZEICHNUNG"))->text(), QStringLiteral("Doppelt"));
        // The record can't be stored with this number, so the handler has to cancel; otherwise the
        // modal window would stay open and Execute would not return.
        form(w)->btnAbbrechen()->click();
    });
    EXPECT_FALSE(TfmArtikel::Execute(db(), 0));
    // The order of the texts shows that the negative price was reported before the duplicate
    // number, and that each OK gave one message.
    EXPECT_EQ(boxes.texts, QStringList({QStringLiteral("Der Preis darf nicht negativ sein"),
                                        QStringLiteral("Dieser Satz ist schon vorhanden")}));
    // The article that was there first keeps its name; nothing of "Doppelt" reached its row.
    EXPECT_EQ(p().scalar("select BEZEICHNUNG from KV_ARTIKEL where NUMMER = 'MD-300'").toString(), QStringLiteral("Brief"));
}

// Walks one window through new, saved, new again, cancelled and deleted, and compares the four
// actions after each step up to the delete. The recorder is given "Ja" as the answer to the
// question that the delete asks.
TEST_P(MasterDataTest, StandardActionsFollowTheDatasetState)
{
    BoxRecorder boxes(QStringLiteral("Ja"));
    OnNextModal<TfmArtikel>([&](QWidget *w) {
        TkvMasterDataForm *f = form(w);
        // The order new, save, cancel, delete is the order of the braces in each expect call, so
        // {false, true, true, false} means that only save and cancel are enabled.
        struct State { bool nw, save, cancel, del; };
        auto state = [&] {
            // Pending events run first, so that updates of the actions still waiting in the queue
            // are done before their enabled flags are read.
            QApplication::processEvents();
            return State{f->actNew()->isEnabled(), f->actSave()->isEnabled(), f->actCancel()->isEnabled(),
                         f->actDelete()->isEnabled()};
        };
        auto expect = [&](State want, const char *when) {
            const State s = state();
            EXPECT_EQ(s.nw, want.nw) << when;
            EXPECT_EQ(s.save, want.save) << when;
            EXPECT_EQ(s.cancel, want.cancel) << when;
            EXPECT_EQ(s.del, want.del) << when;
        };
        expect({false, true, true, false}, "a new record");
        TypeInto(editor(w, "NUMMER"), QStringLiteral("MD-400"));
        // Only the number has been typed, and that is enough for a save: name and price are not
        // needed here.
        f->actSave()->trigger();
        EXPECT_EQ(countArtikel(QStringLiteral("MD-400")), 1) << "saved and committed while the window stays";
        expect({true, false, false, true}, "a stored record");
        f->actNew()->trigger();
        expect({false, true, true, false}, "the next new record");
        TypeInto(editor(w, "NUMMER"), QStringLiteral("MD-401"));
        // Cancelling the second new record drops MD-401 but doesn't close the window, unlike the
        // cancel button in the other tests.
        f->actCancel()->trigger();
        expect({true, false, false, true}, "discarded: back on the stored record");
        EXPECT_EQ(qobject_cast<QLineEdit *>(editor(w, "NUMMER"))->text(), QStringLiteral("MD-400"));
        // The handler ends here without clicking OK or cancel: the delete itself has to close the
        // window.
        f->actDelete()->trigger();
    });
    // True although the article is gone in the end, because the window did commit its work.
    EXPECT_TRUE(TfmArtikel::Execute(db(), 0));
    EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("Datensatz löschen?")});
    EXPECT_EQ(countArtikel(QStringLiteral("MD-400")), 0) << "deleted after the question";
    EXPECT_EQ(countArtikel(QStringLiteral("MD-401")), 0);
}

// A delete commits the window's transaction like OK does: the window says so (Committed), and
// "Nein" deletes nothing.
TEST_P(MasterDataTest, ADeleteAsksAndCountsAsCommitted)
{
    addArtikel(QStringLiteral("MD-500"), QStringLiteral("Fax"), QStringLiteral("0.3"));
    const qint64 id = idOf(QStringLiteral("MD-500"));
    // "Nein" has to come first, since the "Ja" round removes the row that both rounds open.
    for (const bool yes : {false, true}) {
        BoxRecorder boxes(yes ? QStringLiteral("Ja") : QStringLiteral("Nein"));
        // Filled inside the handler, because the window can be asked only while Execute is still
        // running.
        bool committed = false;
        OnNextModal<TfmArtikel>([&](QWidget *w) {
            kvui::Guarded([&] { form(w)->DeleteRecord(); });
            committed = form(w)->Committed();
            // A window still open after the answer has to be closed here, or Execute would not
            // return.
            if (w->isVisible())
                form(w)->btnAbbrechen()->click();
        });
        EXPECT_EQ(TfmArtikel::Execute(db(), id), yes);
        EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("Datensatz löschen?")});
        EXPECT_EQ(committed, yes);
        EXPECT_EQ(countArtikel(QStringLiteral("MD-500")), yes ? 0 : 1);
    }
}

namespace {
// The users' table has column defaults (registration date, rights, password); the window sets
// what the case asks for when a record is begun.
class TfmNutzerStamm : public TkvMasterDataFormOf<ThvsFIBExTable> {
public:
    // Static, because the constructor hands it to the base class before any ordinary member of
    // this class exists. Only two columns are listed; the others get their values from InitRecord
    // or from the column defaults.
    static inline const kvui::TkvFieldTable Fields = {
        {.FieldName = "SIGNUM", .Caption = "Signum", .Size = 3, .Required = true},
        {.FieldName = "NAME", .Caption = "Name"},
    };
    // Optional extra values for a new record. It is set after construction, so it has to be in
    // place before OpenRecord or InsertRecord begins the record.
    std::function<void(TDataSet &)> Init;
    explicit TfmNutzerStamm(kv::fb::Database &db)
        : TkvMasterDataFormOf(db, {.Table = "KV_NUTZER", .Key = "ID", .Generator = "KV_ID"}, Fields)
    {
    }

protected:
    // JOB is set first and Init runs last, so a case could also replace that value. Init is tested
    // before the call because calling an empty std::function throws, and the cases with nullptr
    // leave it empty.
    void InitRecord(TDataSet &t) override
    {
        t.FieldByName(QStringLiteral("JOB"))->SetAsInteger(0);
        if (Init)
            Init(t);
    }
};
} // namespace

TEST_P(MasterDataTest, ANewRecordKeepsTheColumnDefaultsItDoesNotSet)
{
    // Asked of the database and not of the test's own clock, because the date it is compared with
    // is one the database fills in as a default.
    const QDate today = p().scalar("select current_date from rdb$database").toDate();
    struct Case {
        const char *signum;
        bool typed; // through the editors and "Speichern", else InsertRecord
        std::function<void(TDataSet &)> init;
        QDate anmeldung;
        int rechte;
    } cases[] = {
        {"DA", true, nullptr, today, 3},
        {"DB", false, nullptr, today, 3},
        // values the window sets win over the defaults, a cleared one stays empty
        {"DC", true, [](TDataSet &t) { t.FieldByName(QStringLiteral("ANMELDUNG"))->Clear(); }, QDate(), 3},
        {"DD", false, [](TDataSet &t) { t.FieldByName(QStringLiteral("RECHTE"))->SetAsInteger(1); }, today, 1},
    };
    for (const Case &c : cases) {
        // The engine's enum value is appended to the case's two letters. With a one-digit value
        // the result has three characters, just the size the field table gives for SIGNUM.
        const QString signum = QString::fromLatin1(c.signum) + QString::number(int(GetParam()));
        SCOPED_TRACE(signum.toStdString());
        BoxRecorder boxes;
        TfmNutzerStamm f(db());
        f.Init = c.init;
        if (c.typed) {
            // Key 0 begins a new record, as it does through Execute, but here without showing the
            // window modally.
            f.OpenRecord(0);
            TypeInto(editor(&f, "SIGNUM"), signum);
            TypeInto(editor(&f, "NAME"), QStringLiteral("Stamm"));
            f.actSave()->trigger();
        } else {
            f.InsertRecord([&](TDataSet &t) { t.FieldByName(QStringLiteral("SIGNUM"))->SetAsString(signum); });
            // The typed path saves through its action; this one commits the form's own transaction
            // by hand before the row is read back through p().
            f.Tr().commit();
        }
        EXPECT_EQ(boxes.texts, QStringList{});
        const QString row = QStringLiteral(" from KV_NUTZER where SIGNUM = '%1'").arg(signum);
        // Stops the test when the row is missing, since the reads below would then compare empty
        // values.
        ASSERT_EQ(p().count(QStringLiteral("select count(*)") + row), 1);
        // For the cleared date the column is NULL, which toDate turns into an invalid QDate, equal
        // to the QDate() of that case.
        EXPECT_EQ(p().scalar(QStringLiteral("select ANMELDUNG") + row).toDate(), c.anmeldung);
        EXPECT_EQ(p().scalar(QStringLiteral("select RECHTE") + row).toInt(), c.rechte);
        EXPECT_EQ(p().scalar(QStringLiteral("select PASSWORT") + row).toInt(), hvs_hash::HashString(kvSchema::StandardPassword()));
        // the record shows what was stored
        EXPECT_EQ(f.CurrentId(), p().scalar(QStringLiteral("select ID") + row).toLongLong());
        // The form never typed these values, so the dataset has to have taken over what the
        // database filled in, not just what was entered.
        EXPECT_EQ(f.Table().FieldByName(QStringLiteral("ANMELDUNG"))->AsDate(), c.anmeldung);
        EXPECT_EQ(f.Table().FieldByName(QStringLiteral("RECHTE"))->AsInteger(), c.rechte);
    }
}

KV_FB_INSTANTIATE(MasterDataTest);

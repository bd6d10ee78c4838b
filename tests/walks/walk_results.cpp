// The results' and ratings' road: "U-Ergebnisse" on a supplier typed by its number and a typed
// month, a new result typed field by field with German decimal commas and saved with OK, its list
// tab and month buttons clicked; "Freigabeproben" on a stopped supplier, a release sample typed and
// added, the release answered; "Notifizierung bearbeiten" on a supplier picked from the search
// list, a state picked from its drop-down; butyric acid typed sample by sample into a tour's group
// entry; "Bewertung durchführen" on a typed dairy and month.
#include "walk_look.h"

#include "database/product/kvConstPWert.h"
#include "foundation/kvWindowMessages.h"
#include "lab/rating/ui/fm_AuswBewertung.h"
#include "lab/rating/ui/fm_ErfBewStatus.h"
#include "lab/rating/ui/fm_ErfFProben.h"
#include "lab/results/ui/fm_ErfUErgebnis.h"
#include "lab/results/ui/fm_ErfUErgebnis_Gr.h"
#include "lab/results/ui/fm_UErgBearb.h"
#include "platform/ui/kv_grid.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>

using namespace walk;
using kvWindowMessages::TEntry;

namespace results_walk {

// A part of a window by the name it was built with (on the window thread); the walk stops when the
// window has none.
template <class T>
T *part(QWidget *window, const char *name)
{
    // findChild searches the whole tree below the window and matches class and name together, so
    // the right name asked for as the wrong T also counts as none. The window itself must not be
    // null here; the walks assert that it opened before they ask for its parts.
    return Need(window->findChild<T *>(QString::fromLatin1(name)), name);
}

// Each walk seeds its rows through exec before Run starts, works the windows inside Run, and reads
// the database back only after it. The helpers use fixed IDs, so what a walk looks for can be
// worked out from the number it passed to member.
class ResultsWalk : public WalkTest {
protected:
    // The federal state's means the rating reads and the laboratory's notification levels.
    void ratingSettings()
    {
        // The three tables hang together: address 1 gets LAND 9, the KV_BLAND row 900 carries the
        // same LAND, and both KV_BLAND_MW rows point to 900. Changing one of these numbers alone
        // breaks the chain. The rows have fixed IDs, so a walk calls this once.
        exec(QStringLiteral("update KV_ADRESSE set LAND=9 where ID=1"));
        exec(QStringLiteral("insert into KV_BLAND(ID,LAND,MW_NACH_SPERRE,JOB) values(900,9,0,0)"));
        exec(QStringLiteral("insert into KV_BLAND_MW(ID,BLAND,ART,MW,ANZ_PROBEN,ANZ_MON,BESSERSTELLUNG,JOB) values(901,900,5,2,0,3,0,0)"));
        exec(QStringLiteral("insert into KV_BLAND_MW(ID,BLAND,ART,MW,ANZ_PROBEN,ANZ_MON,BESSERSTELLUNG,JOB) values(902,900,6,2,0,3,0,0)"));
        exec(QStringLiteral("update KV_LABOR set ZZ_NOTI=400, KZ_NOTI=100 where ID=1"));
    }
    // Dairy 77 with the membership of supplier number 100 + nr (its ID 5000 + nr).
    int member(int nr)
    {
        // The dairy is inserted by the first call only. A walk may therefore call member several
        // times, as with 5 and 6, and gets one dairy with several suppliers; nr has to differ each
        // time, since the IDs come from it.
        if (count(QStringLiteral("select count(*) from KV_MOLKEREI where ID=3077")) == 0) {
            exec(QStringLiteral("insert into KV_ADRESSE(ID,KURZ,NAME1,ORT,JOB) values(3077,'Molkerei 77','Meierei Nord','Husum',0)"));
            exec(QStringLiteral("insert into KV_MOLKEREI(ID,NUMMER,AKTIV,ANMELDUNG,JOB) values(3077,77,1,'2010-01-01',0)"));
            // fat, protein, cells and germs are taken over: their values are typed
            TakeOverKinds([this](const QString &q) { exec(q); }, [this](const QString &q) { return count(q); }, 3077, 9071, {1, 2, 5, 7});
        }
        // For nr 6 this gives 4006 for the address and the supplier, which share one ID, and 5006
        // for the membership. The dairy does the same with 3077 in KV_ADRESSE and KV_MOLKEREI.
        const int l = 4000 + nr, lm = 5000 + nr;
        // KURZ becomes "Hof 6" and NAME1 "Hof Ahrens 6", as arg fills both places of %2. The walks
        // tell them apart: the search list is asked for the short form, the address box for the
        // long one, and neither text contains the other.
        exec(QStringLiteral("insert into KV_ADRESSE(ID,KURZ,NAME1,STRASSE,PLZ,ORT,JOB) values(%1,'Hof %2','Hof Ahrens %2','Dorfstr. 4','25821','Bredstedt',0)")
                 .arg(l).arg(nr));
        exec(QStringLiteral("insert into KV_LIEFERANT(ID,ANMELDUNG,MOLKEREI,JOB) values(%1,'2010-01-01',3077,0)").arg(l));
        // NUMMER is what a walk types into "Lieferant": 100 + 6 gives 106. It is stored with the
        // membership, not with the supplier.
        exec(QStringLiteral("insert into KV_LIEF_MOLK(ID,MOLKEREI,LIEFERANT,NUMMER,ANMELDUNG,AKTIV,JOB) values(%1,3077,%2,%3,'2010-01-01',1,0)")
                 .arg(lm).arg(l).arg(100 + nr));
        // The membership's ID is handed back, not the supplier's, because results, ratings and
        // stops refer to LIEF_MOLK. The windows' Lieferant() is compared with this ID too: 5001,
        // not 4001.
        return lm;
    }
    // Two March 2024 results of the membership: fat 4,0 and 4,1, cells 200 and 250.
    void marchResults(int lm, int nr)
    {
        // With nr 1 the results are 9010 and 9011, with nr 2 they are 9020 and 9021, so two
        // members' results do not collide. The barcode shares the result's ID and its number is
        // 40000000 more, such as 40009010; it goes in first because the result refers to it.
        for (int i = 0; i < 2; ++i) {
            const int u = 9000 + nr * 10 + i;
            exec(QStringLiteral("insert into KV_BARCODE(ID,NUMMER,JOB) values(%1,'%2',0)").arg(u).arg(40000000 + u));
            exec(QStringLiteral("insert into KV_UERGEBNIS(ID,LIEF_MOLK,PDATUM,BARCODE,P_BKZ,P_BGR,MMENGE,JOB) values(%1,%2,'2024-03-%3 06:30',%1,1,1,1200,0)")
                     .arg(u).arg(lm).arg(10 + i * 10));
            // The sample days are 10 and 20 March and the examination follows a day later, on the
            // 11th and 21st. The value's ID is the result's with the kind appended, 90101 for the
            // fat of 9010. Dividing by 10.0 keeps the fraction, and arg writes a double with a
            // point whatever the locale, as SQL needs it: 4 and 4.1.
            exec(QStringLiteral("insert into KV_UERG_AWERTE(ID,UERGEBNIS,UDATUM,ART,WERT,BKZ,BGR,JOB) values(%1,%2,'2024-03-%3',1,%4,1,1,0)")
                     .arg(u * 10 + 1).arg(u).arg(11 + i * 10).arg(4.0 + i / 10.0));
            // The cells are kind 5, which gives the ID 90105 beside the fat's 90101, and the
            // values 200 and 250.
            exec(QStringLiteral("insert into KV_UERG_AWERTE(ID,UERGEBNIS,UDATUM,ART,WERT,BKZ,BGR,JOB) values(%1,%2,'2024-03-%3',5,%4,1,1,0)")
                     .arg(u * 10 + 5).arg(u).arg(11 + i * 10).arg(200 + i * 50));
        }
    }
};

// ---- what the walks look at, on the window thread ------------------------------------------

// The edit of the window by object name (the box's own line edit for a search box).
QString editText(QWidget *window, const char *name)
{
    QWidget *e = window ? window->findChild<QWidget *>(QString::fromLatin1(name)) : nullptr;
    return e ? ShownText(e) : QStringLiteral("<no %1>").arg(QString::fromLatin1(name));
}

// Finds the field by the caption a person reads, not by its object name. A caption the window
// lacks gives an empty rectangle and no failure here; the caller's ASSERT on the click has to
// report it.
QRect fieldRect(QWidget *window, const QString &caption)
{
    QWidget *f = FieldOf(window, caption);
    return f ? ScreenRect(f) : QRect();
}

// The cell of the open list whose text contains the text (scrolled into sight).
QRect listCell(const QString &text)
{
    // A part of the cell's text is enough, so the text has to be distinctive within the list: "Hof
    // 6" would fit "Hof 60" as well. An empty rectangle means no such cell, which the walks use as
    // the sign that the list is not there yet.
    return OpenListCell([&text](const QString &s) { return s.contains(text); });
}

// The field of the grid's cell with the cursor.
QString cursorField(kvui::TkvGrid *g)
{
    // The grid has two views, the scrolling one and the fixed one, and the cursor may be in
    // either. Focus is required here, so a cell that is merely still current in a view the
    // keyboard has left does not count.
    for (QTableView *v : {g->View(), g->FixedView()})
        if (v->hasFocus() && v->currentIndex().isValid())
            return g->Model()->Columns().value(v->currentIndex().column()).FieldName;
    // A readable text instead of an empty string, so that a failed comparison shows at once that
    // the cursor was nowhere in the grid.
    return QStringLiteral("<no cell has the cursor>");
}

// The dataset row of the grid's cell with the cursor.
int cursorRow(kvui::TkvGrid *g)
{
    // Unlike cursorField this does not ask for focus: the first view with a current cell decides.
    // The view's row is translated by the group model into the dataset's row, so the number
    // compared is the sample's place in the data and not its place on the screen.
    for (QTableView *v : {g->View(), g->FixedView()})
        if (v->currentIndex().isValid())
            return g->GroupModel()->SourceRow(v->currentIndex().row());
    return -1;
}

// ---- the walks -------------------------------------------------------------------------------

TEST_P(ResultsWalk, ANewResultIsTypedIntoItsFieldsForTheSupplierAndMonthTyped)
{
    ratingSettings();
    // The membership is 5001 and its number 101; both turn up again below, the number typed and
    // the ID expected.
    const int lm = member(1);
    marchResults(lm, 1);
    Run([&](Walker &w) {
        w.Post([] { kvWindowMessages::Call(TEntry::EditUErgebnis); });
        // A QPointer becomes null when the window is deleted. The lambdas copy it, so the later
        // question whether the window is gone does not work with a dangling pointer.
        const QPointer<TfmErfUErgebnis> u = w.WaitForWindow<TfmErfUErgebnis>(QStringLiteral("U-Ergebnisse"));
        // An ASSERT inside the script leaves only this lambda. The database checks after Run are
        // still carried out, so a walk that stops early also reports what was not saved.
        ASSERT_FALSE(u.isNull()) << "U-Ergebnisse opens";
        w.Settle(100);
        // the supplier by its number in the search box, Tab on to the month
        ASSERT_TRUE(w.Click([u] { return fieldRect(u, QStringLiteral("Lieferant")); })) << "the field Lieferant";
        w.Type(QStringLiteral("101"));
        w.Tab();
        w.Settle(60);
        w.Shot(QStringLiteral("results_supplier_typed"));
        // The number typed is turned into the membership behind it, 101 into 5001. It is waited
        // for, since the window need not have taken it at the moment the Tab is sent.
        EXPECT_TRUE(w.WaitUntil([u] { return u->Lieferant() == 5001; }, 2000)) << "the supplier is taken: " << whereAmI();
        EXPECT_TRUE(w.Gui([u] { return part<QPlainTextEdit>(u, "mAnschrift")->toPlainText(); }).contains(QStringLiteral("Hof Ahrens 1")))
            << w.Gui([u] { return part<QPlainTextEdit>(u, "mAnschrift")->toPlainText(); }).toStdString();
        EXPECT_EQ(w.Gui([u] { return u->Molkerei(); }), 3077) << "the supplier's dairy follows";
        // tabTo gives back a text about the way it took, which goes into the failure message.
        // Whether the cursor really arrived is decided by the check of the caption that follows,
        // so the two belong together.
        const QString toMonth = tabTo(w, QStringLiteral("Monat"), 4);
        ASSERT_EQ(w.Gui([] { return FocusCaption(); }), QStringLiteral("Monat")) << "Tab reaches Monat: " << toMonth.toStdString();
        w.Type(QStringLiteral("03/24"));
        w.Return();
        // The outcome is kept and asserted only after the picture is taken; an ASSERT right here
        // would leave the script without a shot of what the window showed. The same order is used
        // for the other lists and months waited for.
        const bool listed = w.WaitUntil([u] { return part<kvui::TkvGrid>(u, "grUErg")->DataSource()->DataSet()->RecordCount() == 2; }, 3000);
        w.Settle(60);
        w.Shot(QStringLiteral("results_overview"));
        ASSERT_TRUE(listed) << "the month's results are listed: " << w.Gui([u] { return part<kvui::TkvGrid>(u, "grUErg")->DataSource()->DataSet()->RecordCount(); }) << " " << whereAmI();

        // a new result: the button, then the fields as the cursor goes
        ASSERT_TRUE(w.Click([u] { return ButtonRect(u, QStringLiteral("neues U-Ergebnis")); })) << "neues U-Ergebnis";
        const QPointer<TfmUergBearb> ed = w.WaitForWindow<TfmUergBearb>();
        ASSERT_FALSE(ed.isNull()) << "the editor opens";
        w.Settle(100);
        w.Shot(QStringLiteral("results_new"));
        // the cursor waits in P-Datum; each field typed, Tab to the next one a person fills
        EXPECT_EQ(w.Gui([] { return FocusCaption(); }), QStringLiteral("P-Datum")) << "the cursor starts in " << whereAmI();
        // The captions of the two values are fetched from the program instead of written out. The
        // numbers 1 and 2 are the kinds (ART) under which the database checks below look for the
        // fat and the protein.
        const QString fat = w.Gui([] { return kvConstPWert::PWertText(1, true); });
        const QString protein = w.Gui([] { return kvConstPWert::PWertText(2, true); });
        // The order is the order of the Tabs: tabTo gets only three steps for each field, so an
        // entry moved elsewhere in this list may no longer be reached. The barcode differs from
        // the two seeded ones, 40009010 and 40009011, which is what brings up the question.
        const std::pair<QString, QString> typed[] = {{QStringLiteral("P-Datum"), QStringLiteral("25.03.24")},
                                                     {QStringLiteral("P-Zeit"), QStringLiteral("06:45")},
                                                     {QStringLiteral("U-Datum"), QStringLiteral("26.03.24")},
                                                     {QStringLiteral("Barcode"), QStringLiteral("40009099")},
                                                     {QStringLiteral("M-Menge"), QStringLiteral("1250")},
                                                     {fat, QStringLiteral("3,95")},
                                                     {protein, QStringLiteral("3,41")}};
        for (const auto &[caption, text] : typed) {
            // The question belongs to the barcode but is handled in the round of M-Menge, because
            // it comes only when the barcode field is left. The Tab here leaves it, and tabTo
            // below carries on from wherever the answered question puts the cursor.
            if (caption == QLatin1String("M-Menge")) {
                // the barcode typed is new: the question is answered Ja by keys
                w.Tab();
                ASSERT_TRUE(w.WaitUntil([] { return ShownBox() != nullptr; }, 2000)) << "the barcode question: " << whereAmI();
                w.Settle(60);
                w.Shot(QStringLiteral("results_barcode_question"));
                EXPECT_EQ(w.Gui([] { return Need(ShownBox(), "a message box")->text(); }), QStringLiteral("Barcode ist noch nicht vorhanden, soll er angelegt werden?"));
                // Remembered for the failure message: after the Tabs nobody could tell any more
                // which button the question had opened on.
                const QString onOpen = w.Gui([] { return focusText(); });
                for (int i = 0; i < 3 && w.Gui([] { return focusText(); }) != QLatin1String("Ja"); ++i)
                    w.Tab();
                // Return presses the button with the focus. Without this check a question still
                // standing on another button would be answered differently, and the walk would
                // fail much later with a missing barcode.
                ASSERT_EQ(w.Gui([] { return focusText(); }), QStringLiteral("Ja")) << "the question opens on " << onOpen.toStdString();
                w.Return();
                // The next keys go to whichever window is active, so typing may go on only when
                // the box is closed and the editor is active again.
                ASSERT_TRUE(w.WaitUntil([ed] { return ShownBox() == nullptr && QApplication::activeWindow() == ed; }, 2000));
                w.Settle(60);
                w.Shot(QStringLiteral("results_barcode_answered"));
            }
            const QString passed = tabTo(w, caption, 3);
            ASSERT_EQ(w.Gui([] { return FocusCaption(); }), caption) << "Tab reaches " << caption.toStdString() << ": " << passed.toStdString();
            w.Type(text);
        }
        w.Shot(QStringLiteral("results_new_typed"));
        // Looked at before OK, so that a value lost while typing can be told from a value lost
        // while saving.
        EXPECT_EQ(w.Gui([ed, fat] { return ShownText(FieldOf(ed, fat)); }), QStringLiteral("3,95"));
        EXPECT_EQ(w.Gui([ed] { return ShownText(FieldOf(ed, QStringLiteral("P-Zeit"))); }), QStringLiteral("06:45"));
        ASSERT_TRUE(w.Click([ed] { return ButtonRect(ed, QStringLiteral("OK")); })) << "OK";
        w.Settle(100);
        // No message is expected after OK. One that comes is recorded as a failure with its text
        // and then answered with Return, since an open box would keep the steps after it from
        // reaching their windows.
        if (w.Gui([] { return ShownBox() != nullptr; })) {
            w.Shot(QStringLiteral("results_new_message"));
            ADD_FAILURE() << "a message: " << w.Gui([] { return Need(ShownBox(), "a message box")->text(); }).toStdString();
            w.Return();
        }
        EXPECT_TRUE(w.WaitUntil([ed] { return gone(ed); }, 5000)) << "OK closes the editor";
        // Two seeded results and the one typed make three.
        EXPECT_TRUE(w.WaitUntil([u] { return part<kvui::TkvGrid>(u, "grUErg")->DataSource()->DataSet()->RecordCount() == 3; }, 5000)) << "the new result is listed";
        w.Shot(QStringLiteral("results_saved"));
        // Every row is searched, so the place of the new result in the list does not matter. The
        // text the cell displays is compared, hence the decimal comma; the seeded fats are 4,0 and
        // 4,1, so "3,95" can only be the typed one.
        EXPECT_TRUE(w.Gui([u] {
            for (int r = 0; r < part<kvui::TkvGrid>(u, "grUErg")->Model()->rowCount(); ++r)
                if (part<kvui::TkvGrid>(u, "grUErg")->IndexOf(r, part<kvui::TkvGrid>(u, "grUErg")->Model()->ColumnOfField(QStringLiteral("FETT"))).data().toString().trimmed() == QLatin1String("3,95"))
                    return true;
            return false;
        })) << "the grid shows the fat typed";
        // the list "Keime" by its tab on the right: the germs shown, the fat not
        const auto shown = [u](const char *field) {
            // Two ways of not being shown are covered: the model has no such column at all, or it
            // has one whose cell in the first row takes up no place on the screen.
            const int c = part<kvui::TkvGrid>(u, "grUErg")->Model()->ColumnOfField(QLatin1String(field));
            return c >= 0 && !gridCell(part<kvui::TkvGrid>(u, "grUErg"), 0, QLatin1String(field)).isEmpty();
        };
        ASSERT_TRUE(ClickTab(w, u, QStringLiteral("Keime"))) << "the tab Keime";
        w.Settle(60);
        w.Shot(QStringLiteral("results_keime"));
        EXPECT_TRUE(w.Gui([shown] { return shown("KEIME") && !shown("FETT"); })) << "Keime shows the germs without the fat";
        ASSERT_TRUE(ClickTab(w, u, QStringLiteral("Alle")));
        // a month back and forth with the buttons beside it
        ASSERT_TRUE(w.Click([u] { return ButtonRect(u, QStringLiteral("<")); })) << "<";
        // Month and row count are asked in one condition, so a moment in which only one of them
        // has changed does not pass. Monat() is the first day of the month, 1 February 2024, and
        // the supplier has no result in that month.
        EXPECT_TRUE(w.WaitUntil([u] { return u->Monat() == QDate(2024, 2, 1) && part<kvui::TkvGrid>(u, "grUErg")->DataSource()->DataSet()->RecordCount() == 0; }, 2000))
            << "February has no results";
        // The field shows the month in the short form in which it was typed, while the window
        // keeps a date.
        EXPECT_EQ(w.Gui([u] { return ShownText(FieldOf(u, QStringLiteral("Monat"))); }), QStringLiteral("02/24"));
        ASSERT_TRUE(w.Click([u] { return ButtonRect(u, QStringLiteral(">")); })) << ">";
        EXPECT_TRUE(w.WaitUntil([u] { return u->Monat() == QDate(2024, 3, 1) && part<kvui::TkvGrid>(u, "grUErg")->DataSource()->DataSet()->RecordCount() == 3; }, 2000))
            << "March again with the new result";
        ASSERT_TRUE(w.Click([u] { return ButtonRect(u, QStringLiteral("Beenden")); })) << "Beenden";
        EXPECT_TRUE(w.WaitUntil([u] { return gone(u); }, 3000));
    });
    // A template used for both kinds: %1 takes the membership and %2 the kind. PDATUM carries the
    // time 06:45, so it is cast to a date before it is compared with the day.
    const QString value = QStringLiteral("select W.WERT from KV_UERG_AWERTE W join KV_UERGEBNIS U on U.ID=W.UERGEBNIS "
                                         "where U.LIEF_MOLK=%1 and cast(U.PDATUM as date)='2024-03-25' and W.ART=%2");
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_UERGEBNIS where LIEF_MOLK=%1").arg(lm)), 3);
    EXPECT_DOUBLE_EQ(scalar(value.arg(lm).arg(1)).toDouble(), 3.95) << "the fat typed";
    EXPECT_DOUBLE_EQ(scalar(value.arg(lm).arg(2)).toDouble(), 3.41) << "the protein typed after Tab";
    // Exactly the fat and the protein were typed. If the cursor had put a number into the cells or
    // the germs as well, this would count 3 even though the two checks above pass.
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_UERG_AWERTE W join KV_UERGEBNIS U on U.ID=W.UERGEBNIS "
                                   "where U.LIEF_MOLK=%1 and cast(U.PDATUM as date)='2024-03-25'").arg(lm)), 2)
        << "nothing landed in another value";
    // Joining by the barcode's number proves several things at once: answering Ja created the
    // barcode, the new result refers to it, and the separately typed date and time were put
    // together into one moment.
    EXPECT_EQ(scalar(QStringLiteral("select U.PDATUM from KV_UERGEBNIS U join KV_BARCODE B on B.ID=U.BARCODE "
                                    "where U.LIEF_MOLK=%1 and B.NUMMER='40009099'").arg(lm)).toDateTime(),
              QDateTime(QDate(2024, 3, 25), QTime(6, 45)))
        << "the time and barcode typed belong to the new result";
    // The bound leaves out the seeded results of 10 and 20 March, whose quantity is 1200, so only
    // the typed result is read.
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("select MMENGE from KV_UERGEBNIS where LIEF_MOLK=%1 and PDATUM>='2024-03-25'").arg(lm)).toDouble(), 1250);
    // The examination date is kept with each value and not with the result, so it is read from the
    // fat's row.
    EXPECT_EQ(scalar(QStringLiteral("select UDATUM from KV_UERG_AWERTE W join KV_UERGEBNIS U on U.ID=W.UERGEBNIS "
                                    "where U.LIEF_MOLK=%1 and cast(U.PDATUM as date)='2024-03-25' and W.ART=1").arg(lm)).toDate(),
              QDate(2024, 3, 26));
}

TEST_P(ResultsWalk, AReleaseSampleTypedForTheStoppedSupplierReleasesItsStop)
{
    ratingSettings();
    // the levels' texts are the database's keys
    Reorganise();
    // Supplier number 104, membership 5004.
    const int lm = member(4);
    // a stop of cells and germs (levels 12 and 1) from 6 March 2017, rated in February
    exec(QStringLiteral("insert into KV_BEWERTUNG(ID,BDATUM,LIEF_MOLK,N_ZZ,N_KZ,BEW_STATUS,JOB) values(7004,'2017-02-01',%1,12,1,2,0)").arg(lm));
    // FREIGABE is not filled in, so the stop is still open and the walk's release is the only
    // thing that can set it. The label below shows PART 96 as "ZZ/KZ"; in the notification walk a
    // stop for the cells alone has 32.
    exec(QStringLiteral("insert into KV_LIEF_SPERRE(ID,LIEF_MOLK,BEW_MONAT,PART,SPERRE,JOB) values(6004,%1,'2017-02-01',96,'2017-03-06',0)").arg(lm));
    exec(QStringLiteral("insert into KV_UERGEBNIS(ID,LIEF_MOLK,PDATUM,P_BKZ,JOB) values(9401,%1,'2017-03-03',1,0)").arg(lm));
    exec(QStringLiteral("insert into KV_UERG_AWERTE(ID,UERGEBNIS,ART,WERT,BKZ,BGR,JOB) values(9401,9401,5,250,1,0,0)"));
    // Lives outside the script, so that the texts gathered there can be checked after Run has
    // ended.
    QStringList messages;
    Run([&](Walker &w) {
        w.Post([] { kvWindowMessages::Call(TEntry::Freigabeproben, 0, 0); });
        const QPointer<TfmErfFProben> f = w.WaitForWindow<TfmErfFProben>(QStringLiteral("Freigabeproben"));
        ASSERT_FALSE(f.isNull()) << "Freigabeproben opens";
        w.Settle(100);
        ASSERT_TRUE(w.Click([f] { return fieldRect(f, QStringLiteral("Lieferant")); })) << "the field Lieferant";
        w.Type(QStringLiteral("104"));
        w.Tab();
        // The label has to be visible and carry the date. Its text alone would not do, since a
        // hidden label can hold a text too. The 06.03.17 is the seeded SPERRE of 6 March 2017.
        const bool stop = w.WaitUntil([f] { return part<QLabel>(f, "pLiefersperre")->isVisible() && part<QLabel>(f, "pLiefersperre")->text().contains(QStringLiteral("06.03.17")); }, 3000);
        w.Settle(60);
        w.Shot(QStringLiteral("release_supplier_typed"));
        ASSERT_TRUE(stop) << "the stop is shown: " << w.Gui([f] { return part<QLabel>(f, "pLiefersperre")->text(); }).toStdString() << " " << whereAmI();
        EXPECT_EQ(w.Gui([f] { return part<QLabel>(f, "pLiefersperre")->text(); }), QStringLiteral("- Liefersperre ZZ/KZ ab 06.03.17 -"));
        EXPECT_EQ(w.Gui([f] { return f->Lieferant(); }), lm);
        // Both levels are joined with a bar into one comparison, so a failure prints the two
        // together. The seeded keys 12 and 1 appear as the texts beginning with SB and K.
        EXPECT_EQ(w.Gui([f] { return part<QLineEdit>(f, "edN_ZZ")->text() + QLatin1Char('|') + part<QLineEdit>(f, "edN_KZ")->text(); }),
                  QStringLiteral("SB - Liefersperre mit Besserstellung|K - Konsumqualität"));

        // Tab goes on past the levels, which are only shown and stay readable from their start, to
        // the new sample
        const QString toEntry = tabTo(w, QStringLiteral("P-Datum"), 6);
        w.Shot(QStringLiteral("release_tabbed"));
        // The way to P-Datum must not have led over the two levels: no field passed may have ZZ or
        // KZ in its caption.
        EXPECT_FALSE(toEntry.contains(QStringLiteral("ZZ")) || toEntry.contains(QStringLiteral("KZ"))) << toEntry.toStdString();
        // Selected text and cursor position are put into one string. "0" comes out only when
        // nothing is selected and the cursor stands at the front; a selected "SB" with the cursor
        // at 2 would give "SB2".
        EXPECT_EQ(w.Gui([f] { return part<QLineEdit>(f, "edN_ZZ")->selectedText() + QString::number(part<QLineEdit>(f, "edN_ZZ")->cursorPosition()); }), QStringLiteral("0"))
            << "the level ZZ is shown from its start";
        ASSERT_EQ(w.Gui([] { return FocusCaption(); }), QStringLiteral("P-Datum")) << toEntry.toStdString();
        // the sample: its dates and counts typed, Tab from field to field
        w.Type(QStringLiteral("08.03.17"));
        // P-Datum is missing here because the cursor already stood in it and its date has just
        // been typed.
        for (const auto &[caption, text] : {std::pair{QStringLiteral("U-Datum"), QStringLiteral("09.03.17")},
                                            std::pair{QStringLiteral("Zellzahl"), QStringLiteral("250")},
                                            std::pair{QStringLiteral("Keimzahl"), QStringLiteral("40")}}) {
            const QString passed = tabTo(w, caption, 3);
            ASSERT_EQ(w.Gui([] { return FocusCaption(); }), caption) << "Tab reaches " << caption.toStdString() << ": " << passed.toStdString();
            w.Type(text);
        }
        w.Shot(QStringLiteral("release_sample_typed"));
        // a date edit shows the year whole once it is left
        for (const auto &[caption, text] : {std::pair{QStringLiteral("P-Datum"), QStringLiteral("08.03.2017")},
                                            std::pair{QStringLiteral("U-Datum"), QStringLiteral("09.03.2017")},
                                            std::pair{QStringLiteral("Zellzahl"), QStringLiteral("250")},
                                            std::pair{QStringLiteral("Keimzahl"), QStringLiteral("40")}})
            EXPECT_EQ(w.Gui([f, caption] { return ShownText(FieldOf(f, caption)); }), text) << caption.toStdString();
        ASSERT_TRUE(w.Click([f] { return ButtonRect(f, QStringLiteral("Hinzufügen")); })) << "Hinzufügen";
        // the release is told in a message, taken with Return
        for (int i = 0; i < 3 && w.Probe([] { return ShownBox() != nullptr; }, 3000); ++i) {
            w.Settle(60);
            w.Shot(QStringLiteral("release_message"));
            // Asked again whether the box is still there: it may have closed between the probe and
            // this look, and an empty text is then noted instead of reading through a null
            // pointer.
            messages << w.Gui([] { return ShownBox() ? ShownBox()->text() : QString(); });
            w.Return();
            w.WaitUntil([] { return ShownBox() == nullptr; }, 2000);
            // Ends the loop at the message about the release. Any message before it has already
            // been added to the list, and the exact comparison after Run then fails.
            if (messages.last().contains(QStringLiteral("aufgehoben")))
                break;
        }
        // The supplier going back to 0 is the sign that the dialog has emptied itself; only then
        // is it closed with Abbrechen.
        EXPECT_TRUE(w.WaitUntil([f] { return f->Lieferant() == 0; }, 3000)) << "released, the dialog starts over";
        w.Shot(QStringLiteral("release_done"));
        ASSERT_TRUE(w.Click([f] { return ButtonRect(f, QStringLiteral("Abbrechen")); })) << "Abbrechen";
        EXPECT_TRUE(w.WaitUntil([f] { return gone(f); }, 3000)) << "the dialog closes";
    });
    EXPECT_EQ(messages, QStringList{QStringLiteral("Für den Lieferant wurde die Liefersperre aufgehoben.")});
    // The stop is released from the day the sample was taken, the 8th, and not from its
    // examination on the 9th.
    EXPECT_EQ(scalar(QStringLiteral("select FREIGABE from KV_LIEF_SPERRE where LIEF_MOLK=%1").arg(lm)).toDate(), QDate(2017, 3, 8));
    // All four typed values stand in the condition, so a sample with two of them swapped, such as
    // the cells in the germs' field, counts as 0.
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_LIEF_FPROBE where LIEF_MOLK=%1 and PDATUM='2017-03-08' and UDATUM='2017-03-09' "
                                   "and ZELLEN=250 and KEIME=40").arg(lm)), 1)
        << "the sample as typed, each value in its field";
}

TEST_P(ResultsWalk, ANotificationStateIsPickedForTheSupplierChosenFromItsList)
{
    ratingSettings();
    // the states offered are the database's keys
    Reorganise();
    // The state row 900 comes from ratingSettings, and BEW_MONAT is the month that the two ratings
    // below and the typed 05/24 share.
    exec(QStringLiteral("insert into KV_BLAND_LSPERRE(ID,BLAND,BEW_MONAT,LIEFERSPERRE,JOB) values(905,900,'2024-05-01','2024-05-21',0)"));
    // Two suppliers, so that the search has something to choose between and the one not chosen can
    // be checked for staying as it was.
    const int lm5 = member(5), lm6 = member(6);
    // Both ratings are alike except for ID and membership: N_ZZ 4, N_KZ 1, BEW_STATUS 2. Any
    // difference found afterwards therefore comes from the walk.
    for (const auto &[id, lm] : {std::pair{9105, lm5}, std::pair{9106, lm6}})
        exec(QStringLiteral("insert into KV_BEWERTUNG(ID,BDATUM,LIEF_MOLK,MW_ZELLEN,GT_KLASSE,BEZ_KLASSE,S_KLASSE,ZZ_ABZUG,N_ZZ,N_KZ,BEW_STATUS,JOB) "
                            "values(%1,'2024-05-01',%2,520,1,4,0,1,4,1,2,0)").arg(id).arg(lm));
    Run([&](Walker &w) {
        w.Post([] { kvWindowMessages::Call(TEntry::BewStatus, 0, 0); });
        const QPointer<TfmErfBewStatus> f = w.WaitForWindow<TfmErfBewStatus>(QStringLiteral("Notifizierung bearbeiten"));
        ASSERT_FALSE(f.isNull()) << "Notifizierung bearbeiten opens";
        w.Settle(100);
        // a part of the name and Return: the suppliers it fits are listed, the second one is double-clicked
        ASSERT_TRUE(w.Click([f] { return fieldRect(f, QStringLiteral("Lieferant")); })) << "the field Lieferant";
        w.Type(QStringLiteral("Hof"));
        w.Return();
        const bool listed = w.WaitUntil([] { return !listCell(QStringLiteral("Hof 6")).isEmpty(); }, 3000);
        w.Settle(60);
        w.Shot(QStringLiteral("notification_supplier_list"));
        ASSERT_TRUE(listed) << "the suppliers are listed: " << w.Gui([] { return OpenListTexts(); }).toStdString();
        // The list is a window of its own that opens beside its field, so its frame is measured
        // and not that of the dialog.
        EXPECT_TRUE(w.Gui([] { return FrameInsideScreen(Need(OpenList(), "the list")->window()); })) << "the list lies inside the screen";
        ASSERT_TRUE(w.Click([] { return listCell(QStringLiteral("Hof 6")); }, true));
        EXPECT_TRUE(w.WaitUntil([f] { return f->Lieferant() == 5006; }, 2000)) << "the supplier picked is taken: " << whereAmI();
        EXPECT_TRUE(w.Gui([f] { return part<QPlainTextEdit>(f, "mAnschrift")->toPlainText(); }).contains(QStringLiteral("Hof Ahrens 6")));
        const QString toMonth = tabTo(w, QStringLiteral("Monat"), 4);
        ASSERT_EQ(w.Gui([] { return FocusCaption(); }), QStringLiteral("Monat")) << "Tab reaches Monat: " << toMonth.toStdString();
        w.Type(QStringLiteral("05/24"));
        w.Return();
        const bool shown = w.WaitUntil([f] { return f->HasRow(); }, 3000);
        w.Settle(60);
        w.Shot(QStringLiteral("notification_month"));
        ASSERT_TRUE(shown) << "the month's rating is shown";
        // Looks the box up anew at each use instead of keeping a pointer. It gives null when the
        // field is missing or is no drop-down, which is why the next line asserts it before its
        // text is read.
        const auto zellen = [f] { return qobject_cast<QComboBox *>(FieldOf(f, QStringLiteral("Zellen"))); };
        ASSERT_TRUE(w.Gui([zellen] { return zellen() != nullptr; })) << "the box Zellen";
        // The text's first character is not the key: the seeded N_ZZ 4 reads "3 - 3.
        // Notifizierung", and "S - Liefersperre", picked below, is saved as 11.
        EXPECT_EQ(w.Gui([zellen] { return zellen()->currentText(); }), QStringLiteral("3 - 3. Notifizierung"));

        // the new state from the box's list by the mouse
        ASSERT_TRUE(w.Click([zellen] { return ScreenRect(zellen()); })) << "the box Zellen";
        const bool open = w.WaitUntil([] { return !listCell(QStringLiteral("S - Liefersperre")).isEmpty(); }, 2000);
        w.Shot(QStringLiteral("notification_states"));
        ASSERT_TRUE(open) << "the states are listed: " << w.Gui([] { return OpenListTexts(); }).toStdString();
        // a release within a double click's time of the opening click is the opening click's own
        std::this_thread::sleep_for(std::chrono::milliseconds(w.Gui([] { return QApplication::doubleClickInterval(); }) + 50));
        // The whole text is compared here, where listCell would accept a part of it, so an entry
        // that merely contains these words is not picked. With no open list the loop does not
        // start and the rectangle stays empty.
        ASSERT_TRUE(w.Click([] {
            QAbstractItemView *v = OpenList();
            for (int r = 0; v && r < v->model()->rowCount(); ++r)
                if (v->model()->index(r, 0).data().toString() == QLatin1String("S - Liefersperre"))
                    return GlobalRect(v->viewport(), v->visualRect(v->model()->index(r, 0)));
            return QRect();
        }));
        EXPECT_TRUE(w.WaitUntil([] { return OpenList() == nullptr; }, 2000)) << "the pick closes the list";
        EXPECT_EQ(w.Gui([zellen] { return zellen()->currentText(); }), QStringLiteral("S - Liefersperre"));
        // A missing field gives an empty text, which fails the comparison instead of reading
        // through a null pointer.
        EXPECT_EQ(w.Gui([f] { return FieldOf(f, QStringLiteral("Keime")) ? qobject_cast<QComboBox *>(FieldOf(f, QStringLiteral("Keime")))->currentText() : QString(); }),
                  QStringLiteral("K - Konsumqualität")) << "the other state stays";
        w.Shot(QStringLiteral("notification_picked"));
        ASSERT_TRUE(w.Click([f] { return ButtonRect(f, QStringLiteral("OK")); })) << "OK is offered";
        w.Settle(100);
        // Same handling as after OK in the result editor: an unexpected message is a failure, but
        // it is answered so that the window can still close.
        if (w.Gui([] { return ShownBox() != nullptr; })) {
            w.Shot(QStringLiteral("notification_message"));
            ADD_FAILURE() << "a message: " << w.Gui([] { return Need(ShownBox(), "a message box")->text(); }).toStdString();
            w.Return();
        }
        EXPECT_TRUE(w.WaitUntil([f] { return gone(f); }, 3000)) << "OK closes the window";
    });
    EXPECT_EQ(scalar(QStringLiteral("select N_ZZ from KV_BEWERTUNG where ID=9106")).toInt(), 11) << "the state picked";
    EXPECT_EQ(scalar(QStringLiteral("select N_KZ from KV_BEWERTUNG where ID=9106")).toInt(), 1);
    EXPECT_EQ(scalar(QStringLiteral("select BEW_STATUS from KV_BEWERTUNG where ID=9106")).toInt(), 3) << "corrected";
    // The walk seeded no stop for either supplier, so this row can only come from saving the state
    // picked. Its 32 stands for the cells alone, matching the germs' state that was left as it
    // was.
    EXPECT_EQ(scalar(QStringLiteral("select PART from KV_LIEF_SPERRE where LIEF_MOLK=%1").arg(lm6)).toInt(), 32) << "the stop of the cells";
    // Level and rating state are joined in SQL into one text; 4/2 is exactly what was seeded for
    // supplier 5.
    EXPECT_EQ(scalar(QStringLiteral("select N_ZZ||'/'||BEW_STATUS from KV_BEWERTUNG where ID=9105")).toString(), QStringLiteral("4/2"))
        << "the other supplier is untouched";
}

TEST_P(ResultsWalk, ButyricAcidIsTypedSampleBySampleIntoTheToursGrid)
{
    // Called for its rows only; the ID it returns is the 5007 written out in the next line.
    member(7);
    const int lm = 5007;
    // The tour needs its vehicle, and the three samples need the tour; both rows use the ID 9701
    // in their own tables, and that is the ID the window is opened with.
    exec(QStringLiteral("insert into KV_TWAGEN(ID,BATCH_TW,JOB) values(9701,'TW7',0)"));
    exec(QStringLiteral("insert into KV_TOUR(ID,TWAGEN,TOUR,STATUS,MOLKEREI,JOB) values(9701,9701,7,2,3077,0)"));
    // Three samples on 10, 11 and 12 March, each with a barcode and a result of its own, 9070 to
    // 9072. No value is inserted for them, so every KV_UERG_AWERTE row found for these results
    // afterwards was typed.
    for (int i = 0; i < 3; ++i) {
        const int u = 9070 + i;
        exec(QStringLiteral("insert into KV_BARCODE(ID,NUMMER,JOB) values(%1,'%2',0)").arg(u).arg(40000000 + u));
        exec(QStringLiteral("insert into KV_UERGEBNIS(ID,LIEF_MOLK,PDATUM,BARCODE,P_BKZ,P_BGR,MMENGE,JOB) values(%1,%2,'2024-03-%3 06:30',%1,1,1,1200,0)")
                 .arg(u).arg(lm).arg(10 + i));
        // The sample ties the rest together: it names the tour, its place there (1 to 3) and the
        // result a typed value has to end up in. The first sample is 9710 with result 9070.
        exec(QStringLiteral("insert into KV_PROBE(ID,LIEF_MOLK,ORG_LNR,PDATUM,STATUS,TOUR,PNR_TW,MMENGE,UERGEBNIS,JOB) "
                            "values(%1,%2,0,'2024-03-%3 06:30',1,9701,%4,1000,%5,0)").arg(9710 + i).arg(lm).arg(10 + i).arg(i + 1).arg(u));
    }
    Run([&](Walker &w) {
        w.Post([] { kvWindowMessages::Call(TEntry::ErfUErgebnisGr, 9701, 3); });
        const QPointer<TfmUErgBearb_Gr> f = w.WaitForWindow<TfmUErgBearb_Gr>();
        ASSERT_FALSE(f.isNull()) << "the group entry opens";
        // Touches widgets, so it may only be called inside Gui, WaitUntil or Click, which ask on
        // the window thread.
        const auto grid = [f] { return part<kvui::TkvGrid>(f, "grLiefUErg"); };
        ASSERT_TRUE(w.WaitUntil([grid] { return grid()->Model()->rowCount() == 3; }, 3000));
        w.Settle(100);
        w.Shot(QStringLiteral("group_bs"));
        EXPECT_EQ(w.Gui([f] { return f->windowTitle(); }), QStringLiteral("Tour - Erfassung Buttersäure"));
        // the first sample's value clicked, then each typed where the cursor is, Return on to the
        // next sample's value (the second is left out with Return alone)
        ASSERT_TRUE(w.Click([grid] { return gridCell(grid(), 0, QStringLiteral("Wert")); })) << "the first value";
        // The empty text in the middle is the point of this walk: a sample passed over must not
        // stop the cursor or be given a value.
        const QStringList typed = {QStringLiteral("120"), QString(), QStringLiteral("85")};
        for (int row = 0; row < typed.size(); ++row) {
            // Row and field are compared as one text, "0 Wert" for the first sample. For the later
            // rows this proves that the Return before it moved down by exactly one sample and
            // stayed in the same column.
            EXPECT_EQ(w.Gui([grid] { return QString::number(cursorRow(grid())) + u' ' + cursorField(grid()); }),
                      QStringLiteral("%1 Wert").arg(row))
                << "the cursor is on the value of sample " << row + 1;
            w.Type(typed[row]);
            w.Return();
            w.Settle(40);
        }
        w.Shot(QStringLiteral("group_bs_typed"));
        EXPECT_EQ(w.Gui([grid] { return gridText(grid(), 0, QStringLiteral("Wert")); }), QStringLiteral("120"));
        EXPECT_EQ(w.Gui([grid] { return gridText(grid(), 1, QStringLiteral("Wert")); }), QString());
        EXPECT_EQ(w.Gui([grid] { return gridText(grid(), 2, QStringLiteral("Wert")); }), QStringLiteral("85"));
        ASSERT_TRUE(w.Click([f] { return ButtonRect(f, QStringLiteral("Speichern")); })) << "Speichern";
        w.Settle(100);
        // Several messages could follow one another, so up to three are answered. Each is waited
        // out before the next look, or the same box would be counted twice.
        for (int i = 0; i < 3 && w.Probe([] { return ShownBox() != nullptr; }, 500); ++i) {
            w.Shot(QStringLiteral("group_bs_message"));
            ADD_FAILURE() << "a message: " << w.Gui([] { return Need(ShownBox(), "a message box")->text(); }).toStdString();
            w.Return();
            w.WaitUntil([] { return ShownBox() == nullptr; }, 2000);
        }
        EXPECT_TRUE(w.WaitUntil([f] { return gone(f); }, 3000)) << "Speichern closes the window";
    });
    EXPECT_EQ(scalar(QStringLiteral("select WERT from KV_UERG_AWERTE where UERGEBNIS=9070 and ART=11")).toInt(), 120);
    // Counts values of all kinds, so not even an empty or zero row may have been written for the
    // second sample.
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_UERG_AWERTE where UERGEBNIS=9071")), 0) << "the sample skipped keeps no value";
    EXPECT_EQ(scalar(QStringLiteral("select WERT from KV_UERG_AWERTE where UERGEBNIS=9072 and ART=11")).toInt(), 85);
    // Completes the checks above, which read kind 11 only: a number saved under another kind would
    // not be seen by them.
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_UERG_AWERTE where UERGEBNIS between 9070 and 9072 and ART<>11")), 0)
        << "nothing landed in another kind";
}

// Return goes from field to field: the small "..." and "i" beside "Lieferant" are passed over, the
// second Return goes on in the window and opens no supplier search.
TEST_P(ResultsWalk, ReturnAfterTheSupplierTypedGoesOnToTheNextField)
{
    ratingSettings();
    const int lm = member(5);
    // The rating of May 2024 gives "Notifizierung bearbeiten" something to show for the month
    // typed in the second case, where the cursor is then expected in "Zellen".
    exec(QStringLiteral("insert into KV_BEWERTUNG(ID,BDATUM,LIEF_MOLK,MW_ZELLEN,GT_KLASSE,BEZ_KLASSE,S_KLASSE,ZZ_ABZUG,N_ZZ,N_KZ,BEW_STATUS,JOB) "
                        "values(9105,'2024-05-01',%1,520,1,4,0,1,4,1,2,0)").arg(lm));
    // A case may leave out its last members; they are then empty strings, and an empty month ends
    // the case after the second Return.
    struct Case {
        TEntry entry;
        QString title, next;
        // a month typed then with Return, and the field the cursor goes on to
        QString month, afterMonth;
    };
    const Case cases[] = {
        {TEntry::EditUErgebnis, QStringLiteral("U-Ergebnisse"), QStringLiteral("Monat")},
        {TEntry::BewStatus, QStringLiteral("Notifizierung bearbeiten"), QStringLiteral("Monat"), QStringLiteral("05/24"), QStringLiteral("Zellen")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        // Each case is a run of its own with a fresh window, so nothing typed in the first carries
        // over into the second.
        Run([&](Walker &w) {
            const TEntry entry = c.entry;
            w.Post([entry] { kvWindowMessages::Call(entry, 0, 0); });
            const QPointer<QWidget> f = w.WaitForWindow<QWidget>(c.title);
            ASSERT_FALSE(f.isNull()) << "the window opens";
            w.Settle(100);
            // The titles of all visible windows except the one being tested. Message boxes are
            // left out, as they are looked for separately. A window without a title still adds an
            // empty entry, so it makes the list differ as well.
            const auto others = [f] {
                QStringList titles;
                for (QWidget *t : QApplication::topLevelWidgets())
                    if (t != f && t->isVisible() && t->isWindow() && !qobject_cast<QMessageBox *>(t))
                        titles << t->windowTitle();
                return titles;
            };
            const QStringList before = w.Gui([others] { return others(); });
            ASSERT_TRUE(w.Click([f] { return fieldRect(f, QStringLiteral("Lieferant")); })) << "the field Lieferant";
            w.Type(QStringLiteral("105"));
            w.Return();
            w.Settle(100);
            w.Shot(QStringLiteral("supplier_return_") + QString::number(int(entry)));
            // The window was waited for as a plain QWidget because the cases open different
            // classes, so the class that knows the supplier has to be found by casting. A window
            // that is neither of the two stops the walk at Need.
            EXPECT_EQ(w.Gui([f] {
                if (auto *m = qobject_cast<TfmcLieferantMonat *>(f.data()))
                    return int(m->Lieferant());
                return int(Need(qobject_cast<TfmErfFProben *>(f.data()), "the release window")->Lieferant());
            }), 5005) << "the supplier typed is taken";
            // No focus at all would pass here too, as the cast then gives null; the check of the
            // caption below catches that.
            EXPECT_FALSE(w.Gui([] { return qobject_cast<QAbstractButton *>(QApplication::focusWidget()) != nullptr; }))
                << "Return lands on a field, not on a button: " << whereAmI();
            if (!c.next.isEmpty()) {
                EXPECT_EQ(w.Gui([] { return FocusCaption(); }), c.next) << whereAmI();
            }
            w.Return();
            // That nothing opens cannot be waited for. The pause is long enough to give a search
            // window the time to appear before the windows are compared.
            w.Settle(300);
            const QStringList after = w.Gui([others] { return others(); });
            EXPECT_EQ(after, before) << "no supplier search opens: " << whereAmI();
            // Leaves only this script; the loop goes on with the next case.
            if (c.month.isEmpty())
                return;
            ASSERT_TRUE(w.Click([f] { return fieldRect(f, QStringLiteral("Monat")); })) << "the field Monat";
            // Selects whatever the field already holds, so that the month typed replaces it and is
            // not added to it.
            w.Key(Qt::Key_A, Qt::ControlModifier);
            w.Type(c.month);
            w.Return();
            NoMessage(w, "the month typed");
            w.Shot(QStringLiteral("month_return_") + QString::number(int(entry)));
            EXPECT_EQ(w.Gui([] { return FocusCaption(); }), c.afterMonth) << whereAmI();
            w.Return();
            w.Settle(300);
            // Compared with the list from before the supplier was typed, so a window opened at any
            // step and still open is noticed.
            EXPECT_EQ(w.Gui([others] { return others(); }), before) << "no window opens: " << whereAmI();
        });
    }
}

TEST_P(ResultsWalk, TheDairyTypedIsRatedFinalForTheMonthTyped)
{
    ratingSettings();
    // Overrides the 3 that ratingSettings has just inserted in both rows, so it has to come after
    // it. The walk seeds results for one month only.
    exec(QStringLiteral("update KV_BLAND_MW set ANZ_MON=1"));
    exec(QStringLiteral("insert into KV_BLAND_LSPERRE(ID,BLAND,BEW_MONAT,LIEFERSPERRE,JOB) values(906,900,'2024-03-01','2024-03-21',0)"));
    // The memberships 5001 and 5002, each with two results in March 2024. Both have to be rated,
    // though no supplier is ever typed.
    for (int nr : {1, 2})
        marchResults(member(nr), nr);
    QStringList messages;
    Run([&](Walker &w) {
        w.Post([] { kvWindowMessages::Call(TEntry::Bewertung, 0, 0); });
        const QPointer<TfmAuswBewertung> f = w.WaitForWindow<TfmAuswBewertung>(QStringLiteral("Bewertung durchführen"));
        ASSERT_FALSE(f.isNull()) << "Bewertung durchführen opens";
        w.Settle(100);
        // The empty rectangle means that there is no Start to click as long as no dairy has been
        // typed; after dairy and month the same call has to find it.
        EXPECT_TRUE(w.Gui([f] { return ButtonRect(f, QStringLiteral("Start")).isEmpty(); })) << "no start without a dairy";
        ASSERT_TRUE(w.Click([f] { return fieldRect(f, QStringLiteral("Molkerei")); })) << "the field Molkerei";
        w.Type(QStringLiteral("77"));
        w.Tab();
        EXPECT_TRUE(w.WaitUntil([f] { return f->Molkerei() == 3077; }, 2000)) << "the dairy is taken: " << whereAmI();
        const QString toMonth = tabTo(w, QStringLiteral("Monat"), 5);
        ASSERT_EQ(w.Gui([] { return FocusCaption(); }), QStringLiteral("Monat")) << "Tab reaches Monat: " << toMonth.toStdString();
        // The month field may already hold a month, so it is selected first and the typing
        // replaces it.
        w.Key(Qt::Key_A, Qt::ControlModifier);
        w.Type(QStringLiteral("03/24"));
        w.Tab();
        EXPECT_TRUE(w.WaitUntil([f] { return f->Monat() == QDate(2024, 3, 1); }, 2000)) << "the month is taken";
        // Makes sure the field was passed empty: with a supplier in it the message would not speak
        // of two.
        EXPECT_EQ(w.Gui([f] { return f->Lieferant(); }), 0) << "no supplier: all of the dairy";
        w.Shot(QStringLiteral("rating_start"));
        ASSERT_TRUE(w.Click([f] { return ButtonRect(f, QStringLiteral("Start")); })) << "Start";
        // The longest wait of these walks, because the message comes only when the rating has
        // finished. It is an ASSERT, since the steps after it read and answer the box.
        ASSERT_TRUE(w.WaitUntil([] { return ShownBox() != nullptr; }, 10000)) << "the rating tells what it did";
        w.Settle(60);
        w.Shot(QStringLiteral("rating_done"));
        messages << w.Gui([] { return Need(ShownBox(), "a message box")->text(); });
        w.Return();
        // Ende can be clicked only when the message is closed and the window is active again.
        ASSERT_TRUE(w.WaitUntil([f] { return ShownBox() == nullptr && QApplication::activeWindow() == f; }, 2000));
        ASSERT_TRUE(w.Click([f] { return ButtonRect(f, QStringLiteral("Ende")); })) << "Ende";
        EXPECT_TRUE(w.WaitUntil([f] { return gone(f); }, 3000));
    });
    // Guards the access to messages[0]: if the script stopped before the message, the list is
    // empty.
    ASSERT_EQ(messages.size(), 1);
    // replace changes the string it is called on, so it works on a copy. Only the sentence is
    // looked for, and other text around it in the message does not matter.
    EXPECT_TRUE(QString(messages[0]).replace(QStringLiteral("&nbsp;"), QStringLiteral(" ")).contains(QStringLiteral("Bewertung für 2 Lieferanten durchgeführt.")))
        << messages[0].toStdString();
    // The status is part of the condition, so a rating that was written but not made final is not
    // counted.
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_BEWERTUNG where BDATUM='2024-03-01' and BEW_STATUS=2 and LIEF_MOLK in (5001,5002)")), 2)
        << "both suppliers rated final for March";
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_BEWERTUNG where BDATUM<>'2024-03-01'")), 0) << "no other month";
}

// A TEST_P suite runs only for the values listed here. Each further mode added would run all of
// these walks once more, with fbModeName giving the ending of the tests' names.
INSTANTIATE_TEST_SUITE_P(Embedded, ResultsWalk, ::testing::Values(kvtest::FbMode::Embedded), kvtest::fbModeName);

} // namespace results_walk

// The address editors' windows driven off screen on real product databases: the base form's
// edit cycle through the dairy editor, the dairy's own pages, the selection dialogs, the
// change-of-dairy and deregistration dialogs. KV_UI_SHOTS keeps a picture of each window.
#include "addresses_db.h"
#include "database/dm/ui/kvLetterColumns.h"
#include "foundation/Hvs_ini.h"
#include "foundation/hvs_hash.h"
#include "foundation/kvException.h"
#include "foundation/kvWindowMessages.h"
#include "platform/ui/kv_grid.h"
#include "platform/ui/kv_gui_test.h"
#include "shell/addresses/ui/fm_AuswLieferant.h"
#include "shell/addresses/ui/fm_AuswMolkerei.h"
#include "shell/addresses/ui/fm_ErfAbmeldung.h"
#include "shell/addresses/ui/fm_ErfAdresseNeu.h"
#include "shell/addresses/ui/fm_ErfMolkWechsel.h"
#include "shell/addresses/ui/fm_ErfMolkerei.h"
#include "shell/addresses/ui/kvAddressesEntries.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

using addrtest::AddressDb;
using addrtest::rowsOf;
using addrtest::rowsOfField;
using namespace kvguitest;

namespace {

// Renders the window even if it is not on screen and checks that a picture came out. A file is
// written only when KV_UI_SHOTS names a directory, so an ordinary run leaves no pictures.
void keep(QWidget *w, const QString &name)
{
    const QImage img = w->grab().toImage();
    EXPECT_FALSE(img.isNull());
    if (const QString dir = qEnvironmentVariable("KV_UI_SHOTS"); !dir.isEmpty())
        img.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// Windows are driven in two ways here. Those made by editor() are called directly and need no
// event loop of their own; those opened by an Execute function block until they close, so their
// handling has to be handed to OnNextModal beforehand.
class AddressWindows : public AddressDb {
protected:
    static void SetUpTestSuite()
    {
        // Static, because the environment variables keep pointing to the directory after this
        // function returns. Settings the dialogs save go there and not into the home directory of
        // whoever runs the tests.
        static kvtest::TempDir home;
        qputenv("XDG_DATA_HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    }
    void TearDown() override
    {
        // Before the base class closes the database: the entries registered by a test hold a
        // pointer to it.
        kvWindowMessages::UnregisterAll();
        AddressDb::TearDown();
    }
    // A dairy with a filled address, shown in an editor.
    std::unique_ptr<TfmErfMolkerei> editor(int id)
    {
        // The form is created but not shown, and the caller owns it. It works on the test's
        // database, so it must be gone before TearDown; a local variable in the test sees to that.
        auto f = std::make_unique<TfmErfMolkerei>(db());
        f->SelectAddress(id);
        return f;
    }
    // The number also goes into the short name, so dairy 211 is called Molkerei 211, which later
    // checks rely on.
    int filledDairy(int number)
    {
        const int d = dairy(number);
        exec(QStringLiteral("update KV_ADRESSE set KURZ='Molkerei %1', NAME1='Molkerei Nord eG', STRASSE='Am Hafen 3', "
                            "PLZ='50667', ORT='Köln', TEL1='0221 12345' where ID=%2").arg(number).arg(d));
        return d;
    }
};

TEST_P(AddressWindows, TheDairyEditorOpensFromTheMenuAndCancelsWithoutQuestion)
{
    const int d = filledDairy(201);
    member(d, 7);
    // Without this the entry looked up below would have no window behind it.
    kvAddressesEntries::RegisterEntries(&db());
    // Lives across the whole call, so a question asked while the window closes would be recorded
    // and fail the last check.
    BoxRecorder boxes;
    QString caption, count;
    // Must be set before the window opens, since Call returns only after it has closed. The lambda
    // therefore has to close the window on every path, and what it learns leaves through the
    // captured variables.
    OnNextModal<TfmErfMolkerei>([&](QWidget *w) {
        auto *f = static_cast<TfmErfMolkerei *>(w);
        caption = f->windowTitle();
        count = ChildNamed<QLabel>(f, "lAnzLieferanten")->text();
        keep(f, QStringLiteral("ErfMolkerei"));
        for (const auto &[tab, shot] : {std::pair{"Datenübernahme", "ErfMolkerei_Datenuebernahme"}, std::pair{"S-Klassen", "ErfMolkerei_SKlassen"},
                                        std::pair{"Warnbriefe", "ErfMolkerei_Warnbriefe"}}) {
            EXPECT_TRUE(SelectTab(f, QString::fromUtf8(tab))) << tab;
            keep(f, QString::fromLatin1(shot));
        }
        f->pcDetail()->setCurrentIndex(0);
        Click(f, QStringLiteral("Abbrechen"));
    });
    // the main window's "Stammdaten" > "Molkerei" posts WM_ERF_STAMMDATEN with kind 0 and the dairy
    kvWindowMessages::TEntry entry;
    // Takes the same way as the menu: message and kind 0 are turned into an entry, which is then
    // called with the kind and the dairy's ID.
    ASSERT_TRUE(kvWindowMessages::EntryOfMessage(kvWindowMessages::WM_ERF_STAMMDATEN, 0, entry));
    EXPECT_EQ(kvWindowMessages::Call(entry, 0, d), 0);
    EXPECT_EQ(caption, QStringLiteral("Stammdaten Molkerei"));
    EXPECT_EQ(count, QStringLiteral("1"));
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(QLatin1Char('|')).toStdString();
}

// Follows one form through two saves. What ApplyRecord has written is read back through a separate
// transaction, so the checks also prove that it was committed.
TEST_P(AddressWindows, TheBaseFormEditsTheAddressInOneTransaction)
{
    regions();
    const int d = filledDairy(202);
    // Country 5, district 3 and county 15 are a chain that regions() has created, so the lists
    // accept the starting values.
    exec(QStringLiteral("update KV_ADRESSE set LAND=5, RBEZ=3, KREIS=15, TEST_ADR=0 where ID=%1").arg(d));
    auto f = editor(d);
    EXPECT_EQ(f->CurrentId(), d);
    EXPECT_FALSE(f->Modified());
    EXPECT_TRUE(f->ReviewMarked()) << "TEST_ADR 0 colours the region labels";
    // Nothing has been changed yet; the button becomes available with the first change below.
    EXPECT_FALSE(f->btnOK()->isEnabled());

    TField *land = f->Table().FieldByName(QStringLiteral("LAND"));
    try {
        // SetText takes the way of typed input, including the lookup in the country list; the
        // failed attempt must not count as a value.
        land->SetText(QStringLiteral("99"));
        ADD_FAILURE() << "an unknown country was taken";
    } catch (const EkvExceptionEingabe &e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("Land 99 wurde nicht gefunden!"));
    }
    // a new country clears district and county, which its lists lack
    land->SetText(QStringLiteral("6"));
    EXPECT_EQ(land->AsInteger(), 6);
    // Under country 6 there is only county 11, directly below the country, so district 3 and
    // county 15 would point to nothing.
    EXPECT_TRUE(f->Table().FieldByName(QStringLiteral("RBEZ"))->IsNull());
    EXPECT_TRUE(f->Table().FieldByName(QStringLiteral("KREIS"))->IsNull());
    EXPECT_TRUE(f->Modified());
    EXPECT_TRUE(f->btnOK()->isEnabled());
    keep(f.get(), QStringLiteral("ErfMolkerei_Adresse_Pruefung"));

    f->ApplyRecord();
    EXPECT_FALSE(f->Modified());
    EXPECT_FALSE(f->ReviewMarked()) << "saving counts as the review";
    EXPECT_EQ(scalar(QStringLiteral("select LAND from KV_ADRESSE where ID=%1").arg(d)).toInt(), 6);
    // The review mark is removed by setting the flag to NULL, not to another number.
    EXPECT_FALSE(scalar(QStringLiteral("select TEST_ADR from KV_ADRESSE where ID=%1").arg(d)).isValid());

    // an empty postal address copies street, place and phone of the address, no name
    f->memPostAdr().Append();
    EXPECT_EQ(f->memPostAdr().FieldByName(QStringLiteral("STRASSE"))->AsString(), QStringLiteral("Am Hafen 3"));
    EXPECT_EQ(f->memPostAdr().FieldByName(QStringLiteral("ORT"))->AsString(), QStringLiteral("Köln"));
    EXPECT_EQ(f->memPostAdr().FieldByName(QStringLiteral("TEL1"))->AsString(), QStringLiteral("0221 12345"));
    // The name stays empty on purpose of the form: the user has to say who receives mail at the
    // postal address.
    EXPECT_TRUE(f->memPostAdr().FieldByName(QStringLiteral("NAME1"))->IsNull());
    f->memPostAdr().FieldByName(QStringLiteral("NAME1"))->SetAsString(QStringLiteral("Postfachstelle"));
    f->pcDetail()->setCurrentWidget(f->tsPostAdr());
    keep(f.get(), QStringLiteral("ErfMolkerei_Postanschrift"));
    // The form is still usable after the first save; this one stores the new postal address.
    f->ApplyRecord();
    EXPECT_EQ(scalar(QStringLiteral("select NAME1 from KV_POST_ADR where ID=%1").arg(d)).toString(), QStringLiteral("Postfachstelle"));
}

// A commit the database refuses (a commit trigger here) keeps the window open with the typed data and
// its transaction, for "OK" and "Ü&bernehmen" alike; a second OK after mending it saves.
TEST_P(AddressWindows, AFailingCommitKeepsTheWindowAndItsData)
{
    const int d = filledDairy(207);
    exec(QStringLiteral("create exception KV_TEST_FESTSCHREIBEN 'Festschreiben abgelehnt'"));
    // The trigger fires at every commit in this database but only objects while an address is
    // called abgelehnt. It runs inside the committing transaction and so sees the row that is
    // about to be saved. Saving fails at the very last step, after all statements have succeeded.
    exec(QStringLiteral("create trigger KV_TEST_FESTSCHREIBEN on transaction commit as begin "
                        "if (exists(select 1 from KV_ADRESSE where KURZ='abgelehnt')) then exception KV_TEST_FESTSCHREIBEN; end"));
    bool visibleAfterOk = false, visibleAfterApply = false, modifiedAfterOk = false;
    QString kurzAfterOk, kurzShown;
    QStringList okTexts, applyTexts;
    // The modal part only collects findings in the variables above; they are checked after Execute
    // has returned.
    OnNextModal<TfmErfMolkerei>([&](QWidget *w) {
        auto *f = static_cast<TfmErfMolkerei *>(w);
        f->Table().FieldByName(QStringLiteral("KURZ"))->SetAsString(QStringLiteral("abgelehnt"));
        {
            // A recorder for each button, so that the messages of the two attempts are counted
            // apart and each must show exactly one.
            BoxRecorder boxes;
            Click(f, QStringLiteral("Ü&bernehmen"));
            applyTexts = boxes.texts;
        }
        visibleAfterApply = f->isVisible();
        {
            BoxRecorder boxes;
            Click(f, QStringLiteral("OK"));
            okTexts = boxes.texts;
        }
        visibleAfterOk = f->isVisible();
        modifiedAfterOk = f->Modified();
        kurzAfterOk = f->Table().FieldByName(QStringLiteral("KURZ"))->AsString();
        // Looks into the line edits themselves, because the record could keep the text while the
        // editor had been refreshed with the old one.
        for (auto *e : f->findChildren<QLineEdit *>())
            if (e->text() == QLatin1String("abgelehnt"))
                kurzShown = e->text();
        keep(f, QStringLiteral("ErfMolkerei_Festschreiben_abgelehnt"));
        // Whether the record is still being edited after the refusal is left open here; Edit is
        // called only when it is not.
        if (!IsEditState(f->Table().State()))
            f->Table().Edit();
        f->Table().FieldByName(QStringLiteral("KURZ"))->SetAsString(QStringLiteral("angenommen"));
        Click(f, QStringLiteral("OK"));
        // A way out for the failing case: if the window is still open, it is cancelled and the
        // question about unsaved data answered with yes. Otherwise Execute would never return and
        // the test would hang.
        if (f->isVisible()) {
            ADD_FAILURE() << "the mended record was not saved";
            BoxRecorder yes(QStringLiteral("&Ja"));
            Click(f, QStringLiteral("Abbrechen"));
        }
    });
    // True because the last OK saved; the two refusals before it did not end the dialog.
    EXPECT_TRUE(TfmErfMolkerei::Execute(db(), d));
    ASSERT_EQ(applyTexts.size(), 1);
    EXPECT_TRUE(applyTexts[0].contains(QStringLiteral("Festschreiben abgelehnt"))) << applyTexts[0].toStdString();
    ASSERT_EQ(okTexts.size(), 1);
    EXPECT_TRUE(okTexts[0].contains(QStringLiteral("Festschreiben abgelehnt"))) << okTexts[0].toStdString();
    EXPECT_TRUE(visibleAfterApply);
    EXPECT_TRUE(visibleAfterOk);
    EXPECT_TRUE(modifiedAfterOk) << "the refused change still counts as unsaved";
    EXPECT_EQ(kurzAfterOk, QStringLiteral("abgelehnt"));
    EXPECT_EQ(kurzShown, QStringLiteral("abgelehnt")) << "the editor still shows the typed text";
    EXPECT_EQ(scalar(QStringLiteral("select KURZ from KV_ADRESSE where ID=%1").arg(d)).toString(), QStringLiteral("angenommen"));
}

// The dairy editor's pages in their order; the base form's history page is hidden here.
TEST_P(AddressWindows, TheDairyEditorShowsItsPagesInOrderWithoutHistory)
{
    auto f = editor(filledDairy(208));
    QStringList shown;
    // The control also holds pages that are hidden, so the count alone says nothing about what the
    // user sees.
    for (int i = 0; i < f->pcDetail()->count(); ++i)
        if (f->pcDetail()->isTabVisible(i))
            shown << f->pcDetail()->tabText(i);
    EXPECT_EQ(shown, (QStringList{QStringLiteral("&Adresse"), QStringLiteral("&Datenübernahme"), QStringLiteral("&Einstellung"),
                                  QStringLiteral("&S-Klassen"), QStringLiteral("&Warnbriefe"), QStringLiteral("&Notif.-/Infobriefe"),
                                  QStringLiteral("&Listen"), QStringLiteral("&Postanschrift"), QStringLiteral("Web-N&utzer"),
                                  QStringLiteral("N&otiz")}));
    EXPECT_FALSE(f->pcDetail()->isTabVisible(f->pcDetail()->indexOf(f->tsHistorie())));
}

// A laptop's screen of 1366×768 holds the editor whichever page is shown, OK and Abbrechen
// included.
TEST_P(AddressWindows, TheDairyEditorFitsALaptopScreenOnEveryPage)
{
    auto f = editor(filledDairy(209));
    for (int i = 0; i < f->pcDetail()->count(); ++i) {
        if (!f->pcDetail()->isTabVisible(i))
            continue;
        f->pcDetail()->setCurrentIndex(i);
        // The larger of layout need and fixed minimum, for width and height separately: a hint of
        // 1200×700 and a minimum of 1280×600 would give 1280×700.
        const QSize min = f->minimumSizeHint().expandedTo(f->minimumSize());
        EXPECT_LE(min.width(), 1366) << f->pcDetail()->tabText(i).toStdString();
        EXPECT_LE(min.height(), 768) << f->pcDetail()->tabText(i).toStdString();
    }
    ASSERT_TRUE(SelectTab(f.get(), QStringLiteral("Datenübernahme")));
    // The picture is taken at the smallest size the layout allows, where crowding would show
    // first.
    f->resize(f->minimumSizeHint());
    f->show();
    QApplication::processEvents();
    if (const QString dir = qEnvironmentVariable("KV_UI_SHOTS"); !dir.isEmpty())
        f->grab().save(QDir(dir).filePath(QStringLiteral("dairy_editor_datenuebernahme.png")));
}

// Covers the password from typing to saving: under six characters is refused, empty means the
// laboratory's standard password, and abcdef with exactly six is accepted. Names must be unique
// across dairies, not just within one.
TEST_P(AddressWindows, WebUsersNeedSixCharactersAUniqueNameAndTakeTheStandardPassword)
{
    const int d = filledDairy(203), other = filledDairy(204);
    // The laboratory stores the hash of the password, not its text, so the comparison after Post
    // is made with the hash too.
    exec(QStringLiteral("update KV_LABOR set STAND_PASSWORT=%1 where ID=1").arg(hvs_hash::HashString(QStringLiteral("geheim1"))));
    // The name is taken by a user of the other dairy, which this editor does not show.
    exec(QStringLiteral("insert into KV_WEB(ID, ADRESSE, NAME, PASSWORT) values (gen_id(KV_WEB, 1), %1, 'vergeben', 1)").arg(other));
    auto f = editor(d);
    f->qWeb().Append();
    TField *pw = f->qWeb().FieldByName(QStringLiteral("PASSWORT"));
    EXPECT_THROW(pw->SetText(QStringLiteral("abc")), EkvExceptionEingabe);
    // Empty text is not a password that is too short; it clears the field, and Post fills in the
    // standard.
    pw->SetText(QString());
    EXPECT_TRUE(pw->IsNull());
    f->qWeb().FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("molkerei203"));
    f->qWeb().Post();
    EXPECT_EQ(pw->AsInteger(), hvs_hash::HashString(QStringLiteral("geheim1")));
    // The hash is never displayed; the field shows a mask in its place.
    EXPECT_EQ(pw->DisplayText(), QStringLiteral("******"));

    f->qWeb().Append();
    f->qWeb().FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("vergeben"));
    f->qWeb().FieldByName(QStringLiteral("PASSWORT"))->SetText(QStringLiteral("abcdef"));
    {
        BoxRecorder boxes;
        // The message box informs the user and EAbort stops the Post without a second message.
        EXPECT_THROW(f->qWeb().Post(), kv::EAbort);
        EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("Benutzername existiert schon!")});
    }
    // Drops the refused row, so that the OK below has only the valid user to save and the count is
    // 1.
    f->qWeb().Cancel();
    f->pcDetail()->setCurrentWidget(f->tsWeb());
    keep(f.get(), QStringLiteral("ErfMolkerei_WebNutzer"));
    // The form was never run modally; setting the result still goes through the saving that OK
    // triggers.
    f->SetModalResult(mrOk);
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_WEB where ADRESSE=%1").arg(d)), 1);
}

// Changes on several pages are made first and saved by a single ApplyRecord, then checked column
// by column in the database.
TEST_P(AddressWindows, DairySettingsSClassesAndLists)
{
    exec(QStringLiteral("update KV_LABOR set GPKT_STORNO=1, GPKT_STORNO_GW=-0.520 where ID=1"));
    for (int id : {9301, 9302})
        exec(QStringLiteral("insert into KV_LISTE(ID, NAME, TXT, ART, TYP, SDRUCK, JOB) values (%1, 'Liste %1', 'Sammelliste', 2, 2, 3, 0)").arg(id));
    const int d = filledDairy(205);
    // Both values deviate from the laboratory's, 0 against 1 and -0.510 against -0.520, so the
    // editor has to report a difference for the group.
    exec(QStringLiteral("update KV_MOLKEREI set GPKT_STORNO=0, GPKT_STORNO_GW=-0.510 where ID=%1").arg(d));
    // Only list 9301 is selected at first, which is why the first of the two items must come up
    // checked.
    exec(QStringLiteral("insert into KV_LISTE_SDRUCK(ID, ADRESSE, LISTE, STATUS, JOB) values (gen_id(KV_LISTE_SDRUCK, 1), %1, 9301, 1, 0)").arg(d));
    auto f = editor(d);
    auto *lists = ChildNamed<QTreeWidget>(f.get(), "lvListen");
    ASSERT_EQ(lists->topLevelItemCount(), 2);
    EXPECT_EQ(lists->topLevelItem(0)->checkState(0), Qt::Checked);

    // a cancellation equal to the laboratory's is stored as NULL
    EXPECT_TRUE(f->DiffersFromStandard(QStringLiteral("GPKT")));
    // GPKT names a group of columns: the call takes the laboratory's values for GPKT_STORNO and
    // GPKT_STORNO_GW alike. As nothing deviates any more, both are saved as NULL.
    f->SetLaborstandard(QStringLiteral("GPKT"));
    EXPECT_FALSE(f->DiffersFromStandard(QStringLiteral("GPKT")));

    // an S-class with a freezing-point parameter typed in thousandths, as the standard class
    TDataSet &classes = rowsOf(f.get(), "grSkl");
    classes.Append();
    classes.FieldByName(QStringLiteral("NUMMER"))->SetAsInteger(1);
    classes.FieldByName(QStringLiteral("BEZEICHNUNG"))->SetAsString(QStringLiteral("Standard"));
    classes.Post();
    // Read after Post, when the row is complete; the ID links the class to its parameters and to
    // the dairy's SKLASSE.
    const int skl = classes.FieldByName(QStringLiteral("ID"))->AsInteger();
    // the class's row chosen: the parameter grid shows its parameters
    classes.First();
    // The parameter rows belong to the class that is current in the other grid, so that one has to
    // be positioned first.
    TDataSet &parameters = rowsOf(f.get(), "grSklArt");
    parameters.Append();
    parameters.FieldByName(QStringLiteral("ART"))->SetAsInteger(8);
    // Both ways of typing must end in the same value: 520 is read as thousandths and 0,52 as a
    // decimal, and each is stored as -0.52.
    parameters.FieldByName(QStringLiteral("AMW_VWERT"))->SetText(QStringLiteral("520"));
    parameters.FieldByName(QStringLiteral("MMW_VWERT"))->SetText(QStringLiteral("0,52"));
    parameters.Post();
    // Reaches the dairy's record through a field that an editor of the window shows, since the
    // form is not asked for the data set directly.
    TDataSet &dairy = rowsOfField(f.get(), QStringLiteral("MMENGE_VERBERGEN"));
    // Refers to a class that is not yet saved; class and reference go to the database with the
    // same ApplyRecord.
    dairy.FieldByName(QStringLiteral("SKLASSE"))->SetAsInteger(skl);
    // uncheck all lists
    for (int i = 0; i < lists->topLevelItemCount(); ++i)
        lists->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
    ASSERT_TRUE(SelectTab(f.get(), QStringLiteral("S-Klassen")));
    keep(f.get(), QStringLiteral("ErfMolkerei_SKlassen_Parameter"));
    f->ApplyRecord();

    EXPECT_FALSE(scalar(QStringLiteral("select GPKT_STORNO from KV_MOLKEREI where ID=%1").arg(d)).isValid());
    EXPECT_FALSE(scalar(QStringLiteral("select GPKT_STORNO_GW from KV_MOLKEREI where ID=%1").arg(d)).isValid());
    EXPECT_NEAR(scalar(QStringLiteral("select AMW_VWERT from KV_MOLK_SKL_ART where MOLK_SKL=%1").arg(skl)).toDouble(), -0.52, 1e-9);
    EXPECT_NEAR(scalar(QStringLiteral("select MMW_VWERT from KV_MOLK_SKL_ART where MOLK_SKL=%1").arg(skl)).toDouble(), -0.52, 1e-9);
    EXPECT_EQ(scalar(QStringLiteral("select SKLASSE from KV_MOLKEREI where ID=%1").arg(d)).toInt(), skl);
    // A list that is no longer checked loses its row; it is not kept with another status.
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_LISTE_SDRUCK where ADRESSE=%1").arg(d)), 0);

    // deleting the standard S-class clears "Standard S-Klasse"
    {
        // Answers the question before the deletion with yes.
        BoxRecorder yes(QStringLiteral("&Ja"));
        classes.First();
        classes.Delete();
    }
    // The reference is cleared in the record at once, before saving, so the dairy never points to
    // a class that is gone.
    EXPECT_TRUE(dairy.FieldByName(QStringLiteral("SKLASSE"))->IsNull());
    f->ApplyRecord();
    EXPECT_FALSE(scalar(QStringLiteral("select SKLASSE from KV_MOLKEREI where ID=%1").arg(d)).isValid());
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_MOLK_SKL where MOLKEREI=%1").arg(d)), 0);
}

// The dairy stores the letter columns its grid lets the user change through the generated
// procedure, whose parameters are taken by position: they follow the letter table's order, and
// each value typed lands in its own column.
TEST_P(AddressWindows, TheDairysLetterColumnsReachTheProcedureInTheTablesOrder)
{
    // The list that the typed value for LISTE points to; it has to exist before the letter row is
    // saved.
    exec(QStringLiteral("insert into KV_LISTE(ID, NAME, TXT, ART, TYP, SDRUCK, JOB) values (9401, 'WB Zellen', 'Warnbrief Zellen', 3, 3, 0, 0)"));
    // Rows of dairy 1 serve as the laboratory's settings. Each value differs from the one typed
    // below, such as 400 against 300 for EW_VWERT, because an equal value would not be kept as the
    // dairy's own.
    exec(QStringLiteral("insert into KV_MOLK_WBRIEFE(ID, MOLKEREI, ART, EW_VBED, EW_VWERT, EW_AKTIV, VERSAND, JOB) values (9501, 1, 5, 1, 400, 1, 0, 0)"));
    exec(QStringLiteral("insert into KV_MOLK_IBRIEFE(ID, MOLKEREI, ART, AKTIV, VERSAND, JOB) values (9502, 1, 1, 1, 0, 0)"));
    // each differs from the laboratory's, so that the dairy keeps a row of its own
    const QVariantMap typed = {{QStringLiteral("EW_VBED"), 4}, {QStringLiteral("EW_VWERT"), 300}, {QStringLiteral("EW_AKTIV"), 0},
                               {QStringLiteral("AKTIV"), 0}, {QStringLiteral("LISTE"), 9401}};
    const int d = filledDairy(206);
    auto f = editor(d);
    // First the warning letters, then the information letters; each has its own procedure, grid
    // and table but the same rules.
    for (bool warn : {true, false}) {
        const QString procedure = warn ? QStringLiteral("KVP_UPD_WBRIEF_EINST") : QStringLiteral("KVP_UPD_IBRIEF_EINST");
        const QStringList stored = kvLetterColumns::StoredFields(warn, kvLetterColumns::TGrid::Molkerei);
        // the laboratory, the dairy and the kind, the stored columns, the job
        QStringList parameters;
        {
            // Asks Firebird's system table for the procedure's declared input parameters; type 0
            // means input, and the sort by number gives the order in which they are passed. The
            // names are padded with blanks, hence the trim.
            kv::fb::Transaction t(db(), "test", "t");
            kv::fb::Statement q(db(), t, QStringLiteral("select trim(RDB$PARAMETER_NAME) from RDB$PROCEDURE_PARAMETERS "
                                                        "where RDB$PROCEDURE_NAME=:P and RDB$PARAMETER_TYPE=0 order by RDB$PARAMETER_NUMBER"));
            q.param(QStringLiteral("P")).setString(procedure);
            q.execute();
            while (q.next())
                parameters << q.field(0).asString();
            q.close();
        }
        // Each parameter is called like its column with an A in front, so EW_VBED becomes
        // AEW_VBED. Three leading keys and the closing job frame the stored columns; a column
        // added or moved on one side only breaks the comparison.
        QStringList expected{QStringLiteral("ALABOR"), QStringLiteral("AMOLKEREI"), QStringLiteral("AART")};
        for (const QString &c : stored)
            expected << QStringLiteral("A") + c;
        EXPECT_EQ(parameters, expected << QStringLiteral("AJOB")) << procedure.toStdString();

        TDataSet &q = rowsOf(f.get(), warn ? "grWBrief" : "grIBrief");
        ASSERT_FALSE(q.IsEmpty());
        q.First();
        q.Edit();
        for (const QString &c : stored) {
            // A column newly added to the letter table stops the test here until it gets a value
            // above, so it cannot go unchecked.
            ASSERT_TRUE(typed.contains(c)) << c.toStdString() << ": a value for every stored column";
            q.FieldByName(c)->SetValue(typed.value(c));
        }
        q.Post();
    }
    // Both grids were only posted so far; this writes them to the database together.
    f->ApplyRecord();
    // Reads every column back by its own name. Two exchanged parameters would show up here, for
    // instance 300 in EW_VBED and 4 in EW_VWERT. The comparison is made as double, so that whole
    // numbers and decimals can share one check.
    for (bool warn : {true, false})
        for (const QString &c : kvLetterColumns::StoredFields(warn, kvLetterColumns::TGrid::Molkerei))
            EXPECT_EQ(scalar(QStringLiteral("select %1 from %2 where MOLKEREI=%3")
                                 .arg(c, warn ? QStringLiteral("KV_MOLK_WBRIEFE") : QStringLiteral("KV_MOLK_IBRIEFE"))
                                 .arg(d))
                          .toDouble(),
                      typed.value(c).toDouble())
                << c.toStdString();
}

// Runs the same deletion twice on one form, first cancelled and then confirmed, so it also shows
// that a cancelled attempt leaves the editor ready for the next.
TEST_P(AddressWindows, DeletingADairyWithActiveSuppliersAsksForTheDeregistration)
{
    const int d = filledDairy(206);
    const int m = member(d, 9);
    auto f = editor(d);
    // a cancelled deregistration changes nothing
    OnNextModal<TfmErfAbmeldung>([](QWidget *w) {
        keep(w, QStringLiteral("ErfAbmeldung"));
        Click(w, QStringLiteral("Abbrechen"));
    });
    f->LoeschenMolkerei();
    // The editor still shows the dairy; after the real deletion below it reports 0, meaning no
    // dairy.
    EXPECT_EQ(f->Molkerei(), d);
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_MOLKEREI where ID=%1 and AKTIV=1").arg(d)), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_LIEF_MOLK where ID=%1").arg(m)), 1);
    // without results the memberships go and the dairy with them
    OnNextModal<TfmErfAbmeldung>([](QWidget *w) {
        auto *a = static_cast<TfmErfAbmeldung *>(w);
        // after the dairy's registration, which is today
        a->mem().FieldByName(QStringLiteral("ABMELDUNG"))->SetAsDate(QDate::currentDate().addDays(1));
        Click(w, QStringLiteral("OK"));
    });
    f->LoeschenMolkerei();
    EXPECT_EQ(f->Molkerei(), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_MOLKEREI where ID=%1").arg(d)), 0);
}

TEST_P(AddressWindows, TheDeregistrationDateMustFollowTheRegistration)
{
    TfmErfAbmeldung f;
    // Kind 1 gives the dialog the wording for a supplier; the date is the registration that the
    // new date is checked against.
    f.Init(1, QDate(2016, 3, 15));
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Lieferant abmelden"));
    // The day of registration itself is the boundary case: the date must be later, so an equal one
    // is refused.
    f.mem().FieldByName(QStringLiteral("ABMELDUNG"))->SetAsDate(QDate(2016, 3, 15));
    BoxRecorder boxes;
    f.SetModalResult(mrOk);
    EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("Abmeldedatum muss > Anmeldedatum sein")});
    EXPECT_EQ(fm_ErfAdresseNeu::Caption(1, true), QStringLiteral("neuer Lieferant"));
    TfmErfAdresseNeu neu;
    neu.Init(1, true, 1000000);
    EXPECT_EQ(neu.Number(), 0) << "no proposal outside the range";
    // The same form is initialised again: a number inside the range is proposed unchanged, while
    // the one before was replaced by 0.
    neu.Init(1, true, 4711);
    EXPECT_EQ(neu.Number(), 4711);
    keep(&neu, QStringLiteral("ErfAdresseNeu"));
}

// The dialog works in the transaction it is handed and finishes it: cancel rolls back, a
// successful OK commits. Callers must not count on the transaction being open afterwards, and
// anything they wrote earlier shares its fate.
TEST_P(AddressWindows, TheChangeOfDairyDialogEndsTheCallersTransaction)
{
    const int from = filledDairy(211), to = filledDairy(212);
    const int m = member(from, 30);
    // Occupies number 31 in the target dairy for the refused attempt below.
    member(to, 31);
    // cancel rolls back what the caller had written
    {
        kv::fb::Transaction tr(db(), "test", "tr");
        // A pending change of the caller, not committed. After the cancel the short name must read
        // Molkerei 211 again.
        hvs_FIBTools::ExecuteSQL(tr, QStringLiteral("update KV_ADRESSE set KURZ='ungesichert' where ID=%1").arg(from));
        OnNextModal<TfmErfMolkWechsel>([](QWidget *w) { Click(w, QStringLiteral("Abbrechen")); });
        EXPECT_FALSE(fm_ErfMolkWechsel::Execute(tr, m));
        EXPECT_FALSE(tr.active());
    }
    EXPECT_EQ(scalar(QStringLiteral("select KURZ from KV_ADRESSE where ID=%1").arg(from)).toString(), QStringLiteral("Molkerei 211"));
    // a taken number is refused and leaves nothing behind; the dialog stays open
    kv::fb::Transaction tr(db(), "test", "tr");
    QStringList texts;
    OnNextModal<TfmErfMolkWechsel>([&](QWidget *w) {
        auto *f = static_cast<TfmErfMolkWechsel *>(w);
        f->mem().FieldByName(QStringLiteral("MOLKEREI"))->SetAsInteger(to);
        // The month can be entered once a different dairy is chosen, as it is the start of the new
        // membership.
        EXPECT_TRUE(f->MonthEditable());
        f->mem().FieldByName(QStringLiteral("NUMMER"))->SetAsInteger(31);
        f->mem().FieldByName(QStringLiteral("MONAT"))->SetAsDate(QDate(2017, 1, 1));
        keep(f, QStringLiteral("ErfMolkWechsel"));
        {
            // Limited to the first attempt, so that only the refusal of number 31 is collected.
            BoxRecorder boxes;
            f->SetModalResult(mrOk);
            texts = boxes.texts;
        }
        EXPECT_TRUE(f->isVisible());
        // Number 32 is free, and the dialog goes on in the same transaction. The refused attempt
        // must have left nothing in it, or it would be committed along with this one.
        f->mem().FieldByName(QStringLiteral("NUMMER"))->SetAsInteger(32);
        f->SetModalResult(mrOk);
    });
    EXPECT_TRUE(fm_ErfMolkWechsel::Execute(tr, m));
    EXPECT_EQ(texts, QStringList{QStringLiteral("Lieferant unter der Nummer schon vorhanden!")});
    // These queries do not use tr, so they find the new dairy, number and date only because the
    // dialog has committed.
    EXPECT_EQ(scalar(QStringLiteral("select MOLKEREI from KV_LIEF_MOLK where ID=%1").arg(m)).toInt(), to);
    EXPECT_EQ(scalar(QStringLiteral("select NUMMER from KV_LIEF_MOLK where ID=%1").arg(m)).toInt(), 32);
    EXPECT_EQ(scalar(QStringLiteral("select ANMELDUNG from KV_LIEF_MOLK where ID=%1").arg(m)).toDate(), QDate(2017, 1, 1));
}

// Opens the dialog twice to show that the sort order outlives it, then checks what the selection
// functions return for cancel and OK.
TEST_P(AddressWindows, TheSupplierSelectionSearchesSortsAndRemembersTheOrder)
{
    const int d = filledDairy(221);
    for (int n : {1234, 12, 120, 7})
        member(d, n);
    // A stored label that does not exist must not reach the query; the dialog starts with Nummer
    // in its place.
    Hvs_ini::IniFile().WriteString(QStringLiteral("Auswahl Lieferant"), QStringLiteral("Sortierung"), QStringLiteral("Unbekannt"));
    {
        TfmAuswLieferant f(db());
        f.Init(d);
        EXPECT_EQ(f.memSuche.FieldByName(QStringLiteral("SORT"))->AsString(), QStringLiteral("Nummer"));
        EXPECT_EQ(f.memSuche.FieldByName(QStringLiteral("AKTIV"))->AsInteger(), 1);
        f.memSuche.FieldByName(QStringLiteral("NUMMER"))->SetAsString(QStringLiteral("12"));
        f.memSuche.FieldByName(QStringLiteral("SORT"))->SetAsString(QStringLiteral("Kurzname"));
        keep(&f, QStringLiteral("AuswLieferant_Parameter"));
        f.ShowResults();
        EXPECT_TRUE(f.OnResultPage());
        // 12, 120 and 1234 start with 12, while 7 does not.
        EXPECT_EQ(f.Query().RecordCount(), 3);
        keep(&f, QStringLiteral("AuswLieferant_Ergebnis"));
    }
    // The settings file now holds the order chosen in the dialog, which has replaced the unknown
    // label.
    EXPECT_EQ(Hvs_ini::IniFile().ReadString(QStringLiteral("Auswahl Lieferant"), QStringLiteral("Sortierung"), QString()),
              QStringLiteral("Kurzname"));
    {
        TfmAuswLieferant f(db());
        // The second dialog is not initialised with a dairy, so only the remembered order is set
        // and no search parameter.
        EXPECT_EQ(f.memSuche.FieldByName(QStringLiteral("SORT"))->AsString(), QStringLiteral("Kurzname"));
        BoxRecorder boxes;
        // Sort order and active flag alone are not enough for a search, so it is refused before
        // any result is shown.
        EXPECT_THROW(f.ShowResults(), EkvExceptionEingabe);
        f.memSuche.FieldByName(QStringLiteral("NUMMER"))->SetAsString(QStringLiteral("999"));
        // The parameter is valid now but matches no supplier; that too is reported as an input
        // error and the dialog stays on the parameter page.
        EXPECT_THROW(f.ShowResults(), EkvExceptionEingabe);
        EXPECT_FALSE(f.OnResultPage());
    }
    OnNextModal<TfmAuswLieferant>([](QWidget *w) { Click(w, QStringLiteral("Abbrechen")); });
    EXPECT_EQ(fm_AuswLieferant::Execute(db(), d), 0);
    OnNextModal<TfmAuswMolkerei>([](QWidget *w) {
        keep(w, QStringLiteral("AuswMolkerei"));
        Click(w, QStringLiteral("Abbrechen"));
    });
    // Cancel is reported as -1 here and as 0 by the supplier selection, so callers cannot treat
    // the two results alike.
    EXPECT_EQ(fm_AuswMolkerei::Execute(db()), -1);
    // OK without choosing a row takes the one the dialog has selected on opening, which is this
    // test's dairy.
    OnNextModal<TfmAuswMolkerei>([](QWidget *w) { Click(w, QStringLiteral("OK")); });
    EXPECT_EQ(fm_AuswMolkerei::Execute(db()), d);
}

// Without these parameters the TEST_P cases above would not run. Where the server mode is
// requested but no server is available, the fixture skips the case.
KV_FB_INSTANTIATE(AddressWindows);

} // namespace

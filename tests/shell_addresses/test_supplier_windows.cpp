// The supplier editor, the delivery-block dialog and the information-recipient editor driven off
// screen on real product databases, opened through the main window's registry like the menu
// does; the letter pages' texts and links of the dairy editor. KV_UI_SHOTS keeps the pictures.
#include "addresses_db.h"
#include "database/product/kvConstSchluessel.h"
#include "database/standard_keys.h"
#include "database/ui/hvsFIBSearchBrowser.h"
#include "foundation/Hvs_ini.h"
#include "foundation/kvException.h"
#include "foundation/kvWindowMessages.h"
#include "foundation/ui/HvsForm.h"
#include "lab/rating/dm_Bew.h"
#include "platform/core/kv_datetime.h"
#include "platform/ui/kv_boundary.h"
#include "platform/ui/kv_dbedits.h"
#include "platform/ui/kv_grid.h"
#include "platform/ui/kv_gui_test.h"
#include "shell/addresses/kvAdressen.h"
#include "shell/addresses/kvLieferSperre.h"
#include "shell/addresses/ui/fm_ErfAbmeldung.h"
#include "shell/addresses/ui/fm_ErfAdresseNeu.h"
#include "shell/addresses/ui/fm_ErfInfoEmpf.h"
#include "shell/addresses/ui/fm_ErfLieferant.h"
#include "shell/addresses/ui/fm_ErfLiefersperre.h"
#include "shell/addresses/ui/fm_ErfMolkerei.h"
#include "shell/addresses/ui/kvAddressesEntries.h"
#include "shell/addresses/ui/kvBriefSeite.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

using addrtest::AddressDb;
using namespace kvguitest;

namespace {

// The widget is painted and the image checked in every run, so a window that can't be rendered
// fails the test even when no pictures are kept. QImage::save does not create directories, so the
// one named by the variable has to exist already.
void shotOf(QWidget *w, const QString &name)
{
    const QImage img = w->grab().toImage();
    EXPECT_FALSE(img.isNull());
    if (const QString dir = qEnvironmentVariable("KV_UI_SHOTS"); !dir.isEmpty())
        img.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// Every page of a window with pages, one picture each.
void shotPages(QTabWidget *tabs, QWidget *w, const QString &prefix)
{
    // The tab index goes into the picture's name, so a hidden page leaves a gap in the numbering
    // and the other names stay put.
    for (int i = 0; i < tabs->count(); ++i) {
        if (!tabs->isTabVisible(i))
            continue;
        tabs->setCurrentIndex(i);
        // Lets the pending show and layout events of the new page run; without this the grab could
        // catch it half laid out.
        QApplication::processEvents();
        shotOf(w, prefix + QLatin1Char('_') + QString::number(i));
    }
    // The window is left on its first page, so later steps do not start from whichever page was
    // pictured last.
    tabs->setCurrentIndex(0);
}

// The main window as far as the editors need it: it records the messages posted to it.
class RecordingMain : public THvsForm {
public:
    RecordingMain()
    {
        // One handler copies these three messages into the list and leaves their Result alone. A
        // test that needs an answer to another message adds its own handler to Messages.
        for (int msg : {kvWindowMessages::WM_LST_EINZELDRUCK, kvWindowMessages::WM_INFO_LIEFERANT, kvWindowMessages::WM_AKTUALISIEREN})
            Messages.On(msg, [this](kvui::TMessage &m) { posted << m; });
    }
    // Kept in order of arrival until a test clears it. The windows post rather than send, so tests
    // let the event loop run before they read it.
    QList<kvui::TMessage> posted;
};

// Shared ground of the window tests: a database with key texts, a main form that records messages,
// and a month dialog that is answered without a user. The main form, the month dialog and the
// block callback are global registrations, so whatever SetUp installs TearDown has to take back
// before the fixture's members die.
class SupplierWindows : public AddressDb {
protected:
    static void SetUpTestSuite()
    {
        // Static, so the directory object outlives the suite and the two variables never name the
        // directory of a finished fixture. Settings and data files located through XDG then stay
        // out of the user's own home.
        static kvtest::TempDir home;
        qputenv("XDG_DATA_HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    }
    void SetUp() override
    {
        // The base comes first because the next step already needs db().
        KV_SET_UP_BASE(AddressDb);
        // the key texts the windows show come from the database, as in every real one
        kvtest::writeStandardKeys(db());
        main_ = std::make_unique<RecordingMain>();
        kvui::SetMainForm(main_.get());
        // The delivery-block code gets the rating module's update function as a callback; TearDown
        // replaces it with an empty one.
        kvLieferSperre::Register(dm_Bew::UpdateLieferSperre);
        answerMonths();
    }
    // The month dialog answers with chosenMonth.
    void answerMonths()
    {
        // The callback reads chosenMonth when it is called, so a test can choose another month
        // between two calls. A default QDate is invalid, so until a test sets one the dialog
        // answers false, as if cancelled. It captures this and must therefore be removed before
        // the fixture goes.
        TfmErfLieferant::SetMonthDialog([this](const QString &, QDate &month) {
            month = chosenMonth;
            return chosenMonth.isValid();
        });
    }
    // The entry routines as the program registers them; registering wires the real month dialog,
    // which the tests answer themselves.
    void registerEntries()
    {
        kvAddressesEntries::RegisterEntries(&db());
        answerMonths();
    }
    // Undoes SetUp from the outside in. The callbacks go first because one of them captures the
    // fixture, the global main form pointer is cleared before the object behind it is destroyed,
    // and the base is torn down last because the windows and their messages worked on its
    // database.
    void TearDown() override
    {
        TfmErfLieferant::SetMonthDialog({});
        kvLieferSperre::Register({});
        kvWindowMessages::UnregisterAll();
        kvui::SetMainForm(nullptr);
        main_.reset();
        AddressDb::TearDown();
    }
    // Returns the dairy's ID, which is also the ID of its address row. The number only shapes the
    // names: 301 gives "Molkerei 301" and "Molkerei 301 eG".
    int namedDairy(int number)
    {
        const int d = dairy(number);
        exec(QStringLiteral("update KV_ADRESSE set KURZ='Molkerei %1', NAME1='Molkerei %1 eG' where ID=%2").arg(number).arg(d));
        return d;
    }
    // Returns the ID of the membership in KV_LIEF_MOLK, not of the supplier. The address belongs
    // to the supplier, hence supplierOf(m) in the update; tests that touch KV_ADRESSE or
    // KV_LIEFERANT need the same step. NAME1 is the same for all members made here, only KURZ
    // carries the number.
    int namedMember(int d, int number)
    {
        const int m = member(d, number);
        exec(QStringLiteral("update KV_ADRESSE set KURZ='Hof %1', NAME1='Hof Lindner', STRASSE='Weide 4', PLZ='52349', ORT='Düren' "
                            "where ID=%2").arg(number).arg(supplierOf(m)));
        return m;
    }
    // Builds the editor on a membership without showing it or running it modally, so a test can
    // call its methods directly and look at the database between two steps. Tests that depend on
    // visibility call show() themselves.
    std::unique_ptr<TfmErfLieferant> supplierEditor(int membership)
    {
        auto f = std::make_unique<TfmErfLieferant>(db());
        f->SelectAddress(membership);
        return f;
    }
    RecordingMain &mainForm() { return *main_; }
    QDate chosenMonth;

private:
    std::unique_ptr<RecordingMain> main_;
};

TEST_P(SupplierWindows, TheSupplierEditorOpensFromTheMenuWithEveryPage)
{
    const int d = namedDairy(301);
    const int m = namedMember(d, 42);
    // This single result serves as both the first and the last sample of the membership: the first
    // bounds the registration date, the last the deregistration date further down.
    exec(QStringLiteral("insert into KV_UERGEBNIS(ID, LIEF_MOLK, PDATUM, P_BKZ, JOB) values (gen_id(KV_UERGEBNIS, 1), %1, '2017-03-15 08:00', 1, 0)")
             .arg(m));
    registerEntries();
    QString caption, anmeldung;
    // Both start with the opposite of what is expected, so the test also fails when the window
    // never opens and the callback never runs.
    bool anmeldungEnabled = false, okEnabled = true;
    // Has to be armed before the call that opens the window, since that call returns only after
    // the modal window has closed. Whatever is to be checked later is copied out here, while the
    // window still exists.
    OnNextModal<TfmErfLieferant>([&](QWidget *w) {
        auto *f = static_cast<TfmErfLieferant *>(w);
        caption = f->windowTitle();
        anmeldung = ChildNamed<QLineEdit>(f, "edAnmeldung")->text();
        anmeldungEnabled = ChildNamed<QPushButton>(f, "btnAnmeldung")->isEnabled();
        okEnabled = f->btnOK()->isEnabled();
        shotPages(f->pcDetail(), f, QStringLiteral("ErfLieferant"));
        Click(f, QStringLiteral("Abbrechen"));
    });
    kvWindowMessages::TEntry entry;
    // Resolves the menu's message and its parameter to a registered entry. The assertion stops the
    // test here, because calling an entry that was not filled would prove nothing.
    ASSERT_TRUE(kvWindowMessages::EntryOfMessage(kvWindowMessages::WM_ERF_STAMMDATEN, 1, entry));
    kvWindowMessages::Call(entry, 1, m);
    EXPECT_EQ(caption, QStringLiteral("Stammdaten Lieferant"));
    EXPECT_EQ(anmeldung, QStringLiteral("15.03.16"));
    EXPECT_TRUE(anmeldungEnabled) << "no history yet";
    EXPECT_FALSE(okEnabled) << "nothing changed";

    // the registration month from the month dialog; the first sample bounds it
    auto f = supplierEditor(m);
    EXPECT_EQ(f->LiefMolk(), m);
    EXPECT_EQ(f->Kopf().LProbe, QDate(2017, 3, 15));
    // 1 May 2017 lies after the first sample of 15 March 2017 and is refused. 1 January 2016 lies
    // before it and is read back from the database directly after the call, with no ApplyRecord in
    // between.
    chosenMonth = QDate(2017, 5, 1);
    EXPECT_THROW(f->AnmeldungKorrigieren(), EkvExceptionEingabe);
    chosenMonth = QDate(2016, 1, 1);
    f->AnmeldungKorrigieren();
    EXPECT_EQ(scalar(QStringLiteral("select ANMELDUNG from KV_LIEF_MOLK where ID=%1").arg(m)).toDate(), QDate(2016, 1, 1));
    EXPECT_EQ(ChildNamed<QLineEdit>(f.get(), "edAnmeldung")->text(), QStringLiteral("01.01.16"));
    // the correction is the membership's first history row: "Anmeldedatum korrigieren" is off from now on
    EXPECT_FALSE(addrtest::rowsOf(f.get(), "grHistorie").IsEmpty());
    EXPECT_FALSE(ChildNamed<QPushButton>(f.get(), "btnAnmeldung")->isEnabled());
    EXPECT_TRUE(ChildNamed<QPushButton>(f.get(), "btnHistLoeschen")->isEnabled());
    f->pcDetail()->setCurrentWidget(f->tsHistorie());
    shotOf(f.get(), QStringLiteral("ErfLieferant_Historie_Zeile"));
    // a taken number is refused
    member(d, 43);
    OnNextModal<TfmErfAdresseNeu>([](QWidget *w) {
        static_cast<TfmErfAdresseNeu *>(w)->mem().FieldByName(QStringLiteral("NUMMER"))->SetAsInteger(43);
        Click(w, QStringLiteral("OK"));
    });
    // Written as try and catch instead of EXPECT_THROW because the message text is checked too;
    // the failure line is reached only when nothing was thrown.
    try {
        f->NummerKorrigieren();
        ADD_FAILURE() << "the taken number was accepted";
    } catch (const EkvExceptionEingabe &e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("Lieferant unter der Nummer schon vorhanden!"));
    }
    EXPECT_EQ(scalar(QStringLiteral("select NUMMER from KV_LIEF_MOLK where ID=%1").arg(m)).toInt(), 42);
    // deregistration on the day of the last result asks first; No leaves it
    OnNextModal<TfmErfAbmeldung>([](QWidget *w) {
        // The very day of the last result, 15 March 2017: the rule is <=, so equality is enough to
        // bring up the question.
        static_cast<TfmErfAbmeldung *>(w)->mem().FieldByName(QStringLiteral("ABMELDUNG"))->SetAsDate(QDate(2017, 3, 15));
        Click(w, QStringLiteral("OK"));
    });
    {
        // The recorder presses "Nein" on message boxes while it lives, so its scope is kept to the
        // one call that is meant to ask.
        BoxRecorder no(QStringLiteral("&Nein"));
        f->Abmelden();
        EXPECT_EQ(no.texts, QStringList{QStringLiteral("Abmeldedatum ist <= letztes gültiges U-Ergebnis. Abmeldedatum wirklich speichern?")});
    }
    // A NULL column comes back as an invalid QVariant, so this shows that no deregistration date
    // was written.
    EXPECT_FALSE(scalar(QStringLiteral("select ABMELDUNG from KV_LIEF_MOLK where ID=%1").arg(m)).isValid());
}

TEST_P(SupplierWindows, ANewSupplierReachesTheSampleWindowOnlyOnceCommitted)
{
    const int d = namedDairy(302);
    registerEntries();
    // The ini section is the channel between the sample window and the editor: dairy and number go
    // in as "Molkerei" and "LNummer", the membership created comes back as "Lief_Molk".
    const QString section = QString::fromLatin1(fm_ErfLieferant::NeuerLieferant);
    // Plays the whole path once, ending in OK or in Abbrechen, and returns the membership ID seen
    // inside the editor together with the one handed back through the section.
    auto run = [&](bool save) {
        // Without this the second pass could read the answer left by the first.
        Hvs_ini::IniFile().EraseSection(section);
        Hvs_ini::IniFile().WriteInteger(section, QStringLiteral("Molkerei"), d);
        Hvs_ini::IniFile().WriteInteger(section, QStringLiteral("LNummer"), 1234);
        int proposed = 0;
        int shown = 0;
        // Two modal windows follow each other. The handler for the editor is armed inside the one
        // for the number dialog and before its OK is clicked, because that click lets the entry
        // routine go on to the editor.
        OnNextModal<TfmErfAdresseNeu>([&, save](QWidget *w) {
            proposed = static_cast<TfmErfAdresseNeu *>(w)->Number();
            // the editor is modal again once the number dialog closes: wait for it before the click
            OnNextModal<TfmErfLieferant>([&, save](QWidget *e) {
                auto *f = static_cast<TfmErfLieferant *>(e);
                // The membership already has an ID here although nothing is committed yet; this is
                // what makes the check for a discarded row possible.
                shown = f->LiefMolk();
                f->Table().FieldByName(QStringLiteral("KURZ"))->SetAsString(QStringLiteral("Neuhof"));
                if (save) {
                    shotOf(f, QStringLiteral("ErfLieferant_Neu"));
                    Click(f, QStringLiteral("OK"));
                } else {
                    // Leaving with changes asks back, and the recorder confirms with "Ja".
                    BoxRecorder yes(QStringLiteral("&Ja"));
                    Click(f, QStringLiteral("Abbrechen"));
                }
            });
            Click(w, QStringLiteral("OK"));
        });
        // With -1 in place of a membership ID the entry takes dairy and number from the section,
        // which is why the dialog proposes 1234.
        kvWindowMessages::Call(kvWindowMessages::TEntry::ErfLieferant, 1, -1);
        EXPECT_EQ(proposed, 1234);
        EXPECT_GT(shown, 0);
        // The default -5 tells a missing key from a written one: after a cancel the expected 0
        // proves that the entry really wrote an answer.
        return std::pair{shown, Hvs_ini::IniFile().ReadInteger(section, QStringLiteral("Lief_Molk"), -5)};
    };
    // The discarded pass comes first and uses the same number as the saved one. If its row had
    // survived, 1234 would be taken and the second pass could not create a supplier with it.
    const auto [discarded, afterCancel] = run(false);
    EXPECT_EQ(afterCancel, 0) << "a discarded membership is not handed over";
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_LIEF_MOLK where ID=%1").arg(discarded)), 0);
    const auto [created, afterOk] = run(true);
    EXPECT_EQ(afterOk, created);
    EXPECT_EQ(scalar(QStringLiteral("select NUMMER from KV_LIEF_MOLK where ID=%1").arg(created)).toInt(), 1234);
    // The refresh message is posted, not sent, so it reaches the recorder only when events are
    // processed.
    QApplication::processEvents();
    bool refreshed = false;
    for (const kvui::TMessage &msg : mainForm().posted)
        refreshed |= msg.Msg == kvWindowMessages::WM_AKTUALISIEREN;
    EXPECT_TRUE(refreshed) << "open lists refresh after a save";

    // an existing active number shows that supplier, with nothing to save
    auto f = supplierEditor(0);
    f->memErf().Edit();
    f->memErf().FieldByName(QStringLiteral("MOLKEREI"))->SetAsInteger(d);
    f->memErf().Post();
    OnNextModal<TfmErfAdresseNeu>([](QWidget *w) {
        static_cast<TfmErfAdresseNeu *>(w)->mem().FieldByName(QStringLiteral("NUMMER"))->SetAsInteger(1234);
        Click(w, QStringLiteral("OK"));
    });
    f->NeuerLieferant();
    EXPECT_EQ(f->LiefMolk(), created);
    EXPECT_FALSE(f->Modified());
    EXPECT_FALSE(f->btnOK()->isEnabled());
}

TEST_P(SupplierWindows, RecipientsProvisionAndDispatchOnTheSettingsPages)
{
    regions();
    const int d = namedDairy(303);
    const int m = namedMember(d, 50);
    exec(QStringLiteral("update KV_ADRESSE set LAND=5, RBEZ=3, KREIS=15 where ID=%1").arg(supplierOf(m)));
    // Makes a recipient with the given number and area and returns its ID. KREIS_AKTIV=1 turns it
    // into a standard recipient for suppliers of that area. The new row is committed before the
    // updates because exec does not work in this transaction.
    auto recipientIn = [&](int number, const QString &region) {
        kv::fb::Transaction t(db(), "test", "t");
        bool created = false;
        const int id = kvInfoEmpf::FindAppend(t, number, 0, created);
        t.commit();
        exec(QStringLiteral("update KV_ADRESSE set KURZ='Amt %1', %2 where ID=%3").arg(number).arg(region).arg(id));
        exec(QStringLiteral("update KV_INFOEMPF set KREIS_AKTIV=1, TYP=1 where ID=%1").arg(id));
        return id;
    };
    // The first recipient covers the supplier's present area 5/3/15, the second the area the
    // supplier is moved to later, so the standard list has to change from one to the other.
    const int a = recipientIn(31, QStringLiteral("LAND=5, RBEZ=3, KREIS=15"));
    const int b = recipientIn(32, QStringLiteral("LAND=6, RBEZ=null, KREIS=11"));
    // A row with STATUS 1 records that this supplier has switched off a standard recipient;
    // without a row the recipient counts as active.
    exec(QStringLiteral("insert into KV_LIEF_IEMPF(LIEF_MOLK, IEMPF, STATUS, JOB) values (%1, %2, 1, 0)").arg(m).arg(a));
    exec(QStringLiteral("update KV_LIEFERANT set ADIS_BEREITST=2 where ID=%1").arg(supplierOf(m)));
    auto f = supplierEditor(m);
    ASSERT_TRUE(SelectTab(f.get(), QStringLiteral("Einstellungen")));
    TDataSet &standard = addrtest::rowsOf(f.get(), "grIEmpf_Stand");
    EXPECT_EQ(f->StandardIds(), QList<int>{a});
    EXPECT_EQ(standard.FieldByName(QStringLiteral("STATUS"))->AsInteger(), 1) << "switched off";
    // the recipient's kind by its text, also while its cell is edited
    EXPECT_EQ(standard.FieldByName(QStringLiteral("TYP"))->DisplayText(), QStringLiteral("Behörde"));
    EXPECT_EQ(standard.FieldByName(QStringLiteral("TYP"))->Text(), QStringLiteral("Behörde"));
    // The combo box is looked up by the field it is bound to.
    kvui::TkvDBComboBox *provision = nullptr;
    for (auto *c : f->findChildren<kvui::TkvDBComboBox *>())
        if (c->DataField() == QLatin1String("ADIS_BEREITST"))
            provision = c;
    ASSERT_NE(provision, nullptr);
    EXPECT_EQ(provision->currentText(), QString()) << "a stored 2 shows empty";
    shotOf(f.get(), QStringLiteral("ErfLieferant_Einstellungen_Empfaenger"));

    // a recipient already listed is refused
    {
        BoxRecorder boxes;
        // its number typed into "Auswahl Informationsempfänger", then "Hinzufügen"
        auto *choice = ChildNamed<TkvSearchPopupEdit>(f.get(), "edIEmpfAdd");
        // Select everything and insert, as typing over the old entry would do. Commit then
        // resolves the number to a recipient, and its error text goes into the failure message.
        choice->selectAll();
        choice->insert(QString::number(31));
        ASSERT_TRUE(choice->Commit()) << choice->LastError().toStdString();
        // The recipient is listed only as a standard one and is switched off at that, yet it still
        // counts as already registered. The refusal comes as a message box, not as an exception.
        f->IEmpfHinzufuegen();
        EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("Informationsempfänger für Lieferant schon angemeldet!")});
    }
    // another county: its standard recipients at once, all active; the old switch-off goes
    f->Table().FieldByName(QStringLiteral("LAND"))->SetAsInteger(6);
    // The list is checked right after the field changes with nothing saved, so it follows the
    // edited area and not the stored one. The reference to the dataset stays in use: its rows are
    // replaced, not the object.
    f->Table().FieldByName(QStringLiteral("KREIS"))->SetAsInteger(11);
    EXPECT_EQ(f->StandardIds(), QList<int>{b});
    EXPECT_EQ(standard.FieldByName(QStringLiteral("STATUS"))->AsInteger(), 0);
    // data provision by mailbox needs the mailbox
    TDataSet &supplier = addrtest::rowsOfField(f.get(), QStringLiteral("MAILBOXFACH"));
    // 1 is provision by mailbox. The refused save leaves the edit pending, so adding the mailbox
    // number below is enough for the next ApplyRecord to succeed.
    supplier.FieldByName(QStringLiteral("ADIS_BEREITST"))->SetAsInteger(1);
    try {
        f->ApplyRecord();
        ADD_FAILURE() << "saved without mailbox";
    } catch (const EkvExceptionEingabe &e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("Eingabe Mailboxfach fehlt."));
    }
    supplier.FieldByName(QStringLiteral("MAILBOXFACH"))->SetAsString(QStringLiteral("MB-50"));
    // the dispatch kind equal to the dairy's is stored as NULL; fax alone ticked under "Versandart"
    const QVariant dairyValue = scalar(QStringLiteral("select M_WBRIEF_VERSAND from KVP_I_LABOR_MOLK_EINST(1, %1, 1)").arg(m));
    QWidget *warnPage = TabPage(f.get(), QStringLiteral("Warnbriefe"));
    ASSERT_NE(warnPage, nullptr);
    // All three boxes are set, not just the fax one, so the outcome does not depend on what was
    // ticked before. They are found by their captions, and only on this page.
    for (const auto &[kind, on] : {std::pair{"Brief", false}, std::pair{"eMail", false}, std::pair{"Fax", true}}) {
        QCheckBox *box = nullptr;
        for (QCheckBox *c : warnPage->findChildren<QCheckBox *>())
            if (c->text() == QLatin1String(kind))
                box = c;
        ASSERT_NE(box, nullptr) << kind;
        box->setChecked(on);
    }
    f->ApplyRecord();
    // Fax alone has the value 4. If the dairy's value is also 4, the supplier stores NULL, which
    // toInt turns into 0; otherwise the supplier's own 4 is stored.
    EXPECT_EQ(scalar(QStringLiteral("select WBRIEF_VERSAND from KV_LIEFERANT where ID=%1").arg(supplierOf(m))).toInt(),
              kvAdressen::SameValue(dairyValue, 4) ? 0 : 4);
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_LIEF_IEMPF where LIEF_MOLK=%1").arg(m)), 0) << "old switch-off gone";
    EXPECT_EQ(scalar(QStringLiteral("select MAILBOXFACH from KV_LIEFERANT where ID=%1").arg(supplierOf(m))).toString(), QStringLiteral("MB-50"));
    f->VersandMolkereistandard(true);
    f->ApplyRecord();
    // Checked with isValid because toInt could not tell the NULL of "as the dairy" from a stored
    // 0.
    EXPECT_FALSE(scalar(QStringLiteral("select WBRIEF_VERSAND from KV_LIEFERANT where ID=%1").arg(supplierOf(m))).isValid());

    // switching the standard one off writes a row with STATUS 1; on again removes it
    standard.First();
    standard.Edit();
    standard.FieldByName(QStringLiteral("STATUS"))->SetAsInteger(1);
    standard.Post();
    EXPECT_TRUE(f->Modified());
    f->ApplyRecord();
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_LIEF_IEMPF where LIEF_MOLK=%1 and IEMPF=%2 and STATUS=1").arg(m).arg(b)), 1);
    standard.Edit();
    standard.FieldByName(QStringLiteral("STATUS"))->SetAsInteger(0);
    standard.Post();
    f->ApplyRecord();
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_LIEF_IEMPF where LIEF_MOLK=%1").arg(m)), 0);
}

TEST_P(SupplierWindows, LetterRowsShowTextsAndTheirLayoutLink)
{
    exec(QStringLiteral("insert into KV_LISTE(ID, NAME, TXT, ART, TYP, SDRUCK, JOB) values (9401, 'WB Zellen', 'Warnbrief Zellen', 3, 3, 0, 0)"));
    // the laboratory's letters, which dairies and suppliers inherit (the cell count gives letters)
    exec(QStringLiteral("insert into KV_MOLK_WBRIEFE(ID, MOLKEREI, ART, EW_VBED, EW_VWERT, EW_AKTIV, VERSAND, JOB) values (9501, 1, 5, 1, 400, 1, 0, 0)"));
    exec(QStringLiteral("insert into KV_MOLK_IBRIEFE(ID, MOLKEREI, ART, AKTIV, VERSAND, JOB) values (9502, 1, 1, 1, 0, 0)"));
    const int d = namedDairy(304);
    const int m = namedMember(d, 60);
    auto f = supplierEditor(m);
    // Warning and information letters go through the same steps; only the grid, the source of the
    // texts and the button differ.
    for (bool warn : {true, false}) {
        TDataSet &q = addrtest::rowsOf(f.get(), warn ? "grWBrief" : "grIBrief");
        ASSERT_FALSE(q.IsEmpty()) << "the laboratory's letter rows";
        q.First();
        TField *art = q.FieldByName(QStringLiteral("ART"));
        // Warning letters take their text from the measured value's name, information letters from
        // key table 17. There section(…, 1) drops what stands before the first bar, so "a|b" gives
        // "b".
        EXPECT_EQ(art->DisplayText(), warn ? kvAdressen::PWertText(art->AsInteger(), false) : kvConstSchluessel::KeyText(*kvConstSchluessel::FindKey(17, art->AsInteger())).section(QLatin1Char('|'), 1));
        // Guards the comparison above, which would also hold if both sides fell back to the
        // number.
        EXPECT_NE(art->DisplayText(), art->AsString()) << "a text, not the bare number";
        if (warn) {
            EXPECT_EQ(q.FieldByName(QStringLiteral("EW_VBED"))->DisplayText(), QStringLiteral("<")) << "the dairy's comparison by its sign";
        }
        // An empty LISTE is the case without a layout: the link text is empty and OpenLayout
        // reports false. Setting 9401 afterwards brings the link back in the same row.
        q.Edit();
        q.FieldByName(QStringLiteral("LISTE"))->Clear();
        q.Post();
        EXPECT_EQ(kvLetterColumns::LinkText(q), QString()) << "no layout, no link";
        EXPECT_FALSE(kvLetterColumns::OpenLayout(q));
        q.Edit();
        q.FieldByName(QStringLiteral("LISTE"))->SetAsInteger(9401);
        q.Post();
        EXPECT_EQ(kvLetterColumns::LinkText(q), QStringLiteral("Bearbeiten"));
        EXPECT_EQ(q.FieldByName(QStringLiteral("LISTE"))->DisplayText(), QStringLiteral("WB Zellen"));
        ASSERT_TRUE(SelectTab(f.get(), warn ? QStringLiteral("Warnbriefe") : QStringLiteral("Notif.-/Infobriefe")));
        shotOf(f.get(), warn ? QStringLiteral("ErfLieferant_Warnbriefe_Link") : QStringLiteral("ErfLieferant_Infobriefe_Link"));
        auto *edit = ChildNamed<QPushButton>(f.get(), warn ? "btnWBriefEdit" : "btnIBriefEdit");
        ASSERT_TRUE(edit->isEnabled());
        edit->click();
        // The button posts its request to the main window, so the message is there only after the
        // event loop has run.
        QApplication::processEvents();
        ASSERT_FALSE(mainForm().posted.isEmpty());
        EXPECT_EQ(mainForm().posted.last().Msg, kvWindowMessages::WM_LST_EINZELDRUCK);
        EXPECT_EQ(mainForm().posted.last().WParam, 9401);
        EXPECT_EQ(mainForm().posted.last().LParam, kvLetterColumns::LayoutListType);
        // Cleared so that the message of the warning letters can't satisfy the check in the pass
        // for the information letters.
        mainForm().posted.clear();
    }
    f->ApplyRecord();
    // One row was changed on each of the two pages, and a single ApplyRecord writes both, giving
    // one row per table.
    const int rows = count(QStringLiteral("select count(*) from KV_LIEF_WBRIEFE where LIEF_MOLK=%1").arg(m)) +
                     count(QStringLiteral("select count(*) from KV_LIEF_IBRIEFE where LIEF_MOLK=%1").arg(m));
    EXPECT_EQ(rows, 2) << "a deviating layout is stored per row";

    // the dairy editor shows the same texts and link
    auto dairyEditor = std::make_unique<TfmErfMolkerei>(db());
    dairyEditor->SelectAddress(d);
    TDataSet &dairyLetters = *ChildNamed<kvui::TkvGrid>(dairyEditor.get(), "grWBrief")->DataSource()->DataSet();
    ASSERT_FALSE(dairyLetters.IsEmpty());
    {
        TField *art = dairyLetters.FieldByName(QStringLiteral("ART"));
        EXPECT_EQ(art->DisplayText(), kvAdressen::PWertText(art->AsInteger(), false));
    }
    // the kinds taken over: the grid of the page "Datenübernahme"
    auto *kindsGrid = TabPage(dairyEditor.get(), QStringLiteral("Datenübernahme"))->findChild<kvui::TkvGrid *>();
    ASSERT_NE(kindsGrid, nullptr);
    // The texts are compared only when the dairy has rows here; an empty grid is accepted.
    if (TDataSet &kinds = *kindsGrid->DataSource()->DataSet(); !kinds.IsEmpty()) {
        TField *art = kinds.FieldByName(QStringLiteral("ART"));
        EXPECT_EQ(art->DisplayText(), kvAdressen::PWertText(art->AsInteger(), false));
    }
    ASSERT_TRUE(SelectTab(dairyEditor.get(), QStringLiteral("Warnbriefe")));
    shotOf(dairyEditor.get(), QStringLiteral("ErfMolkerei_Warnbriefe_Texte"));
    ASSERT_TRUE(SelectTab(dairyEditor.get(), QStringLiteral("Datenübernahme")));
    shotOf(dairyEditor.get(), QStringLiteral("ErfMolkerei_Datenuebernahme_Texte"));
}

TEST_P(SupplierWindows, TheDeliveryBlockDialogProposesRefusesAndWrites)
{
    const int d = namedDairy(305);
    const int m = namedMember(d, 70);
    exec(QStringLiteral("update KV_LIEF_MOLK set ANMELDUNG='2016-01-01' where ID=%1").arg(m));
    // The starting point for all later checks: a rating for April 2017 with the levels 14 and 2
    // and status 1.
    exec(QStringLiteral("insert into KV_BEWERTUNG(ID, BDATUM, LIEF_MOLK, N_ZZ, N_KZ, BEW_STATUS, JOB) values (7101, '2017-04-01', %1, 14, 2, 1, 0)").arg(m));
    // opened through its entry routine, as the supplier information window does: the membership and a
    // day of the rating month; cancel changes nothing
    registerEntries();
    // The date travels in an integer message parameter as a day count. The 20th only names the
    // month; the rating found through it is dated 1 April.
    const qintptr day = kv::TDateTime::fromDate(QDate(2017, 4, 20)).days();
    // A cancelled dialog makes the entry return 0, an accepted one 1. The same call is used for
    // both, so the second pass also shows that the cancel left nothing behind.
    OnNextModal<TfmErfLiefersperre>([](QWidget *w) { Click(w, QStringLiteral("Abbrechen")); });
    EXPECT_EQ(kvWindowMessages::Call(kvWindowMessages::TEntry::ErfLiefersperre, m, day), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_LIEF_SPERRE where LIEF_MOLK=%1").arg(m)), 0);
    EXPECT_EQ(scalar(QStringLiteral("select N_ZZ from KV_BEWERTUNG where ID=7101")).toInt(), 14);

    QStringList texts, levelTexts;
    QVariant proposed, level;
    OnNextModal<TfmErfLiefersperre>([&](QWidget *w) {
        auto *f = static_cast<TfmErfLiefersperre *>(w);
        // The proposals are read before anything is typed: the first day of the rating month, and
        // level 11 although the row still stores 14.
        proposed = f->mem().FieldByName(QStringLiteral("_SPERRE"))->Value();
        level = f->mem().FieldByName(QStringLiteral("_N_ZZ"))->Value();
        // the levels by their texts, also while an edit has the focus
        levelTexts = {f->mem().FieldByName(QStringLiteral("_N_ZZ"))->DisplayText(), f->mem().FieldByName(QStringLiteral("_N_KZ"))->Text()};
        shotOf(f, QStringLiteral("ErfLiefersperre"));
        // only the block date is typed in: every other edit only shows and takes no Tab stop
        QStringList tabStops;
        // Hidden edits are left out, and so is the inner edit of a spin box. A read-only edit that
        // can still be reached with Tab gets a prefix, so one search over the joined names finds
        // it and the failure message tells which one it is.
        for (QLineEdit *e : f->findChildren<QLineEdit *>())
            if (e->isVisible() && (e->focusPolicy() & Qt::TabFocus) && !qobject_cast<QAbstractSpinBox *>(e->parentWidget()))
                tabStops << (e->isReadOnly() ? QStringLiteral("read-only ") : QString()) + e->objectName();
        EXPECT_FALSE(tabStops.join(u' ').contains(QStringLiteral("read-only"))) << tabStops.join(u' ').toStdString();
        if (!IsEditState(f->mem().State()))
            f->mem().Edit();
        // 31 March is one day before the earliest allowed date, 1 April. The refusal shows a box
        // and keeps the dialog open, so a second date can be tried in the same window.
        f->mem().FieldByName(QStringLiteral("_SPERRE"))->SetAsDate(QDate(2017, 3, 31));
        {
            BoxRecorder boxes;
            f->SetModalResult(mrOk);
            texts = boxes.texts;
        }
        EXPECT_TRUE(f->isVisible());
        // The state is asked again because the refused attempt may have posted the record, and a
        // field can be set only in edit state.
        if (!IsEditState(f->mem().State()))
            f->mem().Edit();
        f->mem().FieldByName(QStringLiteral("_SPERRE"))->SetAsDate(QDate(2017, 4, 3));
        f->SetModalResult(mrOk);
    });
    EXPECT_EQ(kvWindowMessages::Call(kvWindowMessages::TEntry::ErfLiefersperre, m, day), 1);
    EXPECT_EQ(proposed.toDate(), QDate(2017, 4, 1));
    EXPECT_EQ(level.toInt(), 11);
    EXPECT_EQ(levelTexts, (QStringList{QStringLiteral("Liefersperre"), QStringLiteral("1. Notifizierung")}));
    EXPECT_EQ(texts, QStringList{QStringLiteral("Liefersperre muss >= 01.04.17 sein!")});
    // Accepting writes two tables: in the rating the first level goes from 14 to 11 and the status
    // from 1 to 3 while the second level stays 2, and the block row gets the date typed in, not
    // the proposed one.
    EXPECT_EQ(scalar(QStringLiteral("select N_ZZ from KV_BEWERTUNG where ID=7101")).toInt(), 11);
    EXPECT_EQ(scalar(QStringLiteral("select N_KZ from KV_BEWERTUNG where ID=7101")).toInt(), 2);
    EXPECT_EQ(scalar(QStringLiteral("select BEW_STATUS from KV_BEWERTUNG where ID=7101")).toInt(), 3);
    EXPECT_EQ(scalar(QStringLiteral("select SPERRE from KV_LIEF_SPERRE where LIEF_MOLK=%1").arg(m)).toDate(), QDate(2017, 4, 3));
}

TEST_P(SupplierWindows, TheRecipientEditorKeepsAreasAndComputesItsSuppliersOncePerChange)
{
    regions();
    registerEntries();
    kv::fb::Transaction t(db(), "test", "t");
    bool created = false;
    const int r = kvInfoEmpf::FindAppend(t, 401, 0, created);
    // This recipient only occupies number 402 for the renumbering attempt at the end.
    const int other = kvInfoEmpf::FindAppend(t, 402, 0, created);
    // Committed before the updates and before the editor opens, since both work outside this
    // transaction.
    t.commit();
    Q_UNUSED(other);
    exec(QStringLiteral("update KV_ADRESSE set KURZ='Veterinäramt', NAME1='Veterinäramt Düren', LAND=5, RBEZ=3, KREIS=15 where ID=%1").arg(r));
    const int d = namedDairy(306);
    const int m = namedMember(d, 80);
    exec(QStringLiteral("update KV_ADRESSE set LAND=5, RBEZ=3, KREIS=15 where ID=%1").arg(supplierOf(m)));

    QString caption;
    OnNextModal<TfmErfInfoEmpf>([&](QWidget *w) {
        auto *f = static_cast<TfmErfInfoEmpf *>(w);
        caption = f->windowTitle();
        shotPages(f->pcDetail(), f, QStringLiteral("ErfInfoEmpf"));
        Click(f, QStringLiteral("Abbrechen"));
    });
    kvWindowMessages::Call(kvWindowMessages::TEntry::ErfIEmpf, 2, r);
    EXPECT_EQ(caption, QStringLiteral("Stammdaten Informationsempfänger"));

    // Shown but not modal, so the test can switch pages and edit fields while the window is
    // visible. Visibility matters: the supplier page computes nothing while it is hidden.
    TfmErfInfoEmpf f(db());
    f.SelectAddress(r);
    f.show();
    QApplication::processEvents();
    // country 5 alone twice is refused; with district 3 beside it accepted
    f.SetNewArea(5, {}, {});
    f.BereichHinzufuegen();
    {
        BoxRecorder boxes;
        f.SetNewArea(5, {}, {});
        f.BereichHinzufuegen();
        EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("Zuständigkeitsbereich für Informationsempfänger schon angemeldet!")});
    }
    f.SetNewArea(5, 3, {});
    f.BereichHinzufuegen();
    EXPECT_EQ(addrtest::rowsOf(&f, "grIEmpf_Kreise").RecordCount(), 2);
    addrtest::rowsOf(&f, "grIEmpf_Kreise").Last();
    EXPECT_TRUE(addrtest::rowsOf(&f, "grIEmpf_Kreise").FieldByName(QStringLiteral("LAND_S"))->AsString().endsWith(QStringLiteral("Nordrhein")));
    EXPECT_TRUE(addrtest::rowsOf(&f, "grIEmpf_Kreise").FieldByName(QStringLiteral("RBEZ_S"))->AsString().endsWith(QStringLiteral("Köln")));
    EXPECT_TRUE(f.Modified()) << "the areas are written in the window's transaction";

    // the supplier page computes its list only while shown, with the pending switch posted first
    ASSERT_TRUE(SelectTab(&f, QStringLiteral("Lieferanten")));
    QApplication::processEvents();
    // Taken as a baseline because the first display may compute more than once; from here on exact
    // differences are checked.
    const int loads = f.SupplierLoads();
    EXPECT_GE(loads, 1);
    // The supplier lies in 5/3/15 and so falls under both areas, 5 alone and 5 with district 3,
    // but is listed once.
    EXPECT_EQ(addrtest::rowsOf(&f, "grIEmpf_Lief").RecordCount(), 1) << "the areas name the supplier's district";
    f.pcDetail()->setCurrentWidget(f.tsAdresse());
    QApplication::processEvents();
    // as the check box does: the row goes into edit state first
    TDataSet &recipient = addrtest::rowsOfField(&f, QStringLiteral("TYP"));
    if (!IsEditState(recipient.State()))
        recipient.Edit();
    recipient.FieldByName(QStringLiteral("KREIS_AKTIV"))->SetAsInteger(1);
    // Gives a deferred computation the chance to run, so the unchanged counter below really shows
    // that the hidden page stays idle.
    QApplication::processEvents();
    EXPECT_EQ(f.SupplierLoads(), loads) << "not computed while hidden";
    ASSERT_TRUE(SelectTab(&f, QStringLiteral("Lieferanten")));
    QApplication::processEvents();
    EXPECT_EQ(f.SupplierLoads(), loads + 1);
    EXPECT_EQ(addrtest::rowsOf(&f, "grIEmpf_Lief").RecordCount(), 1);
    // the supplier's area, each part under its band, by name
    kvui::TkvGrid *suppliers = ChildNamed<kvui::TkvGrid>(&f, "grIEmpf_Lief");
    ASSERT_NE(suppliers, nullptr);
    for (const auto &[field, band] : {std::pair{"LAND", "Land"}, std::pair{"RBEZ", "Bezirk"}, std::pair{"KREIS", "Kreis"}}) {
        // Columns are looked up by field and not by position. A column without a band has a
        // negative band index, so both numbers are asserted before they are used as an index.
        const int c = suppliers->Model()->ColumnOfField(QString::fromLatin1(field));
        ASSERT_GE(c, 0) << field;
        const int b = suppliers->Model()->Column(c).Band;
        ASSERT_GE(b, 0) << field;
        EXPECT_EQ(suppliers->Bands().at(b).Caption, QString::fromLatin1(band));
    }
    EXPECT_TRUE(suppliers->Model()->RowDisplayText(0, QStringLiteral("RBEZ")).endsWith(QStringLiteral("Köln")))
        << suppliers->Model()->RowDisplayText(0, QStringLiteral("RBEZ")).toStdString();
    shotOf(&f, QStringLiteral("ErfInfoEmpf_Lieferanten"));
    ASSERT_TRUE(SelectTab(&f, QStringLiteral("Einstellungen")));
    shotOf(&f, QStringLiteral("ErfInfoEmpf_Bereiche"));
    // the history's band "ADIS-Ausgabe": the two bits of the output option, a row per saved change
    if (!IsEditState(recipient.State()))
        recipient.Edit();
    // Of the two bits, 2 stands for the supplier addresses and 1 for the final rating. The first
    // save stores 2 and the second replaces it with 1, so the version with 2 moves into the
    // history.
    recipient.FieldByName(QStringLiteral("ADIS_AUSG_BEW"))->SetAsInteger(2);
    f.ApplyRecord();
    // the history keeps the version a save replaced
    recipient.Edit();
    recipient.FieldByName(QStringLiteral("ADIS_AUSG_BEW"))->SetAsInteger(1);
    f.ApplyRecord();
    {
        // reopened, the history holds the version with only the supplier addresses
        TfmErfInfoEmpf g(db());
        g.SelectAddress(r);
        g.show();
        g.pcDetail()->setCurrentWidget(g.tsHistorie());
        QApplication::processEvents();
        kvui::TkvGrid *history = ChildNamed<kvui::TkvGrid>(&g, "grHistorie");
        ASSERT_NE(history, nullptr);
        QStringList versions;
        // Turns each history row into one string of "heading=value" parts, taking only the columns
        // under the wanted band. For the value 2 this gives "endgültige Bew.=nein
        // Lieferantenadr.=ja", which is then looked for as a whole entry.
        for (int row = 0; row < history->Model()->rowCount(); ++row) {
            QStringList adis;
            for (int c = 0; c < history->Model()->columnCount(); ++c) {
                const int b = history->Model()->Column(c).Band;
                if (b >= 0 && history->Bands().at(b).Caption == QLatin1String("ADIS-Ausgabe"))
                    adis << history->Model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() + QLatin1Char('=') +
                                history->Model()->data(history->IndexOf(row, c), Qt::DisplayRole).toString();
            }
            versions << adis.join(QLatin1Char(' '));
        }
        EXPECT_TRUE(versions.contains(QStringLiteral("endgültige Bew.=nein Lieferantenadr.=ja"))) << versions.join('|').toStdString();
        shotOf(&g, QStringLiteral("ErfInfoEmpf_Historie"));
    }
    // a taken number is refused and changes nothing
    OnNextModal<TfmErfAdresseNeu>([](QWidget *w) {
        static_cast<TfmErfAdresseNeu *>(w)->mem().FieldByName(QStringLiteral("NUMMER"))->SetAsInteger(402);
        Click(w, QStringLiteral("OK"));
    });
    EXPECT_THROW(f.NummerKorrigieren(), EkvExceptionEingabe);
    // Saving after the refusal shows that the attempt left no half-changed number in the window:
    // 401 stays, while the switch and the two areas are stored.
    f.ApplyRecord();
    EXPECT_EQ(scalar(QStringLiteral("select NUMMER from KV_INFOEMPF where ID=%1").arg(r)).toInt(), 401);
    EXPECT_EQ(scalar(QStringLiteral("select KREIS_AKTIV from KV_INFOEMPF where ID=%1").arg(r)).toInt(), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_IEMPF_KREISE where IEMPF=%1").arg(r)), 2);
    f.hide();
}

TEST_P(SupplierWindows, EditorsExistOnceNewDairiesGoWithCancelAndRequiredFieldsAreMarked)
{
    const int d = namedDairy(307);
    const int m = namedMember(d, 90);
    // Marks the town as a required address field. It has to be in place before the editor that is
    // checked for it at the end is created.
    exec(QStringLiteral("insert into KV_TAB_EINST(ID, TAB_TYP, FIELD_NAME, STATUS, JOB) values (gen_id(KV_TAB_EINST, 1), 1, 'ORT', 1, 0) "));
    // a second call while an editor of the kind is open only beeps
    bool second[3] = {true, true, true};
    OnNextModal<TfmErfMolkerei>([&](QWidget *w) {
        // Called while the first editor is still modal. The refusal must return at once; a second
        // modal window would block here and the click below would never be reached.
        second[0] = TfmErfMolkerei::Execute(db(), d);
        Click(w, QStringLiteral("Abbrechen"));
    });
    EXPECT_FALSE(TfmErfMolkerei::Execute(db(), d));
    EXPECT_FALSE(second[0]);
    OnNextModal<TfmErfInfoEmpf>([&](QWidget *w) {
        second[1] = TfmErfInfoEmpf::Execute(db(), 0);
        Click(w, QStringLiteral("Abbrechen"));
    });
    TfmErfInfoEmpf::Execute(db(), 0);
    EXPECT_FALSE(second[1]);
    int editors = 0;
    OnNextModal<TfmErfLieferant>([&](QWidget *w) {
        TfmErfLieferant::Execute(db(), m);
        // For the supplier editor the windows themselves are counted instead of relying on the
        // return value. Qt lists hidden top-level widgets as well, so a second editor would be
        // noticed even if it were not visible.
        for (QWidget *top : QApplication::topLevelWidgets())
            editors += qobject_cast<TfmErfLieferant *>(top) != nullptr;
        Click(w, QStringLiteral("Abbrechen"));
    });
    TfmErfLieferant::Execute(db(), m);
    EXPECT_EQ(editors, 1);

    // "Neu" creates the dairy in the window's transaction; "Abbrechen" takes it back
    auto f = std::make_unique<TfmErfMolkerei>(db());
    OnNextModal<TfmErfAdresseNeu>([](QWidget *w) {
        static_cast<TfmErfAdresseNeu *>(w)->mem().FieldByName(QStringLiteral("NUMMER"))->SetAsInteger(777);
        Click(w, QStringLiteral("OK"));
    });
    f->NeueMolkerei();
    EXPECT_GT(f->Molkerei(), 0);
    EXPECT_TRUE(f->Modified());
    // While the new dairy is pending in the open transaction, another one can't be started.
    EXPECT_FALSE(ChildNamed<QPushButton>(f.get(), "btnNeu")->isEnabled());
    {
        // Discarding the new dairy asks back; "Ja" confirms it, and the count below shows that the
        // row went with the window's transaction.
        BoxRecorder yes(QStringLiteral("&Ja"));
        f->SetModalResult(mrCancel);
    }
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_MOLKEREI where NUMMER=777")), 0);

    // a required address field is marked and refused empty
    auto g = std::make_unique<TfmErfMolkerei>(db());
    g->SelectAddress(d);
    // The flag comes from the settings row inserted at the start. The empty field is then refused
    // by the dataset, hence EDatabaseError and not the input exception of the other checks.
    EXPECT_TRUE(g->Table().FieldByName(QStringLiteral("ORT"))->Required);
    g->Table().FieldByName(QStringLiteral("ORT"))->Clear();
    EXPECT_THROW(g->ApplyRecord(), EDatabaseError);
    shotOf(g.get(), QStringLiteral("ErfMolkerei_Pflichtfeld"));
}

// Open lists hear "data changed" after a save committed during the window's life, also when it is
// then closed with "Abbrechen", and only then; whether the supplier information is open is asked
// on every activation, and "Info" follows the answer.
TEST_P(SupplierWindows, DataChangedFollowsACommittedSaveAndTheInformationIsAskedOnEveryActivation)
{
    const int m = namedMember(namedDairy(61), 6101);
    int asked = 0;
    bool infoOpen = false;
    // The window reads the answer from Result, so the handler fills it in directly. The variable
    // is captured by reference, which lets the test open and close the information window by
    // flipping it.
    mainForm().Messages.On(kvWindowMessages::WM_FORM_OFFEN, [&](kvui::TMessage &msg) {
        ++asked;
        msg.Result = infoOpen ? 1 : 0;
    });
    // Counts the refresh messages and empties the list, so a call reports only what has arrived
    // since the previous one.
    auto refreshes = [this] {
        QApplication::processEvents();
        int n = 0;
        for (const kvui::TMessage &msg : mainForm().posted)
            n += msg.Msg == kvWindowMessages::WM_AKTUALISIEREN;
        mainForm().posted.clear();
        return n;
    };
    // The activation is sent by hand and handled before sendEvent returns, so the count does not
    // depend on what the window system does off screen.
    auto activate = [](QWidget *w) {
        QEvent e(QEvent::WindowActivate);
        QApplication::sendEvent(w, &e);
    };
    {
        auto f = supplierEditor(m);
        f->show();
        activate(f.get());
        f->btnAbbrechen()->click();
        EXPECT_EQ(refreshes(), 0) << "nothing was saved";
    }
    {
        auto f = supplierEditor(m);
        f->show();
        // show() may already have brought an activation of its own, so the questions are counted
        // from here.
        const int before = asked;
        activate(f.get());
        EXPECT_EQ(asked, before + 1);
        EXPECT_TRUE(ChildNamed<QPushButton>(f.get(), "btnInfo")->isEnabled());
        infoOpen = true;
        activate(f.get());
        EXPECT_EQ(asked, before + 2);
        EXPECT_FALSE(ChildNamed<QPushButton>(f.get(), "btnInfo")->isEnabled()) << "the information is open already";
        infoOpen = false;
        activate(f.get());
        EXPECT_TRUE(ChildNamed<QPushButton>(f.get(), "btnInfo")->isEnabled());

        f->Table().Edit();
        f->Table().FieldByName(QStringLiteral("NAME1"))->SetAsString(QStringLiteral("Hof Lindner-Kamp"));
        f->btnUebernehmen()->click();
        // The save is committed, but the lists are told only when the window closes. This check
        // also empties the recorder, so the single message expected below can only come from the
        // closing.
        EXPECT_EQ(refreshes(), 0) << "the window is still open";
        BoxRecorder boxes(QStringLiteral("&Ja"));
        f->btnAbbrechen()->click();
        EXPECT_FALSE(f->isVisible()) << boxes.texts.join('\n').toStdString();
        EXPECT_EQ(refreshes(), 1) << "the applied save is told when the window closes with Abbrechen";
    }
    // Abbrechen takes back only what was not applied; the name saved before stays.
    EXPECT_EQ(scalar(QStringLiteral("select NAME1 from KV_ADRESSE where ID=%1").arg(supplierOf(m))).toString(),
              QStringLiteral("Hof Lindner-Kamp"));
}


// TEST_P only defines the test bodies; this line creates the runs with their parameters.
KV_FB_INSTANTIATE(SupplierWindows);

} // namespace

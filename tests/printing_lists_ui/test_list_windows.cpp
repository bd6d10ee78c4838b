// The list windows off screen on a real database: list administration with its name and new-list
// dialogs, single print with its page checks and dispatch name, collective print with its row
// select, error page and print routines.
#include "printing_lists/lists_fixture.h"

#include "database/product/kvListe.h"
#include "foundation/kvWindowMessages.h"
#include "platform/ui/kv_grid.h"
#include "platform/ui/kv_gui_test.h"
#include "printing/hvsPrintStd.h"
#include "printing/lists/ui/dm_Liste_ui.h"
#include "printing/lists/ui/kvListsEntries.h"
#include "printing/lists/ui/fm_ErfListe.h"
#include "printing/lists/ui/fm_ErfListeNeu.h"
#include "printing/lists/ui/fm_LstEinzeldruck.h"
#include "printing/lists/ui/fm_LstSammeldruck.h"
#include "printing/lists/ui/fm_NeueListe.h"
#include "printing/lists/ui/fr_ListeArt.h"
#include "platform/ui/kv_dbedits.h"
#include "foundation/ui/hvsWizard.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTreeWidget>

using namespace liststest;
using namespace kvguitest;

namespace {

// Saves a picture of the widget only when KV_UI_SHOTS names a directory. Unset or empty, the call
// does nothing. The result of the save is not checked, so no test depends on a picture.
void shot(QWidget &w, const QString &name)
{
    if (const QString dir = qEnvironmentVariable("KV_UI_SHOTS"); !dir.isEmpty()) {
        QDir().mkpath(dir);
        w.grab().save(QDir(dir).filePath(name + ".png"));
    }
}

// The single print as a person meets it: its wizard's page shown, "Weiter >" and "< Zurück", the
// selection its date editors show, the conditions' frame and the buttons of the page shown.
QString spPage(QWidget &f) { return ChildNamed<ThvsWizard>(&f, "wzAuswahl")->ActivePage()->objectName(); }
// Clicks the wizard's own button, so the page's checks run as they would for a user. The click may
// leave the page unchanged, which is why callers look at spPage afterwards.
void spNext(QWidget &f) { ChildNamed<ThvsWizard>(&f, "wzAuswahl")->BtnNext()->Button()->click(); }
void spBack(QWidget &f) { ChildNamed<ThvsWizard>(&f, "wzAuswahl")->BtnBack()->Button()->click(); }
// Reaches the selection through the data source of edMonat. This works even while a day list hides
// that editor, because the lookup needs the bound data set and not a visible widget.
TDataSet &spSelection(QWidget &f) { return *ChildNamed<kvui::TkvDBMonthEdit>(&f, "edMonat")->DataSource()->DataSet(); }
TfrListeArt &spConditions(QWidget &f) { return *ChildNamed<TfrListeArt>(&f, "frListeArt"); }
// The collective print as a person meets it: its wizard's page shown, its selection as its "Monat"
// editor shows it.
QString cpPage(QWidget &f) { return ChildNamed<ThvsWizard>(&f, "wzSammeldruck")->ActivePage()->objectName(); }
// Finds the editor by name as a plain QWidget and casts it across to the data-aware interface.
// Should the editor's class change, the throw gives a readable failure instead of a null
// dereference.
TDataSet &cpSelection(QWidget &f)
{
    auto *month = dynamic_cast<kvui::TkvDataAware *>(ChildNamed<QWidget>(&f, "edMONAT"));
    if (!month)
        throw std::runtime_error("the collective print's month is no field editor");
    return *month->DataSource()->DataSet();
}
// The list administration's rows, as its grid shows them.
TDataSet &spListRows(QWidget &f) { return *ChildNamed<kvui::TkvGrid>(&f, "grListe")->DataSource()->DataSet(); }
// Looks a button up by its full caption, including the & of its shortcut, as in "&Fax". It throws
// when nothing matches, so callers can use the result without a null check.
QAbstractButton *spButton(QWidget &f, const char *caption)
{
    QAbstractButton *b = ButtonByText(&f, QString::fromUtf8(caption));
    if (!b)
        throw std::runtime_error(std::string("the window shows no button ") + caption);
    return b;
}

// Compares the whole statement text, so a changed join, alias or blank fails here. Level 2 joins
// KV_MOLKEREI and level 4 KV_INFOEMPF. Address 0 means every address of that level, through
// EXISTS, while 2200 becomes a plain comparison. The last argument puts the list name ahead of the
// number in the sort order.
TEST(SammeldruckSql, RowSelectAsBuilt)
{
    EXPECT_EQ(fm_LstSammeldruck::SDruckSQL(2, {6, 13}, 0, false),
              "select A.LISTE, D.NAME, C.ID, C.NUMMER, B.FAX, B.email from KV_LISTE_SDRUCK A left join KV_ADRESSE B on "
              "A.ADRESSE=B.ID left join KV_MOLKEREI C on A.ADRESSE=C.ID left join KV_LISTE D on A.LISTE=D.ID where "
              "(A.LISTE in (6,13)) and EXISTS(select E.ID from KV_MOLKEREI E where A.ADRESSE=E.ID) order by C.NUMMER, D.Name");
    EXPECT_EQ(fm_LstSammeldruck::SDruckSQL(4, {18}, 2200, true),
              "select A.LISTE, D.NAME, C.ID, C.NUMMER, B.FAX, B.email from KV_LISTE_SDRUCK A left join KV_ADRESSE B on "
              "A.ADRESSE=B.ID left join KV_INFOEMPF C on A.ADRESSE=C.ID left join KV_LISTE D on A.LISTE=D.ID where "
              "(A.LISTE in (18)) and A.ADRESSE=2200 order by D.Name, C.Nummer");
}

// Checks the page rules and the building of the print request without any window or database, so
// the two functions must work from the selection alone.
TEST(EinzeldruckChecks, AddressPageAndPrintRequest)
{
    const QDate jan(2026, 1, 1), feb(2026, 2, 1);
    // An empty {} is a null QDate and stands for a date not entered; 0 stands for an address or
    // supplier not chosen. The rows show which lists are exempt: 17 passes with neither address
    // nor date, 14 passes with a date alone. The name of the missing date depends on the key,
    // "Monat" for 6 and "U-Datum" for 4.
    struct {
        int key, typ, adresse, lief;
        QDate von, bis;
        const char *message;
    } cases[] = {
        {17, 2, 0, 0, {}, {}, ""},
        {14, 2, 0, 0, jan, {}, ""},
        {6, 2, 0, 0, jan, {}, "Eingabe Molkerei fehlt."},
        {18, 4, 0, 0, jan, {}, "Eingabe Infoempfänger fehlt."},
        {3, 3, 2012, 0, jan, {}, "Eingabe Lieferant fehlt."},
        {6, 2, 2012, 0, {}, {}, "Eingabe Monat fehlt."},
        {4, 2, 2012, 0, {}, {}, "Eingabe U-Datum fehlt."},
        {2, 3, 2012, 3100, feb, jan, "Auswahl Zeitraum ist ungültig."},
        {2, 3, 2012, 3100, jan, feb, ""},
    };
    for (const auto &c : cases) {
        fm_LstEinzeldruck::TSelection s{c.key, c.typ, c.adresse, c.lief, c.von, c.bis};
        EXPECT_EQ(fm_LstEinzeldruck::CheckAdresse(s), QString::fromUtf8(c.message)) << c.key << " " << c.typ;
    }
    // List 17 keeps address 0 in its request, whereas list 14 below gets address 1 although its
    // selection also holds 0.
    fm_LstEinzeldruck::TSelection s17{17, 2, 0, 0, {}, {}};
    EXPECT_EQ(fm_LstEinzeldruck::BuildParameter(s17, 17, 1, false).Adresse, 0);
    fm_LstEinzeldruck::TSelection s14{14, 2, 0, 0, jan, {}};
    // Output 4 marks the request as electronic. The selection has no end date, so BisDatum takes
    // the start date, 1 January 2026.
    const TPrParameter p14 = fm_LstEinzeldruck::BuildParameter(s14, 14, 4, false);
    EXPECT_EQ(p14.Adresse, 1);
    EXPECT_TRUE(p14.Elektronisch);
    EXPECT_EQ(p14.BisDatum, jan);
    // Level 3 is chosen but no supplier, so the request falls back to the dairy: Typ becomes 2
    // with address 2012, while AuswTyp keeps the chosen 3. The 1 passed as output does not appear
    // in Ausgabe, which is 2.
    fm_LstEinzeldruck::TSelection s3{3, 3, 2012, 0, jan, feb};
    const TPrParameter p3 = fm_LstEinzeldruck::BuildParameter(s3, 3, 1, true);
    EXPECT_EQ(p3.Typ, 2);
    EXPECT_EQ(p3.AuswTyp, 3);
    EXPECT_EQ(p3.Adresse, 2012);
    EXPECT_TRUE(p3.AllowDesign);
    EXPECT_EQ(p3.Ausgabe, 2);
    EXPECT_TRUE(fm_LstEinzeldruck::BuildParameter({1, 3, 2012, 3100, jan, {}}, 1, 1, false).AllePositionen);
}

// Gives the window tests two dairies, one supplier and four subscriptions, and puts recorders in
// place of two print routines. A test can then drive a window to its last page and read from
// calls_ what would have been printed.
class ListWindows : public ListsTest {
protected:
    void SetUp() override
    {
        // The base set-up has to come before the inserts, which run through the base class's exec.
        KV_SET_UP_BASE(ListsTest);
        // The gaps in this data are deliberate inputs. Dairy 2012 has fax and e-mail, dairy 2013
        // has neither, and supplier address 2100 has a fax but no e-mail. Row 3100 ties supplier
        // 2100 to dairy 2012. Dairy 2012 subscribes to lists 6 and 13, dairy 2013 to 6 and 41, so
        // list 6 appears twice. Tests count on these numbers.
        const char *rows[] = {
            "insert into KV_ADRESSE(ID,KURZ,NAME1,ORT,FAX,EMAIL,JOB) values(2012,'Nordmilch Ost','Nordmilch eG','Husum','04841 1','ost@nordmilch.de',0)",
            "insert into KV_MOLKEREI(ID,NUMMER,AKTIV,JOB) values(2012,12,1,0)",
            "insert into KV_ADRESSE(ID,KURZ,NAME1,ORT,JOB) values(2013,'Nordmilch West','Nordmilch eG','Heide',0)",
            "insert into KV_MOLKEREI(ID,NUMMER,AKTIV,JOB) values(2013,13,1,0)",
            "insert into KV_ADRESSE(ID,KURZ,NAME1,ORT,FAX,JOB) values(2100,'Ahrens','Hof Ahrens','Bredstedt','04671 9',0)",
            "insert into KV_LIEFERANT(ID,ANMELDUNG,MOLKEREI,JOB) values(2100,'2020-01-01',2012,0)",
            "insert into KV_LIEF_MOLK(ID,MOLKEREI,LIEFERANT,NUMMER,AKTIV,ANMELDUNG,JOB) values(3100,2012,2100,42,1,'2020-01-01',0)",
            "update KV_LISTE set SDRUCK=3 where ID in (6, 13, 41)",
            "insert into KV_LISTE_SDRUCK(ID,ADRESSE,LISTE,STATUS,JOB) values(1,2012,6,1,0)",
            "insert into KV_LISTE_SDRUCK(ID,ADRESSE,LISTE,STATUS,JOB) values(2,2012,13,1,0)",
            "insert into KV_LISTE_SDRUCK(ID,ADRESSE,LISTE,STATUS,JOB) values(3,2013,6,1,0)",
            "insert into KV_LISTE_SDRUCK(ID,ADRESSE,LISTE,STATUS,JOB) values(4,2013,41,1,0)",
        };
        for (const char *sql : rows)
            exec(QString::fromUtf8(sql));
        // Throws before it records, so calls_ holds only prints that went through. A failure needs
        // both list and address to match; the empty case needs the list alone and raises EAbort
        // instead of an error with a text.
        dm_Liste::RegisterPrintRoutine(dm_Liste::TPrintRoutine::PrintLieferanten, [this](const TPrParameter &p) {
            if (failList_ == p.Liste && failAdresse_ == p.Adresse)
                throw kv::Exception("Druckmodul gestört");
            if (emptyList_ == p.Liste)
                throw kv::EAbort();
            calls_ << QString("%1/%2/%3/%4").arg(p.Liste).arg(p.Adresse).arg(p.Ausgabe).arg(p.David.Versand);
            names_ << p.David.Name;
        });
        // The leading L tells this routine's calls from those of PrintLieferanten. The third part
        // is Typ here, not Ausgabe as in the recorder above.
        dm_Liste::RegisterPrintRoutine(dm_Liste::TPrintRoutine::PrintLieferant, [this](const TPrParameter &p) {
            calls_ << QString("L%1/%2/%3/%4").arg(p.Liste).arg(p.Adresse).arg(p.Typ).arg(p.David.Versand);
            names_ << p.David.Name;
        });
    }
    void TearDown() override
    {
        // The registered routines capture this fixture, so they must go before it is destroyed; a
        // later call would otherwise use a dangling pointer. This also removes routines that
        // single tests register themselves.
        dm_Liste::UnregisterPrintRoutines();
        ListsTest::TearDown();
    }
    // The recorders from SetUp append to both lists together, so names_[i] is the dispatch name of
    // calls_[i]. Routines registered inside a test fill calls_ at most.
    QStringList calls_, names_;
    // With the zeros left in place no list of these tests fails or counts as empty. A test sets
    // them before the run and resets them when a later run needs other behaviour.
    int failList_ = 0, failAdresse_ = 0, emptyList_ = 0;
};

TEST_P(ListWindows, CollectiveRunRoutesRowsAndReportsMissingFax)
{
    kv::fb::Transaction t(dm().db, "test", "t");
    // Four subscription rows give three lists, since both dairies subscribe to list 6. With an
    // address given, only that dairy's own lists remain.
    EXPECT_EQ(fm_LstSammeldruck::SubscribedLists(t, 2, 0).size(), 3);
    EXPECT_EQ(fm_LstSammeldruck::SubscribedLists(t, 2, 2013), (QList<int>{6, 41}));
    // fax: dairy 13 has no number; key 41 goes where single print sends it
    fm_LstSammeldruck::TRunResult r = fm_LstSammeldruck::Run(t, 2, QDate(2026, 1, 1), {6, 13, 41}, 0, false, 4);
    // Only dairy 2012 has a fax number, so its lists 6 and 13 are sent. Both lists of dairy 2013
    // end up in Fehler, and the run carries on past them. The dairy's number 13 is padded to 0013
    // in the text.
    EXPECT_EQ(calls_, (QStringList{"6/2012/3/4", "13/2012/3/4"}));
    EXPECT_EQ(r.Fehler, (QStringList{"Molkerei: 0013 / Liste: MMA001 (Angabe Fax-Nr. fehlt)",
                                     "Molkerei: 0013 / Liste: MMS002 (Angabe Fax-Nr. fehlt)"}));
    // The dispatch name begins with the list's name and the dairy's number in four digits, 12
    // becoming 0012.
    EXPECT_TRUE(names_[0].startsWith("MMA001_0012_"));
    // paper, sorted by list: every dairy of the first list first; an empty list skips only itself
    calls_.clear();
    // List 13 now raises EAbort. The run must drop that one row without an error entry and still
    // reach list 41, which sorts after it.
    emptyList_ = 13;
    r = fm_LstSammeldruck::Run(t, 2, QDate(2026, 1, 1), {6, 13, 41}, 0, true, 1);
    EXPECT_EQ(calls_, (QStringList{"6/2012/3/1", "6/2013/3/1", "41/2013/3/1"}));
    EXPECT_TRUE(r.Fehler.isEmpty());
    // a failing module ends the run and names what was already sent
    calls_.clear();
    emptyList_ = 0;
    // Sorted by list, the rows start with 6/2012 and then 6/2013. The first goes through and the
    // second throws, so lists 13 and 41 are not tried. Fehler then holds the failure, an empty
    // line, a heading and the one row already provided.
    failList_ = 6;
    failAdresse_ = 2013;
    r = fm_LstSammeldruck::Run(t, 2, QDate(2026, 1, 1), {6, 13, 41}, 0, true, 1);
    EXPECT_TRUE(r.Failed);
    EXPECT_EQ(r.Fehler, (QStringList{"Molkerei: 0013 / Liste: MMA001 (Druckmodul gestört)", "", "bereits bereitgestellt:",
                                     "Molkerei: 0012 / Liste: MMA001"}));
}

TEST_P(ListWindows, CollectivePrintWindowShowsTheErrorPage)
{
    TfmLstSammeldruck f;
    // The level is set before the window is shown; its page is then left out of the wizard, which
    // opens on the address page.
    f.SetLevel(2);
    f.show();
    EXPECT_FALSE(ChildNamed<ThvsWizardPage>(&f, "wpAuswEben")->RuntimeVisible());
    EXPECT_EQ(cpPage(f), QStringLiteral("wpAdresse"));
    // Writes to the data set behind the month editor instead of typing, so this test does not
    // depend on how typed months are parsed.
    cpSelection(f).FieldByName("MONAT")->SetAsDate(QDate(2026, 1, 1));
    ChildNamed<ThvsWizard>(&f, "wzSammeldruck")->BtnNext()->Button()->click();
    ASSERT_EQ(cpPage(f), QStringLiteral("wpListen"));
    ASSERT_EQ(ChildNamed<QTreeWidget>(&f, "lvListen")->topLevelItemCount(), 3);
    EXPECT_EQ(ChildNamed<QTreeWidget>(&f, "lvListen")->topLevelItem(0)->text(0), "MMA001");
    // Unchecks the second row, which is list 13. ChosenLists returns 6 and 41 below, so the rows
    // must start out checked.
    ChildNamed<QTreeWidget>(&f, "lvListen")->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
    shot(f, "Sammeldruck_Listen");
    ChildNamed<ThvsWizard>(&f, "wzSammeldruck")->BtnNext()->Button()->click();
    ASSERT_EQ(cpPage(f), QStringLiteral("wpDruck"));
    EXPECT_EQ(f.ChosenLists(), (QList<int>{6, 41}));
    // One line break means two lines, one for each chosen list.
    EXPECT_EQ(ChildNamed<QPlainTextEdit>(&f, "mListe")->toPlainText().count('\n'), 1);
    // Of the rows left, 6/2012 can be faxed, while 6/2013 and 41/2013 lack a number. One recorded
    // call together with the error page shows that a partly successful run still reports what is
    // missing.
    spButton(f, "&Fax")->click();
    EXPECT_EQ(cpPage(f), QStringLiteral("wpFehler"));
    EXPECT_TRUE(ChildNamed<QPlainTextEdit>(&f, "mFehler")->toPlainText().contains("Molkerei: 0013 / Liste: MMA001 (Angabe Fax-Nr. fehlt)"));
    EXPECT_EQ(calls_, QStringList{"6/2012/3/4"});
    shot(f, "Sammeldruck_Fehler");
}

TEST_P(ListWindows, CollectivePrintWithoutSubscriptionsStays)
{
    // Empties the subscriptions from SetUp before the window exists, so it cannot have read any of
    // them.
    exec("delete from KV_LISTE_SDRUCK");
    TfmLstSammeldruck f;
    f.SetLevel(4);
    f.show();
    cpSelection(f).FieldByName("MONAT")->SetAsDate(QDate(2026, 1, 1));
    // Has to exist before the click, as it collects the boxes that the click brings up.
    BoxRecorder boxes;
    ChildNamed<ThvsWizard>(&f, "wzSammeldruck")->BtnNext()->Button()->click();
    EXPECT_EQ(cpPage(f), QStringLiteral("wpAdresse"));
    EXPECT_EQ(boxes.texts, QStringList{"Es wurde keine Liste für den Sammeldruck angemeldet!"});
}

TEST_P(ListWindows, SinglePrintOfASupplierFaxGetsItsDispatchName)
{
    TfmLstEinzeldruck f;
    // Passing both a list and a level skips the list page, so the wizard opens on the address
    // page.
    f.Preselect(3, 3);
    f.show();
    EXPECT_EQ(spPage(f), QStringLiteral("wpAdresse"));
    EXPECT_EQ(f.Key(), 3);
    EXPECT_TRUE(ChildNamed<QWidget>(&f, "edLieferant")->isVisible());
    EXPECT_TRUE(ChildNamed<QWidget>(&f, "edBisDatum")->isVisible());
    EXPECT_TRUE(f.MonthEntry());
    f.SetAdresse(2012);
    // SetAdresse takes the record's ID, 2012; the selection also receives the dairy's number from
    // KV_MOLKEREI, 12.
    EXPECT_EQ(spSelection(f).FieldByName("ADRESSE_NR")->AsInteger(), 12);
    // without supplier the page stays
    spSelection(f).FieldByName("VDATUM")->SetAsDate(QDate(2026, 1, 1));
    EXPECT_EQ(ChildNamed<kvui::TkvDBMonthEdit>(&f, "edMonat")->text(), "01/26");
    EXPECT_FALSE(spButton(f, "Info")->isEnabled());
    {
        BoxRecorder boxes;
        spNext(f);
        EXPECT_EQ(boxes.texts, QStringList{"Eingabe Lieferant fehlt."});
    }
    EXPECT_EQ(spPage(f), QStringLiteral("wpAdresse"));
    // the supplier search's choice brings its dairy and address
    kvWindowMessages::Register(kvWindowMessages::TEntry::AuswLieferant, [](qintptr molkerei, qintptr) -> qintptr {
        // Answers with 3100 only when no dairy is passed in. A search narrowed to the current
        // dairy would get 0 here and the checks below would fail.
        return molkerei == 0 ? 3100 : 0;
    });
    // Moves to the other dairy first. Finding 2012 in ADRESSE afterwards then proves that the
    // chosen supplier replaced it, and not that it was left over from before.
    f.SetAdresse(2013);
    f.SearchSupplier();
    kvWindowMessages::Unregister(kvWindowMessages::TEntry::AuswLieferant);
    EXPECT_EQ(spSelection(f).FieldByName("LIEF_MOLK")->AsInteger(), 3100);
    EXPECT_EQ(spSelection(f).FieldByName("ADRESSE")->AsInteger(), 2012);
    EXPECT_TRUE(ChildNamed<QPlainTextEdit>(&f, "mAnschrift")->toPlainText().contains("Hof Ahrens")) << ChildNamed<QPlainTextEdit>(&f, "mAnschrift")->toPlainText().toStdString();
    EXPECT_TRUE(spButton(f, "Info")->isEnabled());
    shot(f, "Einzeldruck_Adresse");
    spNext(f);
    ASSERT_EQ(spPage(f), QStringLiteral("wpDruck"));
    EXPECT_FALSE(ShownLabelStarting(&f, "Lieferant: 0012/").isEmpty()) << ShownLabels(&f).join('|').toStdString();
    // The buttons follow the supplier's own address: 2100 has a fax number but no e-mail. Dairy
    // 2012 does have an e-mail address, and still "&eMail" stays disabled.
    EXPECT_TRUE(spButton(f, "&Fax")->isEnabled());
    EXPECT_FALSE(spButton(f, "&eMail")->isEnabled());
    shot(f, "Einzeldruck_Druck");
    spButton(f, "&Fax")->click();
    // Reads as list 3, address 3100, Typ 3, dispatch 4. The address is the KV_LIEF_MOLK row, not
    // the supplier's address 2100.
    EXPECT_EQ(calls_, QStringList{"L3/3100/3/4"});
    // the dispatch name: the list, the supplier's number, then the supplier's address and the time
    ASSERT_EQ(names_.size(), 1);
    EXPECT_TRUE(names_[0].startsWith("LB003_0012_")) << names_[0].toStdString();
    EXPECT_EQ(boxes_.shown, QStringList{"I: Liste wurde bereitgestellt."});
    // through the output router, with a fax of another print whose pages cannot be made: the
    // failure is told, and the list is not reported as provided
    ThvsPrint layout;
    // The routine registered below loads the layout of list 3 from the database, so one has to be
    // stored first.
    textLayout(layout, {"Untersuchungsergebnisse"});
    storeLayout(3, layout);
    // Takes the recorder's place for this routine. From here on the click goes through
    // OutputReport, and calls_ and names_ no longer grow.
    dm_Liste::RegisterPrintRoutine(dm_Liste::TPrintRoutine::PrintLieferant, [this](const TPrParameter &p) {
        ThvsPrint print;
        print.AllowDesign = false;
        module().LoadReport(print, p.Liste, true);
        dm_Liste::OutputReport(print, 2, p.Ausgabe, p.David);
    });
    // The two files share the stem X_50 and stand for the other print's fax. The PDF holds plain
    // text, so no pages can be taken from it.
    writeFile(hoch() + "/X_50.pdf", "kein PDF");
    writeFile(hoch() + "/X_50_0000.qelfax", "Fax: 1\r\nPage: [seite]\r\n");
    // Drops the success box of the first fax, so the comparison below sees only what the second
    // click shows.
    boxes_.shown.clear();
    spButton(f, "&Fax")->click();
    EXPECT_EQ(boxes_.shown, QStringList{"E: Faxe konnten nicht bereitgestellt werden!"});
    // After a failed dispatch the button remains usable, so the user can try again without leaving
    // the page.
    EXPECT_TRUE(spButton(f, "&Fax")->isEnabled());
}

TEST_P(ListWindows, SinglePrintOfMasterDataNeedsNoAddress)
{
    // SetUp has no recorder for master data lists, so the test brings its own. TearDown removes it
    // with the others.
    dm_Liste::RegisterPrintRoutine(dm_Liste::TPrintRoutine::PrintStammdaten, [this](const TPrParameter &p) {
        calls_ << QString("S%1/%2").arg(p.Liste).arg(p.Adresse);
    });
    exec("update KV_LISTE set TYP=2 where ID=17");
    TfmLstEinzeldruck f;
    // Level 0 leaves the level open, so the wizard starts on the list page and the test has to
    // step through two pages.
    f.Preselect(17, 0);
    f.show();
    EXPECT_EQ(spPage(f), QStringLiteral("wpListe"));
    spNext(f);
    ASSERT_EQ(spPage(f), QStringLiteral("wpAdresse"));
    // With the date hidden and no address asked for, Next must pass without any entry. The request
    // then carries address 0.
    EXPECT_FALSE(ChildNamed<QWidget>(&f, "edDatum")->isVisible());
    spNext(f);
    ASSERT_EQ(spPage(f), QStringLiteral("wpDruck"));
    spButton(f, "&Druck")->click();
    EXPECT_EQ(calls_, QStringList{"S17/0"});
    // A plain print ends without a box; the message that a list was provided belongs to dispatches
    // such as the fax above.
    EXPECT_TRUE(boxes_.shown.isEmpty());
}

// "&Druck" and "Druck&vorlage" carry the program keys and their hints, and the keys run them.
TEST_P(ListWindows, SinglePrintCommandsCarryTheProgramKeys)
{
    dm_Liste::RegisterPrintRoutine(dm_Liste::TPrintRoutine::PrintStammdaten, [this](const TPrParameter &p) {
        // The last part is AllowDesign. It is the only thing that separates the two commands here:
        // 0 for printing, 1 for opening the template.
        calls_ << QString("S%1/%2/%3").arg(p.Liste).arg(p.Adresse).arg(p.AllowDesign);
    });
    exec("update KV_LISTE set TYP=2 where ID=17");
    TfmLstEinzeldruck f;
    f.Preselect(17, 0);
    f.show();
    spNext(f);
    spNext(f);
    ASSERT_EQ(spPage(f), QStringLiteral("wpDruck"));
    const struct {
        QAction *action;
        QAbstractButton *button;
        QKeySequence key;
        const char *hint, *call;
    } cases[] = {{ActionOf(&f, "&Druck"), spButton(f, "&Druck"), QKeySequence(Qt::CTRL | Qt::Key_P), "Druckvorschau", "S17/0/0"},
                 {ActionOf(&f, "Druck&vorlage"), spButton(f, "Druck&vorlage"), QKeySequence(Qt::CTRL | Qt::Key_V), "Druckvorlage bearbeiten", "S17/0/1"}};
    for (const auto &c : cases) {
        calls_.clear();
        EXPECT_EQ(c.action->shortcut(), c.key);
        EXPECT_EQ(c.action->toolTip(), QString::fromUtf8(c.hint));
        EXPECT_TRUE(c.button->toolTip().startsWith(QString::fromUtf8(c.hint))) << c.button->toolTip().toStdString();
        // The button's tip adds the key to the action's hint. It is compared in native text
        // because the spelling of a key differs between platforms.
        EXPECT_TRUE(c.button->toolTip().contains(c.key.toString(QKeySequence::NativeText)));
        // A QAction's shortcut works only through a widget the action has been added to, so the
        // page itself must carry it.
        EXPECT_TRUE(ChildNamed<QWidget>(&f, "wpDruck")->actions().contains(c.action));
        c.action->trigger();
        c.button->click();
        // The command ran twice, once through the action and once through the button, and both
        // runs must give the same call.
        EXPECT_EQ(calls_, (QStringList{c.call, c.call}));
    }
}

// Ctrl+P and Ctrl+V pressed as keys where the focus is run "&Druck" and "Druck&vorlage".
TEST_P(ListWindows, SinglePrintKeysPressedRunTheirCommands)
{
    dm_Liste::RegisterPrintRoutine(dm_Liste::TPrintRoutine::PrintStammdaten, [this](const TPrParameter &p) {
        calls_ << QString("S%1/%2/%3").arg(p.Liste).arg(p.Adresse).arg(p.AllowDesign);
    });
    exec("update KV_LISTE set TYP=2 where ID=17");
    TfmLstEinzeldruck f;
    f.Preselect(17, 0);
    f.show();
    f.activateWindow();
    // QApplication::focusWidget returns null while the application has no active window, so the
    // window is made active before any key is sent.
    QApplication::setActiveWindow(&f);
    spNext(f);
    spNext(f);
    ASSERT_EQ(spPage(f), QStringLiteral("wpDruck"));
    spButton(f, "&Druck")->setFocus();
    QApplication::processEvents();
    // A key alone must lead to the same calls as the buttons: Ctrl+P gives S17/0/0 and Ctrl+V
    // S17/0/1.
    for (auto [key, call] : {std::pair{Qt::Key_P, "S17/0/0"}, std::pair{Qt::Key_V, "S17/0/1"}}) {
        calls_.clear();
        // Asked again for each key, because the command run before may have moved the focus.
        QWidget *focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QKeyEvent press(QEvent::KeyPress, key, Qt::ControlModifier);
        QApplication::sendEvent(focus, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::ControlModifier);
        QApplication::sendEvent(focus, &release);
        // Lets anything the key press has queued run before the calls are compared.
        QApplication::processEvents();
        EXPECT_EQ(calls_, QStringList{QString::fromLatin1(call)}) << "Ctrl+" << char(key);
    }
}

TEST_P(ListWindows, ListAdministrationCopiesDeletesAndRestores)
{
    TfmErfListe f;
    f.show();
    EXPECT_EQ(f.Kind(), 2);
    EXPECT_FALSE(ChildNamed<QPushButton>(&f, "btnNeu")->isEnabled());
    ASSERT_TRUE(f.Locate(6));
    // List 6 is a program list: it can be reset but not deleted. For the copy made below the two
    // buttons are the other way round.
    EXPECT_FALSE(ChildNamed<QPushButton>(&f, "btnLoeschen")->isEnabled());
    EXPECT_TRUE(ChildNamed<QPushButton>(&f, "btnVorgabe")->isEnabled());
    // a copy under a name with an apostrophe
    OnNextModal([](QWidget *w) {
        auto *d = qobject_cast<TfmErfListeNeu *>(w);
        d->mem().FieldByName("NAME")->SetAsString("O'Neil");
        Click(d, "OK");
    });
    // Opens the name dialog modally and returns once it is closed, so the handler that fills it in
    // must be queued beforehand. Afterwards the grid's current row is the copy.
    f.CopyList();
    const int copy = spListRows(f).FieldByName("ID")->AsInteger();
    EXPECT_GT(copy, 1000);
    EXPECT_EQ(spListRows(f).FieldByName("NAME")->AsString(), "O'Neil");
    EXPECT_TRUE(f.Editing());
    // The grid is locked while an edit is open, so the user cannot move to another row before
    // applying or discarding.
    EXPECT_FALSE(ChildNamed<kvui::TkvGrid>(&f, "grListe")->isEnabled());
    f.Apply();
    EXPECT_FALSE(f.Editing());
    // The copy keeps the GUID of its source. GetListenSchluessel still gives 6 for it, so code
    // that decides by list key treats the copy like the original.
    EXPECT_EQ(scalar(QString("select GUID from KV_LISTE where ID=%1").arg(copy)), scalar("select GUID from KV_LISTE where ID=6"));
    EXPECT_EQ(dm_Liste::GetListeModule()->GetListenSchluessel(copy), 6);
    EXPECT_TRUE(ChildNamed<QPushButton>(&f, "btnLoeschen")->isEnabled());
    EXPECT_FALSE(ChildNamed<QPushButton>(&f, "btnVorgabe")->isEnabled());
    shot(f, "Listenverwaltung");
    // the same name again moves to the existing list
    f.Locate(6);
    OnNextModal([](QWidget *w) {
        auto *d = qobject_cast<TfmErfListeNeu *>(w);
        d->mem().FieldByName("NAME")->SetAsString("O'Neil");
        Click(d, "OK");
    });
    f.CopyList();
    EXPECT_EQ(spListRows(f).FieldByName("ID")->AsInteger(), copy);
    // Inside the SQL literal the apostrophe is doubled. A count of 1 shows that the second copy
    // found the existing row and inserted none.
    EXPECT_EQ(scalar("select count(*) from KV_LISTE where NAME='O''Neil'").toInt(), 1);
    // delete after the question
    {
        // The caption given is the answer the recorder presses; deletion goes ahead only after
        // "&Ja".
        BoxRecorder boxes("&Ja");
        f.DeleteList();
        EXPECT_EQ(boxes.texts, QStringList{"Listen wirklich löschen?"});
    }
    EXPECT_EQ(scalar(QString("select count(*) from KV_LISTE where ID=%1").arg(copy)).toInt(), 0);
    // the paper tab
    ASSERT_TRUE(SelectTab(&f, "Papier"));
    // Switching the tab changes the kind from 2 to 1, and with it the commands on offer: new
    // templates are allowed, while reset and the level group disappear.
    EXPECT_EQ(f.Kind(), 1);
    EXPECT_TRUE(ChildNamed<QPushButton>(&f, "btnNeu")->isEnabled());
    EXPECT_FALSE(ChildNamed<QPushButton>(&f, "btnVorgabe")->isVisible());
    EXPECT_FALSE(ChildNamed<QGroupBox>(&f, "gbEbene")->isVisible());
}

// After a new paper template the cursor is in its "Bezeichnung", after a delete in "Name".
TEST_P(ListWindows, ListAdministrationPutsTheCursorWhereTheNextEntryGoes)
{
    TfmErfListe f;
    f.show();
    f.activateWindow();
    QApplication::processEvents();
    // Finds an editor by the label the user reads, through the label's buddy. It returns nullptr
    // if there is no such label or the label has no buddy, hence the assertion on both results.
    auto field = [&f](const QString &label) -> QWidget * {
        for (QLabel *l : f.findChildren<QLabel *>())
            if (l->text() == label && l->buddy())
                return l->buddy();
        return nullptr;
    };
    QWidget *name = field(QStringLiteral("Name"));
    QWidget *txt = field(QStringLiteral("Bezeichnung"));
    ASSERT_TRUE(name && txt);
    auto *grid = ChildNamed<kvui::TkvGrid>(&f, "grListe");
    ASSERT_TRUE(SelectTab(&f, "Papier"));
    // Puts the focus on the grid first, so the cursor can reach "Bezeichnung" only if the command
    // moves it there.
    grid->setFocus();
    OnNextModal([](QWidget *w) {
        auto *d = qobject_cast<TfmErfListeNeu *>(w);
        d->mem().FieldByName("NAME")->SetAsString("BOGEN");
        Click(d, "OK");
    });
    f.NewTemplate();
    const int made = spListRows(f).FieldByName("ID")->AsInteger();
    ASSERT_GT(made, 1000);
    // The window's own focusWidget is asked, not the application's, so the check holds even if the
    // window is not the active one.
    EXPECT_EQ(f.focusWidget(), txt) << "after a new template";
    f.Apply();
    ASSERT_TRUE(f.Locate(made));
    grid->setFocus();
    {
        BoxRecorder boxes("&Ja");
        f.DeleteList();
        EXPECT_EQ(boxes.texts, QStringList{"Papier wirklich löschen?"});
    }
    EXPECT_EQ(scalar(QString("select count(*) from KV_LISTE where ID=%1").arg(made)).toInt(), 0);
    EXPECT_EQ(f.focusWidget(), name) << "after a delete";
}

// A paper template edited twice before "Übernehmen": the second edit starts from the first one's
// result, and both reach the database.
TEST_P(ListWindows, PaperTemplateEditedTwiceKeepsBothEdits)
{
    // ART 1 places the row on the "Papier" tab. It is inserted before the window opens so that
    // Locate can find it.
    exec("insert into KV_LISTE (ID, NAME, TXT, ART, TYP, SDRUCK, AUSRICHTUNG, JOB) values (900, 'PAPIER', 'Briefpapier', 1, 1, 1, 0, 0)");
    TfmErfListe f;
    f.show();
    ASSERT_TRUE(SelectTab(&f, "Papier"));
    ASSERT_TRUE(f.Locate(900));
    QStringList seen;
    auto addText = [](ThvsPrintItemContainer &c, const QString &text) {
        // The container takes the new item over by unique_ptr and hands back a plain pointer,
        // which is used only to set the text.
        auto *t = static_cast<ThvsPrintText *>(c.Add(std::make_unique<ThvsPrintText>(&c)));
        t->Text = text;
    };
    dm_Liste::Hooks().Editor = [&](ThvsPrint &p) {
        // Notes the counts before adding anything, so each entry shows what the editor was given:
        // "0/0" at first, then "1/0" with the head text of the first edit.
        seen << QString("%1/%2").arg(p.HeadPaper.Count()).arg(p.FootPaper.Count());
        if (seen.size() == 1)
            addText(p.HeadPaper, "Labor Nordmark");
        else
            addText(p.FootPaper, "Bankverbindung");
        // True tells the window that the layout was accepted.
        return true;
    };
    f.EditLayout();
    f.EditLayout();
    EXPECT_EQ(seen, (QStringList{"0/0", "1/0"}));
    f.Apply();
    ThvsPrint stored;
    // Reads the stored bytes back into a fresh object, so the checks cover what Apply wrote and
    // not what the window still holds in memory.
    const QByteArray bytes = scalar("select REPORT from KV_LISTE where ID=900").toByteArray();
    stored.LoadPaperFromStream(&bytes);
    ASSERT_EQ(stored.HeadPaper.Count(), 1);
    ASSERT_EQ(stored.FootPaper.Count(), 1);
    EXPECT_EQ(static_cast<ThvsPrintText *>(stored.HeadPaper.Items(0))->Text, "Labor Nordmark");
    EXPECT_EQ(static_cast<ThvsPrintText *>(stored.FootPaper.Items(0))->Text, "Bankverbindung");
}

TEST_P(ListWindows, NewListDialogCopiesLayoutAndFamily)
{
    ThvsPrint layout;
    textLayout(layout, {"Tour"});
    // Takes the first entry of the program's own table instead of a fixed number, so the test
    // follows changes to that table.
    const int standard = kvListe::ProgramLists[0].Liste;
    storeLayout(standard, layout);
    OnNextModal([](QWidget *w) {
        auto *d = qobject_cast<TfmNeueListe *>(w);
        d->mem().FieldByName("NAME")->SetAsString("T9");
        d->mem().FieldByName("TXT")->SetAsString("meine Tour");
        Click(d, "OK");
    });
    // Returns the new list's ID, or 0 when the dialog is cancelled, as the last check of this test
    // shows.
    const int id = fm_NeueListe::Execute(1, standard);
    ASSERT_GT(id, 0);
    EXPECT_EQ(scalar(QString("select GUID from KV_LISTE where ID=%1").arg(id)),
              scalar(QString("select GUID from KV_LISTE where ID=%1").arg(standard)));
    ThvsPrint p;
    dm_Liste::GetListeModule()->LoadReport(p, id, false);
    // The single item is the "Tour" text stored for the program list above, so the layout came
    // along with the copy.
    EXPECT_EQ(p.Page.Content.Count(), 1);
    // the program-list menu offers it
    QMenu menu;
    QAction choose, neu("Neue Liste");
    // Returns the list that is the standard for this kind. Each list's ID travels in its action's
    // data, which is how the loop below finds the new one.
    EXPECT_EQ(dm_Liste_ui::FillProgramListMenu(menu, 1, &choose, &neu), standard);
    bool found = false;
    for (QAction *a : menu.actions())
        found = found || a->data().toInt() == id;
    EXPECT_TRUE(found);
    EXPECT_EQ(menu.actions().last(), &neu);
    // a taken number keeps the dialog open with its message
    OnNextModal([this](QWidget *w) {
        auto *d = qobject_cast<TfmNeueListe *>(w);
        d->mem().FieldByName("NAME")->SetAsString("T9");
        BoxRecorder boxes;
        Click(d, "OK");
        EXPECT_TRUE(d->isVisible());
        // Execute returns only after the dialog closes. The refused OK leaves it open, so the
        // handler has to cancel it itself.
        Click(d, "Abbrechen");
    });
    EXPECT_EQ(fm_NeueListe::Execute(1, standard), 0);
}

TEST_P(ListWindows, DayListsTakeDaysAndMonthListsMonths)
{
    TfmLstEinzeldruck f;
    f.Preselect(4, 2);
    f.show();
    EXPECT_FALSE(f.MonthEntry());
    EXPECT_EQ(ChildNamed<QLabel>(&f, "lDatum")->text(), "U-Datum");
    spSelection(f).FieldByName("VDATUM")->SetAsDate(QDate(2026, 3, 5));
    EXPECT_EQ(ChildNamed<kvui::TkvDBDateEdit>(&f, "edTag")->text(), "05.03.26");
    EXPECT_TRUE(ChildNamed<kvui::TkvDBDateEdit>(&f, "edTag")->isVisible());
    EXPECT_FALSE(ChildNamed<kvui::TkvDBMonthEdit>(&f, "edMonat")->isVisible());
    // typed months are completed: "3" is March of this year, "0317" March 2017
    f.Preselect(6, 2);
    // Preselecting a month list in the same window switches the editors and keeps the date: 5
    // March 2026 now reads 03/26.
    EXPECT_TRUE(f.MonthEntry());
    EXPECT_EQ(ChildNamed<kvui::TkvDBMonthEdit>(&f, "edMonat")->text(), "03/26");
    ChildNamed<kvui::TkvDBMonthEdit>(&f, "edMonat")->setText("0317");
    ChildNamed<kvui::TkvDBMonthEdit>(&f, "edMonat")->commitText();
    EXPECT_EQ(spSelection(f).FieldByName("VDATUM")->AsDate(), QDate(2017, 3, 1));
    // 13 is no month, so committing must throw. The text is caught and compared because the user
    // gets to read it.
    ChildNamed<kvui::TkvDBMonthEdit>(&f, "edMonat")->setText("1399");
    try {
        ChildNamed<kvui::TkvDBMonthEdit>(&f, "edMonat")->commitText();
        ADD_FAILURE() << "no error";
    } catch (const kv::Exception &e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), kvui::TkvMonthEdit::InvalidMonthText());
    }
}

TEST_P(ListWindows, SampleOverviewConditionsInAdministrationAndSinglePrint)
{
    {
        TfmErfListe f;
        f.show();
        ASSERT_TRUE(f.Locate(6));
        // The conditions page exists only for the sample overview, key 41; list 6 keeps the tab
        // hidden.
        EXPECT_FALSE(ChildNamed<QTabWidget>(&f, "pcDetail")->isTabVisible(1));
        ASSERT_TRUE(f.Locate(41));
        ASSERT_TRUE(ChildNamed<QTabWidget>(&f, "pcDetail")->isTabVisible(1));
        ChildNamed<QTabWidget>(&f, "pcDetail")->setCurrentIndex(1);
        TfrListeArt &p = spConditions(f);
        // Adding a condition puts the whole window into editing, so it is saved or discarded
        // together with the list.
        p.New();
        EXPECT_TRUE(f.Editing());
        p.qListe_ART.FieldByName("ART")->SetAsInteger(1);
        p.qListe_ART.FieldByName("ANZAHL")->SetAsInteger(2);
        // the comparison is a key typed and shown by its sign; a sign that is no key is refused
        p.qListe_ART.FieldByName("VBED")->SetText(">=");
        // The sign >= is stored as key 5. The refused "<>" below must leave that value alone,
        // which is why it is checked a second time.
        EXPECT_EQ(p.qListe_ART.FieldByName("VBED")->AsInteger(), 5);
        try {
            p.qListe_ART.FieldByName("VBED")->SetText("<>");
            ADD_FAILURE() << "a comparison that is no key taken";
        } catch (const std::exception &e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), "<> wurde nicht gefunden");
        }
        EXPECT_EQ(p.qListe_ART.FieldByName("VBED")->AsInteger(), 5);
        p.Post();
        EXPECT_EQ(p.grid->Model()->RowDisplayText(0, "VBED"), ">=");
        // the same kind twice is refused and the row stays in editing
        p.New();
        p.qListe_ART.FieldByName("ART")->SetAsInteger(1);
        try {
            p.Post();
            ADD_FAILURE() << "duplicate kind taken";
        } catch (const kv::Exception &e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), "Probenart für Parameterauswahl schon vorhanden!");
        }
        // The refused row stays open, so changing its kind from 1 to 2 is enough for the next Post
        // to succeed.
        EXPECT_TRUE(p.Editing());
        p.qListe_ART.FieldByName("ART")->SetAsInteger(2);
        p.Post();
        EXPECT_FALSE(p.grid->Model()->RowDisplayText(0, "ART").isEmpty());
        // The grid shows the kind's text, not its stored number.
        EXPECT_NE(p.grid->Model()->RowDisplayText(0, "ART"), "1");
        shot(f, "Listenverwaltung_Parameter");
        f.Apply();
        // Both conditions reach the table only with Apply; Post alone keeps them in the window.
        EXPECT_EQ(scalar("select count(*) from KV_LISTE_ART where LISTE=41").toInt(), 2);
        // a list derived from the overview has the page too
        OnNextModal([](QWidget *w) {
            auto *d = qobject_cast<TfmErfListeNeu *>(w);
            d->mem().FieldByName("NAME")->SetAsString("MMS002b");
            Click(d, "OK");
        });
        f.CopyList();
        EXPECT_GT(spListRows(f).FieldByName("ID")->AsInteger(), 1000);
        EXPECT_TRUE(ChildNamed<QTabWidget>(&f, "pcDetail")->isTabVisible(1));
        f.Apply();
        // deleting asks, and a window closed without OK keeps what was committed before
        ASSERT_TRUE(f.Locate(41));
        boxes_.shown.clear();
        spConditions(f).Delete();
        // The fixture's boxes_ answers the question with yes, as the count falling from 2 to 1
        // shows. The deletion is still pending, though, and "Abbrechen" discards it, so the
        // database keeps two rows.
        EXPECT_EQ(boxes_.shown, QStringList{"Q: Probenart für Parameterauswahl löschen?"});
        EXPECT_EQ(spConditions(f).qListe_ART.RecordCount(), 1);
        EXPECT_TRUE(f.Editing());
        Click(&f, "Abbrechen");
        EXPECT_EQ(boxes_.shown.last(), "Q: Änderungen verwerfen!");
    }
    EXPECT_EQ(scalar("select count(*) from KV_LISTE_ART where LISTE=41").toInt(), 2);
    // single print of the overview asks its conditions on a page of its own
    TfmLstEinzeldruck s;
    s.Preselect(41, 0);
    s.show();
    spNext(s);
    ASSERT_EQ(spPage(s), QStringLiteral("wpParameter"));
    EXPECT_EQ(spConditions(s).qListe_ART.RecordCount(), 2);
    spConditions(s).New();
    // The new row is not posted here. Leaving the page with Next saves it, which brings the count
    // in the table to three.
    spConditions(s).qListe_ART.FieldByName("ART")->SetAsInteger(3);
    shot(s, "Einzeldruck_Parameter");
    spNext(s);
    ASSERT_EQ(spPage(s), QStringLiteral("wpAdresse"));
    EXPECT_EQ(scalar("select count(*) from KV_LISTE_ART where LISTE=41").toInt(), 3);
    // other lists skip the page
    TfmLstEinzeldruck o;
    o.Preselect(6, 0);
    o.show();
    spNext(o);
    EXPECT_EQ(spPage(o), QStringLiteral("wpAdresse"));
    // opened from the list administration (list and level given, no list page) the window starts on
    // the address page; the conditions are read only when the list page is passed, so their page
    // behind "Zurück" shows an empty grid that takes no new row, and leads on to the address again
    TfmLstEinzeldruck a;
    a.Preselect(41, 2);
    a.show();
    ASSERT_EQ(spPage(a), QStringLiteral("wpAdresse"));
    boxes_.shown.clear();
    spBack(a);
    ASSERT_EQ(spPage(a), QStringLiteral("wpParameter"));
    EXPECT_EQ(spConditions(a).qListe_ART.RecordCount(), 0);
    EXPECT_FALSE(spConditions(a).btnNeu->isEnabled());
    EXPECT_FALSE(spConditions(a).btnLoeschen->isEnabled());
    // With no conditions loaded, New must do nothing even when called directly, past the disabled
    // button.
    spConditions(a).New();
    EXPECT_FALSE(spConditions(a).Editing());
    spNext(a);
    EXPECT_EQ(spPage(a), QStringLiteral("wpAdresse"));
    EXPECT_TRUE(boxes_.shown.isEmpty()) << boxes_.shown.join('\n').toStdString();
    EXPECT_EQ(scalar("select count(*) from KV_LISTE_ART where LISTE=41").toInt(), 3);
}

TEST_P(ListWindows, EntryRoutinesAreRegistered)
{
    // Clears the table first, so that an entry left by something else cannot make the checks below
    // pass.
    kvWindowMessages::UnregisterAll();
    kvListsEntries::RegisterEntries();
    using kvWindowMessages::TEntry;
    for (TEntry e : {TEntry::LstEinzeldruck, TEntry::LstSammeldruck, TEntry::ErfListe, TEntry::FreeListeModule})
        EXPECT_TRUE(kvWindowMessages::IsRegistered(e));
    EXPECT_TRUE(bool(dm_Liste::Hooks().PrinterDialog));
    // Makes sure a module exists, so the call to FreeListeModule has something to release.
    dm_Liste::GetListeModule();
    kvWindowMessages::Call(TEntry::FreeListeModule);
    // The table is global to the process, so it is emptied again for the tests that follow.
    kvWindowMessages::UnregisterAll();
}

INSTANTIATE_TEST_SUITE_P(Embedded, ListWindows, ::testing::Values(::kvtest::FbMode::Embedded), ::kvtest::fbModeName);

} // namespace

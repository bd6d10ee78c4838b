// The session of the central data module (login of the day, rights, passwords), its display
// styles and colours, the value-field text handlers and the stored grid layouts.
#include "dm_test.h"
#include "foundation/hvsListe.h"
#include "foundation/hvs_hash.h"
#include "platform/data/kv_memdata.h"

#include <gtest/gtest.h>

using namespace kvtest;
namespace fb = kv::fb;

namespace {

// One embedded product database, started once through the data module, for every test here.
class DmSession : public ::testing::Test {
protected:
    // The first start creates the schema and the seed. The module is gone at the end of this
    // function, so each test's own module opens a finished database.
    static void SetUpTestSuite()
    {
        fbdb_ = new FbDatabase(FbMode::Embedded);
        path_ = new QString(fbdb_->siblingPath(QStringLiteral("korvanel")));
        DmDB d(*fbdb_, *path_);
        ASSERT_TRUE(d->DataModuleCreate());
    }
    // TearDown has closed each test's module by now, so none still uses the database when it goes.
    static void TearDownTestSuite()
    {
        delete path_;
        delete fbdb_;
    }
    // Each test gets a new module, with no session or loaded settings from the test before, but
    // the database is shared: rows a test commits stay until it removes them.
    void SetUp() override { d_ = std::make_unique<DmDB>(*fbdb_, *path_); ASSERT_TRUE((*d_)->DataModuleCreate()); }
    void TearDown() override { d_.reset(); }
    TdmDB &dm() { return *d_->dm; }
    // Reads in a transaction of its own, so it sees what the module has committed. It also serves
    // to read a single number from a row, such as a stored password.
    int count(const QString &sql)
    {
        fb::Transaction t(dm().db, "test", "t");
        fb::Statement q(dm().db, t, sql);
        return q.scalar().toInt();
    }
    // The commit is needed: the module works in other transactions and would not see the change
    // without it.
    void exec(const QString &sql)
    {
        fb::Transaction t(dm().db, "test", "t");
        fb::Statement q(dm().db, t, sql);
        q.execute();
        t.commit();
    }
    // Writes the settings file only. The module notices the change when it is next asked for the
    // session.
    void login(const QString &signum) { settings_.ini.WriteString("Nutzer", "Signum", signum); }

    // The test framework makes a new fixture object for each test, so what all of them share has
    // to be static.
    static FbDatabase *fbdb_;
    static QString *path_;
    // Settings and recorded boxes are in place before SetUp starts the module, so that start reads
    // this test's empty settings file and its messages are recorded.
    OwnSettings settings_;
    RecordedBoxes boxes_;
    std::unique_ptr<DmDB> d_;
};
FbDatabase *DmSession::fbdb_ = nullptr;
QString *DmSession::path_ = nullptr;

TEST_F(DmSession, WithoutSignumNobodyIsLoggedIn)
{
    for (int kind : {1, 2, 3, 4})
        EXPECT_EQ(dm().GetAnmeldung(kind), 0) << kind;
    EXPECT_FALSE(dm().HatRechte(1));
}

TEST_F(DmSession, TheDayIsOpenedOnceAndAgainOnTheNextDay)
{
    login("ADM");
    QDate today(2026, 3, 2);
    // The lambda holds today by reference, so changing the variable below moves the module's date
    // without setting the hook again.
    dm().Today = [&] { return today; };
    // Kind 1 gives the job of the day, kind 2 the user and kind 3 the user's rights. A job above 0
    // tells a session from the 0 of nobody.
    const int job = dm().GetAnmeldung(1);
    EXPECT_GT(job, 0);
    EXPECT_EQ(dm().GetAnmeldung(2), 10);
    EXPECT_EQ(dm().GetAnmeldung(3), 3);
    // Rights of 3 are enough for level 3 but not for level 4.
    EXPECT_TRUE(dm().HatRechte(3));
    EXPECT_FALSE(dm().HatRechte(4));
    // the session start wrote the connection's user row for the history triggers
    EXPECT_EQ(count("select count(*) from KV_TEMP_NUTZER where ID=0 and JOB=" + QString::number(job)), 1);
    // a second call of the day asks nothing: a removed job row is not made again
    exec("delete from KV_JOB where ID=" + QString::number(job));
    // The same number comes back although its row is gone, so it can only be the one the module
    // remembers; the count of 0 shows that no row was written for it.
    EXPECT_EQ(dm().GetAnmeldung(1), job);
    EXPECT_EQ(count("select count(*) from KV_JOB where NUTZER=10 and DATUM='2026-03-02'"), 0);
    // the next day opens a new job
    today = today.addDays(1);
    const int next = dm().GetAnmeldung(1);
    EXPECT_NE(next, job);
    EXPECT_EQ(count("select count(*) from KV_JOB where NUTZER=10 and DATUM='2026-03-03' and ID=" + QString::number(next)), 1);
    EXPECT_EQ(dm().AnmeldeDatum, today);
}

// A login under another signum the same day gets that user's session, not the one before.
TEST_F(DmSession, TheSessionFollowsTheSignumOfTheSettings)
{
    // This user differs from ADM in both number and rights (31 and 1 against 10 and 3), so a
    // session left over from the other user shows in either check.
    exec("insert into KV_NUTZER(ID,SIGNUM,NAME,RECHTE,JOB) values(31,'LES','Leser',1,0)");
    // The order covers a change of user, a logout and a return to the first user.
    const struct {
        const char *signum;
        int user;
        int rights;
    } logins[] = {{"ADM", 10, 3}, {"LES", 31, 1}, {"", 0, 0}, {"ADM", 10, 3}};
    for (const auto &l : logins) {
        login(QString::fromUtf8(l.signum));
        EXPECT_EQ(dm().GetAnmeldung(2), l.user) << l.signum;
        EXPECT_EQ(dm().GetAnmeldung(3), l.rights) << l.signum;
        if (l.user) {
            EXPECT_EQ(dm().GetNutzerText(true), QString::fromUtf8(l.signum));
        }
    }
    // without a session a user's password is not changed, and no change is reported
    login("");
    boxes_.shown.clear();
    // The exception must come before anything is written or shown, which the empty boxes and the
    // count of 0 confirm.
    EXPECT_THROW(dm().SetPasswort(true, 4711), kv::Exception);
    EXPECT_TRUE(boxes_.shown.isEmpty());
    EXPECT_EQ(count("select count(*) from KV_NUTZER where PASSWORT=4711"), 0);
    // The database is shared, so the extra user must not stay for later tests.
    exec("delete from KV_NUTZER where ID=31");
}

TEST_F(DmSession, PasswordCheckAndChange)
{
    const qint32 standard = kvSchema::StandardPasswordHash();
    EXPECT_TRUE(dm().CheckPasswort("ADM", standard));
    // A wrong password of a known user gives false without a message; the message is kept for a
    // signum that is not found.
    EXPECT_FALSE(dm().CheckPasswort("ADM", standard + 1));
    EXPECT_TRUE(boxes_.shown.isEmpty());
    // The apostrophe would break a statement pieced together from text. Here it has to end like
    // any other unknown signum.
    for (const char *signum : {"O'K", "0", "XYZ"}) {
        boxes_.shown.clear();
        EXPECT_FALSE(dm().CheckPasswort(QString::fromUtf8(signum), standard)) << signum;
        EXPECT_EQ(boxes_.shown, QStringList{"E: Nutzer ist nicht angemeldet!"}) << signum;
    }
    login("ADM");
    // Opens the session first, since changing the user's password without one throws.
    dm().GetAnmeldung(1);
    boxes_.shown.clear();
    // True changes the password of the logged-in user, false the standard password in the
    // laboratory's row.
    dm().SetPasswort(true, 4711);
    dm().SetPasswort(false, 4712);
    EXPECT_EQ(boxes_.shown, (QStringList{"I: Paßwort wurde geändert", "I: Paßwort wurde geändert"}));
    EXPECT_TRUE(dm().CheckPasswort("ADM", 4711));
    EXPECT_EQ(count("select STAND_PASSWORT from KV_LABOR where ID=1"), 4712);
    EXPECT_EQ(dm().GetNutzerText(true), "ADM");
    EXPECT_EQ(dm().GetNutzerText(false), "Administrator");
    // Both passwords go back to the standard value because the check at the top of this test, and
    // any other on this database, counts on it.
    dm().SetPasswort(true, standard);
    dm().SetPasswort(false, standard);
}

TEST_F(DmSession, LaboratoryOptionsAndAddress)
{
    // The blanks around the name test the trimming: the address is built from the trimmed parts
    // with one blank between them.
    exec("update KV_ADRESSE set NAME1=' Milchlabor ', STRASSE='Weg 1', PLZ='12345', ORT='Bad Torf' where ID=1");
    exec("update KV_LABOR set PROBENEDIT_TYP=1, AUTOANALYZER=1, LISTENDRUCK_LEER=2, LISTENDRUCK_LEER_TXT=' leer ' where ID=1");
    // The updates went straight to the database, so the module's fields are checked only after a
    // fresh load. PROBENEDIT_TYP 1 turns TourModus off.
    dm().LoadEinstellungen(true);
    EXPECT_FALSE(dm().TourModus);
    EXPECT_TRUE(dm().AutoAnalyzer);
    EXPECT_FALSE(dm().HarnstAusblenden);
    EXPECT_EQ(dm().ListendruckLeer, 2);
    EXPECT_EQ(dm().ListendruckLeerTxt, "leer");
    EXPECT_EQ(dm().LaborAdresse, "Milchlabor Weg 1 12345 Bad Torf");
    exec("update KV_LABOR set PROBENEDIT_TYP=0, AUTOANALYZER=0, LISTENDRUCK_LEER=0, LISTENDRUCK_LEER_TXT=null where ID=1");
    exec("update KV_ADRESSE set NAME1=null, STRASSE=null, PLZ=null, ORT=null where ID=1");
    dm().SetLBriefeErstRFolge(3);
    EXPECT_EQ(dm().GetLBriefeErstRFolge(), 3);
    // Compared with the table itself, so the test holds whether the table has rows or not.
    EXPECT_EQ(dm().GemeindeschlLeer(), count("select count(*) from KV_GEMEINDESCHL") == 0);
}

TEST_F(DmSession, DisplayStylesFromTheDatabase)
{
    // designed: all eight active
    for (const TAnzeigeFarbeRec &e : dm().AnzeigeFarben) {
        // The test stops here on a missing style, because the next line uses the pointer.
        ASSERT_NE(e.Style, nullptr) << e.ID;
        EXPECT_EQ(e.Style->Tag, 1) << e.ID;
    }
    EXPECT_EQ(dm().AnzeigeFarben[0].Caption, "Info Lieferant/ U-Ergebnisse/ Einzelwerte für MW");
    EXPECT_EQ(dm().AnzeigeFarben[2].Farbe, clMoneyGreen);
    // IDs count from 1 and the array from 0: ID 3 is AnzeigeFarben[2] and ID 7 below is
    // AnzeigeFarben[6]. STATUS 0 switches the style off, while its colours and bold type are
    // loaded all the same.
    exec("insert into KV_ANZEIGE_EINST(ID,NAME,STATUS,FARBE_HG,FARBE_TEXT,TEXT_STYLE,JOB) values(3,'a',0,255,"
         + QString::number(clWindowText) + ",1,0)");
    exec("insert into KV_ANZEIGE_EINST(ID,NAME,STATUS,FARBE_HG,FARBE_TEXT,TEXT_STYLE,JOB) values(7,'b',1,"
         + QString::number(RGB(1, 2, 3)) + "," + QString::number(RGB(10, 20, 30)) + ",0,0)");
    exec("insert into KV_PGRENZE(ID,ADRESSE,NB_VFARBE,NB_BFONTFARBE,JOB) values(5,1,"
         + QString::number(clBlue) + "," + QString::number(clWhite) + ",0)");
    TdmDB &d = dm();
    // The module started before these rows existed, so both loads are called again.
    d.LoadAnzeigeEinstellungen();
    d.LoadPlausiColors();
    const TcxStyle &storno = d.srGrid.Style("syUErg_Stornoprobe");
    EXPECT_EQ(storno.Tag, 0);
    EXPECT_FALSE(d.AnzeigeFarben[2].Aktiv);
    EXPECT_EQ(storno.Color, 255);
    EXPECT_EQ(storno.TextColor, clDefault) << "the window-text colour is the default colour";
    EXPECT_TRUE(storno.Bold);
    const TcxStyle &frei = d.srGrid.Style("syFreigabeprobe");
    EXPECT_EQ(frei.Tag, 1);
    EXPECT_EQ(frei.Color, RGB(1, 2, 3));
    EXPECT_EQ(frei.TextColor, RGB(10, 20, 30));
    EXPECT_FALSE(frei.Bold);
    EXPECT_TRUE(d.AnzeigeFarben[6].StdFarbe) << "designed on the default background";
    EXPECT_EQ(d.srGrid.Style("syPlausiNorm_Kl").Color, clBlue);
    // The row's blue reaches only the Kl style; this colour is not in the row.
    EXPECT_EQ(d.srGrid.Style("syPlausiNorm_Gr").Color, RGB(185, 115, 115));
    EXPECT_EQ(d.srGrid.Style("syPlausiNorm_Gr").FontColor, clWhite);
    exec("delete from KV_ANZEIGE_EINST");
    exec("delete from KV_PGRENZE where ID=5");
}

TEST(DmColors, StoredValuesBothWays)
{
    // A colour value keeps red in its lowest byte, so RGB(0x11, 0x22, 0x33) is 0x332211. The
    // stored form has red on top and full opacity: 0xFF112233.
    EXPECT_EQ(dm_DB::ColorToArgb(RGB(0x11, 0x22, 0x33)), 0xFF112233u);
    EXPECT_EQ(dm_DB::ArgbToColor(0xFF112233u), RGB(0x11, 0x22, 0x33));
    EXPECT_EQ(RGB(0, 0, 255), clBlue);
    EXPECT_EQ(dm_DB::ArgbToColor(dm_DB::ColorToArgb(clSkyBlue)), clSkyBlue);
    EXPECT_TRUE(dm_DB::IsSystemColor(clWindowText));
    EXPECT_FALSE(dm_DB::IsSystemColor(clNavy));
    EXPECT_EQ(dm_DB::SystemColorIndex(clBtnFace), 15);
    // A system colour holds an index instead of a colour, so the caller's function is asked for
    // it. clWindowText has index 8, and 0xFF000000 + 8 gives the expected value.
    EXPECT_EQ(dm_DB::ColorToArgb(clWindowText, [](int i) { return quint32(0xFF000000u + unsigned(i)); }), 0xFF000008u);
}

TEST(DmValueText, TypedTextByKind)
{
    TMemData ds;
    ds.AddField("W", ftFixed);
    ds.Open();
    // A field takes a value only in a row being edited, so the data set is opened and a row
    // appended first.
    ds.Append();
    TField *w = ds.FieldByName("W");
    // Digits without a comma are scaled by the kind: 385 is 3.85 for kind 1, and 7 is 0.07 for
    // kind 19. A typed comma is taken as it stands. Kind 8 also makes the value negative: 52
    // becomes -0.052.
    struct Case {
        int kind;
        const char *text;
        const char *expected; // empty: NULL
    } cases[] = {
        {1, "385", "3.8500"}, {1, "3,85", "3.8500"}, {19, "7", "0.0700"}, {8, "52", "-0.0520"},
        {8, "-0,52", "-0.5200"}, {16, "1234", "1.2340"}, {20, "55", "5.5000"}, {23, "0", "0.0000"},
        {1, "  ", ""}, {5, " 12 ", "12.0000"},
    };
    for (const Case &c : cases) {
        dm_DB::SetPWertText(w, QString::fromUtf8(c.text), c.kind);
        // NULL and zero are kept apart: blank text gives an empty string here, a typed 0 gives
        // "0.0000".
        EXPECT_EQ(w->IsNull() ? QString() : w->AsFixed().toString(4), QString::fromUtf8(c.expected)) << c.kind << c.text;
        // Cleared so that the second way, through the field's handler, cannot pass on the value
        // left by the first.
        w->Clear();
        dm_DB::AttachPWertSetText(w, c.kind);
        if (c.kind == 5)
            w->OnSetText = nullptr;
        else {
            w->SetText(QString::fromUtf8(c.text));
            EXPECT_EQ(w->IsNull() ? QString() : w->AsFixed().toString(4), QString::fromUtf8(c.expected)) << c.kind;
        }
        // The handler belongs to this case's kind and must not act on the next one.
        w->OnSetText = nullptr;
    }
}

// The views of a grid kept per user: a plain list of tabs stands for the tab bar.
struct Tabs : ThvsTabTarget {
    QStringList tabs;
    int current = -1;
    void SetTabs(const QStringList &c) override { tabs = c; }
    void AddTab(const QString &c) override { tabs << c; }
    void RemoveTab(int i) override
    {
        tabs.removeAt(i);
        // After the removal the selection may point past the end: with four tabs and the last one
        // chosen, 3 becomes 2. Removing the only tab gives -1, no selection.
        current = qMin(current, int(tabs.size()) - 1);
    }
    int Count() const override { return int(tabs.size()); }
    int CurrentIndex() const override { return current; }
    void SetCurrentIndex(int i) override { current = i; }
};

struct Grid {
    TMemData ds;
    ThvsListenContainer lc;
    Tabs tabs;
    // What the two views hold here counts as the design. Saving compares with it, and a view that
    // still matches needs no row.
    Grid(ThvsIniFile &ini)
    {
        for (const char *f : {"A", "B", "C", "D"})
            ds.AddField(f, ftInteger);
        ds.Open();
        lc.DataSet = &ds;
        lc.IniGroup = "Raster";
        lc.Ini = &ini;
        ThvsListeItem *alle = lc.AddListe();
        alle->Caption = "Alle";
        alle->VisibleFields = QStringList{"A", "B"};
        alle->IniItem = "7";
        lc.AddListe()->Caption = "Keime";
        lc.GetListe(1)->VisibleFields = QStringList{"C"};
        lc.Loaded();
        lc.AssignToTabControl(tabs);
    }
};

TEST_F(DmSession, LayoutsFollowTheUserAndDefaultsLeaveNoRow)
{
    login("ADM");
    const int user = dm().GetAnmeldung(2);
    const QString rows = "select count(*) from KV_LISTENCONT where NUTZER=" + QString::number(user) + " and TYP=17";
    Grid g(settings_.ini);
    // unchanged: nothing stored
    EXPECT_EQ(dm().SaveListenCont(g.lc, 17, false, 0), 0);
    EXPECT_EQ(count(rows), 0);
    // changed design-time layout: a standard row
    g.lc.GetListe(0)->VisibleFields = QStringList{"A", "B", "D"};
    // IDs above 1000000 mark a user's own views and lower ones the standard views, so the
    // comparison tells SaveListenCont which kind this is.
    const int std = dm().SaveListenCont(g.lc, 17, g.lc.GetListe(0)->ID > 1000000, 0);
    EXPECT_GT(std, 0);
    EXPECT_LT(std, 1000000);
    // a view saved under a new name: a user layout
    boxes_.input = "Meine Sicht";
    // The chosen tab decides which view is copied: 1 is "Keime", so the new view starts with field
    // C.
    g.tabs.current = 1;
    dm().EditListenCont(g.lc, 17, true, g.tabs);
    ASSERT_EQ(g.lc.ListenCount(), 3);
    EXPECT_EQ(g.tabs.tabs, (QStringList{"Alle", "Keime", "Meine Sicht"}));
    EXPECT_EQ(g.tabs.current, 2);
    EXPECT_GT(g.lc.GetListe(2)->ID, 1000000);
    EXPECT_EQ(g.lc.GetListe(2)->VisibleFields, QStringList{"C"});
    // a name that is taken
    boxes_.shown.clear();
    boxes_.input = "Alle";
    dm().EditListenCont(g.lc, 17, true, g.tabs);
    EXPECT_EQ(g.lc.ListenCount(), 3);
    EXPECT_EQ(boxes_.shown, (QStringList{"N: Anzeige speichern unter/Name", "E: Anzeige \"Alle\" schon vorhanden."}));
    // an apostrophe in a name is plain text
    boxes_.input = "Lief's";
    dm().EditListenCont(g.lc, 17, true, g.tabs);
    // The rows are the changed "Alle", "Meine Sicht" and "Lief's". "Keime" still matches its
    // design and has none.
    EXPECT_EQ(count(rows), 3);
    // a second workstation: other settings file, same user
    OwnSettings other;
    other.ini.WriteString("Nutzer", "Signum", "ADM");
    Grid g2(other.ini);
    dm().LoadListenCont(g2.lc, 17, 0, &g2.tabs);
    EXPECT_EQ(g2.tabs.tabs, (QStringList{"Alle", "Keime", "Meine Sicht", "Lief's"}));
    EXPECT_EQ(g2.lc.GetListe(0)->VisibleFields, (QStringList{"A", "B", "D"}));
    EXPECT_EQ(g2.lc.GetListe(2)->VisibleFields, QStringList{"C"});
    // The standard row saved at the first workstation is found again, not a new one.
    EXPECT_EQ(g2.lc.GetListe(0)->ID, std);
    EXPECT_EQ(g2.lc.ActiveIndex(), 0);
    // back to the design: its row goes
    g2.lc.GetListe(0)->VisibleFields = QStringList{"B", "A"};
    EXPECT_EQ(dm().SaveListenCont(g2.lc, 17, false, 0), 0);
    EXPECT_EQ(count(rows), 2);
    // deleting a view asks first
    boxes_.shown.clear();
    g2.tabs.current = 3;
    // With false the current view is deleted instead of saved. The recorded boxes answer yes by
    // default, so the deletion goes through.
    dm().EditListenCont(g2.lc, 17, false, g2.tabs);
    EXPECT_EQ(boxes_.shown, QStringList{"Q: Anzeige \"Lief's\" löschen."});
    EXPECT_EQ(g2.tabs.tabs, (QStringList{"Alle", "Keime", "Meine Sicht"}));
    EXPECT_EQ(g2.lc.ListenCount(), 3);
    EXPECT_EQ(count(rows), 1);
    exec("delete from KV_LISTENCONT");
}

} // namespace

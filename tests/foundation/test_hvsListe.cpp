// Field lists of grid views: comma text in the settings file, field states, defaults and
// required fields.
#include "foundation/Hvs_ini.h"
#include "foundation/hvsListe.h"
#include "platform/data/kv_memdata.h"
#include "support/kv_test.h"

#include <gtest/gtest.h>

namespace {

TEST(hvsListe, CommaTextBothWays)
{
    // Entries with a blank, comma or quote are put in quotes, and a quote inside is doubled. A
    // list with one empty entry is written as two quotes, which keeps it apart from the empty
    // list.
    struct Case {
        QStringList list;
        const char *text;
    } cases[] = {
        {{"A", "B"}, "A,B"},
        {{"mit Blank", "Komma,drin", "Zitat\"x"}, "\"mit Blank\",\"Komma,drin\",\"Zitat\"\"x\""},
        {{}, ""},
        {{""}, "\"\""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(hvsListe::CommaText(c.list), QString::fromUtf8(c.text));
        EXPECT_EQ(hvsListe::FromCommaText(QString::fromUtf8(c.text)), c.list) << c.text;
    }
    // as stored: one more ","; an empty selection is "," and names no field
    EXPECT_EQ(hvsListe::FromCommaText("A,B,"), (QStringList{"A", "B", ""}));
    EXPECT_EQ(hvsListe::FromCommaText(","), (QStringList{"", ""}));
    // Outside quotes a blank separates entries just as a comma does, so "A B" is read as two
    // names.
    EXPECT_EQ(hvsListe::FromCommaText(" A B ,C"), (QStringList{"A", "B", "C"}));
}

// A container with six integer fields and two lists, backed by its own settings file. dir comes
// before ini because the file path is taken from it, and lc comes last so that the data set and
// file it points to outlive it.
struct Fixture {
    kvtest::TempDir dir;
    ThvsIniFile ini{dir.file("t.ini")};
    TMemData ds;
    ThvsListenContainer lc;
    Fixture()
    {
        for (const char *f : {"A", "B", "C", "D", "E", "F"})
            ds.AddField(f, ftInteger);
        ds.Open();
        lc.DataSet = &ds;
        lc.Ini = &ini;
        lc.IniGroup = "fmTest";
        lc.DisableFields = QStringList{"B"};
        lc.EnableFields = QStringList{"C"};
        lc.RequiredFields = QStringList{"D"};
        ThvsListeItem *i = lc.AddListe();
        i->Caption = "Alle";
        i->VisibleFields = QStringList{"A", "E"};
        lc.AddListe()->Caption = "Leer";
        // Called once the lists are filled, because it takes the fields set so far as the designed
        // default and then reads the stored selection.
        lc.Loaded();
    }
};

TEST(hvsListe, FieldStatesInOrder)
{
    Fixture f;
    ThvsListeItem *i = f.lc.GetListe(0);
    // The states in use: 0 for a field the data set lacks, 5 required, 1 disabled, 4 enabled, 3
    // selected and 2 present but not selected. The lower-case "e" finds the field E.
    const std::pair<const char *, int> states[] = {{"X", 0}, {"D", 5}, {"B", 1}, {"C", 4}, {"A", 3}, {"e", 3}, {"F", 2}};
    for (auto [name, state] : states)
        EXPECT_EQ(i->FieldState(QString::fromUtf8(name)), state) << name;
    f.lc.RequiredFields << "B";
    EXPECT_EQ(i->FieldState("B"), 5) << "required before disabled";
    // Without a data set even a selected field has state 0.
    ThvsListenContainer none;
    none.AddListe()->VisibleFields = QStringList{"A"};
    EXPECT_EQ(none.GetListe(0)->FieldState("A"), 0);
}

TEST(hvsListe, StoredListsAndTheDesignedDefault)
{
    Fixture f;
    ThvsListeItem *i = f.lc.GetListe(0);
    QString section, ident;
    i->GetIniKey(section, ident);
    EXPECT_EQ(section, "fmTest");
    // With no IniItem set, the ident is built from the list's index.
    EXPECT_EQ(ident, "Item0");
    // unchanged from the design: no ident
    i->VisibleFields = QStringList{"E", "A"};
    // The design was A, E; the order of the fields does not count as a change.
    EXPECT_TRUE(i->IsDefault());
    i->SaveToIni();
    EXPECT_FALSE(f.ini.ValueExists("fmTest", "Item0"));
    // every field removed: "," and a list without fields after reading
    i->VisibleFields.clear();
    i->SaveToIni();
    EXPECT_EQ(f.ini.ReadString("fmTest", "Item0", "?"), ",");
    Fixture again;
    // same file read by a second window
    again.lc.Ini = &f.ini;
    // Puts back the designed fields before Loaded runs again, so that these become the default and
    // the stored "," becomes the selection.
    again.lc.GetListe(0)->VisibleFields = QStringList{"A", "E"};
    again.lc.Loaded();
    ThvsListeItem *j = again.lc.GetListe(0);
    // Two empty names match no field, so A, E and F count as not selected, while the enabled C and
    // the required D keep their states.
    EXPECT_EQ(j->VisibleFields, (QStringList{"", ""}));
    for (const char *name : {"A", "E", "F"})
        EXPECT_EQ(j->FieldState(QString::fromUtf8(name)), 2) << name;
    EXPECT_EQ(j->FieldState("C"), 4);
    EXPECT_EQ(j->FieldState("D"), 5);
    j->RestoreDefault();
    EXPECT_EQ(j->VisibleFields, (QStringList{"A", "E"}));
    // an IniItem names the ident; the grid colours ride with it
    j->IniItem = " Keime ";
    again.lc.GridColors = QStringList{"A=255"};
    j->VisibleFields << "F";
    j->SaveToIni();
    // The ident is trimmed, and the fields are stored with a closing comma.
    EXPECT_EQ(f.ini.ReadString("fmTest", "Keime", ""), "A,E,F,");
    EXPECT_EQ(f.ini.ReadString("fmTest", "FarbenFuerGrid", ""), "A=255");
}

TEST(hvsListe, StandardIsOneAndRequiredFieldsAreChecked)
{
    Fixture f;
    f.lc.GetListe(0)->SetStandard(true);
    f.lc.GetListe(1)->SetStandard(true);
    // Marking the second list as standard clears the mark on the first.
    EXPECT_FALSE(f.lc.GetListe(0)->Standard());
    EXPECT_EQ(f.lc.Captions(), (QStringList{"Alle", "Leer"}));
    f.ds.Append();
    // With false a missing value is just reported as the result; with true it raises an error that
    // names the field.
    EXPECT_FALSE(f.lc.CheckRequiredFields(false));
    try {
        f.lc.CheckRequiredFields(true);
        FAIL();
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.Message(), "Feld 'D' muss einen Wert haben");
    }
    f.ds.FieldByName("D")->SetAsInteger(1);
    EXPECT_TRUE(f.lc.CheckRequiredFields(true));
    int assigned = 0;
    f.lc.OnAssignToGrid = [&](ThvsCustomListenContainer &) { ++assigned; };
    f.lc.AssignListe(1);
    EXPECT_EQ(f.lc.ActiveIndex(), 1);
    // Assigning a list makes it active and calls the handler exactly once.
    EXPECT_EQ(assigned, 1);
}

} // namespace

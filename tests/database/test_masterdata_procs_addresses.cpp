// Address searches, the municipality directory, the address check, an address's type and numbers
// and the settings that laboratory, dairy and supplier apply.
#include "masterdata_procs_db.h"

#include <algorithm>
#include <set>

using namespace kvtest;

namespace {

// Supplies two independent sets of rows that tests load when needed: addDirectory fills the
// municipality directory, addSearchData fills dairies and suppliers. A test loads its set first,
// runs the stored procedures through rows, one or value, and compares the columns with literal
// expectations. The ids are fixed, so a set can be loaded only once within a test, and rows added
// by the tests must stay clear of its ids.
class AddressesProc : public MasterDataProcTest {
protected:
    // A small directory: state 9 with region 1 and districts 54 and 55 (post code 80002 in both),
    // state 3 without regions and district 51.
    void addDirectory()
    {
        // OWNER holds the ID of the node above, and 0 marks a state. The depth differs on purpose:
        // Dorf 9005 reaches district 9003 through the TYP 4 node 9004, Stadt 9006 hangs directly
        // below 9003, and Kreis N 9011 hangs directly below its state. Procedures that climb the
        // tree therefore can't count on a fixed number of steps.
        const struct {
            int id, owner, key, typ;
            const char *name, *plz;
        } nodes[] = {
            {9001, 0, 9, 1, "Bayern", nullptr},     {9002, 9001, 1, 2, "Oberbayern", nullptr},
            {9003, 9002, 54, 3, "Kreis A", nullptr}, {9004, 9003, 1, 4, "Verband", nullptr},
            {9005, 9004, 111, 5, "Dorf", "80001"},   {9006, 9003, 112, 5, "Stadt", "80002"},
            {9007, 9002, 55, 3, "Kreis B", nullptr}, {9008, 9007, 113, 5, "Markt", "80002"},
            {9010, 0, 3, 1, "Niedersachsen", nullptr}, {9011, 9010, 51, 3, "Kreis N", nullptr},
            {9012, 9011, 201, 5, "Heide", "30001"},
        };
        // The array lists an owner before the nodes that refer to it, so keep that order when
        // adding rows. Nodes without a post code get a null PLZ, not a text.
        for (const auto &n : nodes)
            exec("insert into KV_GEMEINDESCHL(ID,OWNER,SCHLUESSEL,TYP,NAME,PLZ) values(?,?,?,?,?,?)",
                 {n.id, n.owner, n.key, n.typ, QString::fromUtf8(n.name), n.plz ? QVariant(QString::fromLatin1(n.plz)) : QVariant()});
    }
    // Collects one integer column without regard to row order. A multiset keeps duplicates, so a
    // procedure that returns the same row twice fails the comparison. A null reads as 0.
    std::multiset<int> numbers(const char *sql, const QVariantList &params, const char *column = "NUMMER")
    {
        std::multiset<int> out;
        for (const ProcRow &r : rows(sql, params))
            out.insert(r.at(QString::fromLatin1(column)).toInt());
        return out;
    }
    // Number 4711 exists in dairies 3012 and 3015, so a supplier search without a dairy has to
    // cope with two hits. Three dairies share the town Au, and dairy 21 carries a 1 in its short
    // name, which gives the text search something to find beyond leading digits.
    void addSearchData()
    {
        const struct {
            int id, number;
            const char *kurz, *ort;
        } dairies[] = {{3012, 12, "Alpenmilch", "Rosenheim"}, {3015, 15, "Bergkäse", "Au"}, {3150, 150, "Hofmolkerei", "Au"},
                       {3234, 1234, "Nordmilch", "Zeven"}, {3021, 21, "Käserei 1", "Au"}};
        for (const auto &d : dairies) {
            // A dairy and its address row share one id, which is why the town is set through d.id.
            addDairy(d.id, d.number, d.kurz);
            exec("update KV_ADRESSE set ORT = ? where ID = ?", {QString::fromUtf8(d.ort), d.id});
        }
        // The arguments are supplier id, membership id, dairy id, number and registration date.
        // MLP and EU numbers belong to the supplier row (3501), while searches return the
        // membership (3601).
        addSupplier(3501, 3601, 3012, 4711, QDate(2020, 1, 1));
        exec("update KV_LIEFERANT set MLPNR = '12345678', EUNR = 'DE0912345' where ID = 3501");
        addSupplier(3502, 3602, 3012, 4712, QDate(2020, 1, 1));
        exec("update KV_LIEFERANT set MLPNR = '87654321' where ID = 3502");
        addSupplier(3503, 3603, 3015, 4711, QDate(2020, 1, 1));
    }
};

TEST_P(AddressesProc, DairySearchByNumberOrText)
{
    addSearchData();
    // An exact number wins: 12 yields only dairy 12 although 1234 begins with it too. No dairy has
    // number 1, so that text gives a list, which includes 21. The text milch finds Alpenmilch and
    // Nordmilch but not Hofmolkerei, and the padded "  au " still finds the town Au, so blanks and
    // case don't count.
    struct Case {
        const char *text;
        std::multiset<int> expected;
    } cases[] = {
        {"0012", {12}},
        {"12", {12}},
        {"1", {12, 15, 150, 1234, 21}},
        {"milch", {12, 1234}},
        {"  au ", {15, 150, 21}},
        {"999", {}},
        // search texts are values, never patterns or statement text
        {"%", {}},
        {"_", {}},
        {"' or ''='", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(numbers("select NUMMER from KVP_FIND_MOLKEREI(?)", {QString::fromUtf8(c.text)}), c.expected) << c.text;
    // The expected size comes from the table instead of being written as 5, so dairies present
    // besides those of addSearchData don't upset it.
    EXPECT_EQ(rows("select * from KVP_FIND_MOLKEREI('')").size(), size_t(count("select count(*) from KV_MOLKEREI")));
    // a number too long for the usual width does not break the search
    addDairy(3999, 123456, "Gross");
    // This dairy is added after the cases above because its number begins with 1 and would also
    // qualify for the search text 1.
    EXPECT_EQ(numbers("select NUMMER from KVP_FIND_MOLKEREI('123456')", {}), std::multiset<int>{123456});

    exec("insert into KV_ADRESSE(ID,KURZ,NAME1,JOB) values(3801,'Amt','Veterinaeramt',0)");
    // The recipient uses the id of its address row. The literal 00042 is stored as the number 42,
    // so finding it by '00042' depends on the procedure handling the leading zeros. AKTIV is 0 to
    // show that inactive recipients are found as well.
    exec("insert into KV_INFOEMPF(ID,NUMMER,AKTIV,JOB) values(3801,00042,0,0)");
    const ProcRow ie = one("select * from KVP_FIND_INFOEMPF('00042')");
    EXPECT_EQ(ie.at(QStringLiteral("ID")).toInt(), 3801);
    EXPECT_EQ(ie.at(QStringLiteral("AKTIV")).toInt(), 0);
    // The lower-case text occurs only in NAME1, since KURZ is just Amt, so this covers both the
    // second name column and the matching without regard to case.
    EXPECT_EQ(numbers("select NUMMER from KVP_FIND_INFOEMPF('veterin')", {}), std::multiset<int>{42});
}

TEST_P(AddressesProc, SupplierSearchByNumberMlpAndEuSuffixes)
{
    addSearchData();
    // Expectations are membership ids because 4711 alone wouldn't tell 3601 from 3603. A null
    // dairy and dairy 0 both mean no restriction. Read as a pattern, 4_11 would match 4711 and
    // return two rows, so its empty result proves that the text is taken literally.
    struct Case {
        QVariant dairy;
        const char *text;
        std::multiset<int> expected; // membership ids
    } cases[] = {
        {3012, "4711", {3601}},
        {QVariant(), "4711", {3601, 3603}},     // two memberships with that number: a list
        {QVariant(), "5678", {3601}},           // end of one MLP number
        {QVariant(), "21", {3602}},             // end of the other
        {QVariant(), "de0912345", {3601}},      // end of the EU number, upper-cased
        {QVariant(), "47", {3601, 3602, 3603}}, // no match of any kind: numbers beginning with it
        {3015, "47", {3603}},
        {0, "4712", {3602}},
        {QVariant(), "%", {}},
        {QVariant(), "4_11", {}},
    };
    // The failing search text is printed with the message, and the loop goes on to the remaining
    // cases.
    for (const Case &c : cases) {
        std::multiset<int> ids;
        for (const ProcRow &r : rows("select ID from KVP_FIND_LIEFERANT(?, ?)", {c.dairy, QString::fromLatin1(c.text)}))
            ids.insert(r.at(QStringLiteral("ID")).toInt());
        EXPECT_EQ(ids, c.expected) << c.text;
    }
    // MNR is the number of the dairy, 12, not its id 3012.
    const ProcRow r = one("select * from KVP_FIND_LIEFERANT(3012, '4711')");
    EXPECT_EQ(r.at(QStringLiteral("MNR")).toInt(), 12);
    EXPECT_EQ(r.at(QStringLiteral("MLPNR")).toString(), QStringLiteral("12345678"));

    // selection: no filter lists every membership, filters narrow it
    EXPECT_EQ(rows("select * from KVP_AUSW_LIEFERANT(0, '', '', '', '', '', '', '', '', 0)").size(),
              size_t(count("select count(*) from KV_LIEF_MOLK")));
    // Dairy 3015 also has a 4711, so a filter that ignored the dairy would put that number into
    // the multiset twice.
    EXPECT_EQ(numbers("select NUMMER from KVP_AUSW_LIEFERANT(3012, '47', null, null, null, null, null, null, null, null)", {}),
              (std::multiset<int>{4711, 4712}));
    // The fourth argument matches the end of the MLP number: 5678 closes 12345678, which belongs
    // to the supplier with number 4711.
    EXPECT_EQ(numbers("select NUMMER from KVP_AUSW_LIEFERANT(null, null, null, '5678', null, null, null, null, null, null)", {}),
              std::multiset<int>{4711});
}

TEST_P(AddressesProc, MunicipalityDirectoryAndNames)
{
    addDirectory();
    // Each tuple holds the keys of state, region and district, not node ids. Kreis N has no
    // region, and toInt turns a null there into 0, hence {3, 0, 51}.
    std::set<std::tuple<int, int, int>> districts;
    for (const ProcRow &r : rows("select * from KVP_I_GEMEINDESCHL(3, 0, null, null, null, null, null, null, null)"))
        districts.insert({r.at(QStringLiteral("LAND")).toInt(), r.at(QStringLiteral("RBEZ")).toInt(), r.at(QStringLiteral("KREIS")).toInt()});
    EXPECT_EQ(districts, (std::set<std::tuple<int, int, int>>{{9, 1, 54}, {9, 1, 55}, {3, 0, 51}}));
    // The first argument picks the level, 3 for districts above and 5 for municipalities here.
    // Below Kreis A that gives Dorf, reached through the node 9004, and Stadt, directly below it.
    const Rows towns = rows("select * from KVP_I_GEMEINDESCHL(5, 9003, 9, 1, 54, null, null, null, null)");
    ASSERT_EQ(towns.size(), 2u);
    for (const ProcRow &t : towns)
        EXPECT_EQ(t.at(QStringLiteral("KREIS")).toInt(), 54);

    // A known key becomes "key - name". Resolution stops at the first unknown key: region 7
    // doesn't exist in state 9, so 7 and the 54 below it come back bare. With an unknown state
    // only its key is returned and the lower two are null.
    struct Name {
        QVariant land, rbez, kreis;
        const char *landS, *rbezS, *kreisS;
    } names[] = {
        {9, 1, 54, "9 - Bayern", "1 - Oberbayern", "54 - Kreis A"},
        {3, QVariant(), 51, "3 - Niedersachsen", nullptr, "51 - Kreis N"},
        {9, 7, 54, "9 - Bayern", "7", "54"},
        {7, 1, 2, "7", nullptr, nullptr},
    };
    for (const Name &n : names) {
        const ProcRow r = one("select * from KVP_I_GEMEINDENAME(?, ?, ?)", {n.land, n.rbez, n.kreis});
        // Gives null a visible text of its own, so that it can't pass for an empty string.
        auto text = [](const QVariant &v) { return v.isValid() ? v.toString().toStdString() : std::string("<null>"); };
        EXPECT_EQ(text(r.at(QStringLiteral("LAND_S"))), n.landS);
        // The nullptr has to be replaced before the comparison, because comparing a std::string
        // with a null char pointer is undefined.
        EXPECT_EQ(text(r.at(QStringLiteral("RBEZ_S"))), n.rbezS ? n.rbezS : "<null>");
        EXPECT_EQ(text(r.at(QStringLiteral("KREIS_S"))), n.kreisS ? n.kreisS : "<null>");
    }
    std::multiset<int> towns80002;
    for (const ProcRow &r : rows("select * from KVP_FIND_PLZ_GEMEINDESCHL('80002')")) {
        EXPECT_EQ(r.at(QStringLiteral("LAND")).toInt(), 9);
        towns80002.insert(r.at(QStringLiteral("GEMEINDE")).toInt());
    }
    // These are the municipality keys of Stadt and Markt, one from each district that shares the
    // post code.
    EXPECT_EQ(towns80002, (std::multiset<int>{112, 113}));
}

TEST_P(AddressesProc, AddressCheckPlacesCorrectsAndFlags)
{
    addDirectory();
    // TEST_ADR has three outcomes: null when nothing had to be corrected, 1 after a correction and
    // 0 when the address can't be placed. The After fields hold the row as it must stand once the
    // check has run. In case 3003 the post code 80001 belongs to Dorf alone, so 3/null/99 becomes
    // 9/1/54.
    struct Case {
        int id;
        QVariant land, rbez, kreis;
        const char *plz;
        int korr, err;
        QVariant testAdr, landAfter, rbezAfter, kreisAfter;
    } cases[] = {
        // region filled from the directory, not counted as a correction
        {3001, 9, QVariant(), 54, "80001", 0, 0, QVariant(), 9, 1, 54},
        // post code in two districts and no district: an error, nothing changes
        {3002, 9, QVariant(), QVariant(), "80002", 0, 1, 0, 9, QVariant(), QVariant()},
        // wrong state and district, the post code places it
        {3003, 3, QVariant(), 99, "80001", 1, 0, 1, 9, 1, 54},
        // the district alone within a state without regions
        {3004, 3, QVariant(), 51, "", 0, 0, QVariant(), 3, QVariant(), 51},
    };
    for (const Case &c : cases) {
        exec("insert into KV_ADRESSE(ID,LAND,RBEZ,KREIS,PLZ,JOB) values(?,?,?,?,?,0)",
             {c.id, c.land, c.rbez, c.kreis, QString::fromLatin1(c.plz)});
        // The procedure returns the counters and also writes to the address, so the row is read
        // again only after this call.
        const ProcRow r = one("select * from KVP_TEST_ADRESSE(?)", {c.id});
        EXPECT_EQ(r.at(QStringLiteral("ANZ_ADR_KORR")).toInt(), c.korr) << c.id;
        EXPECT_EQ(r.at(QStringLiteral("ANZ_ADR_ERR")).toInt(), c.err) << c.id;
        const ProcRow a = one("select TEST_ADR, LAND, RBEZ, KREIS from KV_ADRESSE where ID = ?", {c.id});
        // The values are compared as variants because toInt would read null and 0 alike, and for
        // TEST_ADR these mean different things.
        EXPECT_EQ(a.at(QStringLiteral("TEST_ADR")), c.testAdr) << c.id;
        EXPECT_EQ(a.at(QStringLiteral("LAND")), c.landAfter) << c.id;
        EXPECT_EQ(a.at(QStringLiteral("RBEZ")), c.rbezAfter) << c.id;
        EXPECT_EQ(a.at(QStringLiteral("KREIS")), c.kreisAfter) << c.id;
    }
}

TEST_P(AddressesProc, AddressTypeAndNumbers)
{
    addSearchData();
    exec("insert into KV_ADRESSE(ID,KURZ,JOB) values(3802,'Berater',0)");
    exec("insert into KV_INFOEMPF(ID,NUMMER,AKTIV,JOB) values(3802,42,1,0)");
    exec("update KV_ADRESSE set PLZ = '83022', ORT = 'Rosenheim' where ID = 3501");
    // The flag decides what the id means: with 1 it is a membership, otherwise a laboratory, dairy
    // or recipient. So 3601 without the flag finds nothing, nor does 3501, which is a supplier's
    // address. The padding depends on the type: dairy 12 becomes 0012, recipient 42 becomes 00042
    // and supplier 4711 becomes 004711, with NUMMER_G putting the dairy in front.
    struct Case {
        QVariant id, isSupplier;
        int typ; // 0: no row
        const char *nummerS, *nummerG;
    } cases[] = {
        {1, 0, 1, "00", "00"},
        {3012, 0, 2, "0012", "0012"},
        {3012, QVariant(), 2, "0012", "0012"},
        {3802, 0, 4, "00042", "00042"},
        {3601, 1, 3, "004711", "0012/004711"},
        {3501, 0, 0, nullptr, nullptr},
        {3601, 0, 0, nullptr, nullptr},
        {0, 0, 0, nullptr, nullptr},
        {QVariant(), 1, 0, nullptr, nullptr},
    };
    for (const Case &c : cases) {
        const Rows r = rows("select * from KVP_I_ADRESSE(?, ?)", {c.id, c.isSupplier});
        // This must be an ASSERT, since r[0] is read below and a missing row would be an access
        // past the end.
        ASSERT_EQ(r.size(), c.typ ? 1u : 0u) << c.id.toInt();
        if (!c.typ)
            continue;
        EXPECT_EQ(r[0].at(QStringLiteral("TYP")).toInt(), c.typ);
        EXPECT_EQ(r[0].at(QStringLiteral("NUMMER_S")).toString(), QString::fromLatin1(c.nummerS));
        EXPECT_EQ(r[0].at(QStringLiteral("NUMMER_G")).toString(), QString::fromLatin1(c.nummerG));
    }
    // The town was set on supplier 3501, so asking by membership 3601 shows that the address is
    // reached through the supplier.
    EXPECT_EQ(one("select PLZ_ORT from KVP_I_ADRESSE(3601, 1)").at(QStringLiteral("PLZ_ORT")).toString(), QStringLiteral("83022 Rosenheim"));
}

TEST_P(AddressesProc, TakeoverSettingsOfLaboratoryAndDairy)
{
    addDairy(3301, 301);
    addDairy(3302, 302);
    // the laboratory's kinds 1 and 4; dairy 3301 turns 4 off and adds 7
    for (int art : {1, 4})
        EXPECT_TRUE(value("select ID from KVP_UPD_PUEBERN_ART(1, 0, ?, 1, 5)", {art}).isValid());
    // The arguments begin with laboratory, dairy, kind and active flag, and dairy 0 in the loop
    // above stands for the laboratory itself. A valid id tells that the dairy now has a row of its
    // own.
    EXPECT_TRUE(value("select ID from KVP_UPD_PUEBERN_ART(1, 3301, 4, 0, 5)").isValid());
    EXPECT_TRUE(value("select ID from KVP_UPD_PUEBERN_ART(1, 3301, 7, 1, 5)").isValid());
    // Returns the kinds as they apply to one dairy, keyed by kind so that row order plays no part.
    auto effective = [&](int dairy) {
        std::map<int, int> kinds;
        for (const ProcRow &r : rows("select ART, AKTIV from KVP_I_PUEBERN_ART(1, ?)", {dairy}))
            kinds[r.at(QStringLiteral("ART")).toInt()] = r.at(QStringLiteral("AKTIV")).toInt();
        return kinds;
    };
    // Kind 7 is absent although its row was stored, because only kinds the laboratory has are
    // listed. Dairy 3302 has no rows of its own and gets the laboratory's values.
    EXPECT_EQ(effective(3301), (std::map<int, int>{{1, 1}, {4, 0}}));
    EXPECT_EQ(effective(3302), (std::map<int, int>{{1, 1}, {4, 1}}));
    // LAKT_ART is 1 for the dairy with takeover rows of its own and 0 for the one without.
    EXPECT_EQ(count("select LAKT_ART from KVP_I_MOLKEREI(3301)"), 1);
    EXPECT_EQ(count("select LAKT_ART from KVP_I_MOLKEREI(3302)"), 0);
    EXPECT_EQ(count("select AKTIV from KVP_I_MOLKEREI(3302)"), 1);
    EXPECT_EQ(one("select NR_KURZ from KVP_I_MOLKEREI(3302)").at(QStringLiteral("NR_KURZ")).toString(), QStringLiteral("0302 - Molkerei"));
    // the dairy goes back to the laboratory's value: its own row goes and no id is returned
    EXPECT_FALSE(value("select ID from KVP_UPD_PUEBERN_ART(1, 3301, 4, 1, 5)").isValid());
    EXPECT_EQ(effective(3301), (std::map<int, int>{{1, 1}, {4, 1}}));
    EXPECT_TRUE(rows("select * from KVP_UPD_PUEBERN_ART(0, 3301, 4, 1, 5)").empty());
}

TEST_P(AddressesProc, LaboratoryDairyAndSupplierOptions)
{
    addDairy(3401, 401);
    addDairy(3402, 402);
    // Three levels are set differently so that the source of a value can be told: -0.5 can only
    // come from the laboratory and -0.52 only from dairy 3401, while 3402 is given nothing of its
    // own.
    exec("update KV_LABOR set GPKT_STORNO_GW = -0.5, WBRIEF_VERSAND = 1 where ID = 1");
    exec("update KV_MOLKEREI set GPKT_STORNO_GW = -0.52, WBRIEF_VERSAND = 2 where ID = 3401");
    addSupplier(3411, 3421, 3401, 1, QDate(2020, 1, 1));
    exec("update KV_LIEFERANT set IBRIEF_VERSAND = 4 where ID = 3411");
    // Dairy -1 asks for one row per dairy. The M_ column holds the value in force, the dairy's own
    // or else the laboratory's.
    const Rows all = rows("select ID, M_GPKT_STORNO_GW from KVP_I_LABOR_MOLK_EINST(1, -1, 0)");
    EXPECT_EQ(all.size(), size_t(count("select count(*) from KV_MOLKEREI")));
    for (const ProcRow &r : all) {
        const int id = r.at(QStringLiteral("ID")).toInt();
        if (id == 3401) {
            EXPECT_DOUBLE_EQ(r.at(QStringLiteral("M_GPKT_STORNO_GW")).toDouble(), -0.52);
        }
        if (id == 3402) {
            EXPECT_DOUBLE_EQ(r.at(QStringLiteral("M_GPKT_STORNO_GW")).toDouble(), -0.5);
        }
    }
    // With the last argument 1 the second is a membership id. The supplier has no WBRIEF_VERSAND,
    // so the dairy's 2 applies and not the laboratory's 1, while IBRIEF_VERSAND 4 is its own.
    const ProcRow s = one("select * from KVP_I_LABOR_MOLK_EINST(1, 3421, 1)");
    EXPECT_EQ(s.at(QStringLiteral("ID")).toInt(), 3421);
    EXPECT_EQ(s.at(QStringLiteral("L_WBRIEF_VERSAND")).toInt(), 2);
    EXPECT_EQ(s.at(QStringLiteral("L_IBRIEF_VERSAND")).toInt(), 4);
    // Dairy 0 returns the laboratory alone, and its row leaves the dairy columns null.
    const ProcRow lab = one("select * from KVP_I_LABOR_MOLK_EINST(1, 0, 0)");
    EXPECT_EQ(lab.at(QStringLiteral("ID")).toInt(), 1);
    EXPECT_FALSE(lab.at(QStringLiteral("M_WBRIEF_VERSAND")).isValid());
    EXPECT_TRUE(rows("select * from KVP_I_LABOR_MOLK_EINST(0, 3401, 0)").empty());

    // Address 1 belongs to the laboratory. Its state 9 gets a settings row, whereas the dairy's
    // state 3 gets none here, and the dairy is still expected to show the 1 of the laboratory's
    // state.
    exec("update KV_ADRESSE set LAND = 9 where ID = 1");
    exec("insert into KV_BLAND(ID,LAND,MW_NACH_SPERRE,JOB) values(3401,9,1,0)");
    exec("update KV_ADRESSE set LAND = 3 where ID = 3401");
    const ProcRow b = one("select * from KVP_I_BLAND_EINST(1, 3401)");
    EXPECT_EQ(b.at(QStringLiteral("MW_NACH_SPERRE")).toInt(), 1);
    EXPECT_EQ(b.at(QStringLiteral("M_LAND")).toInt(), 3);
    EXPECT_EQ(b.at(QStringLiteral("M_MW_NACH_SPERRE")).toInt(), 1);

    // S-class: the supplier's own, else the dairy's standard, else the dairy's first
    exec("insert into KV_MOLK_SKL(ID,MOLKEREI,NUMMER,JOB) values(3401,3401,1,0)");
    exec("insert into KV_MOLK_SKL(ID,MOLKEREI,NUMMER,JOB) values(3402,3401,2,0)");
    // Both kinds belong to class 3402. Class 3401 has none, so the result shows at once which
    // class was chosen.
    exec("insert into KV_MOLK_SKL_ART(ID,MOLK_SKL,ART,AMW_VBED,AMW_VWERT,JOB) values(3401,3402,5,1,400,0)");
    exec("insert into KV_MOLK_SKL_ART(ID,MOLK_SKL,ART,AMW_VBED,AMW_VWERT,JOB) values(3402,3402,6,1,100,0)");
    const Rows first = rows("select MOLK_SKL, ART from KVP_I_LIEF_SKL(3421)");
    // A class without kinds still gives one row, with ART null, so the caller learns the class.
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].at(QStringLiteral("MOLK_SKL")).toInt(), 3401);
    EXPECT_FALSE(first[0].at(QStringLiteral("ART")).isValid());
    // The supplier's own class now takes precedence over the dairy's first one, and the result has
    // one row per kind.
    exec("update KV_LIEFERANT set SKLASSE = 3402 where ID = 3411");
    EXPECT_EQ(numbers("select ART from KVP_I_LIEF_SKL(3421)", {}, "ART"), (std::multiset<int>{5, 6}));
}

// TEST_P only defines the tests; they run once the fixture is instantiated with parameters, so
// this line has to name it.
KV_FB_INSTANTIATE(AddressesProc);

} // namespace

// Information recipients by district and by hand, the memberships a recipient is responsible
// for (also of a supplier in two dairies), the suppliers an address sees and the web login.
#include "masterdata_procs_db.h"

#include <set>

using namespace kvtest;

namespace {

// SetUp runs before each test and builds one small network of dairies, suppliers, memberships and
// recipients, which the tests then query and change through the KVP_ procedures. recipientsOf
// keeps the order and number of the rows, while ints reduces them to a set, so the choice of
// helper decides what a test can notice.
class RecipientsProc : public MasterDataProcTest {
protected:
    void SetUp() override
    {
        KV_SET_UP_BASE(MasterDataProcTest);
        // Dairies 700x, supplier addresses 701x, memberships 702x and recipients 710x have
        // separate ID ranges. The procedures mostly return membership IDs (LIEF_MOLK), not
        // supplier addresses.
        addDairy(7001, 4701, "Eins");
        addDairy(7002, 4702, "Zwei");
        // supplier 7011 in district 9/1/54 delivers to both dairies
        addSupplier(7011, 7021, 7001, 4711, QDate(2016, 1, 1));
        // The first two arguments are the other way round than in addSupplier: membership first,
        // then supplier. Both memberships hang on address 7011, so the district set below counts
        // for 7021 and 7022 alike.
        addMembership(7022, 7011, 7002, 4711, QDate(2016, 1, 1));
        exec("update KV_ADRESSE set LAND = 9, RBEZ = 1, KREIS = 54, NAME1 = 'Hof Eins', ORT = 'Au' where ID = 7011");
        // a supplier without district, one in another district of the state, one in another state
        addSupplier(7012, 7023, 7001, 4712, QDate(2016, 1, 1));
        // With LAND alone, 7023 can be reached by a state-wide entry but by no district authority.
        exec("update KV_ADRESSE set LAND = 9 where ID = 7012");
        addSupplier(7013, 7024, 7001, 5800, QDate(2016, 1, 1));
        exec("update KV_ADRESSE set LAND = 9, RBEZ = 2, KREIS = 60, NAME1 = 'Gut Zwei' where ID = 7013");
        addSupplier(7014, 7025, 7002, 4800, QDate(2016, 1, 1));
        // This is the district of recipient 7103, which has KREIS_AKTIV 0. Membership 7025 must
        // therefore stay out of that recipient's list although the districts agree.
        exec("update KV_ADRESSE set LAND = 3, KREIS = 51 where ID = 7014");
        // recipients: the district's authority, a state-wide adviser, one chosen by hand, another district's
        recipient(7101, 101, 1, 1, 9, 1, 54);
        recipient(7102, 102, 2, 0, 9, 1, 54);
        // RBEZ and KREIS stay null, so the entry covers all of state 9. This row brings 7102 its
        // memberships, as its own district is switched off by KREIS_AKTIV 0.
        exec("insert into KV_IEMPF_KREISE(IEMPF,LAND,JOB) values(7102,9,0)");
        recipient(7103, 103, 3, 0, 3, QVariant(), 51);
        // A link by hand belongs to a membership, not to the supplier: 7021 gets recipient 7103,
        // its sister membership 7022 does not.
        exec("insert into KV_LIEF_IEMPF(LIEF_MOLK,IEMPF,STATUS,JOB) values(7021,7103,0,0)");
        exec("insert into KV_LIEF_IEMPF(LIEF_MOLK,IEMPF,STATUS,JOB) values(7023,7103,0,0)");
        // No supplier lies in 9/1/55, so 7104 starts without memberships. Whatever it sees later
        // comes from the districts a test adds.
        recipient(7104, 104, 1, 1, 9, 1, 55);
    }
    // Writes two rows under the same ID: the address, which carries the district, and the
    // recipient itself, always active. An empty QVariant leaves its district column null.
    void recipient(int id, int number, int typ, int kreisAktiv, const QVariant &land, const QVariant &rbez, const QVariant &kreis)
    {
        exec("insert into KV_ADRESSE(ID,KURZ,LAND,RBEZ,KREIS,JOB) values(?,'Amt',?,?,?,0)", {id, land, rbez, kreis});
        exec("insert into KV_INFOEMPF(ID,NUMMER,AKTIV,TYP,KREIS_AKTIV,JOB) values(?,?,1,?,?,0)", {id, number, typ, kreisAktiv});
    }
    struct Listed {
        // auto_ is 1 for a recipient found through the district and 0 for one chosen by hand;
        // status 1 means deselected.
        int iempf, status, auto_;
        bool operator==(const Listed &o) const { return iempf == o.iempf && status == o.status && auto_ == o.auto_; }
    };
    // The query has no order by, so the expected vectors also fix the order in which the procedure
    // returns its rows.
    std::vector<Listed> recipientsOf(int lm)
    {
        std::vector<Listed> out;
        for (const ProcRow &r : rows("select * from KVP_I_LIEF_IEMPF(?)", {lm}))
            out.push_back({r.at(QStringLiteral("IEMPF")).toInt(), r.at(QStringLiteral("STATUS")).toInt(), r.at(QStringLiteral("AUTO_ZW")).toInt()});
        return out;
    }
    // Repeated values collapse in the set. Where a row must come only once, the number of rows has
    // to be compared separately.
    std::set<int> ints(const char *sql, const QVariantList &params, const char *column)
    {
        std::set<int> out;
        for (const ProcRow &r : rows(sql, params))
            out.insert(r.at(QString::fromLatin1(column)).toInt());
        return out;
    }
};

TEST_P(RecipientsProc, RecipientsOfAMembershipByDistrictAndByHand)
{
    EXPECT_EQ(recipientsOf(7021), (std::vector<Listed>{{7101, 0, 1}, {7102, 0, 1}, {7103, 0, 0}}));
    EXPECT_EQ(recipientsOf(7022), (std::vector<Listed>{{7101, 0, 1}, {7102, 0, 1}}));
    // removing the authority keeps it listed, as deselected
    exec("execute procedure KVP_EDIT_LIEF_IEMPF(7021, 7101, 5, 2)");
    EXPECT_EQ(recipientsOf(7021), (std::vector<Listed>{{7101, 1, 1}, {7102, 0, 1}, {7103, 0, 0}}));
    // The last argument selects the action: 2 deselects (STATUS 1), 1 selects again (STATUS 0).
    exec("execute procedure KVP_EDIT_LIEF_IEMPF(7021, 7101, 5, 1)");
    EXPECT_EQ(recipientsOf(7021).front(), (Listed{7101, 0, 1}));
    exec("execute procedure KVP_EDIT_LIEF_IEMPF(7021, 7101, 5, 3)");
    // count returns the value of STATUS here, not a number of rows.
    EXPECT_EQ(count("select STATUS from KV_LIEF_IEMPF where LIEF_MOLK = 7021 and IEMPF = 7101"), 0);
    // a supplier without district gets none, also not the one chosen by hand
    EXPECT_TRUE(recipientsOf(7023).empty());
    // another district of the state: only the state-wide adviser
    EXPECT_EQ(recipientsOf(7024), (std::vector<Listed>{{7102, 0, 1}}));
}

TEST_P(RecipientsProc, DefaultRecipientsOfADistrict)
{
    struct Case {
        QVariant land, rbez, kreis;
        std::set<int> expected;
    } cases[] = {
        {9, 1, 54, {7101, 7102}}, {9, 1, 55, {7102, 7104}}, {9, 2, 60, {7102}}, {3, QVariant(), 51, {}},
        {9, 0, 54, {7102}}, {9, 1, 0, {}}, {0, 1, 54, {}},
    };
    // 9/0/54 misses the authority of 9/1/54 but still finds the state-wide adviser, whereas KREIS
    // 0 or LAND 0 gives nobody at all. 3/null/51 is empty because 7103 has its district switched
    // off. A null RBEZ is printed as 0 in the failure message.
    for (const Case &c : cases)
        EXPECT_EQ(ints("select IEMPF from KVP_I_IEMPF_STANDARD(?, ?, ?)", {c.land, c.rbez, c.kreis}, "IEMPF"), c.expected)
            << c.land.toInt() << "/" << c.rbez.toInt() << "/" << c.kreis.toInt();
    for (const ProcRow &r : rows("select STATUS from KVP_I_IEMPF_STANDARD(9, 1, 54)"))
        EXPECT_EQ(r.at(QStringLiteral("STATUS")).toInt(), 0);
}

TEST_P(RecipientsProc, MembershipsARecipientIsResponsibleFor)
{
    // the supplier in two dairies counts with both memberships
    EXPECT_EQ(ints("select LIEF_MOLK from KVP_I_IEMPF_LIEFERANTEN(7101)", {}, "LIEF_MOLK"), (std::set<int>{7021, 7022}));
    // The entry for state 9 also takes in 7023, which has no district; only 7025 in state 3 is
    // left out.
    EXPECT_EQ(ints("select LIEF_MOLK from KVP_I_IEMPF_LIEFERANTEN(7102)", {}, "LIEF_MOLK"), (std::set<int>{7021, 7022, 7023, 7024}));
    // Only links by hand count for 7103. 7023 appears here although recipientsOf(7023) is empty,
    // so the two directions are not mirror images.
    EXPECT_EQ(ints("select LIEF_MOLK from KVP_I_IEMPF_LIEFERANTEN(7103)", {}, "LIEF_MOLK"), (std::set<int>{7021, 7023}));
    // Deselecting acts on one membership: 7022 goes, while 7021 of the same supplier stays.
    exec("execute procedure KVP_EDIT_LIEF_IEMPF(7022, 7101, 5, 2)");
    EXPECT_EQ(ints("select LIEF_MOLK from KVP_I_IEMPF_LIEFERANTEN(7101)", {}, "LIEF_MOLK"), (std::set<int>{7021}));
    EXPECT_TRUE(rows("select * from KVP_I_IEMPF_LIEFERANTEN(0)").empty());
    // the rows come once each
    EXPECT_EQ(rows("select * from KVP_I_IEMPF_LIEFERANTEN(7102)").size(), 4u);
}

TEST_P(RecipientsProc, FurtherDistrictsAreStoredOnce)
{
    // The second, identical call must add nothing. The key contains nulls, which a plain = in SQL
    // never finds equal, so the procedure has to match them in another way.
    for (int i = 0; i < 2; ++i)
        exec("execute procedure KVP_EDIT_IEMPF_KREISE(7104, 3, null, null, 1, 5)");
    // Differs from the stored entry only in KREIS and so counts as a second one, although the
    // state-wide entry already covers it.
    exec("execute procedure KVP_EDIT_IEMPF_KREISE(7104, 3, null, 51, 1, 5)");
    EXPECT_EQ(count("select count(*) from KV_IEMPF_KREISE where IEMPF = 7104"), 2);
    exec("execute procedure KVP_EDIT_IEMPF_KREISE(0, 3, null, 51, 1, 5)");
    exec("execute procedure KVP_EDIT_IEMPF_KREISE(7104, 3, null, 51, 0, 5)");
    EXPECT_EQ(count("select count(*) from KV_IEMPF_KREISE where IEMPF = 7104"), 2);
    exec("insert into KV_GEMEINDESCHL(ID,OWNER,SCHLUESSEL,TYP,NAME) values(7001,0,3,1,'Niedersachsen')");
    const Rows k = rows("select * from KVP_I_IEMPF_KREISE(7104)");
    // Stops the test before k[0] is read from an empty result.
    ASSERT_EQ(k.size(), 2u);
    EXPECT_EQ(k[0].at(QStringLiteral("LAND_S")).toString(), QStringLiteral("3 - Niedersachsen"));
    // Both entries, the whole of state 3 and district 51, match 7025.
    EXPECT_EQ(ints("select LIEF_MOLK from KVP_I_IEMPF_LIEFERANTEN(7104)", {}, "LIEF_MOLK"), (std::set<int>{7025}));
    // The fifth argument 2 removes the entry with exactly this key; nulls are not wildcards, so
    // one of the two rows remains.
    exec("execute procedure KVP_EDIT_IEMPF_KREISE(7104, 3, null, null, 2, 5)");
    EXPECT_EQ(count("select count(*) from KV_IEMPF_KREISE where IEMPF = 7104"), 1);
}

TEST_P(RecipientsProc, SuppliersAnAddressSees)
{
    // With isSupplier 1 the ID is a membership, otherwise an address. A_TYP tells the kind: 2
    // dairy, 3 supplier, 4 recipient. Address 7011 without the flag yields no rows, so its typ is
    // not compared.
    struct Case {
        int id, isSupplier;
        int typ;
        std::set<int> expected;
    } cases[] = {
        {7001, 0, 2, {7021, 7023, 7024}},
        {7002, 0, 2, {7022, 7025}},
        {7101, 0, 4, {7021, 7022}},
        {7021, 1, 3, {7021}},
        {7011, 0, 0, {}},
    };
    for (const Case &c : cases) {
        const Rows r = rows("select * from KVP_ID_LIEFERANTEN(?, ?, null, null, 3)", {c.id, c.isSupplier});
        std::set<int> got;
        for (const ProcRow &x : r) {
            got.insert(x.at(QStringLiteral("LIEF_MOLK")).toInt());
            EXPECT_EQ(x.at(QStringLiteral("A_TYP")).toInt(), c.typ);
        }
        EXPECT_EQ(got, c.expected) << c.id;
    }
    // the laboratory sees every active membership
    const std::set<int> lab = ints("select LIEF_MOLK from KVP_ID_LIEFERANTEN(1, 0, null, null, 3)", {}, "LIEF_MOLK");
    // Asks only that these five are present; further memberships would not fail the test.
    for (int lm : {7021, 7022, 7023, 7024, 7025})
        EXPECT_EQ(lab.count(lm), 1u) << lm;
    // ... but not one deregistered before the period
    exec("update KV_LIEF_MOLK set AKTIV = 0, ABMELDUNG = '2016-06-30' where ID = 7025");
    EXPECT_EQ(ints("select LIEF_MOLK from KVP_ID_LIEFERANTEN(1, 0, null, null, 3)", {}, "LIEF_MOLK").count(7025), 0u);

    // was picks the searched field: 1 the number, 2 the name, 4 the place. Empty or blank text
    // does not filter, while an unknown field such as 9 with a text finds nothing.
    struct Find {
        int id, was;
        const char *text;
        std::set<int> expected;
    } finds[] = {
        {7001, 1, "47", {7021, 7023}}, {7001, 1, "", {7021, 7023, 7024}}, {7001, 2, "hof", {7021}},
        {7001, 4, "au", {7021}},       {7001, 9, "x", {}},                {7101, 1, "", {7021, 7022}},
        {7021, 0, " ", {7021}},
    };
    for (const Find &f : finds)
        EXPECT_EQ(ints("select LIEF_MOLK from KVP_FIND_ID_LIEFERANTEN(?, ?, ?, ?)",
                       {f.id, f.id == 7021 ? 1 : 0, QString::fromLatin1(f.text), f.was}, "LIEF_MOLK"),
                  f.expected)
            << f.id << " " << f.text;
    // Number 4711 exists in both dairies, but the search stays within 7001. Supplier numbers are
    // padded to six digits, dairy numbers to four.
    const ProcRow one_ = one("select * from KVP_FIND_ID_LIEFERANTEN(7001, 0, '4711', 1)");
    EXPECT_EQ(one_.at(QStringLiteral("NUMMER_S")).toString(), QStringLiteral("004711"));
    EXPECT_EQ(one_.at(QStringLiteral("M_NUMMER_S")).toString(), QStringLiteral("4701"));
}

// The search of each kind of address: its candidates only, active ones only, the text in the chosen
// field without regard to case (umlauts too), in membership ID order also when the rows were written
// in another order, and the numbers padded.
TEST_P(RecipientsProc, SearchWithinTheSuppliersOfEachKindOfAddress)
{
    // written after the others, with a smaller ID: the order comes from the IDs, not the rows
    addSupplier(7015, 7020, 7001, 123456, QDate(2016, 1, 1));
    exec("update KV_ADRESSE set LAND = 9, RBEZ = 1, KREIS = 54, NAME2 = 'Müller', KURZ = 'Mühle', PLZ = '49084' where ID = 7015");
    // The last argument 0 makes the membership inactive. Its name would match "mül", so its
    // absence below is due to that flag.
    addSupplier(7016, 7026, 7001, 4713, QDate(2016, 1, 1), 0);
    exec("update KV_ADRESSE set NAME1 = 'Hof Müller' where ID = 7016");
    exec("insert into KV_ADRESSE(ID,KURZ,JOB) values(7003,'Klein',0)");
    // A two-digit dairy number and, below, supplier number 12 show the padding: 0047 and 000012.
    exec("insert into KV_MOLKEREI(ID,NUMMER,AKTIV,JOB) values(7003,47,1,0)");
    addSupplier(7017, 7027, 7003, 12, QDate(2016, 1, 1));
    // Returns a vector, unlike ints, because the order is under test: 7020 is written last but
    // must come first. The texts contain umlauts and so are read as UTF-8.
    auto found = [this](int id, int isSupplier, const char *text, int was) {
        std::vector<int> out;
        for (const ProcRow &r : rows("select LIEF_MOLK from KVP_FIND_ID_LIEFERANTEN(?, ?, ?, ?)",
                                 {id, isSupplier, QString::fromUtf8(text), was}))
            out.push_back(r.at(QStringLiteral("LIEF_MOLK")).toInt());
        return out;
    };
    const struct {
        int id, isSupplier;
        const char *text;
        int was;
        std::vector<int> expected;
    } cases[] = {
        // the laboratory: every active membership
        {1, 0, "", 0, {7020, 7021, 7022, 7023, 7024, 7025, 7027}},
        {1, 0, "mül", 2, {7020}},
        {1, 0, "MÜHLE", 3, {7020}},
        {1, 0, "4908", 4, {7020}},
        {1, 0, "au", 4, {7021, 7022}},
        {1, 0, "12", 1, {7020, 7027}},
        {1, 0, "hof", 5, {}},
        // a dairy: its own
        {7001, 0, "", 1, {7020, 7021, 7023, 7024}},
        {7001, 0, "47", 1, {7021, 7023}},
        {7001, 0, "müller", 2, {7020}},
        {7002, 0, "", 2, {7022, 7025}},
        {7003, 0, "1", 1, {7027}},
        // a supplier: the membership itself
        {7021, 1, "", 0, {7021}},
        {7021, 1, "zwei", 2, {}},
        {7026, 1, "", 0, {}},
        // a recipient: the memberships of its district
        {7101, 0, "", 0, {7020, 7021, 7022}},
        {7101, 0, "mü", 2, {7020}},
        {7103, 0, "", 0, {7021, 7023}},
        // not an address that sees suppliers
        {7011, 0, "", 0, {}},
    };
    // Searching "12" in the number finds 123456 (7020) and 12 (7027); field 4 covers both postcode
    // ("4908") and place ("au"). Recipient 7103 gets its memberships by hand, 7101 by district,
    // now including the new 7020.
    for (const auto &c : cases)
        EXPECT_EQ(found(c.id, c.isSupplier, c.text, c.was), c.expected) << c.id << " \"" << c.text << "\" " << c.was;
    // A null text works like an empty one.
    const ProcRow small = one("select * from KVP_FIND_ID_LIEFERANTEN(7003, 0, null, 0)");
    EXPECT_EQ(small.at(QStringLiteral("NUMMER_S")).toString(), QStringLiteral("000012"));
    EXPECT_EQ(small.at(QStringLiteral("M_NUMMER_S")).toString(), QStringLiteral("0047"));
    EXPECT_EQ(small.at(QStringLiteral("A_TYP")).toInt(), 2);
    const ProcRow wide = one("select * from KVP_FIND_ID_LIEFERANTEN(7001, 0, '123456', 1)");
    EXPECT_EQ(wide.at(QStringLiteral("NUMMER_S")).toString(), QStringLiteral("123456"));
    EXPECT_EQ(wide.at(QStringLiteral("NAME2")).toString(), QStringLiteral("Müller"));
    EXPECT_EQ(wide.at(QStringLiteral("M_NUMMER")).toInt(), 4701);
    // LIEFERANT is the supplier's address, in contrast to the membership in LIEF_MOLK.
    EXPECT_EQ(wide.at(QStringLiteral("LIEFERANT")).toInt(), 7015);
}

TEST_P(RecipientsProc, WebLogin)
{
    // Only dairy 7001 hides the quantity. Supplier 7011 also delivers to 7002, yet one such dairy
    // is enough for the flag to be 1 at its login; the dairy's own login keeps 0.
    exec("update KV_MOLKEREI set MMENGE_VERBERGEN = 1 where ID = 7001");
    // An address that is neither dairy nor recipient and has no membership still logs in as a
    // supplier (TYP 3), with ANZAHL 0.
    exec("insert into KV_ADRESSE(ID,KURZ,JOB) values(7201,'Neuer Hof',0)");
    const struct {
        int id, address;
        const char *name;
    } users[] = {{7301, 1, "labor"}, {7302, 7001, "molkerei"}, {7303, 7101, "amt"}, {7304, 7011, "hof"}, {7305, 7201, "neu"}, {7306, 7014, "o'brien"}};
    for (const auto &u : users)
        exec("insert into KV_WEB(ID,ADRESSE,NAME,PASSWORT) values(?,?,?,4711)", {u.id, u.address, QString::fromLatin1(u.name)});
    // anzahl is the number of memberships behind the login: 3 for dairy 7001, 2 each for recipient
    // 7101 and supplier 7011. For the laboratory it is counted from the table when the array is
    // built.
    struct Case {
        const char *name;
        int password;
        int typ; // 0: no row
        int anzahl;
        int hide;
    } cases[] = {
        {"labor", 4711, 1, count("select count(*) from KV_LIEF_MOLK"), 0},
        {"molkerei", 4711, 2, 3, 0},
        {"amt", 4711, 4, 2, 0},
        {"hof", 4711, 3, 2, 1},
        {"neu", 4711, 3, 0, 0},
        {"o'brien", 4711, 3, 1, 0},
        {"hof", 4712, 0, 0, 0},
        {"HOF", 4711, 0, 0, 0},
        {"' or '1'='1", 4711, 0, 0, 0},
    };
    // Name and password are bound as parameters, so quotes in a name are compared as plain text.
    // "HOF" finds nothing because case matters here, unlike in the supplier search.
    for (const Case &c : cases) {
        const Rows r = rows("select * from KVP_WEB_ANMELDUNG(?, ?)", {QString::fromLatin1(c.name), c.password});
        // Must be an ASSERT, as r[0] is read below whenever a row is expected.
        ASSERT_EQ(r.size(), c.typ ? 1u : 0u) << c.name;
        if (!c.typ)
            continue;
        EXPECT_EQ(r[0].at(QStringLiteral("TYP")).toInt(), c.typ) << c.name;
        EXPECT_EQ(r[0].at(QStringLiteral("ANZAHL")).toInt(), c.anzahl) << c.name;
        EXPECT_EQ(r[0].at(QStringLiteral("MMENGE_VERBERGEN")).toInt(), c.hide) << c.name;
    }
    EXPECT_EQ(one("select KURZ, WEB_ID from KVP_WEB_ANMELDUNG('neu', 4711)").at(QStringLiteral("KURZ")).toString(), QStringLiteral("Neuer Hof"));
}

// GoogleTest runs TEST_P bodies only for an instantiated suite, so the tests above depend on this
// line.
KV_FB_INSTANTIATE(RecipientsProc);

} // namespace

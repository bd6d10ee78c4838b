// The database work of the address editors on real product databases: the supplier search, the
// change of dairy, the dairy's settings, deletion, takeover kinds, letter pushes and lists.
#include "addresses_db.h"
#include "foundation/kvException.h"
#include "platform/fb/kv_fb_error.h"
#include "shell/addresses/kvAdressen.h"

using namespace kvAdressen;
using addrtest::AddressDb;

namespace {

// Both helpers open a transaction of their own on the test's database, so they see committed data
// only. A test has to commit its own transaction before it checks the result through them.
class AddressOps : public AddressDb {
protected:
    // The supplier numbers the search finds, in its order.
    QList<int> search(const AuswLieferant::TSuche &s)
    {
        kv::fb::Transaction t(db(), "test", "t");
        // The statement text depends on the sort label alone; the search values come in through
        // BindParams as parameters and never become part of the SQL.
        kv::fb::Statement q(db(), t, AuswLieferant::SelectSql(s.Sort));
        hvs_FIBTools::BindParams(q, AuswLieferant::Params(s));
        q.execute();
        QList<int> out;
        while (q.next())
            out << q.field(QStringLiteral("NUMMER")).asInteger();
        return out;
    }
    // Returns the first row as column name to value, or an empty map when the query finds nothing.
    // Looking up a name in an empty map gives an invalid QVariant, just as a NULL column does, so
    // a test that expects NULLs should also check something that proves the row exists.
    QVariantMap row(const QString &sql)
    {
        kv::fb::Transaction t(db(), "test", "t");
        kv::fb::Statement q(db(), t, sql);
        q.execute();
        QVariantMap m;
        if (q.next())
            for (int i = 0; i < q.columnCount(); ++i)
                m[q.column(i).name] = q.field(i).value();
        return m;
    }
};

// The five numbers split into hits and misses for the prefix 12: 12, 120 and 1234 start with it,
// 21 and 5 do not. The same number in a second dairy and an inactive 125 check the two other
// filters.
TEST_P(AddressOps, SupplierSearchMatchesNumbersAsPrefixAndTextsAsPlainText)
{
    const int d = dairy(71), other = dairy(72);
    for (int n : {1234, 12, 120, 21, 5})
        member(d, n);
    // If the dairy filter were lost, 12 would appear twice in the first result.
    member(other, 12);
    const int inactive = member(d, 125, 0);
    const int pct = member(d, 300), plain = member(d, 301), quote = member(d, 302);
    // The pair a%b and axb tells a literal percent sign from a wildcard: a search for % must find
    // 300 and leave out 301.
    exec(QStringLiteral("update KV_ADRESSE set KURZ='a%b' where ID=%1").arg(supplierOf(pct)));
    exec(QStringLiteral("update KV_ADRESSE set KURZ='axb' where ID=%1").arg(supplierOf(plain)));
    // The doubled quote is SQL escaping; the stored name is O'Neil.
    exec(QStringLiteral("update KV_ADRESSE set KURZ='O''Neil' where ID=%1").arg(supplierOf(quote)));
    Q_UNUSED(inactive);

    AuswLieferant::TSuche s;
    s.Molkerei = d;
    s.Nummer = QStringLiteral("12");
    EXPECT_EQ(search(s), (QList<int>{12, 120, 1234}));
    // The flag selects one side and does not widen the search: with false the active 12, 120 and
    // 1234 disappear and only 125 remains.
    s.Aktiv = false;
    EXPECT_EQ(search(s), QList<int>{125});

    struct Case {
        QString kurz;
        QList<int> found;
    } cases[] = {{QStringLiteral("%"), {300}}, {QStringLiteral("o'n"), {302}}, {QStringLiteral("'"), {302}}};
    for (const Case &c : cases) {
        // A new search record per case, so that the dairy, the number and the inactive flag set
        // above do not narrow the text search. The hits also show that the text may stand inside
        // the name and that case is ignored: o'n finds O'Neil.
        AuswLieferant::TSuche k;
        k.Kurz = c.kurz;
        EXPECT_EQ(search(k), c.found) << c.kurz.toStdString();
    }
}

// The label is only a key to a fixed set of clauses. Text that is not a known label falls back to
// the order by number, which keeps foreign SQL out of the statement.
TEST_P(AddressOps, SupplierSearchSortsOnlyByTheFixedLabels)
{
    EXPECT_EQ(AuswLieferant::OrderClause(QStringLiteral("Nummer")), QStringLiteral("order by NUMMER, MNR"));
    EXPECT_EQ(AuswLieferant::OrderClause(QStringLiteral("Name")), QStringLiteral("order by NAME1, NAME2"));
    EXPECT_EQ(AuswLieferant::OrderClause(QStringLiteral("Anschrift")), QStringLiteral("order by ORT"));
    EXPECT_EQ(AuswLieferant::OrderClause(QStringLiteral("NUMMER; delete from KV_ADRESSE")), QStringLiteral("order by NUMMER, MNR"));
    EXPECT_EQ(AuswLieferant::ValidSort(QStringLiteral("Kurzname")), QStringLiteral("Kurzname"));
    EXPECT_EQ(AuswLieferant::ValidSort(QStringLiteral("Postleitzahl")), QStringLiteral("Nummer"));

    AuswLieferant::TSuche s;
    EXPECT_FALSE(AuswLieferant::HasParameter(s)) << "the active flag and the sort order are no parameters";
    s.Molkerei = 5;
    EXPECT_TRUE(AuswLieferant::HasParameter(s)) << "a dairy alone is enough";
    s = {};
    // Blanks alone count as an empty field, so this record still has no search parameter.
    s.Strasse = QStringLiteral("  ");
    EXPECT_FALSE(AuswLieferant::HasParameter(s));
    s.Tel = QStringLiteral("0221");
    EXPECT_TRUE(AuswLieferant::HasParameter(s));
}

// The month must lie after the month of registration, or after that of deregistration if there is
// one, and not after the current month. With registration on 15 March 2016, 03/16 is refused and
// 04/16 accepted; a deregistration on 20 July 2016 moves the first accepted month to 08/16. An
// accepted month yields an empty error text.
TEST(MolkWechselMonth, BoundsFollowRegistrationDeregistrationAndToday)
{
    // The current day is passed in, so the upper bound is fixed: 02/17 is still allowed although
    // the month is not over, 03/17 is not.
    const QDate reg(2016, 3, 15), today(2017, 2, 10);
    struct Case {
        QDate month, abmeldung;
        QString error;
    } cases[] = {
        {QDate(2016, 3, 1), {}, QStringLiteral("Anmeldemonat für Molkereiwechsel muss > 03/16 sein")},
        {QDate(2016, 4, 1), {}, {}},
        {QDate(2016, 7, 1), QDate(2016, 7, 20), QStringLiteral("Anmeldemonat für Molkereiwechsel muss > 07/16 sein")},
        {QDate(2016, 8, 1), QDate(2016, 7, 20), {}},
        {QDate(2017, 2, 1), {}, {}},
        {QDate(2017, 3, 1), {}, QStringLiteral("Anmeldemonat für Molkereiwechsel muss <= aktueller Monat sein")},
        {QDate(), {}, QStringLiteral("Anmeldemonat für Molkereiwechsel fehlt")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MolkWechsel::CheckMonth(c.month, reg, c.abmeldung, today), c.error) << c.month.toString().toStdString();
}

// A move keeps the membership's ID: the row is rewritten for the new dairy, and the ended
// membership survives only in the history table.
TEST_P(AddressOps, AMoveEndsTheOldMembershipAndStartsTheNewOnOneRow)
{
    const int from = dairy(81), to = dairy(82);
    const int m = member(from, 40);
    {
        kv::fb::Transaction t(db(), "test", "t");
        EXPECT_EQ(MolkWechsel::Apply(t, m, to, 41, QDate(2017, 1, 1), 0), MolkWechsel::TResult::Moved);
        // The checks below read in other transactions and would still see the old dairy without
        // this commit.
        t.commit();
    }
    const QVariantMap now = row(QStringLiteral("select MOLKEREI, NUMMER, ANMELDUNG, ABMELDUNG, AKTIV from KV_LIEF_MOLK where ID=%1").arg(m));
    EXPECT_EQ(now.value(QStringLiteral("MOLKEREI")).toInt(), to);
    EXPECT_EQ(now.value(QStringLiteral("NUMMER")).toInt(), 41);
    EXPECT_EQ(now.value(QStringLiteral("ANMELDUNG")).toDate(), QDate(2017, 1, 1));
    // The end date belongs to the old membership. It is the day before the new start, so 1 January
    // 2017 gives 31 December 2016 in the history, while the current row has none.
    EXPECT_FALSE(now.value(QStringLiteral("ABMELDUNG")).isValid());
    EXPECT_EQ(now.value(QStringLiteral("AKTIV")).toInt(), 1);
    // the history keeps the ended membership of the old dairy
    EXPECT_GE(count(QStringLiteral("select count(*) from H$KV_LIEF_MOLK where ID=%1 and MOLKEREI=%2 and ABMELDUNG='2016-12-31'")
                        .arg(m)
                        .arg(from)),
              1);
}

// The refused move and the later renumbering share one transaction. Whatever Apply had written
// before the error must be undone by itself, otherwise the commit at the end would store half a
// move.
TEST_P(AddressOps, ARefusedMoveLeavesNothingForALaterCommit)
{
    const int from = dairy(83), to = dairy(84);
    const int m = member(from, 50);
    // Takes number 60 in the target dairy, so that the move below runs into the unique key.
    member(to, 60);
    kv::fb::Transaction t(db(), "test", "t");
    try {
        MolkWechsel::Apply(t, m, to, 60, QDate(2017, 1, 1), 0);
        ADD_FAILURE() << "the taken number was accepted";
    } catch (const kv::fb::Error &e) {
        EXPECT_TRUE(kv::fb::isUniqueViolation(e)) << e.what();
    }
    // a mere renumbering in the same transaction commits only itself
    EXPECT_EQ(MolkWechsel::Apply(t, m, 0, 51, {}, 0), MolkWechsel::TResult::Renumbered);
    t.commit();
    const QVariantMap now = row(QStringLiteral("select MOLKEREI, NUMMER, ABMELDUNG from KV_LIEF_MOLK where ID=%1").arg(m));
    EXPECT_EQ(now.value(QStringLiteral("MOLKEREI")).toInt(), from);
    EXPECT_EQ(now.value(QStringLiteral("NUMMER")).toInt(), 51);
    // An end date here would be a leftover of the refused move, since a renumbering with dairy 0
    // and no date sets none.
    EXPECT_FALSE(now.value(QStringLiteral("ABMELDUNG")).isValid());
}

TEST_P(AddressOps, DairySettingsStoreOnlyDeviationsWithBoundValues)
{
    // Gives the laboratory known values to compare with, such as 3 for FP_STORNO_INH, against
    // which the dairy's 5 is a deviation.
    exec(QStringLiteral("update KV_LABOR set GPKT_STORNO=1, GPKT_STORNO_GW=-0.520, FP_STORNO=1, FP_STORNO_INH=3 where ID=1"));
    const int d = dairy(91);
    // One row carries both sides: the plain column holds the laboratory's value, the same name
    // with M_ in front the dairy's. The loop below splits it into the two maps that SaveSettings
    // compares.
    QVariantMap einst = row(QStringLiteral("select * from KVP_I_LABOR_MOLK_EINST(1, %1, null)").arg(d));
    ASSERT_FALSE(einst.isEmpty());
    QVariantMap lab, own;
    for (const char *c : Molkerei::SettingColumns()) {
        const QString n = QString::fromLatin1(c);
        lab[n] = einst.value(n);
        own[QStringLiteral("M_") + n] = einst.value(QStringLiteral("M_") + n);
    }
    // equal to the laboratory: NULL; deviations with decimals are stored as they are
    own[QStringLiteral("M_FP_STORNO_INH")] = 5;
    own[QStringLiteral("M_GPKT_FW_GW")] = -0.515;
    {
        kv::fb::Transaction t(db(), "test", "t");
        Molkerei::SaveSettings(t, d, 0, own, lab);
        t.commit();
    }
    const QVariantMap stored = row(QStringLiteral("select GPKT_STORNO, GPKT_STORNO_GW, FP_STORNO, FP_STORNO_INH, GPKT_FW_GW from KV_MOLKEREI where ID=%1").arg(d));
    EXPECT_FALSE(stored.value(QStringLiteral("GPKT_STORNO")).isValid());
    EXPECT_FALSE(stored.value(QStringLiteral("GPKT_STORNO_GW")).isValid());
    EXPECT_FALSE(stored.value(QStringLiteral("FP_STORNO")).isValid());
    EXPECT_EQ(stored.value(QStringLiteral("FP_STORNO_INH")).toInt(), 5);
    // Read back with a tolerance, because a decimal fraction such as -0.515 has no exact double.
    EXPECT_NEAR(stored.value(QStringLiteral("GPKT_FW_GW")).toDouble(), -0.515, 1e-9);

    EXPECT_TRUE(SameValue(QVariant(), QVariant()));
    // NULL and 0 are different settings: NULL means that the laboratory's value applies, 0 is a
    // value of the dairy's own.
    EXPECT_FALSE(SameValue(QVariant(), 0));
    // Numbers are compared by value and not by their text, so a trailing zero makes no deviation.
    EXPECT_TRUE(SameValue(-0.52, QStringLiteral("-0.520")));
}

// A number without decimal separator is taken in thousandths, so 520 becomes -0.52. Comma and
// point both separate decimals, and the result is negative whether or not a minus was typed: 0,52
// and 520 give the same value, and -512 stays -0.512.
TEST(DairyValues, FreezingPointsAreTypedInThousandthsOrWithADecimalComma)
{
    struct Case {
        const char *text;
        double value;
    } cases[] = {{"520", -0.52}, {"0,52", -0.52}, {"-0,515", -0.515}, {"0.53", -0.53}, {"-512", -0.512}};
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(Molkerei::FreezingPointValue(QString::fromLatin1(c.text)), c.value) << c.text;
    EXPECT_THROW(Molkerei::FreezingPointValue(QStringLiteral("abc")), EkvExceptionEingabe);
}

// A result hanging on a membership decides the outcome. The dairy without results disappears
// together with its membership; the other one stays and only loses its active flag.
TEST_P(AddressOps, DeletingADairyDeletesItOrOnlyDeactivatesIt)
{
    const int gone = dairy(101), kept = dairy(102);
    const int free = member(gone, 1);
    const int withResult = member(kept, 2);
    exec(QStringLiteral("insert into KV_UERGEBNIS(ID, LIEF_MOLK, PDATUM, JOB) values (gen_id(KV_UERGEBNIS, 1), %1, '2016-05-10', 0)").arg(withResult));
    {
        kv::fb::Transaction t(db(), "test", "t");
        Molkerei::Delete(t, gone, 0, QDate(2016, 6, 30));
        Molkerei::Delete(t, kept, 0, QDate(2016, 6, 30));
        t.commit();
    }
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_MOLKEREI where ID=%1").arg(gone)), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_LIEF_MOLK where ID=%1").arg(free)), 0);
    // The query selects AKTIV itself, so the number compared here is the flag and not a count of
    // rows.
    EXPECT_EQ(count(QStringLiteral("select AKTIV from KV_MOLKEREI where ID=%1").arg(kept)), 0);
    const QVariantMap m = row(QStringLiteral("select AKTIV, ABMELDUNG from KV_LIEF_MOLK where ID=%1").arg(withResult));
    EXPECT_EQ(m.value(QStringLiteral("AKTIV")).toInt(), 1) << "its memberships stay as they were";
    EXPECT_FALSE(m.value(QStringLiteral("ABMELDUNG")).isValid());
}

TEST_P(AddressOps, ATakeoverKindSetBackToTheLaboratoryLeavesNoRow)
{
    exec(QStringLiteral("insert into KV_PUEBERN(ID, ADRESSE, JOB) values (9100, 1, 0)"));
    // The default that the dairy is measured against: kind 1 is active. Switching it off for the
    // dairy is therefore a deviation, switching it on again is none.
    exec(QStringLiteral("insert into KV_PUEBERN_ART(ID, PUEBERN, ART, AKTIV, JOB) values (9101, 9100, 1, 1, 0)"));
    const int d = dairy(111);
    kv::fb::Transaction t(db(), "test", "t");
    // A valid return value means that the dairy now has a row of its own for the kind; the next
    // call returns an invalid one because that row is gone.
    EXPECT_TRUE(Molkerei::UpdateTakeoverKind(t, d, 1, 0, 0).isValid());
    EXPECT_FALSE(Molkerei::UpdateTakeoverKind(t, d, 1, 1, 0).isValid());
    t.commit();
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_PUEBERN_ART A join KV_PUEBERN P on P.ID=A.PUEBERN where P.ADRESSE=%1").arg(d)), 0);
}

// Both dairies get the same supplier rows, and only the first is pushed. The second is the control
// that shows the deletion and the reset are limited to one dairy.
TEST_P(AddressOps, PushingLettersRemovesOnlyTheDairysSupplierRows)
{
    const int a = dairy(121), b = dairy(122);
    const int ma = member(a, 1), mb = member(b, 1);
    for (int m : {ma, mb}) {
        exec(QStringLiteral("insert into KV_LIEF_WBRIEFE(LIEF_MOLK, ART, AKTIV, JOB) values (%1, 1, 1, 0)").arg(m));
        exec(QStringLiteral("update KV_LIEFERANT set WBRIEF_VERSAND=2 where ID=%1").arg(supplierOf(m)));
    }
    kv::fb::Transaction t(db(), "test", "t");
    Molkerei::PushLetters(t, a, true);
    Molkerei::PushDispatch(t, a, true);
    t.commit();
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_LIEF_WBRIEFE where LIEF_MOLK=%1").arg(ma)), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_LIEF_WBRIEFE where LIEF_MOLK=%1").arg(mb)), 1);
    // The supplier's own dispatch setting is reset to NULL and not to 0, so no deviation remains
    // at the supplier.
    EXPECT_FALSE(scalar(QStringLiteral("select WBRIEF_VERSAND from KV_LIEFERANT where ID=%1").arg(supplierOf(ma))).isValid());
    EXPECT_EQ(scalar(QStringLiteral("select WBRIEF_VERSAND from KV_LIEFERANT where ID=%1").arg(supplierOf(mb))).toInt(), 2);
}

// Each Save replaces the selection as a whole: a list missing from the argument loses its row, and
// an empty argument clears everything. Stored reads in the same transaction and so sees the rows
// before any commit.
TEST_P(AddressOps, ListSelectionStoresExactlyTheCheckedLists)
{
    const int d = dairy(131);
    for (int id : {9201, 9202, 9203})
        exec(QStringLiteral("insert into KV_LISTE(ID, NAME, ART, TYP, SDRUCK, JOB) values (%1, 'L%1', 2, 2, 3, 0)").arg(id));
    kv::fb::Transaction t(db(), "test", "t");
    Listen::Save(t, d, {9201, 9203}, 0);
    EXPECT_EQ(Listen::Stored(t, d), (QList<int>{9201, 9203}));
    Listen::Save(t, d, {9202, 9203}, 0);
    // 9203 was stored by the first call and comes before the newly added 9202, although the second
    // call passes 9202 first.
    EXPECT_EQ(Listen::Stored(t, d), (QList<int>{9203, 9202}));
    Listen::Save(t, d, {}, 0);
    EXPECT_TRUE(Listen::Stored(t, d).isEmpty());
}

// Each level is filtered by the keys above it, and the items read as key, dash and name.
TEST_P(AddressOps, RegionListsFollowCountryAndDistrict)
{
    regions();
    kv::fb::Transaction t(db(), "test", "t");
    const auto countries = RegionItems(t, 1);
    EXPECT_EQ(countries.Strings, (QStringList{QStringLiteral("5 - Nordrhein"), QStringLiteral("6 - Hessen")}));
    EXPECT_EQ(RegionItems(t, 2, 5).Strings, QStringList{QStringLiteral("3 - Köln")});
    EXPECT_EQ(RegionItems(t, 3, 5, 3).Strings, QStringList{QStringLiteral("15 - Düren")});
    // District 0 stands for a county directly below its country: Fulda hangs under Hessen without
    // a district between them.
    EXPECT_EQ(RegionItems(t, 3, 6, 0).Strings, QStringList{QStringLiteral("11 - Fulda")});
    EXPECT_EQ(RegionTextToKey(countries, QStringLiteral("Land"), QStringLiteral("6")).toInt(), 6);
    EXPECT_EQ(RegionTextToKey(countries, QStringLiteral("Land"), QStringLiteral("hessen")).toInt(), 6);
    // Empty text is a legal entry and gives no key, while an unknown key raises an error naming
    // the label and the text typed.
    EXPECT_FALSE(RegionTextToKey(countries, QStringLiteral("Land"), QString()).isValid());
    try {
        RegionTextToKey(countries, QStringLiteral("Land"), QStringLiteral("99"));
        ADD_FAILURE();
    } catch (const EkvExceptionEingabe &e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("Land 99 wurde nicht gefunden!"));
    }
}

// Supplies the database modes for the TEST_P cases of this suite; the plain TEST cases above need
// no database and run once.
KV_FB_INSTANTIATE(AddressOps);

} // namespace

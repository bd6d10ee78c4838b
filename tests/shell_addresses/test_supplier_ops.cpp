// The database work of the supplier editor, the delivery-block dialog and the information-
// recipient editor on real product databases.
#include "addresses_db.h"
#include "database/dm/ui/kvLetterColumns.h"
#include "foundation/kvException.h"
#include "lab/rating/dm_Bew.h"
#include "shell/addresses/kvAdressen.h"
#include "shell/addresses/kvLieferSperre.h"
#include "shell/addresses/kvLieferant.h"

using addrtest::AddressDb;

namespace {

// Each helper opens and ends its own transaction, so every step of a test is committed before the
// next one starts. The checks through `scalar` and `count` therefore look at stored rows, not at
// pending changes of the tested call.
class SupplierOps : public AddressDb {
protected:
    void SetUp() override
    {
        KV_SET_UP_BASE(AddressDb);
        // `Register` is called without an object, so the callback is not tied to this fixture's
        // lifetime. `TearDown` replaces it with an empty one before the base class is torn down.
        kvLieferSperre::Register(dm_Bew::UpdateLieferSperre);
    }
    void TearDown() override
    {
        kvLieferSperre::Register({});
        AddressDb::TearDown();
    }
    // Runs fn in a transaction that is committed afterwards.
    template <class Fn>
    void inTr(Fn &&fn)
    {
        kv::fb::Transaction t(db(), "test", "t");
        fn(t);
        t.commitIfActive();
    }
    // The message of the input error fn raises, empty when none.
    template <class Fn>
    QString inputError(Fn &&fn)
    {
        kv::fb::Transaction t(db(), "test", "t");
        try {
            fn(t);
        } catch (const EkvExceptionEingabe &e) {
            return QString::fromUtf8(e.what());
        }
        t.commitIfActive();
        return {};
    }
    // Stores one result row for the membership. Such a row gives the membership its first sample
    // date and makes `Delete` keep it. `when` is pasted between quotes as a timestamp such as
    // 2017-03-15 08:00.
    void result(int membership, const QString &when)
    {
        exec(QStringLiteral("insert into KV_UERGEBNIS(ID, LIEF_MOLK, PDATUM, P_BKZ, JOB) values (gen_id(KV_UERGEBNIS, 1), %1, '%2', 1, 0)")
                 .arg(membership)
                 .arg(when));
    }
    // A recipient of the number responsible for its own county.
    int recipient(int number, const QString &region)
    {
        kv::fb::Transaction t(db(), "test", "t");
        bool created = false;
        const int id = kvInfoEmpf::FindAppend(t, number, 0, created);
        // Committed before the updates below, which do not run in `t` and need to find the new
        // row.
        t.commit();
        // The number must be unused in the test so far, since `FindAppend` would otherwise hand
        // back the existing recipient.
        EXPECT_TRUE(created);
        if (!region.isEmpty()) {
            // The address and the recipient share one ID, so the same `id` serves both updates.
            exec(QStringLiteral("update KV_ADRESSE set %1 where ID=%2").arg(region).arg(id));
            exec(QStringLiteral("update KV_INFOEMPF set KREIS_AKTIV=1, TYP=1 where ID=%1").arg(id));
        }
        return id;
    }
};

TEST_P(SupplierOps, AMembershipIsCreatedRenumberedCorrectedDeregisteredAndUndone)
{
    const int d = dairy(5), other = dairy(6);
    const int m = member(d, 1234, 1, QDate(2017, 3, 1));
    // Occupies number 77 in the same dairy, for the refused renumbering below.
    member(d, 77);
    inTr([&](kv::fb::Transaction &t) {
        bool existed = false;
        EXPECT_EQ(kvLieferant::FindAppend(t, d, 1234, 0, existed), m);
        EXPECT_TRUE(existed) << "an active membership of the number is found, not created";
        // `existed` is still true from the first call, so the check after this one also shows that
        // `FindAppend` resets it when it creates a membership.
        const int fresh = kvLieferant::FindAppend(t, d, 4711, 0, existed);
        EXPECT_FALSE(existed);
        EXPECT_NE(fresh, m);
    });
    EXPECT_EQ(inputError([&](kv::fb::Transaction &t) { kvLieferant::Renumber(t, m, 77, 0); }),
              QStringLiteral("Lieferant unter der Nummer schon vorhanden!"));
    // Keeping its own number is no collision: the membership must not find itself as the one that
    // already has 1234.
    EXPECT_EQ(inputError([&](kv::fb::Transaction &t) { kvLieferant::Renumber(t, m, 1234, 0); }), QString());

    // the first sample on 15.03.2017 bounds the registration month
    result(m, QStringLiteral("2017-03-15 08:00"));
    inTr([&](kv::fb::Transaction &t) { EXPECT_EQ(kvLieferant::Kopf(t, m).LProbe, QDate(2017, 3, 15)); });
    // The limit is the first day of the sample's month: 15.03. gives 01.03., so 01.04. is too
    // late.
    EXPECT_EQ(inputError([&](kv::fb::Transaction &t) { kvLieferant::CorrectRegistration(t, m, QDate(2017, 4, 1), true, 0); }),
              QStringLiteral("Anmeldedatum Lieferant muss <= 01.03.17 (1.Probe) sein !"));
    // Accepted because it lies before the limit, but stored as the first of its month: 14.02.
    // becomes 01.02.
    EXPECT_EQ(inputError([&](kv::fb::Transaction &t) { kvLieferant::CorrectRegistration(t, m, QDate(2017, 2, 14), true, 0); }), QString());
    EXPECT_EQ(scalar(QStringLiteral("select ANMELDUNG from KV_LIEF_MOLK where ID=%1").arg(m)).toDate(), QDate(2017, 2, 1));

    // deregistration: inactive once the date lies before today
    const QDate today = QDate::currentDate();
    struct Case {
        int days;
        int aktiv;
    };
    // Yesterday makes the membership inactive at once, tomorrow leaves it active until then. The
    // undo at the end of each pass restores the starting state for the next.
    for (const Case &c : {Case{-1, 0}, Case{1, 1}}) {
        inTr([&](kv::fb::Transaction &t) { kvLieferant::Deregister(t, m, today.addDays(c.days), 0, today); });
        EXPECT_EQ(scalar(QStringLiteral("select AKTIV from KV_LIEF_MOLK where ID=%1").arg(m)).toInt(), c.aktiv) << c.days;
        // With 0 as third argument the undo clears the deregistration date and sets the membership
        // active; the calls with 1 further down take back a move.
        inTr([&](kv::fb::Transaction &t) { kvLieferant::UndoChange(t, m, 0, 0); });
        EXPECT_FALSE(scalar(QStringLiteral("select ABMELDUNG from KV_LIEF_MOLK where ID=%1").arg(m)).isValid());
        EXPECT_EQ(scalar(QStringLiteral("select AKTIV from KV_LIEF_MOLK where ID=%1").arg(m)).toInt(), 1);
    }

    // "letzte Änderung löschen" after a move restores dairy and number
    inTr([&](kv::fb::Transaction &t) { kvAdressen::MolkWechsel::Apply(t, m, other, 900, QDate(2017, 5, 1), 0); });
    // The move must have left a history entry, as the undo that follows needs the old dairy and
    // number.
    inTr([&](kv::fb::Transaction &t) { EXPECT_GE(kvLieferant::HistoryCount(t, m), 1); });
    inTr([&](kv::fb::Transaction &t) { kvLieferant::UndoChange(t, m, 1, 0); });
    EXPECT_EQ(scalar(QStringLiteral("select MOLKEREI from KV_LIEF_MOLK where ID=%1").arg(m)).toInt(), d);
    EXPECT_EQ(scalar(QStringLiteral("select NUMMER from KV_LIEF_MOLK where ID=%1").arg(m)).toInt(), 1234);
    // ... unless the old number is taken meanwhile
    inTr([&](kv::fb::Transaction &t) { kvAdressen::MolkWechsel::Apply(t, m, other, 901, QDate(2017, 6, 1), 0); });
    // A new membership takes 1234 in the old dairy while `m` is away, so going back would give the
    // number twice. The refused undo must leave `m` in the other dairy.
    member(d, 1234);
    EXPECT_EQ(inputError([&](kv::fb::Transaction &t) { kvLieferant::UndoChange(t, m, 1, 0); }),
              QStringLiteral("Änderung löschen nicht möglich! Lieferant schon vorhanden"));
    EXPECT_EQ(scalar(QStringLiteral("select MOLKEREI from KV_LIEF_MOLK where ID=%1").arg(m)).toInt(), other);
}

TEST_P(SupplierOps, DeletingWithoutResultsRemovesReferencedOnesStayInactive)
{
    const int d = dairy(7);
    const int gone = member(d, 1), kept = member(d, 2);
    // Only `kept` gets a result. The two `Delete` calls below are alike, so the different outcomes
    // come from this row alone.
    result(kept, QStringLiteral("2017-03-15 08:00"));
    inTr([&](kv::fb::Transaction &t) {
        kvLieferant::Delete(t, gone, 0);
        kvLieferant::Delete(t, kept, 0);
    });
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_LIEF_MOLK where ID=%1").arg(gone)), 0);
    EXPECT_EQ(scalar(QStringLiteral("select AKTIV from KV_LIEF_MOLK where ID=%1").arg(kept)).toInt(), 0);
}

TEST_P(SupplierOps, RecipientsFollowTheCountyAndOnlyDeviationsAreStored)
{
    regions();
    const int d = dairy(8);
    const int m = member(d, 10);
    // Puts the supplier in the same county as recipient `a`. `b` belongs to another county and `c`
    // has no area, so `c` can only be an additional recipient.
    exec(QStringLiteral("update KV_ADRESSE set LAND=5, RBEZ=3, KREIS=15 where ID=%1").arg(supplierOf(m)));
    const int a = recipient(11, QStringLiteral("LAND=5, RBEZ=3, KREIS=15"));
    const int b = recipient(12, QStringLiteral("LAND=6, RBEZ=null, KREIS=11"));
    const int c = recipient(13, QString());
    // Reduces the rows to recipient and status. As lists are compared, the order and the number of
    // rows count too.
    auto ids = [](const QList<kvLieferant::TEmpfaenger> &rows) {
        QList<QPair<int, int>> out;
        for (const kvLieferant::TEmpfaenger &e : rows)
            out << qMakePair(e.IEmpf, e.Status);
        return out;
    };
    inTr([&](kv::fb::Transaction &t) {
        // Status 0 means active and 1 switched off. `a` is reported as active before anything has
        // been saved for this membership.
        EXPECT_EQ(ids(kvLieferant::StandardStored(t, m)), (QList<QPair<int, int>>{{a, 0}}));
        // one switched off and a further one: two rows; the active standard one keeps none
        kvLieferant::SaveRecipients(t, m, {{a, 11, 1, 1}}, {c}, 0);
    });
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_LIEF_IEMPF where LIEF_MOLK=%1 and IEMPF=%2 and STATUS=1").arg(m).arg(a)), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_LIEF_IEMPF where LIEF_MOLK=%1 and IEMPF=%2 and STATUS=0").arg(m).arg(c)), 1);
    inTr([&](kv::fb::Transaction &t) {
        EXPECT_EQ(ids(kvLieferant::StandardStored(t, m)), (QList<QPair<int, int>>{{a, 1}}));
        EXPECT_EQ(ids(kvLieferant::Additional(t, m)), (QList<QPair<int, int>>{{c, 0}}));
        // another county: its standard set, all active
        EXPECT_EQ(ids(kvLieferant::StandardOfRegion(t, 6, QVariant(), 11)), (QList<QPair<int, int>>{{b, 0}}));
        EXPECT_EQ(kvLieferant::RecipientType(t, a), 1);
        // switched on again and the further one removed: nothing is left
        kvLieferant::SaveRecipients(t, m, {{a, 11, 1, 0}}, {}, 0);
    });
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_LIEF_IEMPF where LIEF_MOLK=%1").arg(m)), 0);

    struct DispatchCase {
        QVariant shown, dairy, stored;
    };
    // A value equal to the dairy's is not stored: 3 against 3 gives null, 1 against 3 gives 1.
    // Without a dairy value, a shown 0 is expected back as 0.
    for (const DispatchCase &dc : {DispatchCase{3, 3, QVariant()}, DispatchCase{1, 3, 1}, DispatchCase{QVariant(), QVariant(), QVariant()},
                                   DispatchCase{0, QVariant(), 0}})
        EXPECT_TRUE(kvAdressen::SameValue(kvLieferant::DispatchToStore(dc.shown, dc.dairy), dc.stored))
            << dc.shown.toString().toStdString() << " / " << dc.dairy.toString().toStdString();
    // the letters' dispatch: plain where it is shown, numbered where it is chosen
    struct DispatchTextCase {
        QVariant value;
        const char *plain, *numbered;
    };
    // 7 has no text and appears as the bare number in both forms; null gives an empty text,
    // without a number or dash.
    for (const DispatchTextCase &t : {DispatchTextCase{0, "wie Einstellung", "0 - wie Einstellung"}, DispatchTextCase{1, "Brief", "1 - Brief"},
                                      DispatchTextCase{2, "Einst.& Brief", "2 - Einst.& Brief"}, DispatchTextCase{7, "7", "7"},
                                      DispatchTextCase{QVariant(), "", ""}}) {
        EXPECT_EQ(kvLetterColumns::DispatchText(t.value, false), QString::fromUtf8(t.plain)) << t.plain;
        EXPECT_EQ(kvLetterColumns::DispatchText(t.value, true), QString::fromUtf8(t.numbered)) << t.numbered;
    }
}

TEST_P(SupplierOps, TheDeliveryBlockTakesTheEarliestDateAndKeepsNullLevels)
{
    struct Case {
        QDate sperre, freigabe, earliest;
    };
    const QDate april(2017, 4, 1);
    // Without a block the 17.04. leads to the first of its month. A block released on 10.04.
    // allows the day after, 11.04. A block not released, or released only on 30.04., leaves no
    // possible date, shown by an invalid one.
    for (const Case &c : {Case{{}, {}, april}, Case{QDate(2017, 3, 1), QDate(2017, 4, 10), QDate(2017, 4, 11)},
                          Case{QDate(2017, 3, 1), {}, {}}, Case{QDate(2017, 3, 1), QDate(2017, 4, 30), {}}})
        EXPECT_EQ(kvLiefersperre::Earliest(QDate(2017, 4, 17), c.sperre, c.freigabe), c.earliest) << c.freigabe.toString().toStdString();
    // An empty text means the date is allowed. The earliest day itself is accepted, and an invalid
    // earliest date gives a message as well.
    EXPECT_EQ(kvLiefersperre::Check(QDate(2017, 3, 31), april), QStringLiteral("Liefersperre muss >= 01.04.17 sein!"));
    EXPECT_EQ(kvLiefersperre::Check(april, april), QString());
    EXPECT_FALSE(kvLiefersperre::Check(april, QDate()).isEmpty());
    // 14 is changed to 11, 2 stays as it is, and null stays null rather than becoming a number.
    EXPECT_EQ(kvLiefersperre::NewLevel(14), QVariant(11));
    EXPECT_EQ(kvLiefersperre::NewLevel(2), QVariant(2));
    EXPECT_FALSE(kvLiefersperre::NewLevel(QVariant()).isValid());

    const int d = dairy(9);
    const int m = member(d, 1, 1, QDate(2016, 1, 1)), n = member(d, 2, 1, QDate(2016, 1, 1));
    // The two evaluations differ in `N_KZ`, 2 here and null in the next. Their fixed IDs let the
    // checks below read each one back.
    exec(QStringLiteral("insert into KV_BEWERTUNG(ID, BDATUM, LIEF_MOLK, N_ZZ, N_KZ, BEW_STATUS, JOB) values (7001, '2017-04-01', %1, 14, 2, 1, 0)").arg(m));
    exec(QStringLiteral("insert into KV_BEWERTUNG(ID, BDATUM, LIEF_MOLK, N_ZZ, N_KZ, BEW_STATUS, JOB) values (7002, '2017-04-01', %1, 14, null, 1, 0)").arg(n));
    inTr([&](kv::fb::Transaction &t) {
        // Asked for the 17.04., `Load` still finds the evaluation dated 01.04. The new levels are
        // only computed here; `Apply` writes them.
        const kvLiefersperre::TSperre s = kvLiefersperre::Load(t, m, QDate(2017, 4, 17));
        EXPECT_EQ(s.Min, april);
        EXPECT_EQ(s.NZZNeu, QVariant(11));
        EXPECT_EQ(s.NKZNeu, QVariant(2));
        kvLiefersperre::Apply(t, s, april, 0);
        const kvLiefersperre::TSperre s2 = kvLiefersperre::Load(t, n, QDate(2017, 4, 1));
        kvLiefersperre::Apply(t, s2, QDate(2017, 4, 3), 0);
    });
    EXPECT_EQ(scalar(QStringLiteral("select N_ZZ from KV_BEWERTUNG where ID=7001")).toInt(), 11);
    EXPECT_EQ(scalar(QStringLiteral("select N_KZ from KV_BEWERTUNG where ID=7001")).toInt(), 2);
    // `Apply` moves the status from 1 to 3 along with the levels.
    EXPECT_EQ(scalar(QStringLiteral("select BEW_STATUS from KV_BEWERTUNG where ID=7001")).toInt(), 3);
    // `N_ZZ` went from 14 to 11 while `N_KZ` kept its 2, so only the changed level leaves its flag
    // in `PART`.
    EXPECT_EQ(scalar(QStringLiteral("select PART from KV_LIEF_SPERRE where LIEF_MOLK=%1").arg(m)).toInt(), 32) << "only the cell-count flag";
    EXPECT_EQ(scalar(QStringLiteral("select SPERRE from KV_LIEF_SPERRE where LIEF_MOLK=%1").arg(m)).toDate(), april);
    EXPECT_FALSE(scalar(QStringLiteral("select N_KZ from KV_BEWERTUNG where ID=7002")).isValid()) << "a NULL level stays NULL";
    // a date before the earliest is refused and writes nothing
    const int o = member(d, 3, 1, QDate(2016, 1, 1));
    // `o` has no evaluation, yet `Load` still gives 01.04. as the earliest date. `Apply` checks
    // the date itself, so a caller that skips `Check` is refused too.
    EXPECT_EQ(inputError([&](kv::fb::Transaction &t) {
                  kvLiefersperre::Apply(t, kvLiefersperre::Load(t, o, QDate(2017, 4, 1)), QDate(2017, 3, 31), 0);
              }),
              QStringLiteral("Liefersperre muss >= 01.04.17 sein!"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_LIEF_SPERRE where LIEF_MOLK=%1").arg(o)), 0);
}

TEST_P(SupplierOps, RecipientAreasNumbersAndDeletion)
{
    regions();
    using kvInfoEmpf::TBereich;
    struct Case {
        TBereich a, b;
        bool same;
    };
    // An area counts as the same only when all its levels agree, so {3, 1} differs from {3}. In
    // the last case 0 counts as an empty level.
    for (const Case &c : {Case{{3, {}, {}}, {3, {}, {}}, true}, Case{{3, 1, {}}, {3, {}, {}}, false}, Case{{3, 1, 2}, {3, 1, 2}, true},
                          Case{{3, 0, {}}, {3, {}, {}}, true}})
        EXPECT_EQ(kvInfoEmpf::SameArea(c.a, c.b), c.same);
    const int a = recipient(21, QString()), b = recipient(22, QString());
    inTr([&](kv::fb::Transaction &t) {
        // The mode 1 adds an area, 2 further down removes the matching one. The names are left
        // empty here and come filled from `Areas`.
        kvInfoEmpf::EditArea(t, a, {5, 3, {}, {}, {}, {}}, 1, 0);
        kvInfoEmpf::EditArea(t, a, {6, {}, {}, {}, {}, {}}, 1, 0);
        const QList<TBereich> areas = kvInfoEmpf::Areas(t, a);
        // Guards the `at` calls below. It leaves only the lambda, so `inTr` still commits and the
        // test goes on.
        ASSERT_EQ(areas.size(), 2);
        EXPECT_EQ(areas.at(0).Land.toInt(), 5);
        EXPECT_EQ(areas.at(0).RBez.toInt(), 3);
        EXPECT_FALSE(areas.at(0).LandS.isEmpty());
        EXPECT_FALSE(kvInfoEmpf::Named(t, {5, 3, 15, {}, {}, {}}).LandS.isEmpty());
        kvInfoEmpf::EditArea(t, a, {6, {}, {}, {}, {}, {}}, 2, 0);
        EXPECT_EQ(kvInfoEmpf::Areas(t, a).size(), 1);
    });
    EXPECT_EQ(inputError([&](kv::fb::Transaction &t) { kvInfoEmpf::Renumber(t, a, 22, 0); }),
              QStringLiteral("Informationsempfänger unter der Nummer schon vorhanden!"));
    EXPECT_EQ(scalar(QStringLiteral("select NUMMER from KV_INFOEMPF where ID=%1").arg(a)).toInt(), 21);
    // referenced by a supplier: only inactive
    const int m = member(dairy(10), 1);
    exec(QStringLiteral("insert into KV_LIEF_IEMPF(LIEF_MOLK, IEMPF, STATUS, JOB) values (%1, %2, 0, 0)").arg(m).arg(b));
    inTr([&](kv::fb::Transaction &t) {
        // `a` still has its area 5/3 at this point, which does not keep it from being removed; the
        // supplier's reference to `b` does.
        kvInfoEmpf::Delete(t, a, 0);
        kvInfoEmpf::Delete(t, b, 0);
    });
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_INFOEMPF where ID=%1").arg(a)), 0);
    EXPECT_EQ(scalar(QStringLiteral("select AKTIV from KV_INFOEMPF where ID=%1").arg(b)).toInt(), 0);
}

TEST_P(SupplierOps, KeyTextsOfTheGrids)
{
    EXPECT_FALSE(kvAdressen::PWertText(8, false).isEmpty());
    // A key without a text falls back to its number.
    EXPECT_EQ(kvAdressen::PWertText(99, false), QStringLiteral("99"));
    // The code is written in hexadecimal with two upper-case digits, so 10 becomes 0A with a
    // leading zero.
    EXPECT_EQ(kvAdressen::ScanCodeText(10), QStringLiteral("#0A"));
    EXPECT_EQ(kvAdressen::ScanCodeText(QVariant()), QString());
}

// A `TEST_P` body runs only for instantiated parameters; without this line none of the tests above
// would be executed.
KV_FB_INSTANTIATE(SupplierOps);

} // namespace

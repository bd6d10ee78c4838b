// The constant tables compiled into the programs and their helpers.
#include "database/product/kvConstPWert.h"
#include "platform/data/kv_memdata.h"
#include "database/product/kvConstSchluessel.h"
#include "database/product/kvFieldKeys.h"
#include "database/product/kvListe.h"
#include "foundation/Hvs_ini.h"
#include "support/kv_test.h"

#include <gtest/gtest.h>
#include <set>

namespace {

// Pins the product's constant tables and the helpers that read them to literal expected values, so
// a changed number, text or lookup rule shows up here. The first test walks whole tables for
// duplicates and dangling references; the others probe helpers with hits, misses and values
// outside the range. Each test stands alone, and just the printer test touches shared state, the
// hooks, which it puts back. The last test carries the format texts on into the fields of an
// in-memory dataset.
TEST(ProductConstants, KeysKindsAndListsAreComplete)
{
    using namespace kvConstSchluessel;
    // A key is unique only within its group, so the pair is stored: the same number may recur in
    // another group, but a repeated pair makes insert return false.
    std::set<std::pair<int, int>> keys;
    for (const TSchlRec &k : Keys) {
        EXPECT_TRUE(k.Gruppe >= 1 && k.Gruppe <= GroupCount) << k.Text;
        EXPECT_TRUE(keys.insert({k.Gruppe, k.Schluessel}).second) << k.Text;
    }
    EXPECT_EQ(GroupName(17), QStringLiteral("Ereignis Infobrief"));
    EXPECT_EQ(GroupName(18), QString());
    std::set<int> ids;
    for (const kvListe::TListenRec &l : kvListe::StandardLists) {
        EXPECT_TRUE(ids.insert(l.ID).second) << l.ID;
        // A GUID in braces: 32 hex digits, 4 hyphens and 2 braces make 38 characters.
        EXPECT_EQ(qstrlen(l.GUID), 38u);
    }
    // The set is sorted, so its last element is the highest ID. A new list with a higher ID needs
    // this number raised.
    EXPECT_EQ(*ids.rbegin(), 54);
    for (const kvListe::TPrgListenRec &p : kvListe::ProgramLists)
        EXPECT_TRUE(ids.count(p.Liste)) << p.Caption;
}

TEST(ProductConstants, KeyOfAFieldByItsName)
{
    using A = TKVAdresse;
    // The rows cover exact names, prefixed names and lower case. P_BKZ_ALT has no key because text
    // follows the BKZ part, and LIEFERANT shows that merely resembling LIEF_MOLK is not enough.
    const struct {
        const char *field;
        const char *className; // none: a field without key
        int group;
        A scope;
    } cases[] = {
        {"P_BKZ", "TkvsSchluessel", 1, A::adMolkerei},
        {"fett_bkz", "TkvsSchluessel", 1, A::adMolkerei},
        {"MMENGE_BGR", "TkvsSchluessel", 2, A::adMolkerei},
        {"VBED", "TkvsSchluessel", 3, A::adMolkerei},
        {"EW_VBED", "TkvsSchluessel", 3, A::adMolkerei},
        {"GT_KLASSE", "TkvsSchluessel", 6, A::adMolkerei},
        {"BEZ_KLASSE", "TkvsSchluessel", 7, A::adMolkerei},
        {"N_KZ", "TkvsSchluessel", 8, A::adMolkerei},
        {"BEW_STATUS", "TkvsSchluessel", 9, A::adMolkerei},
        {"VHEMM", "TkvsSchluessel", 11, A::adMolkerei},
        {"TOUR_S", "TkvsSchluessel", 13, A::adMolkerei},
        {"BATCHLAB_S", "TkvsSchluessel", 15, A::adMolkerei},
        {"ART", "TkvsProbenart", 0, A::adMolkerei},
        {"MOLKEREI_ID", "TkvsAdresse", 0, A::adMolkerei},
        {"LIEF_MOLK", "TkvsAdresse", 0, A::adLieferant},
        {"BKZ", "TkvsSchluessel", 1, A::adMolkerei},
        {"P_BKZ_ALT", nullptr, 0, A::adMolkerei},
        {"LIEFERANT", nullptr, 0, A::adMolkerei},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.field);
        const kvFieldKeys::TFieldKey *k = kvFieldKeys::Find(QString::fromLatin1(c.field));
        // Finding a key where none is expected is as much a failure as missing one. The assertion
        // ends the test, so past the null check below both k and the expected class name are set.
        ASSERT_EQ(k != nullptr, c.className != nullptr);
        if (!k)
            continue;
        EXPECT_STREQ(k->ClassName, c.className);
        EXPECT_EQ(k->Gruppe, c.group);
        // Group 0 goes with the classes that need no key group, so only other numbers must have a
        // name.
        if (c.group != 0) {
            EXPECT_FALSE(kvConstSchluessel::GroupName(c.group).isEmpty());
        }
        EXPECT_EQ(k->Umfang, c.scope);
    }
    // The star stands for what precedes _BKZ, so BKZ alone, lacking the underscore, does not
    // match. An entry without a star must equal the whole name, which rules out VHEMM; case is
    // ignored.
    const QStringList values{QStringLiteral("*_BKZ"), QStringLiteral("HEMM")};
    EXPECT_TRUE(kvFieldKeys::Named(QStringLiteral("mmenge_bkz"), values));
    EXPECT_TRUE(kvFieldKeys::Named(QStringLiteral("HEMM"), values));
    EXPECT_FALSE(kvFieldKeys::Named(QStringLiteral("BKZ"), values));
    EXPECT_FALSE(kvFieldKeys::Named(QStringLiteral("VHEMM"), values));
}

TEST(ProductConstants, StatusFlags)
{
    using namespace kvConstSchluessel;
    // Each status is a bit: 2 + 8 = 10 sets numbers 1 and 3, whose texts are joined by a slash.
    // StatusText below takes the plain number instead.
    const int flags13 = (1 << 1) | (1 << 3);
    EXPECT_EQ(StatusKurz(flags13), QStringLiteral("U/§"));
    EXPECT_EQ(StatusLang(flags13), QStringLiteral("Liefersperre/Lieferant unbekannt"));
    EXPECT_EQ(StatusKurz(0), QString());
    EXPECT_EQ(StatusText(5), QStringLiteral("W|Wiederzulassungsmonat"));
    EXPECT_EQ(StatusText(6), QString());
    struct C {
        int value;
        bool notifiziert, sperre, konsum;
    } cases[] = {{1, false, false, true}, {2, true, false, false}, {12, true, true, false}, {13, false, false, true}, {15, false, false, false}};
    for (const C &c : cases) {
        EXPECT_EQ(IsNotifiziert(c.value), c.notifiziert) << c.value;
        EXPECT_EQ(IsLiefersperre(c.value), c.sperre) << c.value;
        EXPECT_EQ(IsKonsumqualitaet(c.value), c.konsum) << c.value;
    }
    // An operator outside the range falls back to 0, while a valid link value comes back
    // unchanged.
    EXPECT_EQ(ValidOperator(6), 0);
    EXPECT_EQ(ValidVerknuepfung(2), 2);
}

TEST(ProductConstants, SampleValueKinds)
{
    using namespace kvConstPWert;
    // Builds a mask with one bit per kind, so {1, 2, 5} gives 2 + 4 + 32 = 38. Widening to 64 bits
    // before the shift keeps high kinds from overflowing an int.
    auto bits = [](std::initializer_list<int> kinds) {
        qint64 m = 0;
        for (int k : kinds)
            m |= qint64(1) << k;
        return m;
    };
    EXPECT_EQ(MaskText(bits({1, 2, 5})), QStringLiteral("Inh./ZZ"));
    EXPECT_EQ(MaskText(bits({6, 7})), QStringLiteral("KZ"));
    EXPECT_EQ(MaskText(bits({19})), QStringLiteral("sonst."));
    EXPECT_EQ(PWertByName(QStringLiteral("zellen"), 3), 5);
    // The second argument narrows the search: the same name is found with 2 but not with 3, and 0
    // means no kind.
    EXPECT_EQ(PWertByName(QStringLiteral("MMENGE"), 3), 0);
    EXPECT_EQ(PWertByName(QStringLiteral("MMENGE"), 2), 23);
    // The flag drops the thousands separator and keeps the decimals, three for kind 8 and none for
    // kind 5.
    EXPECT_EQ(PWertFormat(8, false), QStringLiteral("#,##0.000"));
    EXPECT_EQ(PWertFormat(8, true), QStringLiteral("0.000"));
    EXPECT_EQ(PWertFormat(5, false), QStringLiteral("#,##0"));
    EXPECT_EQ(PWertFormat(5, true), QStringLiteral("0"));
    EXPECT_EQ(PWertText(10, false), QStringLiteral("Harnstoff"));
    EXPECT_EQ(PWertText(31, true), QString());
    EXPECT_TRUE(MasksOverlap(bits({3, 30}), bits({30})));
    EXPECT_FALSE(MasksOverlap(bits({3}), bits({4})));
    // One common kind is enough: 9 is in the mask, 8 is not.
    EXPECT_TRUE(MaskContains(bits({9}), {8, 9}));
    EXPECT_EQ(DefaultScanCode(4), 217);
    EXPECT_EQ(DefaultScanCode(6), 0);
}

TEST(ProductConstants, PrinterPerListKind)
{
    kvtest::TempDir dir;
    ThvsIniFile ini(dir.file(QStringLiteral("kv.ini")));
    // This is a reference to the shared hooks. The lambdas set below capture a local variable, so
    // the saved hooks must be back before the test returns.
    kvListe::PrinterHooks &hooks = kvListe::Printers();
    const kvListe::PrinterHooks saved = hooks;
    QString selected = QStringLiteral("vorher");
    hooks.AvailablePrinters = [] { return QStringList{QStringLiteral("Laser"), QStringLiteral("Brief")}; };
    hooks.SelectPrinter = [&](const QString &n) { selected = n; };

    EXPECT_FALSE(kvListe::SelectListPrinter(ini, 2)); // the standard printer stays
    kvListe::WriteListPrinter(ini, QString::fromLatin1(kvListe::KeyLetterPrinter), QStringLiteral("Brief"));
    // Kind 2 reads this entry and kind 3 the letter entry, so the two calls below show a missing
    // and an available printer.
    kvListe::WriteListPrinter(ini, QString::fromLatin1(kvListe::KeyListPrinter), QStringLiteral("weg"));
    EXPECT_TRUE(kvListe::SelectListPrinter(ini, 3));
    EXPECT_EQ(selected, QStringLiteral("Brief"));
    EXPECT_FALSE(kvListe::SelectListPrinter(ini, 2)); // a printer that no longer exists
    EXPECT_EQ(selected, QStringLiteral("Brief"));
    hooks = saved;

    EXPECT_TRUE(kvListe::IsPDatumList(23));
    EXPECT_FALSE(kvListe::IsPDatumList(29));
    EXPECT_EQ(kvListe::NormDruckformat(2), 2);
    EXPECT_EQ(kvListe::NormDruckformat(0), 1);
}

} // namespace

// The formats of a kind reach the dataset field named after it, and only numeric ones.
TEST(ProductConstants, SampleValueFieldFormats)
{
    using namespace kvConstPWert;
    // One prefixed number, one number without prefix and one prefixed text field, so name lookup
    // and type check are tested apart.
    TMemData t;
    t.FieldDefs().push_back({QStringLiteral("B_FETT"), ftFixed, 0, false, false, {}});
    t.FieldDefs().push_back({QStringLiteral("ZELLEN"), ftInteger, 0, false, false, {}});
    t.FieldDefs().push_back({QStringLiteral("B_EIW"), ftString, 10, false, false, {}});
    t.Open();
    ASSERT_EQ(FindPWertField(t, 1, QStringLiteral("B_")), t.FindField(QStringLiteral("B_FETT")));
    // Without the prefix the search is for the bare kind name, which this dataset lacks.
    EXPECT_EQ(FindPWertField(t, 1), nullptr);
    EXPECT_EQ(FindPWertField(t, 31), nullptr);
    SetPWertFieldFormat(t, 1, QStringLiteral("B_"));
    SetPWertFieldFormat(t, 5, QString());
    SetPWertFieldFormat(t, 2, QStringLiteral("B_")); // a text field keeps its formats
    EXPECT_EQ(t.FindField(QStringLiteral("B_FETT"))->DisplayFormat, QStringLiteral("#,##0.00"));
    EXPECT_EQ(t.FindField(QStringLiteral("B_FETT"))->EditFormat, QStringLiteral("0.00"));
    EXPECT_EQ(t.FindField(QStringLiteral("ZELLEN"))->DisplayFormat, QStringLiteral("#,##0"));
    EXPECT_TRUE(t.FindField(QStringLiteral("B_EIW"))->DisplayFormat.isEmpty());
    EXPECT_EQ(PWertByField(*t.FindField(QStringLiteral("ZELLEN")), 3), 5);
    EXPECT_EQ(PWertByField(*t.FindField(QStringLiteral("B_FETT")), -1), 0);
}

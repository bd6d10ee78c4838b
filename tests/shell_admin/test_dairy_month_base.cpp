// The dairy-month base form: loading once both dairy and month are set, the modified flag
// driving OK and apply, and the discard question before another month or a close.
#include "admin_db.h"
#include "shell/month/ui/fmc_MolkereiMonat.h"
#include "shell/month/ui/kvMonatEingabe.h"

#include <QPushButton>
#include <QToolButton>

using admintest::AdminDb;
using namespace kvguitest;

namespace {

// Drives the dairy-month form through a probe subclass that writes each hook call into a list, so
// the tests see which hooks ran and in what order. One test sets dairy and month, raises the
// modified flag and steps the month, answering the discard question both ways. The other closes
// the form over an uncommitted update made in the form's own transaction, then reads the stored
// row.
class TfmDairyMonthProbe : public TfmcMolkereiMonat {
public:
    using TfmcMolkereiMonat::TfmcMolkereiMonat;
    QStringList calls;
    // the base's own database and transaction, as a window built on it uses them
    kv::fb::Database &database() { return Db; }
    kv::fb::Transaction &transaction() { return Tr; }

protected:
    // None of the three overrides calls the base version, so the form does no loading or saving of
    // its own through them.
    void PostEdit() override { calls << QStringLiteral("PostEdit"); }
    void CancelEdit() override { calls << QStringLiteral("CancelEdit"); }
    void LoadMonat() override { calls << QStringLiteral("LoadMonat %1").arg(Monat().toString(Qt::ISODate)); }
};

class DairyMonthBase : public AdminDb {};

TEST_P(DairyMonthBase, LoadsOnceBothAreSetAndAsksBeforeGivingUpChanges)
{
    const int d = dairy(61);
    TfmDairyMonthProbe f(db());
    f.SetMolkerei(d);
    EXPECT_TRUE(f.calls.isEmpty()) << "no month yet";
    // Passed as the 17th on purpose: LoadMonat must report 2016-05-01, the first day of that
    // month.
    ChildNamed<TkvMonatEingabe>(&f, "edMonat")->SetMonat(QDate(2016, 5, 17));
    EXPECT_EQ(f.calls, QStringList{QStringLiteral("LoadMonat 2016-05-01")});
    EXPECT_FALSE(ShownButton(&f, QStringLiteral("OK"))->isEnabled());
    EXPECT_FALSE(ShownButton(&f, QStringLiteral("Ü&bernehmen"))->isEnabled());

    f.SetModified(true);
    EXPECT_TRUE(ShownButton(&f, QStringLiteral("OK"))->isEnabled());
    f.Uebernehmen();
    EXPECT_FALSE(ShownButton(&f, QStringLiteral("Ü&bernehmen"))->isEnabled());

    // No keeps the changes and the month shown
    f.SetModified(true);
    // Drops the entries of the earlier steps, so the empty list after "Nein" proves that neither
    // CancelEdit nor LoadMonat ran.
    f.calls.clear();
    {
        BoxRecorder boxes(QStringLiteral("Nein"));
        ChildNamed<TkvMonatEingabe>(&f, "edMonat")->btnVor->click();
        EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("Änderungen verwerfen!")});
    }
    EXPECT_EQ(f.Monat(), QDate(2016, 5, 1));
    // btnVor belongs to the input, so the input must be back on May as well, not only the form.
    EXPECT_EQ(ChildNamed<TkvMonatEingabe>(&f, "edMonat")->Monat(), QDate(2016, 5, 1));
    EXPECT_TRUE(f.Modified());
    EXPECT_TRUE(f.calls.isEmpty());

    // Yes discards and loads the next month
    f.calls.clear();
    {
        BoxRecorder boxes(QStringLiteral("Ja"));
        ChildNamed<TkvMonatEingabe>(&f, "edMonat")->btnVor->click();
    }
    // The whole list is compared: CancelEdit has to come before LoadMonat, and a PostEdit in
    // between would fail.
    EXPECT_EQ(f.calls, (QStringList{QStringLiteral("CancelEdit"), QStringLiteral("LoadMonat 2016-06-01")}));
    EXPECT_FALSE(f.Modified());

    // the whole-date display shows the first day
    f.SetDatumAnzeige(1);
    EXPECT_EQ(ChildNamed<TkvMonatEingabe>(&f, "edMonat")->Edit->text(), QStringLiteral("01.06.16"));
}

TEST_P(DairyMonthBase, ClosingWithChangesAsksAndRollsBack)
{
    const int d = dairy(62);
    TfmDairyMonthProbe f(db());
    f.SetMolkerei(d);
    ChildNamed<TkvMonatEingabe>(&f, "edMonat")->SetMonat(QDate(2016, 5, 1));
    f.show();
    kv::fb::Statement u(f.database(), f.transaction(), QStringLiteral("update KV_ADRESSE set KURZ='geändert' where ID=:ID"));
    u.param(QStringLiteral("ID")).setInteger(d);
    u.execute();
    f.SetModified(true);
    {
        BoxRecorder boxes(QStringLiteral("Nein"));
        f.close();
        EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("Änderungen verwerfen!")});
    }
    EXPECT_TRUE(f.isVisible());
    {
        BoxRecorder boxes(QStringLiteral("Ja"));
        f.close();
    }
    EXPECT_FALSE(f.isVisible());
    EXPECT_FALSE(f.transaction().active());
    // An inactive transaction could also have been committed; only the stored value tells that the
    // update was undone.
    EXPECT_NE(scalar(QStringLiteral("select KURZ from KV_ADRESSE where ID=%1").arg(d)).toString(), QStringLiteral("geändert"));
}

KV_FB_INSTANTIATE(DairyMonthBase);

} // namespace

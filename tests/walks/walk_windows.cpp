// The windows a laboratory opens most on the smallest screen: each frame inside the work area with
// its buttons, and the user administration's number-like dialog taken with one Return.
#include "walk.h"

#include "foundation/kvWindowMessages.h"
#include "lab/results/ui/fm_ErfUErgebnis.h"
#include "lab/suppliers/ui/fm_InfoLieferant.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/fb/kv_fb_transaction.h"
#include "shell/admin/ui/fm_ErfNutzer.h"

using namespace walk;

namespace {

// Opens one window at a time by a posted window message, catches it in a QPointer, since it may be
// freed once closed, and measures its frame against the screen. Each window is sent away by key
// and waited out through closed() before the next one opens. The fixture adds nothing to WalkTest
// and only gives these tests their own suite name.
class WindowsWalk : public WalkTest {
protected:
};

// Asks FrameInsideScreen again just for its reason and drops the verdict. Callers stream it into
// an EXPECT, which evaluates it only on failure.
std::string frameOf(Walker &w, QWidget *win)
{
    return w.Gui([win] {
        QString why;
        FrameInsideScreen(win, &why);
        return why.toStdString();
    });
}

// A window that still exists but is hidden counts as closed, and so does one that was never
// opened; ask only after the window has been seen.
bool closed(const char *className)
{
    for (QWidget *t : QApplication::topLevelWidgets())
        if (t->inherits(className) && t->isVisible())
            return false;
    return true;
}

TEST_P(WindowsWalk, WindowsFitTheScreenWithTheirFrames)
{
    // The dairy comes first because its ID goes into the supplier's call as %1.
    const int dairy = make(QStringLiteral("select ID from KVP_FIND_APPEND_MOLKEREI(816, 1, 0)"));
    const int member = make(QStringLiteral("select ID from KVP_FIND_APPEND_LIEFMOLK(%1, null, 4711, 1, null, 0)").arg(dairy));
    Run([&](Walker &w) {
        w.Post([] { kvWindowMessages::Call(kvWindowMessages::TEntry::EditUErgebnis); });
        const QPointer<TfmErfUErgebnis> u = w.WaitForWindow<TfmErfUErgebnis>();
        ASSERT_FALSE(u.isNull()) << "U-Ergebnisse opens";
        w.Settle(300);
        w.Shot(QStringLiteral("u_ergebnisse"));
        EXPECT_TRUE(w.Gui([u] { return FrameInsideScreen(u); })) << frameOf(w, u);
        w.Escape();
        // An ASSERT here leaves the whole walk, so the next window is not tried on top of this
        // one.
        ASSERT_TRUE(w.WaitUntil([] { return closed("TfmErfUErgebnis"); }, 3000));

        w.Post([member] { kvWindowMessages::Call(kvWindowMessages::TEntry::InfoLieferant, member, 0); });
        const QPointer<TfmInfoLieferant> info = w.WaitForWindow<TfmInfoLieferant>();
        ASSERT_FALSE(info.isNull()) << "Lieferant - Info opens";
        w.Settle(300);
        w.Shot(QStringLiteral("lieferant_info"));
        EXPECT_TRUE(w.Gui([info] { return FrameInsideScreen(info); })) << frameOf(w, info);
        w.Escape();
        w.WaitUntil([] { return closed("TfmInfoLieferant"); }, 3000);

        // "neuer Nutzer": the signum and one Return
        w.Post([] { kvWindowMessages::Call(kvWindowMessages::TEntry::Nutzer); });
        const QPointer<TfmErfNutzer> users = w.WaitForWindow<TfmErfNutzer>();
        ASSERT_FALSE(users.isNull()) << "the user administration opens";
        EXPECT_TRUE(w.Gui([users] { return FrameInsideScreen(users); })) << frameOf(w, users);
        ASSERT_TRUE(w.Click([users] { return ButtonRect(users, QStringLiteral("neuer Nutzer")); }));
        ASSERT_FALSE(w.WaitForWindow<TfmErfNutzerNeu>(QStringLiteral("neuer Nutzer")).isNull());
        w.Type(QStringLiteral("WLK"));
        w.Return();
        EXPECT_TRUE(w.WaitUntil([] { return closed("TfmErfNutzerNeu"); }, 1000)) << "one Return accepts the signum";
        w.Shot(QStringLiteral("nutzer_neu"));
    });
}

INSTANTIATE_TEST_SUITE_P(Embedded, WindowsWalk, ::testing::Values(kvtest::FbMode::Embedded), kvtest::fbModeName);

} // namespace

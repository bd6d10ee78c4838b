// The walk harness itself: each way a walk could go wrong unseen fails loudly instead. The walks
// that go wrong on purpose are disabled; the harness walk runs each in a walk program of its own
// and reads what it says: a failure naming the cause, no step after it, no crash.
#include "walk_look.h"

#include "support/kv_test.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>
#include <cstdio>
#include <xcb/xcb.h>

using namespace walk;

namespace harness_walk {

class LoudWalk : public WalkTest {};

// Says that the walk got past the step that should have ended it.
void reached(const char *step)
{
    std::printf("walk went on after %s\n", step);
    std::fflush(stdout);
}

// A helper's own check: its assertion returns from the helper only.
void needsTwo(int n) { ASSERT_EQ(n, 2) << "the helper's check"; }

TEST_P(LoudWalk, DISABLED_KeyWithNoWindowToTakeIt)
{
    Run([](Walker &w) {
        w.Key(Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        reached("the key");
    });
}

TEST_P(LoudWalk, DISABLED_HelpersFailedAssertion)
{
    Run([](Walker &w) {
        needsTwo(1);
        w.Settle();
        reached("the helper");
    });
}

TEST_P(LoudWalk, DISABLED_LookUpOfAWindowNotShown)
{
    Run([](Walker &w) {
        const QString text = w.Gui([] { return Need(ShownBox(), "a message box")->text(); });
        reached("the look-up");
    });
}

TEST_P(LoudWalk, DISABLED_WindowOpeningLate)
{
    Run([](Walker &w) {
        const int before = w.Opened();
        // after the watch, stretched at most threefold on a loaded machine, before the next act
        w.Post([] {
            QTimer::singleShot(4000, qApp, [] {
                auto *box = new QMessageBox(QMessageBox::Information, QStringLiteral("spät"), QStringLiteral("spät"));
                box->setAttribute(Qt::WA_DeleteOnClose);
                box->show();
            });
        });
        EXPECT_TRUE(w.NothingOpens(before, QStringLiteral("the post")));
        w.Settle(4000);
        w.Post([] {});
        reached("the late window");
    });
}

TEST_P(LoudWalk, DISABLED_MessageAfterAPause)
{
    Run([](Walker &w) {
        w.Post([] {
            QTimer::singleShot(400, qApp, [] {
                auto *box = new QMessageBox(QMessageBox::Information, QStringLiteral("spät"), QStringLiteral("spät"));
                box->setAttribute(Qt::WA_DeleteOnClose);
                box->show();
            });
        });
        NoMessage(w, "the post");
    });
}

TEST_P(LoudWalk, DISABLED_TextOfABoxNotShown)
{
    Run([](Walker &w) {
        const QString text = BoxText(w);
        reached("the box's text");
    });
}

// A key typed while no window has the keyboard for longer than a moment (a loaded machine's
// window manager gives it back late) goes to the window that takes it, as the window system
// keeps a key until then.
TEST_P(LoudWalk, AKeyWaitsForTheWindowThatTakesTheKeyboard)
{
    WALK_REQUIRE_DISPLAY();
    Run([](Walker &w) {
        const QPointer<QLineEdit> edit = w.Gui([] {
            auto *e = new QLineEdit;
            e->setAttribute(Qt::WA_DeleteOnClose);
            QTimer::singleShot(3000, e, [e] {
                e->show();
                e->activateWindow();
                e->setFocus();
            });
            return e;
        });
        w.Key(Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        EXPECT_EQ(w.Gui([edit] { return edit ? edit->text() : QStringLiteral("<gone>"); }), QStringLiteral("a"));
        w.Gui([edit] {
            if (edit)
                edit->close();
        });
    });
}

// Another X client on the walk's screen; what it took goes back as it leaves.
class OtherClient {
public:
    OtherClient() : c_(xcb_connect(nullptr, nullptr)) {}
    ~OtherClient() { xcb_disconnect(c_); }
    OtherClient(const OtherClient &) = delete;
    OtherClient &operator=(const OtherClient &) = delete;
    bool Connected() const { return !xcb_connection_has_error(c_); }

    // Takes the keyboard into a window of its own that no window manager knows of, as another
    // program may.
    void TakeKeyboard()
    {
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        if (own_ == XCB_NONE) {
            own_ = xcb_generate_id(c_);
            const uint32_t unmanaged = 1;
            xcb_create_window(c_, XCB_COPY_FROM_PARENT, own_, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                              screen->root_visual, XCB_CW_OVERRIDE_REDIRECT, &unmanaged);
            xcb_map_window(c_, own_);
        }
        xcb_set_input_focus(c_, XCB_INPUT_FOCUS_POINTER_ROOT, own_, XCB_CURRENT_TIME);
        sync();
    }
    // Whether the keyboard is still where TakeKeyboard put it.
    bool HasKeyboard()
    {
        xcb_get_input_focus_reply_t *focus = xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr);
        const bool has = focus && own_ != XCB_NONE && focus->focus == own_;
        free(focus);
        return has;
    }
    // Tells the window the keyboard left it while the X input focus stays there.
    void SayKeyboardLeft(xcb_window_t window)
    {
        xcb_focus_out_event_t out = {};
        out.response_type = XCB_FOCUS_OUT;
        out.detail = XCB_NOTIFY_DETAIL_NONLINEAR;
        out.event = window;
        out.mode = XCB_NOTIFY_MODE_NORMAL;
        xcb_send_event(c_, 0, window, XCB_EVENT_MASK_FOCUS_CHANGE, reinterpret_cast<const char *>(&out));
        sync();
    }

private:
    void sync() { free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }
    xcb_connection_t *c_;
    xcb_window_t own_ = XCB_NONE;
};

// A window that lost the keyboard in the middle of a walk gets it back as a person's click gives
// it, and the key typed meanwhile goes into its field.
TEST_P(LoudWalk, AWindowThatLostTheKeyboardTakesTheNextKey)
{
    WALK_REQUIRE_DISPLAY();
    // taken by another program; or seen under load: Qt heard the keyboard leave while the X input
    // focus and the window manager kept it on the window, and no focus event came again
    for (const bool qtOnly : {false, true}) {
        // said by the walk's own checks: a trace holds on its thread only
        const char *how = qtOnly ? "Qt let go while X kept it" : "another program took it";
        Run([qtOnly, how](Walker &w) {
            auto lost = std::make_shared<std::atomic<int>>(0);
            const QPointer<QLineEdit> edit = w.Gui([lost] {
                auto *e = new QLineEdit;
                e->setAttribute(Qt::WA_DeleteOnClose);
                e->setWindowTitle(QStringLiteral("Feld"));
                e->show();
                e->activateWindow();
                // counted on the window thread as Qt hears it
                auto *watch = new QObject(e);
                QObject::connect(qApp, &QApplication::focusChanged, watch, [lost, e](QWidget *old, QWidget *) {
                    if (old == e)
                        ++*lost;
                });
                return e;
            });
            ASSERT_TRUE(w.WaitUntil([edit] { return edit && edit->hasFocus() && QApplication::activeWindow() == edit; }))
                << w.Gui(Walker::KeyboardState).toStdString();
            const xcb_window_t id = w.Gui([edit] { return xcb_window_t(edit->winId()); });
            OtherClient other;
            ASSERT_TRUE(other.Connected()) << how;
            if (qtOnly)
                other.SayKeyboardLeft(id);
            else
                other.TakeKeyboard();
            // Seen under load: the window manager's activation of the window, asked for before it
            // was mapped, came after the keyboard was taken and gave it back before Qt heard it
            // leave; the other program then takes it again, as it would.
            ASSERT_TRUE(w.WaitUntil([lost, qtOnly, &other] {
                if (*lost > 0)
                    return true;
                if (!qtOnly && !other.HasKeyboard())
                    other.TakeKeyboard();
                return false;
            })) << how << ": the keyboard was not lost; " << w.Gui(Walker::KeyboardState).toStdString();
            w.Key(Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
            EXPECT_EQ(w.Gui([edit] { return edit ? edit->text() : QStringLiteral("<gone>"); }), QStringLiteral("a")) << how;
            w.Gui([edit] {
                if (edit)
                    edit->close();
            });
        });
    }
}

INSTANTIATE_TEST_SUITE_P(Embedded, LoudWalk, ::testing::Values(kvtest::FbMode::Embedded), kvtest::fbModeName);

TEST(WalkHarness, EveryWeaknessFailsLoudly)
{
    WALK_REQUIRE_DISPLAY();
    struct Case {
        const char *walk;
        const char *says;
    };
    const Case cases[] = {
        {"DISABLED_KeyWithNoWindowToTakeIt", "found no window with the keyboard"},
        {"DISABLED_HelpersFailedAssertion", "the helper's check"},
        {"DISABLED_LookUpOfAWindowNotShown", "a message box is not shown"},
        {"DISABLED_WindowOpeningLate", "spät opened late, after the post"},
        {"DISABLED_MessageAfterAPause", "the post: a message: spät"},
        {"DISABLED_TextOfABoxNotShown", "a message box is not shown"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.walk);
        QProcess walk;
        walk.setProcessChannelMode(QProcess::MergedChannels);
        kvtest::startTestChild(walk, QStringLiteral("*LoudWalk.%1*").arg(QLatin1String(c.walk)));
        // a key with no window is held as long as the machine's load asks
        ASSERT_TRUE(walk.waitForFinished(int(120000 * Walker::Patience()))) << "the walk program does not end";
        const QString said = QString::fromUtf8(walk.readAll());
        EXPECT_EQ(walk.exitStatus(), QProcess::NormalExit) << "the walk program crashed:\n" << said.toStdString();
        EXPECT_EQ(walk.exitCode(), 1) << "the walk passed:\n" << said.toStdString();
        EXPECT_TRUE(said.contains(QString::fromUtf8(c.says))) << said.toStdString();
        EXPECT_FALSE(said.contains(QStringLiteral("walk went on after"))) << said.toStdString();
    }
}

} // namespace harness_walk

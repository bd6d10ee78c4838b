#pragma once
// Walks: the program's real windows on a real X screen with a window manager, driven only as a
// person drives them. The windows live on the main thread; a walk runs on a thread of its own and
// acts through the main thread's event queue: keys go to the widget that has the focus, clicks to
// whatever window lies at a screen position, and a walk checks only what the screen shows and
// what the database holds. Modal windows need no special care: their loops run the queue too.
#include "support/kv_print.h"
#include "platform/ui/kv_msgdlg.h"
#include "shell_settings/settings_db.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <optional>
#include <memory>
#include <mutex>
#include <ostream>
#include <thread>


namespace walk {

// Raised on the walk's thread when the windows stop answering: the walk ends there.
struct Stuck {
    QString what;
};

// Raised when the walk cannot go on: a look-up found nothing to look at, a key had nowhere to go,
// a check failed fatally (in a helper too). The walk ends there with the failure (`what`, when
// it was not reported already) and its windows are closed as after any walk.
struct Stop {
    QString what;
};

// What a look-up on the window thread found, or the walk stops saying what was not shown: a
// missing window or list fails the walk instead of ending the walk program.
template <class T>
T *Need(T *found, const char *what)
{
    if (!found)
        throw Stop{QStringLiteral("%1 is not shown").arg(QString::fromUtf8(what))};
    return found;
}

// True when the program draws on a real X screen (DISPLAY set, xcb platform).
inline bool OnScreen() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

// True when KV_REQUIRE_DISPLAY=1: no screen is then a failure, not a skip.
inline bool DisplayRequired() { return qEnvironmentVariable("KV_REQUIRE_DISPLAY") == QLatin1String("1"); }

#define WALK_REQUIRE_DISPLAY()                                                                   \
    do {                                                                                         \
        if (!::walk::OnScreen()) {                                                               \
            if (::walk::DisplayRequired())                                                       \
                FAIL() << "no X screen (DISPLAY) for the walks";                                 \
            GTEST_SKIP() << "no X screen: scripts/xserver.sh start, then DISPLAY";             \
        }                                                                                        \
    } while (0)

// The hands and eyes of a walk; every call is made on the walk's thread.
class Walker {
public:
    // Runs `f` on the window thread and returns its result; a window thread that does not take
    // it within the time is stuck.
    // What `f` raises there (a Stop of a look-up) is raised here. After a fatal failure of the
    // walk (a helper's assertion too) every act stops the walk.
    template <class F>
    auto Gui(F f, int timeoutMs = 2 * StateWaitMs) -> decltype(f())
    {
        // one waiting routine for every call: a template of it per call site cost the walks
        // most of their compile time
        using R = decltype(f());
        if constexpr (std::is_void_v<R>) {
            RunOnGui(std::move(f), timeoutMs);
        } else {
            // on the heap: a window thread that answers after the time writes into it
            auto value = std::make_shared<std::optional<R>>();
            RunOnGui([value, f = std::move(f)]() mutable { value->emplace(f()); }, timeoutMs);
            return std::move(**value);
        }
    }
    void RunOnGui(std::function<void()> f, int timeoutMs);

    // Stops the walk when a check failed fatally since it began (a helper's assertion returns
    // only from the helper).
    void CheckGoingOn() const
    {
        if (fatal_ && *fatal_)
            throw Stop{};
    }

    // Queues `f` on the window thread without waiting (it may open a modal window).
    void Post(std::function<void()> f)
    {
        CheckGoingOn();
        checkQuiet();
        QMetaObject::invokeMethod(qApp, std::move(f), Qt::QueuedConnection);
    }

    // ---- windows that must not open ----
    // The number of windows shown so far (message boxes, dialogs, drop-down lists and menus;
    // however briefly): a mark to check against.
    int Opened() { return Gui([] { return int(ShownWindows().size()); }); }
    // The windows shown since the mark, "" when none.
    QString OpenedSince(int mark)
    {
        return Gui([mark] { return QStringList(ShownWindows().mid(mark)).join(QStringLiteral("; ")); });
    }
    // Whether no window opens in answer to what the walk did since the mark: watched until the
    // windows were quiet for `quietMs`, and on until the walk's next act, which fails when one
    // opened meanwhile (a late window is not passed unseen). `opened` names what did open.
    bool NothingOpens(int mark, const QString &after, QString *opened = nullptr, int quietMs = 1000)
    {
        // a loaded machine shows a window later; the watch is stretched with it, up to threefold
        const qint64 quiet = qint64(quietMs * std::min(Patience(), 3.0));
        QElapsedTimer t;
        t.start();
        QString seen;
        while (t.elapsed() < quiet && (seen = OpenedSince(mark)).isEmpty()) {
            Settle(25);
        }
        if (opened)
            *opened = seen;
        if (seen.isEmpty())
            quiet_ = {Opened(), after};
        return seen.isEmpty();
    }

    // The titles (a message box: its text) of the windows shown in the walk, in order; kept by
    // the walk's recorder on the window thread.
    static QStringList &ShownWindows()
    {
        static QStringList shown;
        return shown;
    }

    // What the windows do in answer to the last act is done, as a person waits to see it: a
    // moment's look, then until the windows hold still (Calm).
    void Settle(int ms = 40)
    {
        Gui([] {});
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        Calm();
    }

    // Waits until the windows hold still, as a loaded machine needs: between two looks the same
    // window active, the same widget with the focus, no window opened or closed, and a window with
    // the keyboard wherever one is shown (the keyboard watch gives it back when the window
    // manager does not). Returns after the keyboard's patience regardless: what follows checks.
    void Calm();

    // Waits until `shown` holds (asked on the window thread): the state the walk expects next,
    // waited for as long as a loaded machine needs, at least StateWaitMs stretched by the load
    // (a load that just began is not in the load average yet); false after that. A wait that
    // succeeds costs nothing more, so `timeoutMs` only ever lengthens it.
    bool WaitUntil(const std::function<bool()> &shown, int timeoutMs = StateWaitMs)
    {
        return waitFor(shown, qint64(std::max(timeoutMs, StateWaitMs) * Patience()));
    }

    // Whether `shown` comes within a short look, stretched by the load: for what may well not
    // come (a question asked only sometimes, a window some entries do not open), where a long
    // wait would hold up every walk that passes.
    bool Probe(const std::function<bool()> &shown, int timeoutMs)
    {
        return waitFor(shown, qint64(timeoutMs * Patience()));
    }

    // The least time a walk waits for a state it expects, on an idle machine.
    static constexpr int StateWaitMs = 30000;

    // The active window once it is of class T and shows the title (empty: any title).
    // (Guarded: a window the walk closes is gone.)
    template <class T = QWidget>
    QPointer<T> WaitForWindow(const QString &title = QString(), int timeoutMs = StateWaitMs)
    {
        QPointer<T> found;
        WaitUntil([&] {
            T *w = qobject_cast<T *>(QApplication::activeWindow());
            found = w;
            return w && w->isVisible() && (title.isEmpty() || w->windowTitle() == title);
        }, timeoutMs);
        return found;
    }

    // False while a shown message box does not take keys yet (it drops keys typed before it could be read).
    static bool BoxTakesKeys()
    {
        QWidget *box = QApplication::activeModalWidget();
        const QVariant takes = box ? box->property(kvui::TakesKeysProperty) : QVariant();
        return !takes.isValid() || takes.toBool();
    }

    // One key of the walk's hands.
    struct TypedKey {
        int key;
        Qt::KeyboardModifiers mods;
        QString text;
    };
    enum class KeyWay {
        ToFocus,             // to the widget with the focus, once a message box reads keys
        TypedOn,             // the same, not waiting for a box to read them
        ThroughWindowSystem, // to the window with the keyboard, its shortcuts first
    };
    // Gives one key to what has the keyboard now, as the window system does (on the window thread).
    static void deliver(const TypedKey &k, KeyWay way);

    // How long a person waits for a window to take the keyboard on an idle machine (after a box
    // closes, the window manager gives it back a moment later); on a loaded one Patience() times it.
    static constexpr int KeyboardWaitMs = 10000;
    // How long a window that is shown may lack the keyboard before the person at the screen
    // clicks it (the window manager did not give it back), on an idle machine.
    static constexpr int KeyboardBackMs = 2000;

    // What holds the keyboard now, as Qt and as the window system have it (the window manager's
    // active window, the X input focus): for a failure's message (on the window thread).
    static QString KeyboardState();

    // How many times longer than on an idle machine a person waits now: the load per processor,
    // at least 1 and at most 10 (a window that never comes fails the walk within that).
    static double Patience();

    // One key with its text, to the widget that has the focus when the key arrives (an open
    // pop-up, a menu, has the keyboard first; else the active window). It waits for a window with
    // the keyboard and a message box that reads keys, as a person waits; a key that found none is
    // given again once one is there. None within the patience stops the walk.
    void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString &text = QString())
    {
        typeKeys({{key, mods, text}}, KeyWay::ToFocus);
        Settle(15);
    }

    // Keys typed on without looking at the screen (a tab as "\t", a return as "\r"): queued at
    // once as a fast typist's keys reach the program, each to what has the focus when it comes
    // in, whatever opened meanwhile (a message box that drops them too). A key that finds no
    // window with the keyboard waits for one, and those after it wait behind it.
    void TypeAhead(const QString &text)
    {
        QList<TypedKey> keys;
        for (const QChar c : text) {
            int key = c.toUpper().unicode();
            Qt::KeyboardModifiers mods = c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier;
            if (c == u' ')
                key = Qt::Key_Space;
            else if (c == u'\t')
                key = Qt::Key_Tab;
            else if (c == u'\r')
                key = Qt::Key_Return;
            keys.append({key, mods, QString(c)});
        }
        typeKeys(keys, KeyWay::TypedOn);
        Settle(15);
    }

    // One key as the keyboard sends it, through the window system to the window that has the
    // keyboard (an open pop-up first): the window's shortcuts and the mnemonics of its menus and
    // buttons see it before the widget with the focus. It waits for that window as Key does.
    void Press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString &text = QString())
    {
        typeKeys({{key, mods, text}}, KeyWay::ThroughWindowSystem);
        Settle(20);
    }
    // Alt and a letter, with the letter's text as the X keyboard sends it: a menu of the menu bar
    // opens, a button or tab it marks is pressed.
    void Alt(char letter)
    {
        const QChar c = QChar::fromLatin1(letter).toLower();
        Press(Qt::Key_A + (c.toUpper().unicode() - 'A'), Qt::AltModifier, QString(c));
        // a button named so is pressed a moment later, drawn pressed first
        Settle(250);
    }
    void Return() { Key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")); }
    void Tab() { Key(Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t")); }
    void Escape() { Key(Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b")); }

    // Types the text key by key.
    void Type(const QString &text)
    {
        for (const QChar c : text) {
            int key = c.toUpper().unicode();
            Qt::KeyboardModifiers mods = c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier;
            if (c == u' ')
                key = Qt::Key_Space;
            Key(key, mods, QString(c));
        }
    }

    // A click of the left button at a screen position, to the window the screen shows there
    // (once the window system shows one there: a window mapped late on a loaded machine).
    void ClickAt(QPoint global, bool doubleClick = false)
    {
        checkQuiet();
        waitFor([global] { return QApplication::widgetAt(global) != nullptr; }, qint64(StateWaitMs * Patience()));
        const bool hit = Gui([global, doubleClick] {
            QWidget *w = QApplication::widgetAt(global);
            if (!w)
                return false;
            QWidget *top = w->window();
            QWindow *win = top->windowHandle();
            if (!win)
                return false;
            const QPointF local = win->mapFromGlobal(QPointF(global));
            // queued: a click that opens a modal window must not hold the walk
            QPointer<QWindow> target(win);
            QMetaObject::invokeMethod(qApp, [target, local, global, doubleClick] {
                auto send = [&](QEvent::Type type, Qt::MouseButtons buttons) {
                    if (!target)
                        return;
                    QMouseEvent e(type, local, local, QPointF(global), Qt::LeftButton, buttons, Qt::NoModifier);
                    QGuiApplication::sendEvent(target, &e);
                };
                send(QEvent::MouseButtonPress, Qt::LeftButton);
                send(QEvent::MouseButtonRelease, Qt::NoButton);
                if (doubleClick) {
                    send(QEvent::MouseButtonDblClick, Qt::LeftButton);
                    send(QEvent::MouseButtonRelease, Qt::NoButton);
                }
            }, Qt::QueuedConnection);
            return true;
        });
        if (!hit)
            throw Stuck{QStringLiteral("nothing is shown at %1,%2").arg(global.x()).arg(global.y())};
        Settle();
    }

    // A click of the right button at a screen position: what is shown there opens its context
    // menu, as the window system asks for it on the press.
    void ContextClickAt(QPoint global)
    {
        checkQuiet();
        waitFor([global] { return QApplication::widgetAt(global) != nullptr; }, qint64(StateWaitMs * Patience()));
        const bool hit = Gui([global] {
            QWidget *w = QApplication::widgetAt(global);
            QWindow *win = w ? w->window()->windowHandle() : nullptr;
            if (!win)
                return false;
            const QPointF local = win->mapFromGlobal(QPointF(global));
            QPointer<QWindow> target(win);
            // queued: the menu runs its own loop until an entry is clicked
            QMetaObject::invokeMethod(qApp, [target, local, global] {
                for (auto [type, buttons] : {std::pair{QEvent::MouseButtonPress, Qt::MouseButtons(Qt::RightButton)},
                                             std::pair{QEvent::MouseButtonRelease, Qt::MouseButtons(Qt::NoButton)}}) {
                    if (!target)
                        return;
                    QMouseEvent e(type, local, local, QPointF(global), Qt::RightButton, buttons, Qt::NoModifier);
                    QGuiApplication::sendEvent(target, &e);
                }
            }, Qt::QueuedConnection);
            return true;
        });
        if (!hit)
            throw Stuck{QStringLiteral("nothing is shown at %1,%2").arg(global.x()).arg(global.y())};
        Settle();
    }

    // Clicks the middle of what `where` finds on the window thread (a global rectangle, empty
    // when it is not shown).
    // A place found empty is not waited for (a tab scrolled out of sight); one found is clicked
    // where it is once the screen shows a window there (placed late, it moved meanwhile).
    bool Click(const std::function<QRect()> &where, bool doubleClick = false)
    {
        QRect r = Gui(where);
        if (r.isEmpty())
            return false;
        waitFor([&r, where] {
            r = where();
            return r.isEmpty() || QApplication::widgetAt(r.center()) != nullptr;
        }, qint64(StateWaitMs * Patience()));
        if (r.isEmpty())
            return false;
        ClickAt(r.center(), doubleClick);
        return true;
    }

    // The screen as it is painted now, kept under KV_UI_SHOTS as <name>.png.
    void Shot(const QString &name)
    {
        const QImage img = Gui([] {
            QScreen *s = QGuiApplication::primaryScreen();
            return s ? s->grabWindow(0).toImage() : QImage();
        });
        EXPECT_FALSE(img.isNull());
        if (const QString dir = qEnvironmentVariable("KV_UI_SHOTS"); !dir.isEmpty() && !img.isNull()) {
            QDir().mkpath(dir);
            img.save(dir + QStringLiteral("/walk_") + name + QStringLiteral(".png"));
        }
    }

private:
    friend class WalkTest;
    bool waitFor(const std::function<bool()> &shown, qint64 limitMs)
    {
        QElapsedTimer t;
        t.start();
        for (;;) {
            if (Gui(shown))
                return true;
            if (t.elapsed() > limitMs)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
        }
    }
    // What has the keyboard now, as the window system gives a key: an open pop-up first, then
    // the focus widget, then the active window; none between two windows.
    static QWidget *keyboardTarget()
    {
        QWidget *w = QApplication::focusWidget();
        if (QWidget *popup = QApplication::activePopupWidget(); popup && !(w && popup->isAncestorOf(w)))
            w = popup;
        return w ? w : QApplication::activeWindow();
    }
    // Gives the keys in their order, each once a window has the keyboard; returns once each went
    // in (a key opening a modal window counts once it is given), or stops the walk.
    void typeKeys(const QList<TypedKey> &keys, KeyWay way);
    // A window shown after NothingOpens said none did fails the walk's next act.
    void checkQuiet()
    {
        if (quiet_.after.isEmpty())
            return;
        const auto [mark, after] = quiet_;
        quiet_ = {};
        if (const QString late = OpenedSince(mark); !late.isEmpty())
            throw Stop{QStringLiteral("%1 opened late, after %2").arg(late, after)};
    }
    struct Quiet {
        int mark = 0;
        QString after;
    };
    Quiet quiet_;
    // set by the walk when a check failed fatally
    const std::atomic<bool> *fatal_ = nullptr;
};

// ---- what a person sees: positions of shown things, on the window thread -------------------

inline QRect GlobalRect(const QWidget *w, QRect local)
{
    return QRect(w->mapToGlobal(local.topLeft()), local.size());
}

// The window's outer frame, title bar and border included, as the window manager has it now.
// QWidget::frameGeometry keeps the frame read at the window's last move or resize: where the
// window manager sets the frame's extents after that (a dialog placed where it asked, on a loaded
// machine), it stays the bare window for good. The window's handle reads the extents again when
// they change.
inline QRect Frame(const QWidget *w)
{
    const QWindow *h = w->windowHandle();
    return h && h->handle() ? w->geometry().marginsAdded(h->frameMargins()) : w->frameGeometry();
}

// Whether the screen shows what the widget paints now (a window that stopped painting still
// shows its old picture, or another window's, there).
inline bool Painted(QWidget *w, double share = 0.99)
{
    if (!w || !w->isVisible())
        return false;
    const QImage own = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QPoint at = w->mapToGlobal(QPoint(0, 0));
    QScreen *s = w->screen();
    const QImage shown = s ? s->grabWindow(0, at.x(), at.y(), w->width(), w->height()).toImage().convertToFormat(QImage::Format_RGB32)
                           : QImage();
    if (own.size() != shown.size() || own.isNull())
        return false;
    qint64 same = 0;
    for (int y = 0; y < own.height(); ++y) {
        const auto *a = reinterpret_cast<const QRgb *>(own.constScanLine(y));
        const auto *b = reinterpret_cast<const QRgb *>(shown.constScanLine(y));
        for (int x = 0; x < own.width(); ++x)
            same += a[x] == b[x];
    }
    return same >= share * own.width() * own.height();
}

// A visible, enabled button of the window by its caption (mnemonic marks ignored).
inline QAbstractButton *ButtonOf(QWidget *window, const QString &caption)
{
    if (!window)
        return nullptr;
    for (QAbstractButton *b : window->findChildren<QAbstractButton *>()) {
        QString t = b->text();
        t.remove(QLatin1Char('&'));
        if (t == caption && b->isVisible() && b->window() == window)
            return b;
    }
    return nullptr;
}

inline QRect ButtonRect(QWidget *window, const QString &caption)
{
    QAbstractButton *b = ButtonOf(window, caption);
    return b && b->isEnabled() ? GlobalRect(b, b->rect()) : QRect();
}

// The shown, enabled entry of the open pop-up menu with the caption (mnemonic marks ignored);
// empty while no menu is open or the entry is not there.
inline QRect MenuEntryRect(const QString &caption)
{
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    if (!menu || !menu->isVisible())
        return {};
    for (QAction *a : menu->actions()) {
        QString t = a->text();
        t.remove(QLatin1Char('&'));
        const QRect r = menu->actionGeometry(a);
        if (t == caption && a->isVisible() && a->isEnabled() && !r.isEmpty())
            return GlobalRect(menu, r);
    }
    return {};
}

// The window's outer frame (title bar and border included) lies inside the screen's work area.
inline bool FrameInsideScreen(QWidget *w, QString *why = nullptr)
{
    if (!w)
        return false;
    const QRect frame = Frame(w);
    const QScreen *s = w->screen();
    const QRect area = s ? s->availableGeometry() : QRect();
    if (area.contains(frame))
        return true;
    if (why)
        *why = QStringLiteral("%1 frame %2,%3 %4×%5 outside %6×%7")
                   .arg(w->windowTitle())
                   .arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())
                   .arg(area.width()).arg(area.height());
    return false;
}

// ---- the fixture ----------------------------------------------------------------------------

// A seeded product database opened as the program opens it, the program's message boxes and
// wait form, every window's entry routine; a walk's script runs beside the windows.
class WalkTest : public kvtest::SettingsTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // What a reorganisation writes into a working database: standard lists, key groups and keys.
    void Reorganise();
    // Runs the script on its own thread while the window thread serves the windows; afterwards
    // every window the script left open is closed.
    void Run(const std::function<void(Walker &)> &script);
};

} // namespace walk

#include "walk.h"

#include "apps/entries/kvAllEntries.h"
#include "database/dm/ui/dm_DB_ui.h"
#include "database/product/kvIndexStatistics.h"
#include "database/product/kvInitialData.h"
#include "database/data/hvs_dbtools.h"
#include "foundation/kvWindowMessages.h"
#include "foundation/ui/hvs_dbtoolsForm.h"
#include "platform/core/kv_services.h"
#include "platform/ui/kv_progressdlg.h"
#include "printing/lists/dm_Liste.h"

#include <QDialog>
#include <QEventLoop>
#include <QFile>
#include <QMessageBox>
#include <QTimer>
#include <QtGui/qguiapplication_platform.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

// Qt's own test keyboard goes in through this.
Q_GUI_EXPORT void qt_handleKeyEvent(QWindow *w, QEvent::Type t, int k, Qt::KeyboardModifiers mods, const QString &text = QString(),
                                    bool autorep = false, ushort count = 1);

namespace walk {

namespace {

// Hears every fatal failure while a walk runs, on any thread: the walk's next act stops it.
class FatalListener : public testing::EmptyTestEventListener {
public:
    explicit FatalListener(std::atomic<bool> &fatal) : fatal_(fatal) {}
    void OnTestPartResult(const testing::TestPartResult &result) override
    {
        if (result.fatally_failed())
            fatal_ = true;
    }

private:
    std::atomic<bool> &fatal_;
};

// The windows shown or made active in the walk, the latest last: the window manager's focus order.
QList<QPointer<QWidget>> &recentWindows()
{
    static QList<QPointer<QWidget>> recent;
    return recent;
}

// Whether the window is one that takes the keyboard once shown (not a pop-up or tool tip).
bool takesKeyboard(const QWidget *w)
{
    if (!w || !w->isWindow() || !w->isVisible() || w->isMinimized() || w->testAttribute(Qt::WA_ShowWithoutActivating) ||
        (w->windowFlags() & (Qt::WindowDoesNotAcceptFocus | Qt::X11BypassWindowManagerHint)))
        return false;
    const Qt::WindowType type = w->windowType();
    return type == Qt::Window || type == Qt::Dialog || type == Qt::Tool;
}

// The window a person types into: the modal window on top, else the one shown or active last.
QWidget *keyboardWindow()
{
    if (QWidget *m = QApplication::activeModalWidget(); takesKeyboard(m))
        return m;
    const auto &recent = recentWindows();
    for (auto it = recent.crbegin(); it != recent.crend(); ++it)
        if (takesKeyboard(*it))
            return *it;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (takesKeyboard(w))
            return w;
    return nullptr;
}

// A window is shown that should have the keyboard, and none has it.
bool keyboardLost()
{
    return !QApplication::activeWindow() && !QApplication::activePopupWidget() && keyboardWindow();
}

xcb_connection_t *xConnection()
{
    auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    xcb_intern_atom_reply_t *r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(r);
    return a;
}

// An X window as a person would name it: one of ours by its title, another by its name.
QString xWindowName(xcb_connection_t *c, xcb_window_t id)
{
    if (id == XCB_NONE)
        return QStringLiteral("none");
    if (id == XCB_INPUT_FOCUS_POINTER_ROOT)
        return QStringLiteral("pointer root");
    for (QWindow *w : QGuiApplication::allWindows())
        if (w->handle() && w->winId() == id)
            return QStringLiteral("ours \"%1\"%2").arg(w->title(), w->isVisible() ? QString() : QStringLiteral(" (hidden)"));
    QString name = QStringLiteral("0x%1").arg(id, 0, 16);
    xcb_get_property_reply_t *r =
        xcb_get_property_reply(c, xcb_get_property(c, 0, id, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr);
    if (r && xcb_get_property_value_length(r) > 0)
        name += QStringLiteral(" \"%1\"").arg(QString::fromUtf8(static_cast<const char *>(xcb_get_property_value(r)),
                                                                 xcb_get_property_value_length(r)));
    free(r);
    if (id == xcb_setup_roots_iterator(xcb_get_setup(c)).data->root)
        name += QStringLiteral(" (root)");
    return name;
}

// What a person does when the window is left without the keyboard: clicks it (asks the window
// manager to activate it as a task bar does). Seen under load: the X input focus and the window
// manager's active window are the window's, but Qt let it go (its deferred focus-out outran the
// focus-in) and no focus event comes again; the keyboard is then taken away and given back, so
// that the window hears it come in.
void clickToActivate(QWidget *win, int attempt)
{
    xcb_connection_t *c = xConnection();
    if (!c || !win)
        return;
    const xcb_window_t id = xcb_window_t(win->winId());
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_get_input_focus_reply_t *focus = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    const bool hasIt = focus && focus->focus == id;
    free(focus);
    if (hasIt || attempt > 0)
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, root, XCB_CURRENT_TIME);
    xcb_client_message_event_t e = {};
    e.response_type = XCB_CLIENT_MESSAGE;
    e.format = 32;
    e.window = id;
    e.type = atom(c, "_NET_ACTIVE_WINDOW");
    e.data.data32[0] = 2; // a person's request, not the program's
    e.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char *>(&e));
    if (hasIt || attempt > 0)
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, id, XCB_CURRENT_TIME);
    xcb_flush(c);
}

// The person at the screen, on the window thread while a walk runs: a shown window left without
// the keyboard for longer than the window manager needs on this machine is clicked, and what the
// window system said then is written down.
class KeyboardWatch : public QObject {
public:
    KeyboardWatch()
    {
        connect(&tick_, &QTimer::timeout, this, &KeyboardWatch::check);
        tick_.start(50);
    }

private:
    void check()
    {
        if (!keyboardLost()) {
            lost_.invalidate();
            tries_ = 0;
            return;
        }
        if (!lost_.isValid()) {
            lost_.start();
            return;
        }
        if (lost_.elapsed() < qint64(Walker::KeyboardBackMs * Walker::Patience()) * (tries_ + 1))
            return;
        QWidget *win = keyboardWindow();
        std::fprintf(stderr, "walk: no window took the keyboard for %lld ms, \"%s\" clicked; %s\n", lost_.elapsed(),
                     qPrintable(win->windowTitle()), qPrintable(Walker::KeyboardState()));
        std::fflush(stderr);
        clickToActivate(win, tries_++);
    }
    QTimer tick_;
    QElapsedTimer lost_;
    int tries_ = 0;
};

// Writes down every window shown while a walk runs (not tool tips), before anyone can close it.
class WindowRecorder : public QObject {
public:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if ((e->type() == QEvent::Show || e->type() == QEvent::WindowActivate) && o->isWidgetType()
            && static_cast<QWidget *>(o)->isWindow()) {
            QPointer<QWidget> w(static_cast<QWidget *>(o));
            recentWindows().removeAll(w);
            recentWindows().removeAll(nullptr);
            recentWindows().append(w);
        }
        if (e->type() == QEvent::Show && o->isWidgetType()) {
            auto *w = static_cast<QWidget *>(o);
            if (w->isWindow() && w->windowType() != Qt::ToolTip) {
                QString name = w->windowTitle();
                if (auto *box = qobject_cast<QMessageBox *>(w))
                    name = box->text();
                if (name.isEmpty())
                    name = QString::fromLatin1(w->metaObject()->className());
                Walker::ShownWindows() << name;
            }
        }
        return false;
    }
};

} // namespace

void WalkTest::SetUp()
{
    WALK_REQUIRE_DISPLAY();
    KV_SET_UP_BASE(SettingsTest);
    // the program's own message boxes and wait form, not the recorders of the window tests
    dm_DB_ui::InstallMessageBoxes();
    kv::Services().ShowError = kvui::WindowServices().ShowError;
    hvs_dbtools::InstallWaitForm();
    kvAllEntries::RegisterAll();
}

void WalkTest::Reorganise()
{
    // the start's refresh of grown index statistics runs on in the background a while on a loaded
    // machine; a second refresh of the same index beside it ends in a deadlock
    if (const kvIndexStatistics::TBackgroundRefresh *start = kvIndexStatistics::Background(dm_->db))
        start->Wait();
    const kvInitialData::StepFailures r = kvInitialData::RunReorganisation(other_->db, 0);
    // the print layouts are installed with the program, not beside the test
    for (const QString &f : r.failures)
        EXPECT_TRUE(f.startsWith(QStringLiteral("Layoutdateien:"))) << f.toStdString();
}

// The waiting of Gui, once for all its call sites.
void Walker::RunOnGui(std::function<void()> f, int timeoutMs)
{
    CheckGoingOn();
    struct Slot {
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
        std::exception_ptr error;
    };
    auto slot = std::make_shared<Slot>();
    QMetaObject::invokeMethod(qApp, [slot, f = std::move(f)] {
        try {
            f();
        } catch (...) {
            slot->error = std::current_exception();
        }
        std::lock_guard<std::mutex> l(slot->m);
        slot->done = true;
        slot->cv.notify_all();
    }, Qt::QueuedConnection);
    // a loaded machine answers later
    const qint64 limitMs = qint64(timeoutMs * Patience());
    std::unique_lock<std::mutex> l(slot->m);
    if (!slot->cv.wait_for(l, std::chrono::milliseconds(limitMs), [&] { return slot->done; }))
        throw Stuck{QStringLiteral("the windows did not answer for %1 ms").arg(limitMs)};
    if (slot->error)
        std::rethrow_exception(slot->error);
}

QString Walker::KeyboardState()
{
    const auto title = [](const QWidget *w) {
        if (!w)
            return QStringLiteral("none");
        const auto *box = qobject_cast<const QMessageBox *>(w);
        return QStringLiteral("\"%1\"").arg(box ? box->text().left(40) : w->windowTitle());
    };
    QWidget *f = QApplication::focusWidget();
    QStringList shown;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (takesKeyboard(w))
            shown << title(w);
    QString said = QStringLiteral("active window %1, focus %2, modal %3, pop-up %4, shown %5")
                       .arg(title(QApplication::activeWindow()),
                            f ? QStringLiteral("%1 %2").arg(QString::fromLatin1(f->metaObject()->className()), f->objectName())
                              : QStringLiteral("none"),
                            title(QApplication::activeModalWidget()), title(QApplication::activePopupWidget()),
                            shown.join(QStringLiteral(", ")));
    if (xcb_connection_t *c = xConnection()) {
        xcb_get_input_focus_reply_t *focus = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        xcb_get_property_reply_t *active =
            xcb_get_property_reply(c, xcb_get_property(c, 0, root, atom(c, "_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 0, 1), nullptr);
        const xcb_window_t activeId = active && xcb_get_property_value_length(active) >= 4
                                          ? *static_cast<const xcb_window_t *>(xcb_get_property_value(active))
                                          : XCB_NONE;
        said += QStringLiteral("; X: input focus %1, window manager's active window %2")
                    .arg(focus ? xWindowName(c, focus->focus) : QStringLiteral("?"), xWindowName(c, activeId));
        free(focus);
        free(active);
    }
    return said;
}

void Walker::Calm()
{
    // between two looks: "" while a shown window lacks the keyboard
    const auto still = [] {
        if (keyboardLost())
            return QString();
        const auto at = [](const void *p) { return QString::number(quintptr(p), 16); };
        return QStringList{at(QApplication::activeWindow()), at(QApplication::focusWidget()), at(QApplication::activeModalWidget()),
                           at(QApplication::activePopupWidget()), QString::number(ShownWindows().size())}
            .join(u' ');
    };
    const qint64 limit = qint64(KeyboardWaitMs * Patience());
    QElapsedTimer t;
    t.start();
    QString before = Gui(still);
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
        const QString now = Gui(still);
        if (!now.isEmpty() && now == before)
            return;
        if (t.elapsed() > limit)
            return;
        before = now;
    }
}

double Walker::Patience()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    const double load = f.open(QIODevice::ReadOnly) ? f.readLine().split(' ').value(0).toDouble() : 0.0;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return std::clamp(load / cores, 1.0, 10.0);
}

namespace {

// The keys of the walks take their turns on the window thread in the order the walk typed them.
std::atomic<int> g_keysTyped{0};
int g_keyTurn = 0; // the window thread's

struct KeyOnItsWay {
    Walker::TypedKey key;
    Walker::KeyWay way;
    int turn;
    qint64 limitMs;
    // 0 on its way, 1 given, 2 dropped
    std::shared_ptr<std::atomic<int>> state;
    // set when a key before it in its row was dropped, or the walk stopped waiting for them
    std::shared_ptr<std::atomic<bool>> rowDropped;
    QElapsedTimer waiting = {};
};

// Whether a window has the keyboard for the key now, as the window system has it.
bool keyboardReady(Walker::KeyWay way)
{
    const bool boxReads = way == Walker::KeyWay::TypedOn || Walker::BoxTakesKeys();
    if (way == Walker::KeyWay::ThroughWindowSystem)
        return (QGuiApplication::focusWindow() != nullptr || QApplication::activePopupWidget() != nullptr) && boxReads;
    return (QApplication::focusWidget() != nullptr || QApplication::activePopupWidget() != nullptr || QApplication::activeWindow() != nullptr)
           && boxReads;
}

// On the window thread: gives the key on its turn once a window has the keyboard; until then it
// is held, as the window system holds it, and dropped after the patience.
void giveInTurn(KeyOnItsWay k)
{
    if (k.turn != g_keyTurn) {
        QTimer::singleShot(10, qApp, [k] { giveInTurn(k); });
        return;
    }
    if (!k.waiting.isValid())
        k.waiting.start();
    const bool dropped = *k.rowDropped;
    if (!dropped && !keyboardReady(k.way) && k.waiting.elapsed() < k.limitMs) {
        QTimer::singleShot(20, qApp, [k] { giveInTurn(k); });
        return;
    }
    ++g_keyTurn;
    // said before the key goes in: a key that opens a modal window returns only once it closes
    if (dropped || !keyboardReady(k.way)) {
        *k.rowDropped = true;
        *k.state = 2;
        return;
    }
    *k.state = 1;
    Walker::deliver(k.key, k.way);
}

} // namespace

void Walker::deliver(const TypedKey &k, KeyWay way)
{
    if (way == KeyWay::ThroughWindowSystem) {
        QWidget *popup = QApplication::activePopupWidget();
        QPointer<QWindow> target(popup ? popup->windowHandle() : QGuiApplication::focusWindow());
        if (target)
            ::qt_handleKeyEvent(target, QEvent::KeyPress, k.key, k.mods, k.text);
        if (target)
            ::qt_handleKeyEvent(target, QEvent::KeyRelease, k.key, k.mods, k.text);
        return;
    }
    QPointer<QWidget> target(keyboardTarget());
    if (!target)
        return;
    // the widget may claim the key before the window's shortcuts (a field its letters)
    QKeyEvent over(QEvent::ShortcutOverride, k.key, k.mods, k.text);
    QApplication::sendEvent(target, &over);
    if (target) {
        QKeyEvent press(QEvent::KeyPress, k.key, k.mods, k.text);
        QApplication::sendEvent(target, &press);
    }
    if (target) {
        QKeyEvent release(QEvent::KeyRelease, k.key, k.mods, k.text);
        QApplication::sendEvent(target, &release);
    }
}

void Walker::typeKeys(const QList<TypedKey> &keys, KeyWay way)
{
    const qint64 limitMs = qint64(KeyboardWaitMs * Patience());
    auto rowDropped = std::make_shared<std::atomic<bool>>(false);
    std::vector<std::shared_ptr<std::atomic<int>>> states;
    for (const TypedKey &k : keys) {
        auto state = std::make_shared<std::atomic<int>>(0);
        states.push_back(state);
        KeyOnItsWay on{k, way, g_keysTyped++, limitMs, state, rowDropped};
        Post([on] { giveInTurn(on); });
    }
    // the walk waits until each key went in or was dropped; should it stop meanwhile, the keys
    // still on their way go nowhere
    struct DropRest {
        std::shared_ptr<std::atomic<bool>> row;
        ~DropRest() { *row = true; }
    } dropRest{rowDropped};
    QElapsedTimer alive;
    alive.start();
    for (const auto &state : states) {
        while (*state == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (alive.elapsed() > 500) {
                // a window thread that stopped answering is stuck, not waiting for the keyboard
                Gui([] {});
                alive.restart();
            }
        }
    }
    for (qsizetype i = 0; i < keys.size(); ++i) {
        if (*states[size_t(i)] == 1)
            continue;
        const TypedKey &k = keys[i];
        throw Stop{QStringLiteral("the key %1 %2 found no window with the keyboard in %3 s; %4")
                       .arg(k.key, 0, 16)
                       .arg(k.text)
                       .arg(limitMs / 1000)
                       .arg(Gui(KeyboardState))};
    }
}

void WalkTest::TearDown()
{
    // the list module lives on the database it first served; the program frees it as its main
    // window closes, a walk as its database goes
    dm_Liste::FreeListeModule();
    // so does "Lieferant - Info", kept hidden for the next call: the next walk's database is another
    kvWindowMessages::Call(kvWindowMessages::TEntry::FreeInfoLieferant);
    kvWindowMessages::UnregisterAll();
    kv::Services().WaitForm = nullptr;
    SettingsTest::TearDown();
}

void WalkTest::Run(const std::function<void(Walker &)> &script)
{
    std::atomic<bool> finished{false};
    std::atomic<bool> fatal{false};
    testing::TestEventListeners &listeners = testing::UnitTest::GetInstance()->listeners();
    auto *listener = new FatalListener(fatal);
    listeners.Append(listener);
    Walker::ShownWindows().clear();
    recentWindows().clear();
    WindowRecorder recorder;
    qApp->installEventFilter(&recorder);
    KeyboardWatch person;
    std::thread walker([&] {
        Walker w;
        w.fatal_ = &fatal;
        try {
            script(w);
        } catch (const Stop &s) {
            // a fatal failure that stopped it is reported already
            if (!s.what.isEmpty())
                ADD_FAILURE() << s.what.toStdString();
        } catch (const Stuck &s) {
            ADD_FAILURE() << s.what.toStdString();
            // windows that answer nothing cannot be closed either: the walk program ends here
            std::fprintf(stderr, "walk stuck: %s\n", qPrintable(s.what));
            std::fflush(stderr);
            std::_Exit(1);
        }
        finished = true;
    });
    // serve the windows until the script is done, then close what it left open (a question on
    // the way out is answered by its Escape button)
    QEventLoop loop;
    QTimer tick;
    int closing = 0;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (!finished)
            return;
        QList<QWidget *> open;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible())
                open << w;
        if (open.isEmpty() || ++closing > 500) {
            loop.quit();
            return;
        }
        // past the windows' own questions: what the walk left is thrown away
        QWidget *w = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : open.first();
        if (auto *d = qobject_cast<QDialog *>(w))
            QTimer::singleShot(0, d, [d] { d->QDialog::done(QDialog::Rejected); });
        else
            QTimer::singleShot(0, w, [w] { w->close(); });
    });
    tick.start(20);
    loop.exec();
    walker.join();
    qApp->removeEventFilter(&recorder);
    delete listeners.Release(listener);
}

} // namespace walk

#pragma once
// Driving windows from GUI tests: act on the next modal window when it appears, press buttons by
// their text, choose tabs and actions by their captions and read the labels shown.
#include "support/kv_print.h"
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLayout>
#include <QMessageBox>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <functional>
#include <memory>

#include <ostream>
#include <stdexcept>
#include <string>


namespace kvguitest {

// Calls `action` with the next modal window (of class T) that is shown after this call (once).
template <class T = QWidget>
inline void OnNextModal(std::function<void(QWidget *)> action, int timeoutMs = 5000)
{
    QPointer<QWidget> before = QApplication::activeModalWidget();
    auto *timer = new QTimer;
    auto waited = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [=]() mutable {
        QWidget *modal = QApplication::activeModalWidget();
        *waited += 5;
        if (modal && modal != before && modal->isVisible() && qobject_cast<T *>(modal)) {
            timer->stop();
            timer->deleteLater();
            action(modal);
        } else if (*waited > timeoutMs) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(5);
}

// Whether `window` is the one the user works in: the active modal window, or, not modal itself,
// with no modal window in front of it.
inline bool InFront(QWidget *window)
{
    QWidget *modal = QApplication::activeModalWidget();
    return modal == window || (!modal && !window->isModal());
}

// Calls `action` once `window` waits for the user: in front, two polls in a row at the same event
// loop level, and the events posted between them (its after-create message, a queued load, a
// posted close) handled; nothing when it closes first. A fixed delay came, on a busy machine,
// while the window was still opening, or answering something in a loop of its own.
inline void WhenSettled(QWidget *window, std::function<void()> action)
{
    auto *poll = new QTimer(window);
    auto level = std::make_shared<int>(-1);
    auto handled = std::make_shared<bool>(false);
    QObject::connect(poll, &QTimer::timeout, window, [=] {
        const bool shown = window->isVisible();
        if (!shown || !InFront(window)) {
            *level = -1;
            if (!shown) {
                poll->stop();
                poll->deleteLater();
            }
            return;
        }
        const int now = QThread::currentThread()->loopLevel();
        if (now == *level && *handled) {
            poll->stop();
            poll->deleteLater();
            action();
            return;
        }
        *level = now;
        *handled = false;
        QMetaObject::invokeMethod(window, [handled] { *handled = true; }, Qt::QueuedConnection);
    });
    poll->start(5);
}

// Enters `path` (empty: nothing) as the file name of a file dialog on screen, as a person types it:
// QFileDialog::selectFile leaves the name field alone while it has the focus, and whether it has
// depends on the windows that were active before.
inline void EnterFileName(QFileDialog *dlg, const QString &path)
{
    if (!path.isEmpty())
        dlg->selectFile(path);
    if (auto *name = dlg->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
        name->setText(path);
}

// The button of the window whose text (accelerator marks removed) is `text`.
inline QAbstractButton *ButtonByText(QWidget *window, const QString &text)
{
    for (QAbstractButton *b : window->findChildren<QAbstractButton *>()) {
        QString t = b->text();
        t.remove(QLatin1Char('&'));
        QString want = text;
        want.remove(QLatin1Char('&'));
        if (t == want && b->isVisible())
            return b;
    }
    return nullptr;
}

inline bool Click(QWidget *window, const QString &text)
{
    if (QAbstractButton *b = ButtonByText(window, text)) {
        b->click();
        return true;
    }
    return false;
}

// The smallest screen a laboratory works on: every window must fit it.
constexpr QSize kSmallScreen(1366, 768);

// The smallest size the window can take: what its layout needs, or more when it asks for more.
inline QSize MinimumOf(QWidget *w)
{
    QSize min = w->minimumSize();
    if (QLayout *l = w->layout(); l && l->sizeConstraint() != QLayout::SetNoConstraint)
        min = min.expandedTo(l->totalMinimumSize());
    return min.expandedTo(w->minimumSizeHint());
}

// "<class> <width>×<height>" when the window cannot shrink to the small screen, else empty.
inline QString TooBigForSmallScreen(QWidget *w)
{
    const QSize min = MinimumOf(w);
    if (min.width() <= kSmallScreen.width() && min.height() <= kSmallScreen.height())
        return QString();
    return QStringLiteral("%1 %2×%3").arg(QString::fromLatin1(w->metaObject()->className())).arg(min.width()).arg(min.height());
}

// The text of a message box as the user reads it (rich text stripped of tags).
inline QString BoxText(QWidget *window)
{
    auto *box = qobject_cast<QMessageBox *>(window);
    return box ? box->accessibleDescription() : QString();
}

// Answers every message box with `answer` where it has that button, else with OK, and keeps
// their texts.
struct BoxRecorder {
    QStringList texts;
    QString answer;
    QTimer timer;
    explicit BoxRecorder(const QString &firstAnswer = QStringLiteral("OK")) : answer(firstAnswer)
    {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (box && box->isVisible() && !box->property("kvSeen").toBool()) {
                box->setProperty("kvSeen", true);
                texts << BoxText(box);
                QTimer::singleShot(0, box, [box, a = answer] {
                    if (!Click(box, a))
                        Click(box, QStringLiteral("OK"));
                });
            }
        });
        timer.start(5);
    }
};

// ---- what a person sees of a window, found as a person finds it --------------------------------
// (the off-screen side of the walks' look-ups: captions with their mnemonic marks ignored,
// only what the window shows)

inline QString Caption(QString text)
{
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

// The tab bar the window shows with a tab of the caption, and that tab's index.
inline QTabBar *ShownTabBar(QWidget *window, const QString &caption, int *index = nullptr)
{
    for (QTabBar *bar : window->findChildren<QTabBar *>()) {
        if (!bar->isVisibleTo(window))
            continue;
        for (int i = 0; i < bar->count(); ++i)
            if (Caption(bar->tabText(i)) == Caption(caption)) {
                if (index)
                    *index = i;
                return bar;
            }
    }
    return nullptr;
}

// Clicks the shown tab with the caption; false when the window shows none.
inline bool SelectTab(QWidget *window, const QString &caption)
{
    int i = -1;
    QTabBar *bar = ShownTabBar(window, caption, &i);
    if (!bar)
        return false;
    bar->setCurrentIndex(i);
    QApplication::processEvents();
    return true;
}

// Whether the shown tab with the caption is the current one of its bar.
inline bool TabSelected(QWidget *window, const QString &caption)
{
    int i = -1;
    QTabBar *bar = ShownTabBar(window, caption, &i);
    return bar && bar->currentIndex() == i;
}

// The page under the window's tab with the caption, shown or not; nullptr when it has none.
inline QWidget *TabPage(QWidget *window, const QString &caption)
{
    for (QTabWidget *tabs : window->findChildren<QTabWidget *>())
        for (int i = 0; i < tabs->count(); ++i)
            if (Caption(tabs->tabText(i)) == Caption(caption))
                return tabs->widget(i);
    return nullptr;
}

// The window's button with the caption (mnemonic marks ignored) that it shows, or would show once
// it is on screen; nullptr when it has none.
inline QAbstractButton *ShownButton(QWidget *window, const QString &caption)
{
    for (QAbstractButton *b : window->findChildren<QAbstractButton *>())
        if (b->isVisibleTo(window) && Caption(b->text()) == Caption(caption))
            return b;
    return nullptr;
}

// The window's action with the caption (its first, where several share one).
inline QAction *ActionOf(QWidget *window, const QString &caption)
{
    for (QAction *a : window->findChildren<QAction *>())
        if (Caption(a->text()) == Caption(caption))
            return a;
    return nullptr;
}

// A part of the window by the name it was built with; the test stops when the window has none.
template <class T>
T *ChildNamed(QWidget *window, const char *name)
{
    T *c = window->findChild<T *>(QString::fromLatin1(name));
    if (!c)
        throw std::runtime_error(std::string("the window shows no ") + name);
    return c;
}

// Lets the events run until `holds` is true, as a person waits for the window to show it (an
// action's idle update, a queued load); false when it is not after timeoutMs.
inline bool WaitUntil(const std::function<bool()> &holds, int timeoutMs = 5000)
{
    QElapsedTimer waited;
    waited.start();
    while (!holds()) {
        if (waited.elapsed() > timeoutMs)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// The texts of the labels the window shows.
inline QStringList ShownLabels(QWidget *window)
{
    QStringList texts;
    for (QLabel *l : window->findChildren<QLabel *>())
        if (l->isVisibleTo(window) && !l->text().isEmpty())
            texts << l->text();
    return texts;
}

// The shown label whose text begins with `start`, empty when none.
inline QString ShownLabelStarting(QWidget *window, const QString &start)
{
    for (const QString &t : ShownLabels(window))
        if (t.startsWith(start))
            return t;
    return QString();
}

} // namespace kvguitest

#include "platform/ui/kv_boundary.h"

#include "platform/core/kv_error.h"
#include "platform/core/kv_eventpump.h"
#include "platform/core/kv_services.h"
#include "platform/ui/kv_bilder.h"
#include "platform/ui/kv_dateedit.h"
#include "platform/ui/kv_msgdlg.h"
#include "platform/ui/kv_progressdlg.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QShortcutEvent>
#include <QTranslator>

#include <QPointer>
#include <QWidget>
#include <QScreen>

namespace kvui {

namespace {
QPointer<QWidget> g_mainForm;
int g_desktopWidth = 0;
} // namespace

QWidget *MainForm() { return g_mainForm; }
void SetMainForm(QWidget *form) { g_mainForm = form; }

int DesktopWidth()
{
    if (g_desktopWidth > 0)
        return g_desktopWidth;
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().width() : 0;
}

void SetDesktopWidthOverride(int width) { g_desktopWidth = width; }

QString ExceptionMessage(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const kv::EAbort &) {
        return {};
    } catch (const kv::Exception &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("Unbekannter Fehler");
    }
}

void HandleException(std::exception_ptr error)
{
    const QString msg = ExceptionMessage(error);
    if (msg.isEmpty())
        return;
    try {
        if (const auto &show = kv::Services().ShowError)
            show(msg);
        else if (qobject_cast<QApplication *>(QCoreApplication::instance()))
            MessageDlg(msg, TMsgDlgType::Error, mbOK, mbOK);
        else
            qWarning("%s", qPrintable(msg));
    } catch (...) {
        qWarning("%s", qPrintable(msg));
    }
}

bool Guarded(const std::function<void()> &fn)
{
    try {
        fn();
        return true;
    } catch (...) {
        HandleException(std::current_exception());
        return false;
    }
}

bool InstallGermanQt()
{
    // Qt's own dialogs and messages ("Suchen in", "Dateiname") in German, as every text of ours
    auto *qt = new QTranslator(qApp);
    if (!qt->load(QStringLiteral("qt_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete qt;
        return false;
    }
    QCoreApplication::installTranslator(qt);
    return true;
}

namespace {

// A line edit that only shows leaves the Tab order, whoever made it read-only: a window (a
// header, a result page) or its binding (the field, the data set or the field table); a click
// still selects its text to copy. The policy it had comes back once it can be typed in again.
class TReadOnlyTabRule : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() != QEvent::ReadOnlyChange)
            return false;
        // the edit of a spin or combo box leaves the Tab stop to its box; a search box read-only
        // for typing is still chosen from by keys
        auto *edit = qobject_cast<QLineEdit *>(o);
        if (!edit || edit->property(ChosenByKeysProperty).toBool() || qobject_cast<QAbstractSpinBox *>(edit->parentWidget())
            || qobject_cast<QComboBox *>(edit->parentWidget()))
            return false;
        static const char *const kTabPolicy = "kvTabPolicy";
        if (edit->isReadOnly()) {
            if (edit->focusPolicy() & Qt::TabFocus) {
                edit->setProperty(kTabPolicy, static_cast<int>(edit->focusPolicy()));
                edit->setFocusPolicy(Qt::ClickFocus);
            }
        } else if (const QVariant was = edit->property(kTabPolicy); was.isValid()) {
            edit->setProperty(kTabPolicy, QVariant());
            if (edit->focusPolicy() == Qt::ClickFocus)
                edit->setFocusPolicy(static_cast<Qt::FocusPolicy>(was.toInt()));
        }
        return false;
    }
};

void installReadOnlyTabRule()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(new TReadOnlyTabRule(app));
}

} // namespace

TkvApplication::TkvApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    InstallBilder();
    InstallGermanQt();
    installReadOnlyTabRule();
    // the code below the windows reports, waits and shows progress through the window kit; what
    // a program installed before keeps
    kv::TServices services = kv::Services();
    const kv::TServices window = WindowServices();
    if (!services.ShowError)
        services.ShowError = window.ShowError;
    if (!services.WaitCursor)
        services.WaitCursor = window.WaitCursor;
    if (!services.NewProgress)
        services.NewProgress = window.NewProgress;
    kv::InstallServices(std::move(services));
    kv::SetEventPump(PumpEvents);
}

namespace {

// An Alt, Ctrl, Meta or Super (the Windows key) chord is a command: when no access key or
// shortcut took it, Qt hands its letter to the field with the focus, which types it (a line edit,
// a memo, a grid cell, a list's search). Alt and Ctrl held together alone are how some keyboards
// send AltGr, which types; a menu chooses its entries by the letter.
bool chordWouldType(QObject *receiver, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !receiver->isWidgetType())
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    const Qt::KeyboardModifiers chord = key->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier);
    // Qt gives Super (and Hyper) as Meta on X
    if (key->text().isEmpty() || !chord || chord == (Qt::AltModifier | Qt::ControlModifier))
        return false;
    for (auto *w = static_cast<QWidget *>(receiver); w; w = w->parentWidget())
        if (qobject_cast<QMenu *>(w) || qobject_cast<QMenuBar *>(w))
            return false;
    return true;
}

// A command that leaves the cursor where it is (an access key, a shortcut, a button or tool button
// that takes no focus on a click) takes first what the editor with the cursor shows, as a command
// reached by Tab or a click does when the cursor leaves the editor; a text the editor refuses
// stops the command. Escape cancels and takes nothing; neither does a button of the editor itself
// (its calendar sheet).
bool commandTakesTypedFirst(QObject *receiver, QEvent *event)
{
    if (event->type() == QEvent::Shortcut) {
        const auto *s = static_cast<QShortcutEvent *>(event);
        return s->key() != QKeySequence(Qt::Key_Escape);
    }
    if (event->type() != QEvent::MouseButtonPress)
        return false;
    auto *button = qobject_cast<QAbstractButton *>(receiver);
    if (!button || !button->isEnabled() || (button->focusPolicy() & Qt::ClickFocus)
        || static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton)
        return false;
    QWidget *focus = QApplication::focusWidget();
    return focus && focus != button && !focus->isAncestorOf(button);
}

} // namespace

bool TkvApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        if (commandTakesTypedFirst(receiver, event) && !TakeTypedInput()) {
            event->accept();
            return true;
        }
        if (chordWouldType(receiver, event)) {
            const auto *key = static_cast<QKeyEvent *>(event);
            QKeyEvent bare(key->type(), key->key(), key->modifiers(), key->nativeScanCode(), key->nativeVirtualKey(),
                           key->nativeModifiers(), QString(), key->isAutoRepeat(), key->count(), key->device());
            const bool done = QApplication::notify(receiver, &bare);
            event->setAccepted(bare.isAccepted());
            return done;
        }
        return QApplication::notify(receiver, event);
    } catch (...) {
        HandleException(std::current_exception());
        return true;
    }
}

} // namespace kvui

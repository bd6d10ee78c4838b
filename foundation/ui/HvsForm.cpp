#include "foundation/ui/HvsForm.h"

#include "foundation/Hvs_ini.h"
#include "platform/core/kv_services.h"
#include "platform/ui/kv_boundary.h"
#include "platform/ui/kv_pages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMargins>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QTextEdit>
#include <QToolButton>
#include <QWindow>
#include <QScreen>
#include <QPushButton>
#include <QScopedValueRollback>

namespace HvsForm {

bool IsCancelCaption(QString caption)
{
    caption.remove(QLatin1Char('&'));
    caption = caption.trimmed();
    for (const char *c : {"Abbrechen", "Abbruch", "Schließen", "Ende", "Beenden"})
        if (caption.compare(QString::fromUtf8(c), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}


namespace {
QList<QByteArray> &noReturnClasses()
{
    static QList<QByteArray> list{QByteArrayLiteral("QPushButton")};
    return list;
}
} // namespace

void RegisterNoReturnClasses(std::initializer_list<const char *> classNames)
{
    for (const char *name : classNames)
        if (!noReturnClasses().contains(QByteArray(name)))
            noReturnClasses().append(QByteArray(name));
}

bool IsReturnControl(QWidget *control)
{
    if (!control)
        return true;
    // a read-only text (a result, a log) is no field to move on from: Return is the dialog's
    if (auto *plain = qobject_cast<QPlainTextEdit *>(control); plain && plain->isReadOnly())
        return false;
    if (auto *rich = qobject_cast<QTextEdit *>(control); rich && rich->isReadOnly())
        return false;
    for (const QByteArray &name : noReturnClasses())
        if (control->inherits(name.constData()))
            return false;
    return true;
}

} // namespace HvsForm

THvsForm::THvsForm(QWidget *owner) : QDialog(owner)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    kvui::PostMessage(this, WM_AFTERCREATE);
}

THvsForm::~THvsForm()
{
    fireDestroy();
}

void THvsForm::Free(THvsForm *form)
{
    if (!form)
        return;
    form->fireDestroy();
    delete form;
}

void TFormDeleter::operator()(QWidget *window) const
{
    if (auto *form = qobject_cast<THvsForm *>(window))
        THvsForm::Free(form);
    else
        delete window;
}

void THvsForm::fireDestroy()
{
    if (destroyFired_)
        return;
    destroyFired_ = true;
    if (OnDestroy)
        kvui::Guarded([this] { OnDestroy(this); });
}

int THvsForm::ShowModal()
{
    return exec();
}

int THvsForm::exec()
{
    setResult(mrNone);
    QScopedValueRollback modal(inModal_, true);
    return QDialog::exec();
}

void THvsForm::SetModalResult(int mr)
{
    if (mr != mrNone)
        done(mr);
}

void THvsForm::BindModalResult(QAbstractButton *button, int mr)
{
    if (mr == mrCancel)
        button->setProperty("kvCancel", true);
    connect(button, &QAbstractButton::clicked, this, [this, mr] { SetModalResult(mr); });
}

bool THvsForm::runCloseHandlers()
{
    bool canClose = true;
    const bool ok = kvui::Guarded([&] {
        DoCloseQuery(canClose);
        if (canClose && OnCloseQuery)
            OnCloseQuery(this, canClose);
        if (!canClose)
            return;
        DoClose();
        if (OnClose)
            OnClose(this);
    });
    return ok && canClose;
}

void THvsForm::done(int r)
{
    setResult(r);
    if (!runCloseHandlers()) {
        setResult(mrNone);
        return;
    }
    QDialog::done(r);
}

void THvsForm::EscapePressed()
{
    // Escape does what Cancel does: the bound cancel button, else a visible button that cancels
    // by its caption (its handler may roll back first), else the window closes as cancelled.
    QAbstractButton *byCaption = nullptr;
    for (QAbstractButton *b : findChildren<QAbstractButton *>()) {
        if (!b->isVisible() || !b->isEnabled())
            continue;
        if (b->property("kvCancel").toBool()) {
            b->click();
            return;
        }
        if (!byCaption && HvsForm::IsCancelCaption(b->text()))
            byCaption = b;
    }
    if (byCaption)
        byCaption->click();
    else
        reject();
}

void THvsForm::reject()
{
    done(mrCancel);
}

namespace {
const QString kFenster = QStringLiteral("Fenster");

// Asked of the window itself: QWidget keeps the frame it read at its last move or resize, and a
// window manager that sets the frame after that (a loaded machine) leaves it bare for good.
QMargins frameMargins(const QWidget *w)
{
    if (const QWindow *h = w->windowHandle(); h && h->handle())
        return h->frameMargins();
    const QRect f = w->frameGeometry(), g = w->geometry();
    return QMargins(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom());
}

// The frame the window manager gives a window; before a window is framed, the one it gave the
// last window (or another one on the screen now).
QMargins &lastFrame()
{
    static QMargins m;
    return m;
}

QMargins expectedFrame(const QWidget *w)
{
    if (const QMargins m = frameMargins(w); !m.isNull())
        return m;
    if (lastFrame().isNull())
        for (const QWidget *o : QApplication::topLevelWidgets())
            if (o->isVisible() && !o->isMaximized())
                if (const QMargins m = frameMargins(o); !m.isNull())
                    return m;
    return lastFrame();
}

QSize roomFor(const QWidget *w, const QMargins &frame)
{
    const QScreen *screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    const QSize area = screen ? screen->availableGeometry().size() : QSize(1024, 768);
    return area - QSize(frame.left() + frame.right(), frame.top() + frame.bottom());
}
} // namespace

void THvsForm::Loaded()
{
    // no minimum size keeps a window, maximised ones included, larger than the screen: the frame
    // the window will get counts
    const QSize room = roomFor(this, expectedFrame(this));
    if (minimumWidth() > room.width() || minimumHeight() > room.height())
        setMinimumSize(minimumSize().boundedTo(room));
    if (MainFormSize) {
        MaxWindow(nullptr);
        return;
    }
    // the size the user gave the window last time, as far as the screen and the window allow
    const QStringList stored = Hvs_ini::IniFile().ReadString(kFenster, QString::fromLatin1(metaObject()->className()), QString())
                                   .split(QLatin1Char('x'));
    if (stored.size() == 2 && minimumSize() != maximumSize())
        resize(QSize(stored[0].toInt(), stored[1].toInt()).expandedTo(minimumSizeHint()).boundedTo(maximumSize()));
    // no window opens larger than the screen, with its buttons out of reach
    if (width() > room.width() || height() > room.height())
        resize(size().boundedTo(room).expandedTo(minimumSizeHint().boundedTo(room)));
}

void THvsForm::fitFrame()
{
    const QMargins frame = frameMargins(this);
    if (frame.isNull())
        return;
    lastFrame() = frame;
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QSize room = roomFor(this, frame);
    if (minimumWidth() > room.width() || minimumHeight() > room.height())
        setMinimumSize(minimumSize().boundedTo(room));
    if (isMaximized() || isFullScreen())
        return;
    if (width() > room.width() || height() > room.height())
        resize(size().boundedTo(room));
    const QRect outer = geometry().marginsAdded(frame);
    if (!area.contains(outer)) {
        const int x = qBound(area.left(), outer.left(), qMax(area.left(), area.right() + 1 - outer.width()));
        const int y = qBound(area.top(), outer.top(), qMax(area.top(), area.bottom() + 1 - outer.height()));
        // the window itself, not its frame, is placed: QWidget's own frame may still be the bare
        // window, and a move of the frame would then leave the title bar off the screen
        setGeometry(x + frame.left(), y + frame.top(), width(), height());
    }
}

void THvsForm::resizeEvent(QResizeEvent *e)
{
    QDialog::resizeEvent(e);
    // only what the user does with the frame is remembered
    if (e->spontaneous() && loaded_ && isVisible() && !MainFormSize && !isMaximized())
        Hvs_ini::IniFile().WriteString(kFenster, QString::fromLatin1(metaObject()->className()),
                                       QStringLiteral("%1x%2").arg(width()).arg(height()));
}

void THvsForm::setVisible(bool visible)
{
    if (visible && !loaded_) {
        loaded_ = true;
        Loaded();
        fitPending_ = true;
    }
    QDialog::setVisible(visible);
}

void THvsForm::MaxWindow(QWidget *aControl)
{
    QWidget *main = kvui::MainForm();
    if (!main || main == this)
        return;
    const QRect mainFrame = main->frameGeometry();
    if (!aControl) {
        // the outer frames cover each other, title bar and border included
        if (kvui::DesktopWidth() > 800) {
            const QMargins frame = expectedFrame(this);
            const QSize border(frame.left() + frame.right(), frame.top() + frame.bottom());
            move(mainFrame.topLeft());
            resize(mainFrame.size() - border);
        } else
            setWindowState(windowState() | Qt::WindowMaximized);
        return;
    }
    // The client area reaches 10 pixels beyond the control's right and bottom edge.
    QPoint corner(aControl->x() + aControl->width() + 10, aControl->y() + aControl->height() + 10);
    if (aControl->parentWidget() && aControl->parentWidget() != this)
        corner = mapFromGlobal(aControl->parentWidget()->mapToGlobal(corner));
    const int frameW = frameGeometry().width() - width();
    const int frameH = frameGeometry().height() - height();
    const int w = frameW + corner.x();
    const int h = frameH + corner.y();
    move(mainFrame.left() + (mainFrame.width() - w) / 2, mainFrame.top() + (mainFrame.height() - h) / 2);
    resize(corner.x(), corner.y());
}

bool THvsForm::event(QEvent *e)
{
    if (e->type() == kvui::TMessageEvent::eventType()) {
        kvui::TMessage &m = static_cast<kvui::TMessageEvent *>(e)->message;
        if (m.Msg == WM_AFTERCREATE) {
            m.Result = 0;
            DoAfterCreate();
            if (OnAfterCreate)
                OnAfterCreate(this);
        } else if (!Messages.Dispatch(m) && m.Msg == kvui::WM_CLOSE) {
            if (inModal_)
                done(result() != mrNone ? result() : mrCancel);
            else
                close();
        }
        return true;
    }
    // the window manager frames a window after it is shown: the first paint or move after that
    // knows the frame
    if (fitPending_ && isVisible() && (e->type() == QEvent::Paint || e->type() == QEvent::Move || e->type() == QEvent::WindowActivate) &&
        !frameMargins(this).isNull()) {
        fitPending_ = false;
        QMetaObject::invokeMethod(this, [this] { fitFrame(); }, Qt::QueuedConnection);
    }
    if (e->type() == QEvent::WindowActivate) {
        if (!activated_) {
            activated_ = true;
            if (OnFirstActivate)
                OnFirstActivate(this);
        }
        DoActivate();
        if (OnActivate)
            OnActivate(this);
    }
    if (e->type() == QEvent::DeferredDelete)
        fireDestroy();
    return QDialog::event(e);
}

void THvsForm::keyPressEvent(QKeyEvent *e)
{
    const auto mods = e->modifiers() & ~Qt::KeypadModifier;
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    if (enter && !(mods & (Qt::AltModifier | Qt::ControlModifier)) && activReturn_ &&
        HvsForm::IsReturnControl(focusWidget())) {
        bool replace = true;
        if (focusWidget()) {
            DoTestReturn(replace);
            if (OnTestReturn)
                OnTestReturn(this, replace);
        }
        if (replace) {
            const bool forward = !(mods & Qt::ShiftModifier);
            // the dialog's default button as it stood before the move: a button that becomes the
            // default only by taking the focus ("Neu" after a search box) is not pressed
            QPushButton *designated = nullptr;
            for (QPushButton *b : findChildren<QPushButton *>())
                if (b->isDefault() && b->window() == this && b != focusWidget())
                    designated = b;
            // from the tabs of a page control Return goes into the page shown, as Tab does
            if (auto *bar = dynamic_cast<kvui::TkvPageBar *>(focusWidget()); bar && forward && bar->EnterPage())
                return;
            // Return goes from field to field: the small buttons beside a field ("...", "i") are
            // for the mouse and Tab
            QWidget *from = focusWidget();
            for (int i = 0; i < 32; ++i) {
                focusNextPrevChild(forward);
                QWidget *now = focusWidget();
                if (!qobject_cast<QToolButton *>(now) || now == from)
                    break;
            }
            // past the last field lies the default button: the same Return takes what was typed
            // (leaving the field wrote it) and presses it, as a dialog's Return does
            if (auto *b = qobject_cast<QPushButton *>(focusWidget()); forward && b && b == designated && b->isEnabled())
                b->click();
            return;
        }
    }
    if (e->key() == Qt::Key_F1 && mods == Qt::AltModifier && kv::Services().AltF1) {
        kv::Services().AltF1(this);
        return;
    }
    if (e->key() == Qt::Key_Escape && mods == Qt::NoModifier) {
        e->accept();
        EscapePressed();
        return;
    }
    QDialog::keyPressEvent(e);
}

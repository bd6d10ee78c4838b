#include "foundation/ui/HvsForm.h"

#include "foundation/Hvs_ini.h"
#include "platform/core/kv_services.h"
#include "platform/ui/kv_boundary.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QTextEdit>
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
}

void THvsForm::Loaded()
{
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
    if (const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
        const QSize room = screen->availableGeometry().size() - (frameGeometry().size() - size());
        if (width() > room.width() || height() > room.height())
            resize(size().boundedTo(room).expandedTo(minimumSizeHint()));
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
            const QSize border = frameGeometry().size() - size();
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
    if (enter && !(mods & (Qt::AltModifier | Qt::ControlModifier)) && ActivReturn &&
        HvsForm::IsReturnControl(focusWidget())) {
        bool replace = true;
        if (focusWidget()) {
            DoTestReturn(replace);
            if (OnTestReturn)
                OnTestReturn(this, replace);
        }
        if (replace) {
            focusNextPrevChild(!(mods & Qt::ShiftModifier));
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

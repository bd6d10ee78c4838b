#include "foundation/ui/HvsForm.h"

#include "platform/core/kv_services.h"
#include "platform/ui/kv_boundary.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QPushButton>
#include <QScopedValueRollback>

namespace HvsForm {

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

void THvsForm::reject()
{
    done(mrCancel);
}

void THvsForm::Loaded()
{
    if (MainFormSize)
        MaxWindow(nullptr);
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
        // Escape presses the cancel button, as there is one; otherwise it does nothing.
        for (QAbstractButton *b : findChildren<QAbstractButton *>())
            if (b->property("kvCancel").toBool() && b->isVisible() && b->isEnabled()) {
                b->click();
                return;
            }
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

/*
 * Stores and restores a window's place, switches controls on and off with their labels, and
 * settles the transaction of an editing window when it closes. Saving and restoring pick the ini
 * file and the section through the same two helpers, so one finds what the other wrote. Enabling
 * works in layers: a list goes through its controls, a tree through its descendants, and each
 * widget ends in EnableWithLabel.
 */
#include "foundation/ui/hvs_tools_ui.h"

#include "foundation/Hvs_ini.h"
#include "foundation/ui/HVS_StrDlg.h"
#include "platform/fb/kv_fb_transaction.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

namespace hvs_tools {

namespace {

QString sectionName(const QWidget *form, const QString &name)
{
    return name.isEmpty() ? QString::fromLatin1(form->metaObject()->className()) : name;
}

ThvsIniFile &settings(ThvsIniFile *ini)
{
    return ini ? *ini : Hvs_ini::IniFile();
}

} // namespace

void SaveFormPosition(const QWidget *Form, const QString &Name, ThvsIniFile *Ini)
{
    if (!Form)
        return;
    TFormPosition pos;
    pos.Maximized = Form->isMaximized();
    // y() and x() include the window frame while height() and width() do not, which matches move()
    // and resize() in RestoreFormPosition.
    pos.Top = Form->y();
    pos.Left = Form->x();
    pos.Height = Form->height();
    pos.Width = Form->width();
    SaveFormPosition(settings(Ini), sectionName(Form, Name), pos);
}

bool RestoreFormPosition(QWidget *Form, const QString &Name, ThvsIniFile *Ini)
{
    if (!Form)
        return false;
    const QScreen *screen = Form->screen() ? Form->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    TFormPosition pos{false, Form->y(), Form->x(), Form->height(), Form->width()};
    if (!RestoreFormPosition(settings(Ini), sectionName(Form, Name), pos, area))
        return false;
    // A maximised window gets only its state back; the stored position and size stay unused.
    if (pos.Maximized) {
        Form->setWindowState(Form->windowState() | Qt::WindowMaximized);
        return true;
    }
    Form->setWindowState(Form->windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized));
    Form->move(pos.Left, pos.Top);
    Form->resize(pos.Width, pos.Height);
    return true;
}

void EnableWithLabel(QWidget *Control, bool Enable)
{
    if (!Control)
        return;
    Control->setEnabled(Enable);
    const QObject *parent = Control->parent();
    if (!parent)
        return;
    for (QObject *sibling : parent->children())
        if (auto *label = qobject_cast<QLabel *>(sibling); label && label->buddy() == Control)
            label->setEnabled(Enable);
}

// Children that are windows of their own are left alone. Each visited widget is set explicitly, so
// after a tree was disabled, enabling only its top control leaves the descendants disabled.
void EnableControlTree(QWidget *Control, bool Enable)
{
    if (!Control)
        return;
    EnableWithLabel(Control, Enable);
    for (QObject *child : Control->children())
        if (auto *widget = qobject_cast<QWidget *>(child); widget && !widget->isWindow())
            EnableControlTree(widget, Enable);
}

void EnableControlTrees(const QList<QWidget *> &Controls, bool Enable)
{
    for (QWidget *control : Controls)
        EnableControlTree(control, Enable);
}

void TransactionCloseQuery(int modalResult, kv::fb::Transaction &tr, bool modified, bool &canClose,
                           const std::function<void()> &discard)
{
    if (modalResult == mrOk) {
        tr.commitIfActive();
    } else {
        // Only mrCancel asks; any other result except mrOk discards without a question, even with
        // changes. Refusing returns before discard and rollback, so the transaction stays open.
        if (modalResult == mrCancel && modified && !HVS_Str::YesNoQuestion(QStringLiteral("Änderungen verwerfen!"), true)) {
            canClose = false;
            return;
        }
        if (discard)
            discard();
        tr.rollbackIfActive();
    }
    canClose = !tr.active();
}

} // namespace hvs_tools

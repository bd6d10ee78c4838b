/*
 * Keeps the enabled state of actions, and of buttons bound to them, in step with the program's
 * state. An application-wide event filter starts a zero-interval timer after input, and its
 * timeout asks the routines again; buttons then follow through the actions' changed signal.
 */
#include "platform/ui/kv_actions.h"

#include "platform/ui/kv_boundary.h"

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QEvent>

namespace kvui {

TkvActionList::TkvActionList(QObject *parent) : QObject(parent)
{
    // Single shot with interval 0 fires once the waiting events are handled, so a burst of input
    // leads to one update.
    idle_.setSingleShot(true);
    idle_.setInterval(0);
    connect(&idle_, &QTimer::timeout, this, Slot([this] { UpdateActions(); }));
    QCoreApplication::instance()->installEventFilter(this);
}

void TkvActionList::Add(QAction *action, std::function<bool()> enabledWhen)
{
    // The pointer is only compared, not followed, as the action is already being destroyed.
    connect(action, &QObject::destroyed, this, [this, action] {
        std::erase_if(entries_, [action](const Entry &e) { return e.action == action; });
    });
    entries_.push_back({action, std::move(enabledWhen)});
    action->setEnabled(entries_.back().enabledWhen());
}

void TkvActionList::UpdateActions()
{
    // A routine must not add or destroy listed actions, which would change entries_ during the
    // loop.
    for (const Entry &e : entries_)
        e.action->setEnabled(e.enabledWhen());
}

bool TkvActionList::eventFilter(QObject *, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyRelease:
    case QEvent::MouseButtonRelease:
    case QEvent::FocusIn:
    case QEvent::WindowActivate:
    case QEvent::Show:
        if (!idle_.isActive())
            idle_.start();
        break;
    default:
        break;
    }
    // The filter only watches; the event goes on to its receiver.
    return false;
}

void BindButton(QAbstractButton *button, QAction *action)
{
    button->setText(action->text());
    button->setToolTip(action->toolTip());
    button->setEnabled(action->isEnabled());
    button->setVisible(action->isVisible());
    // Drops every connection of clicked, whoever made it.
    QObject::disconnect(button, &QAbstractButton::clicked, nullptr, nullptr);
    QObject::connect(button, &QAbstractButton::clicked, action, &QAction::trigger);
    QObject::connect(action, &QAction::changed, button, [button, action] {
        // Connections to earlier actions remain; the property names the current one, and the
        // others are ignored.
        if (button->property("kvAction").value<QObject *>() != action)
            return;
        button->setText(action->text());
        button->setEnabled(action->isEnabled());
        button->setVisible(action->isVisible());
    });
    button->setProperty("kvAction", QVariant::fromValue<QObject *>(action));
}

} // namespace kvui

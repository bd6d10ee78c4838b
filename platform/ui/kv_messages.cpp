/*
 * Carries numbered messages over Qt's event system: each one is wrapped in an event of a single
 * type, registered on first use, which PostMessage queues and SendMessage hands straight to the
 * receiver's event(). A receiver passes the message to its map, which finds the handler by number.
 * The handler writes its answer into the event's own message, so only the direct path can read it
 * back.
 */
#include "platform/ui/kv_messages.h"

#include <QApplication>
#include <QWidget>

namespace kvui {

QEvent::Type TMessageEvent::eventType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

bool TMessageMap::Dispatch(TMessage &m) const
{
    const auto it = handlers_.find(m.Msg);
    if (it == handlers_.end() || !it->second)
        return false;
    it->second(m);
    return true;
}

void PostMessage(QObject *target, int msg, qintptr wParam, qintptr lParam)
{
    if (target)
        QCoreApplication::postEvent(target, new TMessageEvent(TMessage{msg, wParam, lParam, 0}));
}

qintptr SendMessage(QObject *target, int msg, qintptr wParam, qintptr lParam)
{
    if (!target)
        return 0;
    TMessageEvent ev(TMessage{msg, wParam, lParam, 0});
    // Straight to the receiver: exceptions of the handler belong to the sender, as with a call.
    target->event(&ev);
    return ev.message.Result;
}

void PostToVisibleWindows(int msg, qintptr wParam, qintptr lParam, QObject *except)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != except && w->isVisible())
            PostMessage(w, msg, wParam, lParam);
}

} // namespace kvui

#pragma once
// Window messages between our windows: numbered messages with two parameters, delivered either
// queued after the sender's current event ("post") or at once with an answer ("send").
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <functional>
#include <map>

namespace kvui {

constexpr int WM_CLOSE = 0x0010;
constexpr int WM_USER = 1024;

struct TMessage {
    int Msg = 0;
    qintptr WParam = 0;
    qintptr LParam = 0;
    qintptr Result = 0;
};

class TMessageEvent : public QEvent {
public:
    explicit TMessageEvent(const TMessage &m) : QEvent(eventType()), message(m) {}
    static QEvent::Type eventType();
    TMessage message;
};

// Handlers of one window by message number. A window holds one and hands TMessageEvents to it.
class TMessageMap {
public:
    using THandler = std::function<void(TMessage &)>;
    void On(int msg, THandler handler) { handlers_[msg] = std::move(handler); }
    void Remove(int msg) { handlers_.erase(msg); }
    bool Handles(int msg) const { return handlers_.count(msg) != 0; }
    // True when a handler ran.
    bool Dispatch(TMessage &m) const;

private:
    std::map<int, THandler> handlers_;
};

// Queued: delivered by the event loop after the current event; dropped when the target is gone.
void PostMessage(QObject *target, int msg, qintptr wParam = 0, qintptr lParam = 0);
// Direct: the target's handler runs now (its exceptions reach the sender); returns its result,
// 0 without a target or handler.
qintptr SendMessage(QObject *target, int msg, qintptr wParam = 0, qintptr lParam = 0);

// Posts the message to every visible top-level window except `except` (a "data changed" notice).
void PostToVisibleWindows(int msg, qintptr wParam = 0, qintptr lParam = 0, QObject *except = nullptr);

} // namespace kvui

/*
 * Announces a frame's creation from the event loop and its end once, at deferred deletion or in
 * the destructor.
 */
#include "foundation/ui/HvsFrame.h"

#include "platform/ui/kv_boundary.h"

#include <QEvent>

ThvsFrame::ThvsFrame(QWidget *owner) : QFrame(owner)
{
    // Queued, since a virtual call made during construction would not reach a derived
    // DoAfterCreate.
    QMetaObject::invokeMethod(this, [this] {
        DoAfterCreate();
        if (OnAfterCreate)
            OnAfterCreate(this);
    }, Qt::QueuedConnection);
}

ThvsFrame::~ThvsFrame()
{
    fireDestroy();
}

bool ThvsFrame::event(QEvent *e)
{
    if (e->type() == QEvent::DeferredDelete)
        fireDestroy();
    return QFrame::event(e);
}

void ThvsFrame::fireDestroy()
{
    if (destroyFired_)
        return;
    destroyFired_ = true;
    if (OnDestroy)
        kvui::Guarded([this] { OnDestroy(this); });
}

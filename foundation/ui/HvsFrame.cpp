#include "foundation/ui/HvsFrame.h"

#include "platform/ui/kv_boundary.h"

#include <QTimer>

ThvsFrame::ThvsFrame(QWidget *owner) : QFrame(owner)
{
    QMetaObject::invokeMethod(this, [this] {
        if (OnAfterCreate)
            OnAfterCreate(this);
    }, Qt::QueuedConnection);
}

ThvsFrame::~ThvsFrame()
{
    FireDestroy();
}

void ThvsFrame::FireDestroy()
{
    if (destroyFired_)
        return;
    destroyFired_ = true;
    if (OnDestroy)
        kvui::Guarded([this] { OnDestroy(this); });
}

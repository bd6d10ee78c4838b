/*
 * Builds a frame through a factory and fits it into a host, with PlaceFrame wrapping CreateFrameIn
 * to hold back repaints.
 */
#include "foundation/ui/kvFrame.h"

#include <QVBoxLayout>

namespace kvFrame {

ThvsFrame *CreateFrameIn(const TFrameClass &frameClass, QWidget *host)
{
    ThvsFrame *frame = frameClass(host);
    if (!frame)
        return nullptr;
    if (host->isWindow())
        host->resize(frame->size());
    // A host without a layout gets a vertical one; under a layout of another kind the frame is
    // only parented and shown.
    auto *lay = qobject_cast<QVBoxLayout *>(host->layout());
    if (!lay && !host->layout()) {
        lay = new QVBoxLayout(host);
        lay->setContentsMargins(0, 0, 0, 0);
    }
    frame->setParent(host);
    if (lay)
        lay->addWidget(frame);
    frame->show();
    return frame;
}

ThvsFrame *PlaceFrame(const TFrameClass &frameClass, QWidget *host)
{
    const bool wasEnabled = host->updatesEnabled();
    host->setUpdatesEnabled(false);
    // Runs on an exception too, and a host whose updates were already off stays that way.
    struct Restore {
        QWidget *h;
        bool e;
        ~Restore() { h->setUpdatesEnabled(e); }
    } restore{host, wasEnabled};
    ThvsFrame *frame = CreateFrameIn(frameClass, host);
    if (frame)
        frame->raise();
    return frame;
}

} // namespace kvFrame

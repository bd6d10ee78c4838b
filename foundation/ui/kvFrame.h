#pragma once
// Placing a frame into a host: the frame fills the host; a host that is a window takes the frame's
// size.
#include "foundation/ui/HvsFrame.h"

#include <functional>

// Makes a frame of one class (the class reference of the frame dialogs).
using TFrameClass = std::function<ThvsFrame *(QWidget *owner)>;

template <class F>
TFrameClass FrameClassOf()
{
    return [](QWidget *owner) -> ThvsFrame * { return new F(owner); };
}

namespace kvFrame {
ThvsFrame *CreateFrameIn(const TFrameClass &frameClass, QWidget *host);
// The same without repainting the host in between, and the frame brought to the front.
ThvsFrame *PlaceFrame(const TFrameClass &frameClass, QWidget *host);
} // namespace kvFrame

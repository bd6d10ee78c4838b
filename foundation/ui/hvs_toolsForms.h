#pragma once
// Opening windows modally: the one modal routine (ShowModalAndFree, in hvs_tools_ui.h) and the
// guard of editors that exist once.
#include "foundation/ui/hvs_tools_ui.h"

#include <QApplication>

namespace hvs_tools {

// For editors that exist once: while `openFlag` is set a second call only beeps and returns false.
template <class F>
bool RunOnce(bool &openFlag, F &&fn)
{
    if (openFlag) {
        QApplication::beep();
        return false;
    }
    openFlag = true;
    struct Reset {
        bool &f;
        ~Reset() { f = false; }
    } reset{openFlag};
    fn();
    return true;
}

} // namespace hvs_tools

#pragma once
// Opening windows modally. Every entry routine of a window follows the same pattern: create the
// form without owner, initialise it, show it modally, read the result on OK, free it on every path.
#include "foundation/ui/HvsForm.h"

#include <QApplication>
#include <memory>

namespace hvs_tools {

template <class T>
int ShowModalAndFree()
{
    std::unique_ptr<T> form(new T(nullptr));
    return form->ShowModal();
}

template <class T>
int ShowFormModal()
{
    return ShowModalAndFree<T>();
}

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

/*
 * Holds one opener for the whole process in a function-local static, created on first use, so it
 * can be registered at any point of the start.
 */
#include "lab/tours/ui/kvTourEditorSeam.h"

namespace lab_tours_ui {

namespace {
TourEditorOpener &opener()
{
    static TourEditorOpener o;
    return o;
}
} // namespace

void SetTourEditorOpener(TourEditorOpener o)
{
    opener() = std::move(o);
}

bool OpenTourEditor(QWidget *owner, int idTour, int mode)
{
    const TourEditorOpener &o = opener();
    return o ? o(owner, idTour, mode) : false;
}

} // namespace lab_tours_ui

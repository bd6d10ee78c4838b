#pragma once
// How the tour selection opens the tour editor without including it: the editor's unit
// registers an opener at start; unset, the selection opens nothing.
#include <functional>

class QWidget;

namespace lab_tours_ui {
// owner, tour, mode (0 edit, 1 read-only information); true when the editor ended with OK.
using TourEditorOpener = std::function<bool(QWidget *, int idTour, int mode)>;
void SetTourEditorOpener(TourEditorOpener);
// False when no opener is registered.
bool OpenTourEditor(QWidget *, int, int);
} // namespace lab_tours_ui

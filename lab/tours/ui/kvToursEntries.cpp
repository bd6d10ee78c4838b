/*
 * Binds the tour windows' message entries to lambdas that narrow the two message parameters to
 * int, run the dialog's Execute and hand its outcome back as the message result. Yes/no outcomes
 * become 1 or 0.
 */
#include "lab/tours/ui/kvToursEntries.h"

#include "foundation/kvWindowMessages.h"
#include "lab/tours/ui/fm_Ausw_Tour.h"
#include "lab/tours/ui/fm_FindBarcode.h"
#include "lab/tours/ui/fm_InfoTour.h"
#include "lab/tours/ui/fm_TWagen_Labordaten_bereinigen.h"
#include "lab/tours/ui/fm_TourBearb.h"
#include "lab/tours/ui/fm_TourNeu.h"
#include "lab/tours/ui/kvTourEditorSeam.h"

void kvToursEntries::RegisterEntries()
{
    using kvWindowMessages::TEntry;
    kvWindowMessages::Register(TEntry::ProbenBereinigen, [](qintptr, qintptr) -> qintptr { return fm_TWagen_Labordaten_bereinigen::Execute(); });
    // mode / lParam 1: the information mode
    kvWindowMessages::Register(TEntry::TourBearb, [](qintptr tour, qintptr info) -> qintptr { return fm_TourBearb::Execute(int(tour), info == 1) ? 1 : 0; });
    // A second way into the same editor, for callers that go through the seam. The owner is not
    // passed on, and only mode 1 is read-only; 0 and other values edit.
    lab_tours_ui::SetTourEditorOpener([](QWidget *, int tour, int mode) { return fm_TourBearb::Execute(tour, mode == 1); });
    kvWindowMessages::Register(TEntry::FindBarcode, [](qintptr id, qintptr kind) -> qintptr { return fm_FindBarcode::Execute(int(id), int(kind)) ? 1 : 0; });
    kvWindowMessages::Register(TEntry::AuswTour, [](qintptr art, qintptr value) -> qintptr { return fm_AuswTour::Execute(int(art), int(value)); });
    kvWindowMessages::Register(TEntry::TourNeue, [](qintptr, qintptr) -> qintptr { return fm_TourNeu::Execute(); });
    // Answers 0 whatever happened in the dialog, so the sender learns nothing from the result.
    kvWindowMessages::Register(TEntry::InfoTour, [](qintptr tour, qintptr position) -> qintptr {
        fm_InfoTour::Execute(int(tour), int(position));
        return 0;
    });
}

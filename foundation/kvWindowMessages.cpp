/*
 * Connects window messages to the code that opens the windows, through two tables indexed by enum
 * value: one of entry routines, one of frame factories. Registration fills the tables; afterwards
 * EntryOfMessage() turns a message into an entry and Call() runs the routine stored for it. An
 * empty slot is a normal state and yields 0 or nullptr. The tables have no locking, so
 * registration and calls belong on one thread.
 */
#include "foundation/kvWindowMessages.h"

#include <array>

namespace kvWindowMessages {

namespace {

// Created on first use, so the table exists even when a static initialiser elsewhere registers
// first.
std::array<TEntryRoutine, size_t(TEntry::Count)> &routines()
{
    static std::array<TEntryRoutine, size_t(TEntry::Count)> r;
    return r;
}

std::array<TFrameFactory, size_t(TDeveloperFrame::Count)> &frames()
{
    static std::array<TFrameFactory, size_t(TDeveloperFrame::Count)> f;
    return f;
}

} // namespace

void Register(TEntry entry, TEntryRoutine routine)
{
    // Replaces an earlier routine. at() raises std::out_of_range for Count or any value beyond it.
    routines().at(size_t(entry)) = std::move(routine);
}

void Unregister(TEntry entry)
{
    routines().at(size_t(entry)) = nullptr;
}

void UnregisterAll()
{
    for (auto &r : routines())
        r = nullptr;
    for (auto &f : frames())
        f = nullptr;
}

bool IsRegistered(TEntry entry)
{
    return bool(routines().at(size_t(entry)));
}

qintptr Call(TEntry entry, qintptr wParam, qintptr lParam)
{
    // a copy: the routine may re-register while it runs
    const TEntryRoutine routine = routines().at(size_t(entry));
    return routine ? routine(wParam, lParam) : 0;
}

bool EntryOfMessage(int msg, qintptr wParam, TEntry &entry)
{
    switch (msg) {
    case WM_ERF_STAMMDATEN:
        // Only the low byte selects the kind: 0x102 counts as 2 and gives ErfIEmpf.
        switch (wParam & 0xFF) {
        case 0: entry = TEntry::ErfMolkerei; return true;
        case 1: entry = TEntry::ErfLieferant; return true;
        case 2: entry = TEntry::ErfIEmpf; return true;
        default: return false;
        }
    case WM_INFO_LIEFERANT: entry = TEntry::InfoLieferant; return true;
    case WM_AUSW_TOUR: entry = TEntry::AuswTour; return true;
    case WM_AUSW_LABBATCH: entry = TEntry::AuswLabBatch; return true;
    case WM_LABORWERTE: entry = TEntry::Laborwerte; return true;
    case WM_PROBEN_UEBERNEHMEN: entry = TEntry::ProbenUebernehmen; return true;
    case WM_BEW_STATUS: entry = TEntry::BewStatus; return true;
    case WM_LST_EINZELDRUCK: entry = TEntry::LstEinzeldruck; return true;
    case WM_TOUR_BEARB: entry = TEntry::TourBearb; return true;
    case WM_FREIGABEPROBEN: entry = TEntry::Freigabeproben; return true;
    case WM_BRIEFE_ERSTELLEN: entry = TEntry::BriefeErstellen; return true;
    case WM_LST_SAMMELDRUCK: entry = TEntry::LstSammeldruck; return true;
    case WM_INFO_TOUR: entry = TEntry::InfoTour; return true;
    case WM_INFO_LABBATCH: entry = TEntry::InfoLabBatch; return true;
    case WM_FIND_BARCODE: entry = TEntry::FindBarcode; return true;
    case WM_ERF_UERGEBNIS_GR: entry = TEntry::ErfUErgebnisGr; return true;
    // entry is left untouched whenever the result is false.
    default: return false;
    }
}

const char *FormClassOfRequest(qintptr wParam, qintptr lParam)
{
    switch (wParam) {
    case 1: return lParam == 1 ? "TfmInfoLieferant" : "";
    case 2: return "TfmTourBearb";
    case 3: return "TfmErfLieferant";
    case 4: return "TfmErfInfoEmpf";
    default: return "";
    }
}

void RegisterFrame(TDeveloperFrame frame, TFrameFactory factory)
{
    frames().at(size_t(frame)) = std::move(factory);
}

QWidget *CreateFrame(TDeveloperFrame frame, QWidget *parent)
{
    // A reference, not a copy as in Call(): a factory must not replace its own registration while
    // it runs.
    const TFrameFactory &f = frames().at(size_t(frame));
    return f ? f(parent) : nullptr;
}

} // namespace kvWindowMessages

#pragma once
// The services that the window kit lends to code which has no windows of its own: where errors
// are shown, how long work waits (wait form, wait cursor, progress), the Alt+F1 key and the
// date rules of date fields. A program with windows installs them once at start; without an
// installation every service keeps its headless default (errors to the log, work runs directly,
// silent progress).
#include <QString>
#include <functional>
#include <memory>

class QWidget;
class TDataSet;

namespace kv {

class Progress;

struct TServices {
    using TWork = std::function<void()>;
    using TWorkRunner = std::function<void(const TWork &)>;

    // Shows an error message (the error box); empty: the message goes to the log.
    std::function<void(const QString &message)> ShowError;
    // Runs work inside the modal wait form "Bitte warten ..."; empty: runs it directly.
    TWorkRunner WaitForm;
    // Runs work under the wait cursor; empty: runs it directly.
    TWorkRunner WaitCursor;
    // Makes the progress of long work (a progress dialog with Cancel); empty: silent progress.
    std::function<std::unique_ptr<Progress>(const QString &caption)> NewProgress;
    // Alt+F1 that no control consumed, with the window it was pressed in.
    std::function<void(QWidget *window)> AltF1;
    // The range check of date fields before posting (the product's date rules).
    std::function<void(TDataSet &)> DateCheck;
};

// The installed services (all empty until a program installs them).
TServices &Services();
// Replaces every service at once; returns the ones installed before (a test restores them).
TServices InstallServices(TServices services);

// Work under the wait cursor, or directly.
void RunWithWaitCursor(const TServices::TWork &work);
// The installed progress, else a silent one.
std::unique_ptr<Progress> NewProgress(const QString &caption);

} // namespace kv

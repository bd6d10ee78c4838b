#pragma once
// Long work that the user waits for: with windows it runs inside the modal "Bitte warten ..."
// form, which shows the work's errors itself; without windows (services, tests, tools) it runs
// directly and its exceptions reach the caller. Callers that must know whether the work
// succeeded record the outcome inside the work.
#include <functional>

namespace hvs_dbtools {

using TWorkProc = std::function<void()>;
using TWorkRunner = std::function<void(const TWorkProc &)>;

// The runner the GUI installs at start (hvs_dbtools::InstallWaitForm()); empty in headless programs.
inline TWorkRunner &WaitFormRunner()
{
    static TWorkRunner runner;
    return runner;
}

inline void RunWithWaitForm(const TWorkProc &work)
{
    if (const TWorkRunner &run = WaitFormRunner())
        run(work);
    else
        work();
}

} // namespace hvs_dbtools

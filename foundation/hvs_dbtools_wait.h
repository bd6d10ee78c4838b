#pragma once
// Long work that the user waits for: with windows it runs inside the modal "Bitte warten ..."
// form, without windows (services, tests, tools) directly. Either way the work's exception
// reaches the caller once the form has closed.
#include "platform/core/kv_services.h"

namespace hvs_dbtools {

using TWorkProc = kv::TServices::TWork;
using TWorkRunner = kv::TServices::TWorkRunner;

// The runner the GUI installs at start (the window kit's services); empty in headless programs.
inline TWorkRunner &WaitFormRunner()
{
    return kv::Services().WaitForm;
}

inline void RunWithWaitForm(const TWorkProc &work)
{
    if (const TWorkRunner &run = WaitFormRunner())
        run(work);
    else
        work();
}

} // namespace hvs_dbtools

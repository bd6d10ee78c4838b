/*
 * Holds the process-wide service table and event pump and falls back to headless behaviour where a
 * slot is empty. InstallServices and SetEventPump hand back the previous content for restoring.
 * Slots are looked up at each call, so a replacement takes effect with the next one.
 */
#include "platform/core/kv_progress.h"

#include "platform/core/kv_error.h"
#include "platform/core/kv_eventpump.h"
#include "platform/core/kv_services.h"

#include <QtGlobal>
#include <utility>

namespace kv {

void SilentProgress::Start(int total, const QString &text)
{
    total_ = qMax(0, total);
    position_ = 0;
    // The default argument is a null string and keeps the old text; an empty, non-null one clears
    // it.
    if (!text.isNull())
        text_ = text;
}

void SilentProgress::Step(int count)
{
    position_ += count;
}

void SilentProgress::Cancelled()
{
    if (cancelled_)
        throw EAbort();
}

TServices &Services()
{
    static TServices services;
    return services;
}

TServices InstallServices(TServices services)
{
    TServices before = std::move(Services());
    Services() = std::move(services);
    return before;
}

void RunWithWaitCursor(const TServices::TWork &work)
{
    if (const auto &run = Services().WaitCursor)
        run(work);
    else
        work();
}

std::unique_ptr<Progress> NewProgress(const QString &caption)
{
    if (const auto &make = Services().NewProgress)
        if (std::unique_ptr<Progress> p = make(caption))
            return p;
    // Reached also when the installed factory returns null, so the result is never null.
    return std::make_unique<SilentProgress>();
}

namespace {
std::function<void()> &eventPump()
{
    static std::function<void()> pump;
    return pump;
}
} // namespace

std::function<void()> SetEventPump(std::function<void()> pump)
{
    return std::exchange(eventPump(), std::move(pump));
}

void LetEventsThrough()
{
    if (const auto &pump = eventPump())
        pump();
}

} // namespace kv

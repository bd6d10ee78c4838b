#pragma once
// How code without windows lets a window's pending events through while it works in the window's
// thread (the setup program's command output): a program with windows installs the window kit's
// pump (kvui::PumpEvents) at start; without one nothing happens.
#include <functional>

namespace kv {

// Replaces the installed pump; returns the one installed before (a test restores it).
std::function<void()> SetEventPump(std::function<void()> pump);
// Runs the installed pump, else nothing.
void LetEventsThrough();

} // namespace kv

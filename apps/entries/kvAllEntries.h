#pragma once
// Every subsystem of the desktop program registers the entry routines of its windows; the main
// window's menu entries and window messages reach them through the registry. The program block
// and the tests of the whole program call this once.
namespace kvAllEntries {
void RegisterAll();
}

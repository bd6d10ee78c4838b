// Linked into programs that have no test entry point of ours (the benchmarks): they keep off the
// machine's Firebird lock folder and printers as the tests do, from before their main runs.
#include "support/kv_test.h"

namespace {
[[maybe_unused]] const bool isolated = (kvtest::IsolateFromMachine(), true);
}

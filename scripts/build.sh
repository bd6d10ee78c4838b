#!/usr/bin/env bash
# Configures (once) and builds the whole tree into ${KV_BUILD_DIR:-build}.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KV_BUILD_DIR:-$root/build}
if [ ! -f "$build/build.ninja" ]; then
  # the top CMakeLists sets up ccache
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=${KV_BUILD_TYPE:-RelWithDebInfo} >/dev/null
fi
# KV_WERROR=ON (CI) makes a compiler warning fail the build, also in a tree configured before
if [ -n "${KV_WERROR:-}" ]; then
  cmake -S "$root" -B "$build" -DKV_WERROR="$KV_WERROR" >/dev/null
fi
cmake --build "$build" -- ${KV_NINJA_ARGS:-}

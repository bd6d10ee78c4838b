#!/usr/bin/env bash
# Configures (once) and builds the whole tree into ${KV_BUILD_DIR:-build}.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KV_BUILD_DIR:-$root/build}
if [ ! -f "$build/build.ninja" ]; then
  launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=${KV_BUILD_TYPE:-RelWithDebInfo} "${launcher[@]}" >/dev/null
fi
cmake --build "$build" -- ${KV_NINJA_ARGS:-}

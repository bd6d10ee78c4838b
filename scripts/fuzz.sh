#!/usr/bin/env bash
# scripts/fuzz.sh <name> [seconds] [max_len]: builds fuzz/<name>.cpp with clang, libFuzzer and the
# sanitizers in build-fuzz/ and runs it on a copy of its corpus fuzz/corpus/<name> (new finds stay in
# build-fuzz). Inputs may grow to max_len bytes (1 MiB by default: deep nesting needs room).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
name=$1; secs=${2:-60}; maxlen=${3:-1048576}
build=$root/build-fuzz
if [ ! -f "$build/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKV_FUZZ=ON \
    -DKV_BENCHMARKS=OFF -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined" >/dev/null
fi
cmake --build "$build" --target "fuzz_$name"
mkdir -p "$build/corpus/$name"
cp -n "$root/fuzz/corpus/$name/"* "$build/corpus/$name/" 2>/dev/null || true
"$build/fuzz/fuzz_$name" -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 -max_len="$maxlen" "$build/corpus/$name"

#!/usr/bin/env bash
# Shows that no test leans on what ran before it or on the machine's home folder: every test
# program in three shuffled orders, and every test of the window programs alone, each process
# with a home folder (and runtime folder) that never saw a program of this tree.
#
#   scripts/isolation.sh [program ...]     (default: every built test program)
#
# KV_BUILD_DIR (default build), KV_JOBS processes at once (default 2: the tests wait for the disk
# and the engine, and the machine may be shared), KV_SEEDS (default "1 2 3"), KV_ALONE=0 leaves
# out the tests alone, KV_ISOLATION_OUT for the logs of failures and each test's time (default a
# new folder under /tmp). KV_REQUIRE_SERVER=1 with a server listening (scripts/fbserver.sh start)
# runs the server tests too, as CI does. The walks are left out: they need a screen and run alone
# anyway. Ends with status 1 when anything failed.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KV_BUILD_DIR:-$root/build}
jobs=${KV_JOBS:-2}
seeds=${KV_SEEDS:-1 2 3}
out=${KV_ISOLATION_OUT:-$(mktemp -d /tmp/kv-isolation-XXXXXX)}
mkdir -p "$out/times"

# the window programs: those the tests' CMakeLists builds as GUI programs
gui=" $(sed -n 's/^kv_tests(\([^ ]*\) *GUI.*/\1/p' "$root/tests/CMakeLists.txt" | tr '/' '_' | sed 's/^/test_/' | tr '\n' ' ') "

if [ $# -gt 0 ]; then
  programs=("$@")
else
  programs=()
  for p in "$build"/tests/test_* "$build"/benchmarks/test_bench_smoke; do
    [ -x "$p" ] && [ -f "$p" ] || continue
    [ "$(basename "$p")" = test_walks ] && continue
    programs+=("$p")
  done
fi

# One run of a test program in a home of its own: "<program> <what> <gtest arguments...>".
one() {
  local program=$1 what=$2
  shift 2
  local home
  home=$(mktemp -d /tmp/kv-isolation-home-XXXXXX)
  mkdir -m 0700 "$home/run"
  local log="$out/$(basename "$program").$what.log"
  # each test's time, for the slowest ones (gtest's JSON report)
  if env -u GTEST_TOTAL_SHARDS -u GTEST_SHARD_INDEX -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u XDG_CACHE_HOME \
       HOME="$home" XDG_RUNTIME_DIR="$home/run" QT_QPA_PLATFORM=offscreen \
       GTEST_OUTPUT="json:$out/times/$(basename "$program").$what.json" \
       "$program" "$@" >"$log" 2>&1; then
    rm -f "$log"
    echo "ok     $(basename "$program") $what"
  else
    echo "FAILED $(basename "$program") $what (log: $log)"
  fi
  rm -rf "$home"
}
export -f one
export out

# the first order of every program, the window tests alone, then the other orders
shuffled() {
  for p in "${programs[@]}"; do
    printf '%s\0%s\0%s\0%s\0' "$p" "shuffle-$1" --gtest_shuffle "--gtest_random_seed=$1"
  done
}
set -- $seeds
{
  shuffled "$1"
  for p in "${programs[@]}"; do
    [ "${KV_ALONE:-1}" = 1 ] || break
    case "$gui" in
      *" $(basename "$p") "*)
        # every test alone: the listing's suites end in '.', their tests are indented
        "$p" --gtest_list_tests 2>/dev/null | awk '
          /^[^ ]/ { suite = $1; next }
          /^  / && suite !~ /DISABLED_/ && $1 !~ /^DISABLED_/ { print suite $1 }' | while read -r t; do
          printf '%s\0%s\0%s\0%s\0' "$p" "alone-${t//\//_}" "--gtest_filter=$t" --gtest_brief=1
        done
        ;;
    esac
  done
  shift
  for s in "$@"; do shuffled "$s"; done
} | xargs -0 -n 4 -P "$jobs" bash -c 'one "$@"' _ | tee "$out/summary.txt"

failed=$(grep -c '^FAILED' "$out/summary.txt")
echo "$(grep -c '^ok' "$out/summary.txt") runs passed, $failed failed; logs in $out"
[ "$failed" -eq 0 ]

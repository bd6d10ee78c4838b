#!/usr/bin/env bash
# Runs the walks, a share of them on each X screen of KV_WALK_DISPLAYS at once: a walk waits as a
# person does and leaves the processors mostly idle. One screen or none: the walk program alone.
set -uo pipefail
program=$1
shift
read -r -a displays <<<"${KV_WALK_DISPLAYS:-${KV_WALK_DISPLAY:-}}"
if [ "${#displays[@]}" -le 1 ]; then
  exec "$program" "$@"
fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
pids=()
for i in "${!displays[@]}"; do
  GTEST_TOTAL_SHARDS=${#displays[@]} GTEST_SHARD_INDEX=$i KV_WALK_DISPLAY=${displays[$i]} \
    "$program" "$@" >"$out/$i.log" 2>&1 &
  pids+=($!)
done
rc=0
for i in "${!pids[@]}"; do
  wait "${pids[$i]}" || rc=1
  echo "=== walks on ${displays[$i]}"
  cat "$out/$i.log"
done
exit $rc

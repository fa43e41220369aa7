#!/usr/bin/env bash
# Runs one fuzz target for a while on the committed corpus plus a work corpus of its own, then
# prints how many inputs ran; on a crash it prints the saved input and how to replay it.
# Exit 77 (skipped) when the target was not built.
#   run_fuzzer.sh <fuzzer binary> <corpus folder> <work folder> [seconds]
set -uo pipefail
fuzzer="$1" corpus="$2" work="$3" seconds="${4:-20}"
name="$(basename "$fuzzer")"
if [ ! -x "$fuzzer" ]; then
  echo "fuzz target not built: $fuzzer (needs clang)"
  exit 77
fi
mkdir -p "$work/corpus"
rm -f "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-*
log="$work/fuzz.log"
"$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix="$work/" "$work/corpus" "$corpus" >"$log" 2>&1
status=$?
runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
if [ "$status" -eq 0 ]; then
  echo "$name: ${runs:-?} inputs run in ${seconds} s, no crash"
  exit 0
fi
tail -n 60 "$log"
echo "$name: FAILED after ${runs:-?} inputs (exit $status); full log: $log"
for artifact in "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-*; do
  [ -e "$artifact" ] || continue
  echo "reproducer: $artifact"
  echo "replay with: $fuzzer $artifact"
done
exit 1

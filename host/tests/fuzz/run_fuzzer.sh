#!/usr/bin/env bash
# Runs a fuzz target briefly on its seeds; exit 77 (skipped) when it was not built.
#   run_fuzzer.sh <fuzzer binary> <seed folder> <work folder> [seconds]
set -euo pipefail
fuzzer="$1" seeds="$2" work="$3" seconds="${4:-20}"
if [ ! -x "$fuzzer" ]; then
  echo "fuzz target not built: $fuzzer (needs clang)"
  exit 77
fi
mkdir -p "$work/corpus"
exec "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$work/" "$work/corpus" "$seeds"

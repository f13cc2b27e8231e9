#!/bin/sh
# Runs clang-tidy (.clang-tidy) over the program's and the layer's sources and the simulator,
# as compiled in the build directory BUILD (its compile_commands.json), JOBS at a time. Any
# finding fails the run.
# Usage: scripts/tidy.sh [BUILD] [JOBS]
set -eu
build=${1:-build}
jobs=${2:-$(nproc)}
top=$(cd "$(dirname "$0")/.." && pwd)
[ -f "$build/compile_commands.json" ] || { echo "tidy: no $build/compile_commands.json" >&2; exit 2; }
echo "== clang-tidy over app/ base/ profile/ serial/ view/ ui/ platform/ seams/ sim/"
log=$build/clang-tidy.log
# The sources of those folders under the top directory, not what the build generates.
if run-clang-tidy-14 -p "$build" -j "$jobs" -quiet \
    "^$top/(app|base|profile|serial|view|ui|platform|seams|sim)/" >"$log" 2>&1; then
  echo "tidy: no finding"
else
  # run-clang-tidy colours its output; the summary goes without.
  sed 's/\x1b\[[0-9;]*m//g' "$log" | grep -E 'warning:|error:' | sort -u
  echo "tidy: findings above; the whole output is in $log" >&2
  exit 1
fi

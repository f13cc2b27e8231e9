#!/bin/sh
# Runs every fuzzer built in BUILD_DIR/fuzz for SECONDS each, starting from the seeds in
# fuzz/corpus/NAME/. What a run learns goes to BUILD_DIR/fuzz/corpus/NAME/ (the seeds in the
# repository stay as they are); an input that fails is saved in BUILD_DIR/fuzz/findings/ and
# ends the script with a failure. Replay one with: BUILD_DIR/fuzz/NAME_fuzz FILE
#
# usage: scripts/fuzz.sh BUILD_DIR [SECONDS]     (default 30)
set -eu

build=$(cd "$1" && pwd)
seconds=${2:-30}
source=$(cd "$(dirname "$0")/.." && pwd)

: "${ASAN_OPTIONS:=halt_on_error=1:detect_leaks=1}"
: "${UBSAN_OPTIONS:=halt_on_error=1:print_stacktrace=1}"
export ASAN_OPTIONS UBSAN_OPTIONS

found=0
for fuzzer in "$build"/fuzz/*_fuzz; do
    [ -x "$fuzzer" ] || continue
    found=1
    name=$(basename "$fuzzer" _fuzz)
    corpus="$build/fuzz/corpus/$name"
    findings="$build/fuzz/findings"
    mkdir -p "$corpus" "$findings"
    # The corpora: the working one first (libFuzzer adds to it), then the seeds, if any.
    set -- "$corpus"
    [ -d "$source/fuzz/corpus/$name" ] && set -- "$@" "$source/fuzz/corpus/$name"
    echo "== fuzzing $name for $seconds s"
    status=0
    "$fuzzer" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
        -artifact_prefix="$findings/$name-" "$@" >"$build/fuzz/$name.log" 2>&1 || status=$?
    grep -E '^stat::number_of_executed_units|^Done ' "$build/fuzz/$name.log" || true
    if [ $status -ne 0 ]; then
        tail -n 60 "$build/fuzz/$name.log"
        echo "fuzz: $name failed (status $status); its input is in $findings/" >&2
        exit 1
    fi
done
[ $found = 1 ] || { echo "fuzz: no fuzzers in $build/fuzz" >&2; exit 1; }

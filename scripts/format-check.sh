#!/bin/sh
# Lists the C++ files that drift from .clang-format, with the number of lines that would
# change, and fails when there is one. `make format` rewrites them. Only files git knows are
# looked at, so build trees and scratch files stay out.
set -eu
cd "$(dirname "$0")/.."
format=$(command -v clang-format-14 || command -v clang-format) || {
  echo "format-check: clang-format is not installed (scripts/setup.sh)" >&2; exit 2; }

drift=$(git ls-files '*.cpp' '*.h' | while read -r file; do
  lines=$("$format" --style=file "$file" | diff "$file" - | grep -c '^>' || true)
  [ "$lines" -eq 0 ] || printf '%6d  %s\n' "$lines" "$file"
done)
total=$(git ls-files '*.cpp' '*.h' | wc -l)
if [ -n "$drift" ]; then
  echo "$drift" | sort -rn
  echo "format-check: $(echo "$drift" | wc -l) of $total files drift from .clang-format (make format)"
  exit 1
fi
echo "format-check: all $total files follow .clang-format"

#!/usr/bin/env bash
# Checks that every C and C++ file in the repository has the layout of
# .clang-format: the files git tracks and the new ones it does not ignore, as
# they stand in the working tree. Lists the files that differ and fails if
# there are any; with --fix it formats them in place instead. Without --fix
# it first runs the tests of the scripts (scripts/tests, seconds, nothing
# built), checks the naming rule on the tree and on the commit messages
# (scripts/check_naming.py) and that the folders depend one way
# (scripts/check_layers.py).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" != "--fix" ]; then
  python3 -B -m unittest discover -s scripts/tests -p '*_test.py'
  python3 -B scripts/check_naming.py
  python3 -B scripts/check_layers.py
fi
fmt=$(command -v clang-format-14 || command -v clang-format || true)
if [ -z "$fmt" ]; then
  echo "clang-format is not installed (Debian package clang-format)" >&2
  exit 1
fi
files=()
while IFS= read -r -d '' f; do
  # A tracked file that was deleted in the working tree has nothing to check.
  [ -f "$f" ] && files+=("$f")
done < <(git ls-files -z --cached --others --exclude-standard '*.c' '*.cpp' '*.h' | sort -zu)
if [ ${#files[@]} -eq 0 ]; then
  echo "Formatting: no C or C++ files found." >&2
  exit 1
fi
if [ "${1:-}" = "--fix" ]; then
  printf '%s\0' "${files[@]}" | xargs -0 -P "$(nproc)" -n 20 "$fmt" -i
  exit 0
fi
bad=$(printf '%s\0' "${files[@]}" | xargs -0 -P "$(nproc)" -n 20 "$fmt" --dry-run 2>&1 |
  sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: warning: code should be clang-formatted.*/\1/p' | sort -u)
if [ -n "$bad" ]; then
  echo "These files differ from .clang-format (run scripts/check_format.sh --fix):" >&2
  echo "$bad" >&2
  exit 1
fi
echo "Formatting: ${#files[@]} files match .clang-format."

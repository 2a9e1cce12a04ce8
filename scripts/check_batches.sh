#!/usr/bin/env bash
# Compiles every file that the build compiles inside a batch once more on its
# own (syntax only, with its target's flags): a file that compiles only
# thanks to what an earlier file of its batch declared, included or defined
# fails here, with the compiler's message. The batch planner
# (cmake/batch_planner.cpp) keeps apart the files that could change what
# another file means; this check shows that every file of a batch also
# stands on its own. The checks go through the compiler cache where the build
# does, so that a file checked before costs nothing the next time.
#   scripts/check_batches.sh [build folder]    (default: build)
# VELTA_JOBS caps the parallel compilers (default: the number of cores).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
jobs=${VELTA_JOBS:-$(nproc)}
db="$build/compile_commands.json"
if [ ! -f "$db" ]; then
  echo "check_batches.sh: $db is missing (configure and build $build first)" >&2
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One line per file of a batch: the folder to compile in, then the command
# that compiles its stand-in, turned into a syntax check of the file itself.
# compile_commands.json as CMake writes it: "directory", "command" and "file"
# on lines of their own.
awk -v out="$work/commands" '
  function unquote(s) {
    sub(/^[^:]*: "/, "", s); sub(/",?$/, "", s)
    gsub(/\\"/, "\"", s); gsub(/\\\\/, "\\", s)
    return s
  }
  /^  "directory": / { dir = unquote($0) }
  /^  "command": / { cmd = unquote($0) }
  /^  "file": / {
    file = unquote($0)
    if (file !~ /_batches\/[0-9]+_[^\/]*\.cpp$/) next
    member = ""
    while ((getline line < file) > 0) {
      if (line ~ /^\/\/ batched: /) { member = substr(line, 13) }
    }
    close(file)
    if (member == "") next
    standin_dir = file; sub(/\/[^\/]*$/, "", standin_dir)
    n = index(cmd, " -o ")
    if (n == 0) next
    head = substr(cmd, 1, n - 1)
    printf "%s\t%s -fsyntax-only %s/%s\n", dir, head, standin_dir, member > out
  }
' "$db"

if [ ! -s "$work/commands" ]; then
  echo "check_batches.sh: no file is compiled in a batch in $build"
  exit 0
fi
count=$(wc -l < "$work/commands")
# Each command runs in its folder; its messages go to a log of its own.
split -l 1 -a 5 "$work/commands" "$work/cmd."
status=0
ls "$work"/cmd.* | xargs -P "$jobs" -I{} bash -c '
  IFS=$'"'"'\t'"'"' read -r dir cmd < "$1"
  if ! (cd "$dir" && eval "$cmd") > "$1.log" 2>&1; then echo "$1" >> "$2/failed"; fi
' _ {} "$work" || status=$?
if [ -s "$work/failed" ]; then
  while read -r f; do
    echo "check_batches.sh: a file of a batch does not compile on its own:"
    cut -f2 "$f" | sed 's/.* -fsyntax-only //'
    cat "$f.log"
  done < "$work/failed"
  exit 1
fi
if [ "$status" -ne 0 ]; then
  echo "check_batches.sh: the checks could not be run" >&2
  exit 1
fi
echo "check_batches.sh: $count files of batches compile on their own"

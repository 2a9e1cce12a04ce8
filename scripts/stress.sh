#!/usr/bin/env bash
# Runs the tests that use a display or threads many times side by side under
# CPU load and reports every failure with its output.
#
#   scripts/stress.sh [rounds] [side by side] [build folder] [label expression] [test names]
#
# Defaults: 5 rounds of 4 CTest runs side by side over the tests labelled
# "display" or "threads" in build/, while one busy process per core keeps the
# machine loaded. Each round starts the runs together and waits for all of
# them; every test thus runs rounds x side-by-side times. A regular
# expression of test names (CTest's -R) narrows the tests to those of a
# change; the label "late" selects the checks whose programs end late
# (velta_add_late_check), which also carry "threads". The logs stay in a
# folder under $TMPDIR that the summary names. Exit code 1 when a run failed.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-5}
side=${2:-4}
build=${3:-build}
labels=${4:-display|threads}
names=()
[ -z "${5:-}" ] || names=(-R "$5")

if [ ! -f "$build/CTestTestfile.cmake" ]; then
  echo "stress.sh: $build is not a configured build folder" >&2
  exit 2
fi
count=$(ctest --test-dir "$build" -N -L "$labels" "${names[@]}" | awk '/Total Tests:/ {print $3}')
if [ "${count:-0}" -eq 0 ]; then
  echo "stress.sh: no test in $build carries a label matching '$labels'" >&2
  exit 2
fi
logs=$(mktemp -d "${TMPDIR:-/tmp}/velta-stress.XXXXXX")

# Tests without a display of their own still need one, as in test.sh.
xvfb=()
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  xvfb=(xvfb-run -a -s "-screen 0 1280x1024x24")
fi

hogs=()
stop_hogs() { [ "${#hogs[@]}" -eq 0 ] || kill "${hogs[@]}" 2>/dev/null || true; }
trap stop_hogs EXIT
for _ in $(seq "$(nproc)"); do
  (while :; do :; done) &
  hogs+=($!)
done

echo "stress.sh: $count tests x $rounds rounds x $side side by side under load $(nproc) busy processes; logs in $logs"
for r in $(seq "$rounds"); do
  runs=()
  for s in $(seq "$side"); do
    (cd "$build" && "${xvfb[@]}" ctest -L "$labels" "${names[@]}" -j 2 --timeout 900 --output-on-failure) \
      >"$logs/round$r-run$s.log" 2>&1 &
    runs+=($!)
  done
  for p in "${runs[@]}"; do wait "$p" || true; done
  echo "  round $r of $rounds done"
done
stop_hogs
trap - EXIT

failed=0
for log in "$logs"/*.log; do
  # CTest's summary lists each failed test as "  <n> - <name> (<reason>)".
  while IFS= read -r line; do
    failed=$((failed + 1))
    echo "FAILED in $(basename "$log"): ${line#*- }"
  done < <(sed -n '/The following tests FAILED:/,$p' "$log" | grep -E '^[[:space:]]+[0-9]+ - ' || true)
done
total=$((count * rounds * side))
if [ "$failed" -gt 0 ]; then
  echo
  echo "The output of each failed test is in the log named above (search for its name)."
fi
echo "stress: $((total - failed)) passed, $failed failed"
[ "$failed" -eq 0 ]

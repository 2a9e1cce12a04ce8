#!/usr/bin/env bash
# Times a cold CI run the way a busy build machine sees it: a fresh clone of
# HEAD with an empty compiler cache runs .ci/run on two processors, either
# alone or while every other processor runs compile jobs.
#
#   scripts/ci_timing.sh [idle|loaded] [jobs per other processor] [work folder]
#
# "loaded" (the default) keeps 3 compile jobs running on each processor but
# the first two (a machine load of about 20 on 8 processors). Each job
# compiles one of the project's heavier sources again and again, as another
# build sharing the machine would. The report gives the steps of test.sh with
# their wall and processor times, the machine's load while it ran, and the
# whole run's time; the CI log stays in the work folder.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-loaded}
per_cpu=${2:-3}
work=${3:-$(mktemp -d "${TMPDIR:-/tmp}/velta-ci-timing.XXXXXX")}
case "$mode" in idle|loaded) ;; *) echo "ci_timing.sh: mode is idle or loaded" >&2; exit 2 ;; esac

cpus=$(nproc --all)
if [ "$cpus" -lt 3 ]; then
  echo "ci_timing.sh: needs at least 3 processors (2 for the run, the rest for the load)" >&2
  exit 2
fi
mkdir -p "$work"
rm -rf "$work/clone" "$work/ccache"
git clone -q --no-local . "$work/clone"
mkdir -p "$work/ccache"

load_pids=()
stop_load() {
  local p
  for p in "${load_pids[@]}"; do kill -- "-$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap stop_load EXIT

if [ "$mode" = loaded ]; then
  # The load compiles sources of this project that need no generated files,
  # each job into a folder of its own, without the compiler cache.
  sources=(design/model/link_tables.cpp update/service/install_manager.cpp
           data/generator/generate_sample_data.cpp platform/json_reader.cpp)
  for ((cpu = 2; cpu < cpus; cpu++)); do
    for ((j = 0; j < per_cpu; j++)); do
      out="$work/load-$cpu-$j"
      mkdir -p "$out"
      setsid taskset -c "$cpu" bash -c '
        out=$1
        shift
        while :; do
          for src in "$@"; do
            g++ -std=c++20 -O2 -g1 -I. -c "$src" -o "$out/x.o" 2>/dev/null || true
          done
        done' load "$out" "${sources[@]}" >/dev/null 2>&1 &
      load_pids+=($!)
    done
  done
fi

start=$(date +%s)
loadavg_log="$work/loadavg.txt"
( while :; do cut -d' ' -f1 /proc/loadavg >>"$loadavg_log"; sleep 10; done ) &
sampler=$!
status=0
(cd "$work/clone" && CCACHE_DIR="$work/ccache" taskset -c 0,1 ./.ci/run) >"$work/ci.log" 2>&1 || status=$?
end=$(date +%s)
kill "$sampler" 2>/dev/null || true

echo "ci_timing.sh: $mode run, exit status $status, $(((end - start) / 60)) min $(((end - start) % 60)) s in all"
grep '^test.sh:' "$work/ci.log" || true
sort -n "$loadavg_log" | awk '{a[NR]=$1} END {if (NR) printf "load while it ran: median %s, lowest %s, highest %s\n", a[int((NR+1)/2)], a[1], a[NR]}'
echo "log: $work/ci.log"
exit "$status"

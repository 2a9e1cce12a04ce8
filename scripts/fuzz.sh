#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer (AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for the given number of seconds
# (default 60). New inputs go to fuzz-out/<target>; crashes stop the run.
#   ./scripts/fuzz.sh [seconds] [target-name-filter]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
velta_install_packages clang libclang-rt-14-dev

seconds="${1:-60}"
filter="${2:-}"

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTA_FUZZ=ON -DVELTA_CORE_ONLY=ON \
  -DVELTA_SANITIZE=ON -DVELTA_BUILD_BENCH=OFF -DBUILD_TESTING=OFF
targets=$(awk '{print $1}' build-fuzz/fuzz_targets.txt | xargs -r -n1 basename)
if [ -z "$targets" ]; then
  echo "No fuzz targets."
  exit 0
fi
cmake --build build-fuzz -j "$(nproc)" --target $targets

while read -r exe corpus; do
  name=$(basename "$exe")
  if [ -n "$filter" ] && [[ "$name" != *"$filter"* ]]; then continue; fi
  out="fuzz-out/$name"
  mkdir -p "$out"
  echo "== $name for ${seconds}s (corpus $corpus, new inputs in $out)"
  "$exe" -max_total_time="$seconds" -artifact_prefix="$out/" "$out" "$corpus"
done < build-fuzz/fuzz_targets.txt

# The report library's stream exports need Qt: a second build that holds the
# user-interface folders, of that one fuzz target only.
report_target=fuzz_veltaprint_streams
if [ -z "$filter" ] || [[ "$report_target" == *"$filter"* ]]; then
  CC=clang CXX=clang++ cmake -S . -B build-fuzz-qt -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTA_FUZZ=ON -DVELTA_SANITIZE=ON \
    -DVELTA_BUILD_BENCH=OFF -DBUILD_TESTING=OFF
  cmake --build build-fuzz-qt -j "$(nproc)" --target "$report_target"
  out="fuzz-out/$report_target"
  mkdir -p "$out"
  echo "== $report_target for ${seconds}s"
  # Qt's font cache holds fontconfig patterns that LeakSanitizer cannot follow
  # (see the suppression file).
  LSAN_OPTIONS="suppressions=$PWD/Ausdruckbibliothek/library/fuzz/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}" \
  QT_QPA_PLATFORM=offscreen build-fuzz-qt/Ausdruckbibliothek/library/"$report_target" \
    -max_total_time="$seconds" -artifact_prefix="$out/" "$out" Ausdruckbibliothek/library/fuzz/corpus/streams
fi

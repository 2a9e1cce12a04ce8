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

# The whole tree is configured (the readers of the user-interface folders
# have fuzz targets too); only the fuzz targets and what they link are built.
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTA_FUZZ=ON -DVELTA_CORE_ONLY=OFF \
  -DVELTA_SANITIZE=ON -DVELTA_BUILD_BENCH=OFF -DBUILD_TESTING=OFF
targets=$(awk '{print $1}' build-fuzz/fuzz_targets.txt | xargs -r -n1 basename)
if [ -z "$targets" ]; then
  echo "No fuzz targets."
  exit 0
fi
cmake --build build-fuzz -j "${VELTA_JOBS:-$(nproc)}" --target $targets

# Targets over Qt run on the offscreen platform. Qt's font cache holds
# fontconfig patterns that LeakSanitizer cannot follow (see the suppression
# file); nothing else is suppressed.
export QT_QPA_PLATFORM=offscreen
export LSAN_OPTIONS="suppressions=$PWD/Ausdruckbibliothek/library/fuzz/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

ran=0
while read -r exe corpus; do
  name=$(basename "$exe")
  if [ -n "$filter" ] && [[ "$name" != *"$filter"* ]]; then continue; fi
  out="fuzz-out/$name"
  mkdir -p "$out"
  echo "== $name for ${seconds}s (corpus $corpus, new inputs in $out)"
  "$exe" -max_total_time="$seconds" -artifact_prefix="$out/" "$out" "$corpus"
  ran=$((ran + 1))
done < build-fuzz/fuzz_targets.txt
echo "All $ran fuzz targets ran ${seconds}s each without a finding."

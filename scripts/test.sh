#!/usr/bin/env bash
# Installs what is missing, checks the code's layout, builds everything and
# runs every test through CTest: the core libraries' tests in a build with
# AddressSanitizer and UndefinedBehaviorSanitizer, all others in the
# optimised build.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
velta_install_packages
velta_setup_ccache

# VELTA_JOBS caps the parallel jobs where several builds share one machine.
jobs=${VELTA_JOBS:-$(nproc)}
# Each step says when it ends (seconds since the start) and the processor
# time of everything run so far (user and system, from the shell's own
# accounting of its finished children), so that a slow run shows where its
# time went.
times_file=$(mktemp)
trap 'rm -f "$times_file"' EXIT
step() {
  times >"$times_file"
  echo "test.sh: $1 after ${SECONDS} s (user and system so far: $(tail -n 1 "$times_file"))"
}

# The layout of the code (seconds).
./scripts/check_format.sh

# The optimised build leaves the core folders' tests to the sanitizer build
# below, which builds and runs every one of them.
cmake --preset default -DVELTA_CORE_TESTS=OFF
cmake --build --preset default -j "$jobs"
step "optimised build"
# The sample installation, as run.sh leaves it.
cmake --build --preset default --target velta_stage
# The screenshot test needs a display: without one, CTest runs under Xvfb.
xvfb=()
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  xvfb=(xvfb-run -a -s "-screen 0 1280x1024x24")
fi
(cd build && "${xvfb[@]}" ctest --output-on-failure -j "$jobs" --timeout 600)
step "optimised tests"

cmake --preset asan
cmake --build --preset asan -j "$jobs"
step "sanitizer build"
(cd build-asan && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
   UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
   ctest --output-on-failure -j "$jobs" --timeout 900)
step "sanitizer tests"

echo "All tests passed."

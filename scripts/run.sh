#!/usr/bin/env bash
# Installs what is missing, builds, stages the sample installation under
# build/stage and starts the main program on it; with the first argument
# "start" it starts the start centre Veltastart instead. Further arguments go
# to the program (Veltaplan: the project file to open).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
velta_install_packages
velta_setup_ccache

# VELTA_JOBS caps the parallel jobs where several builds share one machine.
jobs=${VELTA_JOBS:-$(nproc)}
cmake --preset default
cmake --build --preset default -j "$jobs"
cmake --build --preset default --target velta_stage

export VELTA_ROOT="$PWD/build/stage"
echo "Sample installation staged in $VELTA_ROOT:"
(cd "$VELTA_ROOT" && find . -mindepth 1 | sort | sed 's|^\./|  |')

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display (DISPLAY and WAYLAND_DISPLAY are unset): run ./scripts/run.sh in a desktop session, or under Xvfb: xvfb-run -a ./scripts/run.sh" >&2
  exit 2
fi
if [ "${1:-}" = "start" ]; then
  shift
  exec "$VELTA_ROOT/bin/Veltastart" "$@"
fi
exec "$VELTA_ROOT/bin/Veltaplan" "$@"

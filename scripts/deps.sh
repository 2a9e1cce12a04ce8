#!/usr/bin/env bash
# Installs the Debian packages that building and testing Velta need.
# Sourced by run.sh and test.sh; installs only what is missing.
set -euo pipefail

VELTA_PACKAGES=(
  cmake ninja-build pkg-config ccache g++ make file binutils lld
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev libqt6opengl6-dev libgl-dev libglu1-mesa-dev libegl-dev libgl1-mesa-dri
  libegl-mesa0 libopengl-dev
  xvfb xauth libxcb1-dev
  libqpdf-dev qpdf libcrypto++-dev nlohmann-json3-dev libpugixml-dev
  libcurl4-openssl-dev libpcre2-dev libjpeg62-turbo-dev libgif-dev zlib1g-dev libfreetype-dev libfontconfig-dev
  fonts-dejavu-core fonts-liberation2 poppler-utils qt6-translations-l10n
  libssl-dev
  nginx-light clang-format
  cups-daemon cups-client printer-driver-cups-pdf
)

velta_install_packages() {
  local missing=()
  local p
  for p in "${VELTA_PACKAGES[@]}" "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  if [ "${#missing[@]}" -eq 0 ]; then
    echo "All build packages are installed."
    return 0
  fi
  echo "Installing: ${missing[*]}"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update
  $sudo apt-get install -y --no-install-recommends "${missing[@]}"
}

# The compiler cache (used by the build when ccache is installed) stays in
# ccache's own folder outside the clone (~/.cache/ccache unless configured),
# capped at ccache's size limit (5 GB unless configured), and is shared by
# every clone on the machine: paths inside the clone are hashed relative to
# it and the working folder is not hashed, so a second clone in another
# folder hits what the first one compiled. The precompiled header of the
# tests is cacheable only with these sloppiness settings.
velta_setup_ccache() {
  export CCACHE_BASEDIR="$PWD"
  export CCACHE_NOHASHDIR=1
  export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
  # Depend mode takes the included files from the compiler's own dependency
  # output instead of running the preprocessor first: a miss (every file of a
  # cold build) then costs about one compile instead of a preprocessor run
  # and a compile.
  export CCACHE_DEPEND=1
}

#!/usr/bin/env bash
# Installs what is needed, builds everything and runs the whole test suite.
# Usage: bash scripts/test.sh            (build folder: build/)
#        WC_SANITIZE=thread|address bash scripts/test.sh   (sanitizer build in build-<kind>/)
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

build_dir=build
options=()
case "${WC_SANITIZE:-}" in
  thread)  build_dir=build-tsan; options+=(-DWC_SANITIZE_THREAD=ON)
           # Tests start the programs (and the programs lame) from threaded
           # processes; the child only execs, which the checker cannot tell.
           export TSAN_OPTIONS="suppressions=$PWD/tests/tsan.supp die_after_fork=0 ${TSAN_OPTIONS:-}" ;;
  address) build_dir=build-asan; options+=(-DWC_SANITIZE_ADDRESS=ON) ;;
  "") ;;
  *) echo "WC_SANITIZE must be thread or address" >&2; exit 2 ;;
esac

cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}"
cmake --build "$build_dir" --parallel "$(nproc)"
# The Debian package of what was just built, checked as installed; a
# sanitized build is no package.
if [ -z "${WC_SANITIZE:-}" ]; then
  bash scripts/check-package.sh "$build_dir"
fi

export QT_QPA_PLATFORM=offscreen
export QTWEBENGINE_DISABLE_SANDBOX=1
export QTWEBENGINE_CHROMIUM_FLAGS="--no-sandbox --disable-gpu"
ctest --test-dir "$build_dir" --output-on-failure --parallel "$(nproc)"

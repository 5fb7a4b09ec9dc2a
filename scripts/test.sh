#!/usr/bin/env bash
# Sets up, builds and runs every test. KRIL_SANITIZE=1 builds with ASan and UBSan into
# build-asan instead.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
args=()
if [ "${KRIL_SANITIZE:-0}" = 1 ]; then
  export KRIL_BUILD_DIR=${KRIL_BUILD_DIR:-$top/build-asan}
  args+=(-DKRIL_SANITIZE=ON -DKRIL_BENCH=OFF)
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
fi
"$top/scripts/build.sh" "${args[@]}"
build=${KRIL_BUILD_DIR:-$top/build}
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout 300

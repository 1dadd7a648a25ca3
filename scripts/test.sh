#!/usr/bin/env bash
# Builds with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test.
# HALVEX_PRESET=tsan runs the threaded tests under ThreadSanitizer instead.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/check-format.sh  # every C++ file as clang-format writes it
preset="${HALVEX_PRESET:-asan}"
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
jobs=$(nproc)
ctest --preset "$preset" -j "$jobs" "$@"
tests/fuzz/run.sh  # a brief libFuzzer run of the report-descriptor parser (clang)

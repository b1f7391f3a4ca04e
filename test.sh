#!/usr/bin/env bash
# Sets up, builds and runs every test: the full build, then the engine again with
# AddressSanitizer and UndefinedBehaviorSanitizer, then (when clang is installed) every
# fuzz target for a few seconds on its seeds and kept regressions.
set -euo pipefail
cd "$(dirname "$0")"
jobs=$(nproc 2>/dev/null || echo 4)
scripts/setup
QT_QPA_PLATFORM=offscreen ctest --test-dir build --output-on-failure -j "$jobs" --timeout 600
scripts/setup --sanitize
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs" --timeout 900
if command -v clang++ >/dev/null 2>&1; then
  scripts/setup --fuzz
  scripts/fuzz "${QUILLMAP_FUZZ_SECONDS:-5}"
else
  echo "clang++ not found: the fuzz targets are not run" >&2
fi

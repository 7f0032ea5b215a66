#!/usr/bin/env bash
# Installs what is missing, builds the test tree (AddressSanitizer + UndefinedBehaviorSanitizer,
# libFuzzer targets) and runs every test with CTest.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
bash "$top/scripts/setup.sh"
jobs="$(nproc)"
phase() { echo "== $(date -u +%H:%M:%S) $*"; }

# Tests that need ThreadSanitizer build in a tree of their own (tests/*/tsan.sh).
phase "ThreadSanitizer trees"
for extra in "$top"/tests/*/tsan.sh; do
  [ -e "$extra" ] && bash "$extra" "$top/build/tsan"
done

phase "AddressSanitizer test tree"
bash "$top/scripts/build.sh" "$top/build/test" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKORVA_SANITIZE=address -DKORVA_FUZZ=ON -DKORVA_BENCH=OFF
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
mkdir -p "$top/build/test/test-tmp"
phase "tests"
ctest --test-dir "$top/build/test" --output-on-failure -j"$jobs" --timeout 600

#!/usr/bin/env bash
# Builds the store tests in a ThreadSanitizer tree and runs the concurrent-writer
# test there; any race report fails it. Usage: tests/store/tsan.sh <build-dir>
set -euo pipefail
top="$(cd "$(dirname "$0")/../.." && pwd)"
dir="${1:?usage: tsan.sh <build-dir>}"
export CC="${CC:-clang}" CXX="${CXX:-clang++}"
if [ ! -f "$dir/CMakeCache.txt" ]; then
  cmake -S "$top" -B "$dir" -G Ninja -DKORVA_SANITIZE=thread -DKORVA_BENCH=OFF >/dev/null
fi
cmake --build "$dir" --target test_store -j"$(nproc)"
mkdir -p "$dir/test-tmp"
KORVA_TEST_TMP="$dir/test-tmp" TSAN_OPTIONS="halt_on_error=1 exitcode=66 ${TSAN_OPTIONS:-}" \
  "$dir/tests/test_store" --gtest_filter='StoreConcurrency.*' --gtest_repeat=3

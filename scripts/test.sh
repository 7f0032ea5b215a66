#!/usr/bin/env bash
# Installs what is missing, builds the test tree (AddressSanitizer + UndefinedBehaviorSanitizer,
# libFuzzer targets) and runs every test with CTest.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
bash "$top/scripts/setup.sh"
# CMAKE_BUILD_PARALLEL_LEVEL, when set, bounds the builds' and the tests' jobs alike.
jobs="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
phase() { echo "== $(date -u +%H:%M:%S) $*"; }
# Both sanitizer trees: line tables are all a sanitizer report needs for its file:line
# stacks, and lld links the large test executables in a fraction of ld's time. Every
# warning is an error here, so that a new one fails the run.
tree_flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -gline-tables-only -DNDEBUG"
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -gline-tables-only -DNDEBUG"
  -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DKORVA_WERROR=ON)

# The threaded tests also run under ThreadSanitizer, in a tree of their own
# (tests/tsan_runs.txt lists them).
phase "ThreadSanitizer tree"
tsan="$top/build/tsan"
mapfile -t runs < <(grep -v -E '^\s*(#|$)' "$top/tests/tsan_runs.txt")
targets=()
for run in "${runs[@]}"; do targets+=("$(echo "$run" | awk '{print $1}')"); done
CC="${CC:-clang}" CXX="${CXX:-clang++}" cmake -S "$top" -B "$tsan" -G Ninja "${tree_flags[@]}" \
  -DKORVA_SANITIZE=thread -DKORVA_BENCH=OFF >/dev/null
cmake --build "$tsan" --target "${targets[@]}" -j"$jobs"
mkdir -p "$tsan/test-tmp"
for run in "${runs[@]}"; do
  read -r target filter repeats <<<"$run"
  phase "ThreadSanitizer: $target $filter"
  KORVA_TEST_TMP="$tsan/test-tmp" TSAN_OPTIONS="halt_on_error=1 exitcode=66 ${TSAN_OPTIONS:-}" \
    "$tsan/tests/$target" --gtest_filter="$filter" --gtest_repeat="$repeats" --gtest_brief=1
done

# The benchmarks are built here too (not run), so that they keep building and a
# warning in one fails the run as well.
phase "AddressSanitizer test tree"
bash "$top/scripts/build.sh" "$top/build/test" "${tree_flags[@]}" \
  -DKORVA_SANITIZE=address -DKORVA_FUZZ=ON -DKORVA_BENCH=ON
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
mkdir -p "$top/build/test/test-tmp"
phase "tests"
# The time limit ends only a hung test, also on a machine other work keeps busy.
ctest --test-dir "$top/build/test" --output-on-failure -j"$jobs" --timeout 1200

#!/usr/bin/env bash
# Configures and builds one build tree: scripts/build.sh <dir> [cmake options...]
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
dir="$1"; shift
export CC="${CC:-clang}" CXX="${CXX:-clang++}"
cmake -S "$top" -B "$dir" -G Ninja "$@" >/dev/null
# CMAKE_BUILD_PARALLEL_LEVEL, when set, says how many jobs the build may take;
# otherwise one a core.
cmake --build "$dir" -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"

#!/usr/bin/env bash
# Crash soak: runs the kill -9 test with many more kills than the test suite
# does (default 1000), against an existing build.
#   bench/crash_soak.sh [KILLS] [BUILD_DIR]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
kills="${1:-1000}"
build="${2:-$here/../build/relwithdebinfo}"
bin="$build/tests/test_engine_tools"
[ -x "$bin" ] || { echo "crash_soak.sh: $bin not built (cmake --build $build --target test_engine_tools)" >&2; exit 1; }
QB_CRASH_KILLS="$kills" exec "$bin" --gtest_filter='Crash.*'

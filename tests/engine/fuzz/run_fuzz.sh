#!/usr/bin/env bash
# Builds the libFuzzer target fuzz_open with clang (address sanitizer) in a
# build directory of its own and runs it over a copy of the committed corpus.
#   run_fuzz.sh [SECONDS] [extra libFuzzer options...]     default 120 seconds
# Crashers land in build-fuzz/fuzz/crashes/; add small ones to corpus/ once fixed.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
repo="$(cd "$here/../../.." && pwd)"
build="${QB_FUZZ_BUILD:-$repo/build-fuzz}"
seconds="${1:-120}"
shift || true

command -v clang++ >/dev/null || { echo "run_fuzz.sh: clang++ is needed for libFuzzer" >&2; exit 1; }
CC=clang CXX=clang++ cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQB_FUZZ=ON \
  -DCMAKE_CXX_FLAGS="-fsanitize=address,fuzzer-no-link -fno-omit-frame-pointer" >/dev/null
cmake --build "$build" --target fuzz_open -j2

work="$build/fuzz"
mkdir -p "$work/corpus" "$work/crashes"
cp -n "$here"/corpus/* "$work/corpus/" 2>/dev/null || true
cd "$work"
./fuzz_open -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$work/crashes/" "$@" "$work/corpus"

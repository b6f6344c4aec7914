#!/usr/bin/env bash
# Installs what the project needs, builds every target with warnings as errors and runs every test; then
# builds again with AddressSanitizer + UndefinedBehaviorSanitizer (clang, with the libFuzzer harnesses)
# and runs every test once more, fuzzers included for a few seconds each.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

echo "== Build (gcc, warnings as errors)"
cmake -S . -B build/ci -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLVANE_WERROR=ON >/dev/null
cmake --build build/ci -j "$jobs"
echo "== Tests"
ctest --test-dir build/ci --output-on-failure -j "$jobs"

echo "== Build (clang, AddressSanitizer + UndefinedBehaviorSanitizer, fuzzers)"
CC=clang CXX=clang++ cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DTOLVANE_SANITIZE=ON -DTOLVANE_FUZZ=ON -DTOLVANE_BENCH=OFF >/dev/null
cmake --build build/asan -j "$jobs"
echo "== Tests under sanitizers"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build/asan --output-on-failure -j "$jobs"

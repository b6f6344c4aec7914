#!/usr/bin/env bash
# Installs what the project needs, builds it, makes the demo archive and opens it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOLVANE_BENCH=OFF >/dev/null
cmake --build build/release -j "$(nproc)" --target Tolvane tolvane-cli
python3 scripts/make_demo.py demo/tree
build/release/tools/tolvane-cli pack demo/tree demo/Demo.bsa
build/release/app/Tolvane demo/Demo.bsa

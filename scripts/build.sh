#!/usr/bin/env bash
# Configures and builds Mervolite into build/. With no argument everything is built (program,
# dictionary database, tests, benchmarks); arguments name the targets to build instead.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${MERVOLITE_CMAKE_ARGS:-}
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build build --parallel "$(nproc)" "${targets[@]}"

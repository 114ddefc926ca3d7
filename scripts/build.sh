#!/usr/bin/env bash
# Configures and builds Mervolite (program, dictionary database, tests) into build/.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${MERVOLITE_CMAKE_ARGS:-}
cmake --build build --parallel "$(nproc)"

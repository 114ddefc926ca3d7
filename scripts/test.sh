#!/usr/bin/env bash
# One command: install what is needed, build, and run the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
MERVOLITE_CMAKE_ARGS="${MERVOLITE_CMAKE_ARGS:--DMERVOLITE_WERROR=ON}" bash scripts/build.sh
ctest --test-dir build --output-on-failure --timeout 600

#!/usr/bin/env bash
# Sets up the machine if needed, builds, and runs every test suite. Non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
cd "${TARN_BUILD_DIR:-build}"
ctest --output-on-failure -j"$(nproc)" "$@"

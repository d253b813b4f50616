#!/usr/bin/env bash
# Sets up the machine if needed, builds, and starts TARN Tool.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
exec "${TARN_BUILD_DIR:-build}/src/tarn-tool" "$@"

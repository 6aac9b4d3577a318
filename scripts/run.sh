#!/usr/bin/env bash
# Installs the dependencies, builds Quovex and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset default
cmake --build --preset default --target quovex
exec ./build/quovex

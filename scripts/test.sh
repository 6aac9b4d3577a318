#!/usr/bin/env bash
# Installs the dependencies, builds Quovex and runs the whole test suite, once
# normally and once under AddressSanitizer and UndefinedBehaviorSanitizer, then
# the unit and integration tests under ThreadSanitizer; then runs each fuzz
# target over its saved corpus (clang-14, libFuzzer).
# Integration and end-to-end tests build private network namespaces and need
# root; without it they report themselves skipped.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# CI builds treat every compiler warning as an error.
strict=()
if [ "${CI:-}" = true ]; then
  strict=(-DCMAKE_COMPILE_WARNING_AS_ERROR=ON)
fi
cmake --preset default "${strict[@]}"
cmake --build --preset default
ctest --preset default
cmake --preset sanitize "${strict[@]}"
cmake --build --preset sanitize
ctest --preset sanitize
cmake --preset tsan "${strict[@]}"
cmake --build --preset tsan
ctest --preset tsan
cmake --preset fuzz "${strict[@]}"
cmake --build --preset fuzz --target fuzz_targets
ctest --preset fuzz

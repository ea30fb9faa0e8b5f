#!/usr/bin/env bash
# Runs the backend unit tests and the binding tests once under valgrind's
# memcheck on the sim build. Any invalid access, use of uninitialised memory
# or definite leak fails the run. Leaks that are only "possibly lost" are
# node's own thread stacks and are not reported.
set -euo pipefail
cd "$(dirname "$0")/.."

valgrind=(valgrind -q --error-exitcode=99 --leak-check=full
  --show-possibly-lost=no --errors-for-leak-kinds=definite
  --smc-check=all-non-file --trace-children=yes
  --suppressions=test/valgrind.supp)

echo "== valgrind: backend unit tests"
"${valgrind[@]}" build/sim/test/unit/pkr_unit_tests --gtest_brief=1

for file in test/binding/*.test.js; do
  echo "== valgrind: $file"
  # A test file run directly is its own runner, in one process.
  TESSALY_SIM_MODULE=build/sim/tessaly.node "${valgrind[@]}" node "$file" \
    | grep -E '^# (tests|pass|fail)' | tr '\n' ' '
  echo
done
echo "valgrind: no errors"

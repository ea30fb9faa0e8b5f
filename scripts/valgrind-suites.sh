#!/usr/bin/env bash
# Runs the backend unit tests and the binding tests once under valgrind's
# memcheck on the sim build (scripts/valgrind-command.sh says what fails).
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/valgrind-command.sh yes
source scripts/teardown-suites.sh

echo "== valgrind: backend unit tests"
"${valgrind[@]}" build/sim/test/unit/pkr_unit_tests --gtest_brief=1

for file in test/binding/*.test.js; do
  echo "== valgrind: $file"
  teardown=()
  if tears_down_with_calls_open "$file"; then
    teardown=(--suppressions=test/valgrind-teardown.supp)
  fi
  # A test file run directly is its own runner, in one process.
  TESSALY_SIM_MODULE=build/sim/tessaly.node "${valgrind[@]}" "${teardown[@]}" \
    node "$file" | grep -E '^# (tests|pass|fail)' | tr '\n' ' '
  echo
done
echo "valgrind: no errors"

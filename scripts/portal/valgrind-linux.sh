#!/usr/bin/env bash
# Runs the portal backend's unit tests, the closer probe's test, the Linux
# module's tests against the stand-in portal and its GTK chooser's tests
# once under valgrind's memcheck. Only our own processes are checked: the
# bus, the stand-in portal, the chooser programs and Xvfb they start run as
# they are. Any invalid access, use of uninitialised memory or definite
# leak fails the run.
set -euo pipefail
cd "$(dirname "$0")/../.."

source scripts/valgrind-command.sh no

echo "== valgrind: portal backend unit tests"
"${valgrind[@]}" build/linux/test/linux/portal_unit_tests --gtest_brief=1

echo "== valgrind: the closer probe"
# The probe is what the test spawns: run that test with the probe under
# memcheck.
TESSALY_CLOSER_PROBE_VALGRIND="${valgrind[*]}" \
  node test/linux/fake/closer.test.js \
  | grep -E '^# (tests|pass|fail)' | tr '\n' ' '
echo

for file in test/linux/fake/*.test.js test/linux/gtk/*.test.js; do
  # The closer probe's test makes no call of the module: checked above.
  [ "$file" = test/linux/fake/closer.test.js ] && continue
  echo "== valgrind: $file"
  # A test file run directly is its own runner, in one process.
  "${valgrind[@]}" node "$file" | grep -E '^# (tests|pass|fail)' | tr '\n' ' '
  echo
done
echo "valgrind: no errors"

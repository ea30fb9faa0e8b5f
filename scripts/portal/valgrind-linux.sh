#!/usr/bin/env bash
# Runs the portal backend's unit tests, the closer probe's test, the Linux
# module's tests against the stand-in portal, the tests of the zenity and
# kdialog providers, its GTK chooser's tests, the behaviour table on every
# provider and the desktops' hosts once under valgrind's memcheck. Only our
# own processes are checked: the bus, the stand-in portal, the dialog tools
# and chooser programs and Xvfb they start run as they are. Any invalid
# access, use of uninitialised memory or definite leak fails the run.
set -euo pipefail
cd "$(dirname "$0")/../.."

source scripts/valgrind-command.sh no
source scripts/teardown-suites.sh

# Under memcheck the module's own code before the portal call runs some
# fifty times slower, which on two busy cores alone outlasts the portal's
# 1.5 s bound: the suites that talk to a working portal get a wider one.
# The desktops, which test the bound itself, keep it (see below).
export TESSALY_PORTAL_ANSWER_BOUND_MS=20000

echo "== valgrind: portal backend unit tests"
"${valgrind[@]}" build/linux/test/linux/portal_unit_tests --gtest_brief=1

echo "== valgrind: the closer probe"
# The probe is what the test spawns: run that test with the probe under
# memcheck.
TESSALY_CLOSER_PROBE_VALGRIND="${valgrind[*]}" \
  node test/linux/fake/closer.test.js \
  | grep -E '^# (tests|pass|fail)' | tr '\n' ' '
echo

for file in test/linux/fake/*.test.js test/linux/gtk/*.test.js \
  test/linux/behaviour/*.test.js; do
  # The closer probe's test makes no call of the module: checked above.
  [ "$file" = test/linux/fake/closer.test.js ] && continue
  echo "== valgrind: $file"
  teardown=()
  if tears_down_with_calls_open "$file"; then
    teardown=(--suppressions=test/valgrind-teardown.supp)
  fi
  # A test file run directly is its own runner, in one process.
  "${valgrind[@]}" "${teardown[@]}" node "$file" \
    | grep -E '^# (tests|pass|fail)' | tr '\n' ' '
  echo
done
# The zenity and kdialog providers: their stand-in runs (file dialogs and
# message boxes), and the real zenity's lifecycle and message boxes (the
# tools themselves run as they are).
for file in test/linux/cli/stand-in.test.js test/linux/cli/extras.test.js \
  test/linux/cli/lifecycle.test.js test/linux/cli/message.test.js \
  test/linux/cli/zenity-message.test.js; do
  echo "== valgrind: $file"
  teardown=()
  if tears_down_with_calls_open "$file"; then
    teardown=(--suppressions=test/valgrind-teardown.supp)
  fi
  "${valgrind[@]}" "${teardown[@]}" node "$file" \
    | grep -E '^# (tests|pass|fail)' | tr '\n' ' '
  echo
done
# The desktops load the module in host processes of their own: each test
# file runs as it is, its hosts under memcheck (their exit codes, which the
# tests check, carry its errors).
for file in test/linux/desktops/*.test.js; do
  echo "== valgrind: $file (its hosts)"
  TESSALY_DESKTOP_HOST_VALGRIND="${valgrind[*]}" \
    env -u TESSALY_PORTAL_ANSWER_BOUND_MS node "$file" \
    | grep -E '^# (tests|pass|fail)' | tr '\n' ' '
  echo
done
echo "valgrind: no errors"

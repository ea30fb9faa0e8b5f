# Sourced by the leak-checked runs (scripts/asan-suites.sh and the valgrind
# runs): the test files that tear an environment down with calls of the
# module still open, by ending a Worker with dialogs open. Such a call's
# promise can never settle, and Node-API has no other way to free its handle,
# so these files, and only they, run with test/binding/lsan-teardown.supp
# and test/valgrind-teardown.supp. Every other run must leave no promise
# unsettled. (A process that exits with calls open leaks nothing memcheck
# reports; under ASan the exit tests' children run without the leak check.)
teardown_suites=(
  test/binding/worker.test.js
  test/linux/fake/lifecycle.test.js
  test/linux/gtk/lifecycle.test.js
  test/linux/gtk/message.test.js
  test/linux/cli/lifecycle.test.js
  test/linux/cli/zenity-message.test.js
)

# Whether the test file $1 is one of them.
tears_down_with_calls_open() {
  local suite
  for suite in "${teardown_suites[@]}"; do
    [ "$1" = "$suite" ] && return 0
  done
  return 1
}

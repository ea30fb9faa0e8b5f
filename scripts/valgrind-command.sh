# Sourced by the valgrind runs: memcheck as every one of them runs it. Any
# invalid access, use of uninitialised memory or definite leak fails with
# exit code 99. Leaks that are only "possibly lost" are node's own thread
# stacks and are not reported. $1 is yes or no: whether child processes are
# checked too.
valgrind=(valgrind -q --error-exitcode=99 --leak-check=full
  --show-possibly-lost=no --errors-for-leak-kinds=definite
  --smc-check=all-non-file "--trace-children=$1"
  --suppressions=test/valgrind.supp)

#!/usr/bin/env bash
# Runs the test files of one folder with `node --test` under ASan/UBSan
# (scripts/with-asan.sh), in two runs: the files that tear an environment
# down with calls open (scripts/teardown-suites.sh) with the leak checker's
# teardown suppressions, every other file without them. $1 is the folder;
# what follows goes to `node --test`.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/teardown-suites.sh

folder=${1%/}
shift
plain=()
teardown=()
for file in "$folder"/*.test.js; do
  if tears_down_with_calls_open "$file"; then
    teardown+=("$file")
  else
    plain+=("$file")
  fi
done

scripts/with-asan.sh node --test "$@" "${plain[@]}"
if [ ${#teardown[@]} -gt 0 ]; then
  LSAN_SUPPRESSIONS="$PWD/test/binding/lsan-teardown.supp" \
    scripts/with-asan.sh node --test "$@" "${teardown[@]}"
fi

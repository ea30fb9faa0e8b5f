'use strict';
// The environment of a child process that ends an environment (a Worker)
// with a call still open. Node-API frees the handle of a call's promise only
// when the promise settles, which a torn-down environment cannot do: 8 bytes
// per such call, inside the runtime, that nothing of ours can free. Such
// children, and only they, get the suppressions for it: LeakSanitizer's in
// place of the run's own (it takes one file), memcheck's besides the run's
// (valgrind reads VALGRIND_OPTS in a traced child too).

const path = require('node:path');

const LSAN_TEARDOWN = path.join(__dirname, 'binding', 'lsan-teardown.supp');
const VALGRIND_TEARDOWN = path.join(__dirname, 'valgrind-teardown.supp');

function withTeardownSuppressions(env) {
  const out = { ...env };
  if (out.LSAN_OPTIONS !== undefined) {
    const kept = out.LSAN_OPTIONS.split(':')
      .filter((option) => option && !option.startsWith('suppressions='));
    out.LSAN_OPTIONS = [...kept, `suppressions=${LSAN_TEARDOWN}`].join(':');
  }
  out.VALGRIND_OPTS = [out.VALGRIND_OPTS, `--suppressions=${VALGRIND_TEARDOWN}`]
    .filter(Boolean).join(' ');
  return out;
}

module.exports = { withTeardownSuppressions };

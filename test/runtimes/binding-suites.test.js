'use strict';
// The binding's suites (test/binding, on the stand-in) under each runtime
// of the runtimes level, each file in a process of its own: under
// node:test where the runtime has it (Node.js 18 and later, `bun test`,
// `deno test`), else under our own small runner (mini-test.js).
//
// Which suites: those that look at what a runtime's Node-API gives the
// module (arguments and options read, promises settled, allocation and
// platform faults walked) run everywhere. The lifecycle suites count on
// Node.js's own pool of four threads and its teardown order; they run under
// the Node.js versions where those hold, and the runtimes' own lifecycle is
// what lifecycle.test.js checks with the Linux providers.

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { spawn } = require('node:child_process');
const path = require('node:path');
const { RUNTIMES, ROOT } = require('./runtimes');
const { guarded } = require('../../scripts/guard');

const SUITES = path.join(ROOT, 'test', 'binding');
const MINI_TEST = path.join(__dirname, 'mini-test.js');

const EVERYWHERE = ['allocation', 'bad-input', 'extras-dialog',
  'extras-faults', 'extras-reading', 'fault-walk', 'registration',
  'settlement'];

// Per runtime: the suites beyond those, and the command that runs a file.
// Left out, and why:
// - Node.js 16.0.0: abort (its AbortSignal has no `reason`, so an
//   AbortError has no cause), options (it words a received value
//   otherwise), concurrency (the test uses Array.prototype.at, 16.6),
//   wake-ups (the main thread is told from a Worker only from 20.16 on,
//   through process.getBuiltinModule).
// - Bun and Deno: abort, concurrency, exit, worker, worker-only and
//   wake-ups count on a pool of four threads (Bun and Deno run more jobs at
//   once) or Node.js's own teardown; options compares with Node.js's own
//   wording of a received value. Deno also leaves out many-calls (its
//   stand-in waits count on the pool of four) and arguments: a getter that
//   throws `undefined` is not reported pending by Deno's
//   napi_is_exception_pending, and the throw that follows aborts Deno.
const PLANS = {
  node: (runtime) => (runtime.version.startsWith('16.')
    ? { suites: [...EVERYWHERE, 'arguments', 'exit', 'worker', 'worker-only',
      'many-calls'],
    args: (file) => [MINI_TEST, file] }
    : { suites: null, args: (file) => ['--test', file] }),
  bun: () => ({ suites: [...EVERYWHERE, 'arguments', 'many-calls'],
    args: (file) => ['test', '--timeout', '120000', file] }),
  deno: () => ({ suites: EVERYWHERE,
    args: (file) => ['test', '--allow-all', '--unstable-detect-cjs', file] }),
};

const ALL = require('node:fs').readdirSync(SUITES)
  .filter((name) => name.endsWith('.test.js'))
  .map((name) => name.slice(0, -'.test.js'.length));

function run(exe, args) {
  return guarded(`${path.basename(exe)} ${args.join(' ')}`,
    new Promise((resolve) => {
      const child = spawn(exe, args, { cwd: ROOT,
        stdio: ['ignore', 'pipe', 'pipe'] });
      let output = '';
      child.stdout.on('data', (data) => { output += data; });
      child.stderr.on('data', (data) => { output += data; });
      child.once('close', (code, signal) => resolve({ code, signal, output }));
    }));
}

const only = process.env.TESSALY_RUNTIMES;
for (const runtime of RUNTIMES) {
  if (only && !only.split(',').includes(runtime.name)) continue;
  const plan = PLANS[runtime.kind](runtime);
  const suites = plan.suites || ALL;
  test(`${runtime.name}: the binding's suites ${suites.join(', ')}`,
    async () => {
      for (const suite of suites) {
        // Relative, as `bun test` wants a path that starts with ./ .
        const file = `./test/binding/${suite}.test.js`;
        const { code, signal, output } = await run(runtime.exe,
          plan.args(file));
        assert.deepEqual({ code, signal }, { code: 0, signal: null },
          `${suite} under ${runtime.name}:\n${output}`);
      }
    });
}

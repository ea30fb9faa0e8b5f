'use strict';
// npm run bench: builds what the benchmarks need and runs them one after the
// other, each in a process of its own, each printing its figures and its
// ratio on one line. The machines are shared and noisy, so every figure is
// a ratio against a baseline measured in the same run.

const { execFileSync, spawnSync } = require('node:child_process');
const path = require('node:path');
const { ROOT } = require('./lib');

function step(command, args) {
  execFileSync(command, args, { cwd: ROOT, stdio: ['ignore', 'ignore', 'inherit'] });
}

const BENCHMARKS = [
  ['call-round-trip.js'],
  ['extras-call.js'],
  ['argument-reading.js'],
  ['--expose-gc', 'many-calls.js'],
  ['wine-benchmarks.js'],
  ['message-box-call.js'],
  ['wine-message-box.js'],
  ['wine-lifecycle.js'],
  ['linux/run-all.js'],
];

step(path.join(ROOT, 'scripts', 'setup-system.sh'), []);
step('npm', ['run', '-s', 'build:sim']);
step('npm', ['run', '-s', 'build:windows']);
step('npm', ['run', '-s', 'build:linux']);
step(path.join(ROOT, 'scripts', 'fetch-node-win.sh'), []);

console.log(`benchmarks, ${new Date().toISOString().slice(0, 10)}, ` +
  `node ${process.version}, ${require('node:os').cpus().length} cores`);
let failed = false;
for (const args of BENCHMARKS) {
  const script = args[args.length - 1];
  const flags = args.slice(0, -1);
  const result = spawnSync(process.execPath,
    [...flags, path.join(__dirname, script)], { cwd: ROOT, stdio: 'inherit' });
  if (result.status !== 0) {
    console.log(`${script} failed (exit ${result.status})`);
    failed = true;
  }
}
process.exitCode = failed ? 1 : 0;

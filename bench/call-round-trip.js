'use strict';
// One script call up to its settled promise, on the sim build with a user
// who cancels at once, against the runtime's own pool round trip
// (fs.promises.stat), side by side in one run:
//   - instructions per call, counted by callgrind in node processes that
//     make N calls of each kind and none (the start-up they share is taken
//     off): the cost of a call, the same on a busy machine as on an idle one;
//   - CPU time and wall time per call of lone calls in this process, in
//     alternating rounds. On a shared virtual machine the wall time of a lone
//     round trip mostly measures how soon the sleeping main thread gets its
//     core back: a pool job that takes a few microseconds (ours) lets it fall
//     asleep, one that ends at once (a stat served from the cache) often
//     does not. A third pool job of the runtime's own that also takes a few
//     microseconds (crypto.pbkdf2 with a few iterations) shows that.
//
//   node bench/call-round-trip.js

const crypto = require('node:crypto');
const fs = require('node:fs');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { ROOT, loadSim, median, report, target } = require('./lib');

const ROUNDS = 20;
const CALLS_PER_ROUND = 500;
const COUNTED_CALLS = 3000;

// A node process that makes `count` calls of a kind, one after the other.
const CHILD = `
const [kind, count] = process.argv.slice(1);
const fs = require('node:fs');
const tessaly = require(${JSON.stringify(path.join(ROOT, 'build', 'sim',
  'tessaly.node'))});
tessaly.__sim.reset();
tessaly.__sim.setRecording(false);
const once = kind === 'call' ? () => tessaly.pickFile([])
  : () => fs.promises.stat(process.execPath);
(async () => { for (let i = 0; i < Number(count); i += 1) await once(); })();
`;

function instructions(kind, count) {
  const out = path.join(ROOT, 'build', 'bench', `callgrind-${kind}.out`);
  fs.mkdirSync(path.dirname(out), { recursive: true });
  const run = spawnSync('valgrind', ['--tool=callgrind',
    `--callgrind-out-file=${out}`, process.execPath, '-e', CHILD, kind,
    String(count)], { encoding: 'utf8' });
  const refs = /refs:\s+([\d,]+)/.exec(run.stderr);
  if (run.status !== 0 || !refs) throw new Error(`callgrind: ${run.stderr}`);
  return Number(refs[1].replace(/,/g, ''));
}

async function timeRound(once) {
  const cpu = process.cpuUsage();
  const start = process.hrtime.bigint();
  for (let i = 0; i < CALLS_PER_ROUND; i += 1) await once();
  const wall = Number(process.hrtime.bigint() - start) / 1000;
  const used = process.cpuUsage(cpu);
  return { wall: wall / CALLS_PER_ROUND,
    cpu: (used.user + used.system) / CALLS_PER_ROUND };
}

async function main() {
  const tessaly = loadSim();
  tessaly.__sim.reset();
  tessaly.__sim.setRecording(false);  // the journal is a test facility
  const call = () => tessaly.pickFile([]);
  const stat = () => fs.promises.stat(process.execPath);
  const pbkdf2 = () => new Promise((resolve) =>
    crypto.pbkdf2('password', 'salt', 8, 32, 'sha256', resolve));
  for (let i = 0; i < 2000; i += 1) {
    await call();
    await stat();
    await pbkdf2();
  }
  const calls = [];
  const stats = [];
  const hashes = [];
  for (let round = 0; round < ROUNDS; round += 1) {
    calls.push(await timeRound(call));
    stats.push(await timeRound(stat));
    hashes.push(await timeRound(pbkdf2));
  }
  const audit = tessaly.__sim.audit();
  if (!audit.clean) throw new Error(`audit: ${audit.problems}`);
  const of = (rounds, key) => median(rounds.map((round) => round[key]));

  const none = instructions('call', 0);
  const callIns = (instructions('call', COUNTED_CALLS) - none) / COUNTED_CALLS;
  const statIns = (instructions('stat', COUNTED_CALLS) - none) / COUNTED_CALLS;
  return report('call round trip (sim, instant cancel)', {
    'call instructions': callIns.toFixed(0),
    'stat instructions': statIns.toFixed(0),
    'CPU us call/stat/pbkdf2': `${of(calls, 'cpu').toFixed(1)}/` +
      `${of(stats, 'cpu').toFixed(1)}/${of(hashes, 'cpu').toFixed(1)}`,
    'wall us call/stat/pbkdf2': `${of(calls, 'wall').toFixed(1)}/` +
      `${of(stats, 'wall').toFixed(1)}/${of(hashes, 'wall').toFixed(1)}`,
  }, callIns / statIns, target('<= 1.0 (instructions)', (r) => r <= 1.0));
}

module.exports = main;
if (require.main === module) main();

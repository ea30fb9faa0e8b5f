'use strict';
// What a call's copy of the environment costs: the round trip of a
// pickFile call that zenity (a stub on PATH that cancels at once) answers,
// against node's own start of the same stub (child_process.spawn, which
// copies process.env too) to its exit, with the environment as it is and
// with 2,000 more variables of 40 bytes, measured in alternating blocks
// within one process. A module given after the first is measured the same
// way, in the same run, and its times are set against the first's.
//   node bench/linux/environment-copy.js [MODULE [OTHER_MODULE]]

const fs = require('node:fs');
const { spawn } = require('node:child_process');
const os = require('node:os');
const path = require('node:path');
const { ROOT, median, report, reportFigures, target } = require('../lib');

const BLOCKS = 20;
const CALLS_PER_BLOCK = 10;
const EXTRA = 2000;

const modules = process.argv.slice(2);
if (modules.length === 0) {
  modules.push(path.join(ROOT, 'build', 'linux', 'tessaly.node'));
}

async function roundTrip(tessaly) {
  const began = process.hrtime.bigint();
  const value = await tessaly.pickFile([]);
  if (value !== null) throw new Error(`the stub answered ${value}`);
  return Number(process.hrtime.bigint() - began) / 1e6;
}

function spawnRoundTrip(stub) {
  const began = process.hrtime.bigint();
  return new Promise((resolve, reject) => {
    const child = spawn(stub, [], { stdio: 'ignore' });
    child.once('error', reject);
    child.once('exit', (code) => {
      if (code !== 70) reject(new Error(`the stub ended with ${code}`));
      resolve(Number(process.hrtime.bigint() - began) / 1e6);
    });
  });
}

function setExtra(present) {
  for (let i = 0; i < EXTRA; ++i) {
    const name = `TESSALY_BENCH_EXTRA_${i}`;
    if (present) process.env[name] = 'x'.repeat(40);
    else delete process.env[name];
  }
}

async function main() {
  const bin = fs.mkdtempSync(path.join(os.tmpdir(), 'tessaly-bench-env-'));
  try {
    fs.writeFileSync(path.join(bin, 'zenity'), '#!/bin/sh\nexit 70\n',
      { mode: 0o755 });
    process.env.PATH = `${bin}:${process.env.PATH}`;
    process.env.DISPLAY = ':0';
    process.env.TESSALY_LINUX_DIALOG = 'zenity';
    const stub = path.join(bin, 'zenity');
    const loaded = modules.map((file) => require(path.resolve(file)));
    const runs = [...loaded.map((tessaly) => () => roundTrip(tessaly)),
      () => spawnRoundTrip(stub)];
    const times = runs.map(() => ({ plain: [], large: [] }));
    for (const run of runs) await run();  // warm up
    for (let block = 0; block < BLOCKS; ++block) {
      // Each kind, and each way of starting the tool, first in as many
      // blocks.
      const kinds = block % 2 === 0 ? ['plain', 'large'] : ['large', 'plain'];
      for (const kind of kinds) {
        setExtra(kind === 'large');
        const order = block % 4 < 2 ? [...runs.keys()] :
          [...runs.keys()].reverse();
        for (const r of order) {
          for (let i = 0; i < CALLS_PER_BLOCK; ++i) {
            times[r][kind].push(await runs[r]());
          }
        }
      }
    }
    setExtra(false);
    const base = Object.keys(process.env).length;
    const ms = (values) => `${median(values).toFixed(2)} ms`;
    const spawned = times[times.length - 1];
    const name = (m) => path.relative(ROOT, path.resolve(modules[m]));
    for (const [kind, what] of [['plain', `${base}`],
      ['large', `${base} + ${EXTRA}`]]) {
      report(`environment copy (${name(0)}): call against spawn, ${what} ` +
        'variables', { call: ms(times[0][kind]), spawn: ms(spawned[kind]) },
      median(times[0][kind]) / median(spawned[kind]),
      target('<= 1.25', (ratio) => ratio <= 1.25));
    }
    for (let m = 1; m < modules.length; ++m) {
      reportFigures(`environment copy: ${name(0)} against ${name(m)}`, {
        [`${base} variables`]: `${ms(times[0].plain)} against ` +
          `${ms(times[m].plain)}`,
        [`${base} + ${EXTRA}`]: `${ms(times[0].large)} against ` +
          `${ms(times[m].large)}` });
    }
  } finally {
    fs.rmSync(bin, { recursive: true, force: true });
  }
}

main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});

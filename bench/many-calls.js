'use strict';
// 100,000 calls of mixed functions and outcomes on the sim build: what is
// held before and after (live Shell references, backend and binding heap
// blocks, CoTaskMem blocks) and how much the process grew.
//
// The first calls of a process grow it (the pool's threads, the allocator's
// arenas, V8's young generation reaching its working size); it levels off
// within about 200,000 calls, which are made first and reported apart.
//
//   node --expose-gc bench/many-calls.js

const { loadSim, report, target } = require('./lib');

const tessaly = loadSim();
const sim = tessaly.__sim;
const CALLS = Number(process.env.CALLS || 100000);
const WARM_UP = Number(process.env.WARM_UP || 200000);
const CHECKPOINTS = 8;
const BATCH = 16;  // calls in flight at once, within the default pool
const E_FAIL = 0x80004005 | 0;

const FILTERS = [{ name: 'Images', extensions: 'png,jpg' },
  { name: 'Text', extensions: 'txt' }];

// Call i: its function, its arguments and the user's answer.
function plan(i) {
  const title = `call ${i % BATCH}-${i}`;
  const fns = [
    () => tessaly.pickFile(FILTERS, 'C:/Users', title, 'Open', 'Close'),
    () => tessaly.pickFiles(FILTERS, 'C:/Users', title),
    () => tessaly.pickDirectory('C:/Users', title, 'Use'),
    () => tessaly.pickDirectories('C:/Users', title),
    () => tessaly.pickSaveFile(FILTERS, 'C:/Users', 'name.txt', title),
  ];
  const answers = [
    { kind: 'choose', paths: ['C:\\Users\\a.txt', 'C:\\Users\\b.txt'] },
    { kind: 'choose', paths: ['C:\\Users\\a.txt'] },
    { kind: 'cancel' },
    { kind: 'fail', showResult: E_FAIL },
  ];
  const answer = { ...answers[Math.floor(i / fns.length) % answers.length],
    title };
  if (answer.kind === 'choose' && i % fns.length % 2 === 0) {
    answer.paths = answer.paths.slice(0, 1);  // the single-path functions
  }
  return { call: fns[i % fns.length], answer };
}

function held() {
  const audit = sim.audit();
  return { objects: audit.liveObjects, backend: audit.backendHeapBlocks,
    binding: audit.bindingHeapBlocks, taskMem: audit.coTaskMemBlocks };
}

// The slope of y over x of [x, y] points, by least squares.
function slope(points) {
  const n = points.length;
  const mx = points.reduce((sum, [x]) => sum + x, 0) / n;
  const my = points.reduce((sum, [, y]) => sum + y, 0) / n;
  let sxy = 0;
  let sxx = 0;
  for (const [x, y] of points) {
    sxy += (x - mx) * (y - my);
    sxx += (x - mx) * (x - mx);
  }
  return sxy / sxx;
}

function memoryAfterGc() {
  if (global.gc) { global.gc(); global.gc(); }
  return process.memoryUsage();
}

async function run(from, count) {
  for (let i = from; i < from + count; i += BATCH) {
    const pending = [];
    for (let j = i; j < Math.min(i + BATCH, from + count); j += 1) {
      const { call, answer } = plan(j);
      sim.answer(answer);
      pending.push(call().catch((error) => error));
    }
    await Promise.all(pending);
  }
}

async function main() {
  sim.reset();
  sim.setRecording(false);  // the journal is a test facility
  const memoryAtStart = memoryAfterGc();
  // Warm up until the heaps have their working size: the pool's threads,
  // the allocator's arenas, V8's heap and the JIT.
  await run(0, WARM_UP);
  const before = held();
  const memoryBefore = memoryAfterGc();
  // RSS at checkpoints along the way: the allocator's arenas give and take
  // back memory in steps of about a megabyte, so growth is read from the
  // trend (least squares) as well as from the two ends.
  const points = [[0, memoryBefore.rss]];
  const step = CALLS / CHECKPOINTS;
  for (let k = 1; k <= CHECKPOINTS; k += 1) {
    await run(WARM_UP + (k - 1) * step, step);
    points.push([k * step, memoryAfterGc().rss]);
  }
  const after = held();
  const memoryAfter = memoryAfterGc();
  const mb = (key) => (memoryAfter[key] - memoryBefore[key]) / (1024 * 1024);
  const trend = slope(points) * CALLS / (1024 * 1024);
  const same = JSON.stringify(before) === JSON.stringify(after);
  const figures = {
    'RSS growth MB in the warm-up': ((memoryBefore.rss - memoryAtStart.rss) /
      (1024 * 1024)).toFixed(2),
    'held before': JSON.stringify(before),
    'held after': JSON.stringify(after),
    'RSS growth MB (ends)': mb('rss').toFixed(2),
    'RSS growth MB (trend)': trend.toFixed(2),
    'V8 heap used growth MB': mb('heapUsed').toFixed(2),
    'V8 heap total growth MB': mb('heapTotal').toFixed(2),
  };
  if (!same) figures.problem = 'blocks or references were left behind';
  const audit = sim.audit();
  if (!audit.clean) figures.audit = audit.problems;
  // The ratio here is the trend's growth over the calls, in megabytes.
  return report(`${CALLS} mixed calls (sim)`, figures, same && audit.clean
    ? trend : Infinity, target('<= 1 MB', (r) => r <= 1));
}

module.exports = main;
if (require.main === module) main();

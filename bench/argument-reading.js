'use strict';
// Argument reading as the filter list grows: 1 k, 10 k and 100 k filters,
// with short and with long extension lists. A call whose next argument is
// not a string reads every filter, then throws, so it measures the reading
// (and the release of what was read) without a dialog.
//
// Two measures side by side: the wall time per filter, and the instructions
// per filter counted by callgrind (a node process that builds the list and
// reads it, less one that only builds it). 100 k long lists copy some 40 MB
// of texts, far past the caches, so their wall time per filter rises with
// the size while the work per filter does not; the target is judged on the
// instructions.
//
//   node bench/argument-reading.js

const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { ROOT, loadSim, median, report, target } = require('./lib');

const tessaly = loadSim();
const SIZES = [1000, 10000, 100000];
const REPEATS = 9;

function filtersOf(count, extensionsPerFilter) {
  const extensions = Array.from({ length: extensionsPerFilter },
    (_, i) => `e${i}`).join(',');
  return Array.from({ length: count },
    (_, i) => ({ name: `Type ${i}`, extensions }));
}

// Nanoseconds per filter for one reading of the list, the median of several.
function nsPerFilter(filters) {
  const times = [];
  for (let i = 0; i < REPEATS; i += 1) {
    const start = process.hrtime.bigint();
    try {
      tessaly.pickFile(filters, 42);
    } catch {
      // The TypeError of position 1, after every filter was read.
    }
    times.push(Number(process.hrtime.bigint() - start) / filters.length);
  }
  return median(times);
}

// A node process that builds `count` filters and, when `read`, reads them.
const CHILD = `
const [count, perFilter, read] = process.argv.slice(1).map(Number);
const tessaly = require(${JSON.stringify(path.join(ROOT, 'build', 'sim',
  'tessaly.node'))});
const extensions = Array.from({ length: perFilter }, (_, i) => 'e' + i)
  .join(',');
const filters = Array.from({ length: count },
  (_, i) => ({ name: 'Type ' + i, extensions }));
if (read) { try { tessaly.pickFile(filters, 42); } catch {} }
`;

function instructions(count, perFilter, read) {
  const run = spawnSync('valgrind', ['--tool=callgrind',
    '--callgrind-out-file=/dev/null', process.execPath, '-e', CHILD,
    String(count), String(perFilter), read ? '1' : '0'], { encoding: 'utf8' });
  const refs = /refs:\s+([\d,]+)/.exec(run.stderr);
  if (run.status !== 0 || !refs) throw new Error(`callgrind: ${run.stderr}`);
  return Number(refs[1].replace(/,/g, ''));
}

function instructionsPerFilter(count, perFilter) {
  return (instructions(count, perFilter, true) -
    instructions(count, perFilter, false)) / count;
}

function main() {
  tessaly.__sim.reset();
  let allHold = true;
  for (const [label, perFilter] of [['short lists', 2], ['long lists', 100]]) {
    const costs = {};
    for (const size of SIZES) {
      const filters = filtersOf(size, perFilter);
      nsPerFilter(filters);  // warm up
      costs[size] = nsPerFilter(filters);
    }
    // Total work grows with the count: 100 k against 10 k filters.
    const wallRatio = (costs[100000] * 100000) / (costs[10000] * 10000);
    const ins10k = instructionsPerFilter(10000, perFilter);
    const ins100k = instructionsPerFilter(100000, perFilter);
    const ratio = (ins100k * 100000) / (ins10k * 10000);
    const figures = {};
    for (const size of SIZES) figures[`${size / 1000}k ns/filter`] =
      costs[size].toFixed(0);
    figures['wall ratio'] = wallRatio.toFixed(2);
    figures['instructions/filter 10k/100k'] =
      `${ins10k.toFixed(0)}/${ins100k.toFixed(0)}`;
    allHold = report(`argument reading (${label}, ${perFilter} extensions)`,
      figures, ratio, target('8..12 (instructions)', (r) => r >= 8 && r <= 12))
      && allHold;
  }
  const audit = tessaly.__sim.audit();
  if (!audit.clean) throw new Error(`audit: ${audit.problems}`);
  return allHold;
}

module.exports = main;
if (require.main === module) main();

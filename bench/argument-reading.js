'use strict';
// Argument reading as the filter list grows: 1 k, 10 k and 100 k filters,
// with short and with long extension lists. A call whose next argument is
// not a string reads every filter, then throws, so it measures the reading
// (and the release of what was read) without a dialog.
//
//   node bench/argument-reading.js

const { loadSim, median, report, target } = require('./lib');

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
    // Total time grows with the count: 100 k against 10 k filters.
    const ratio = (costs[100000] * 100000) / (costs[10000] * 10000);
    const figures = {};
    for (const size of SIZES) figures[`${size / 1000}k ns/filter`] =
      costs[size].toFixed(0);
    allHold = report(`argument reading (${label}, ${perFilter} extensions)`,
      figures, ratio, target('8..12', (r) => r >= 8 && r <= 12)) && allHold;
  }
  const audit = tessaly.__sim.audit();
  if (!audit.clean) throw new Error(`audit: ${audit.problems}`);
  return allHold;
}

module.exports = main;
if (require.main === module) main();

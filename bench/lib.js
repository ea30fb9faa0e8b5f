'use strict';
// Shared by the benchmarks: loading the sim module, small statistics, and
// printing one line per benchmark with its figures and its ratio.

const path = require('node:path');

const ROOT = path.resolve(__dirname, '..');

function loadSim() {
  return require(path.join(ROOT, 'build', 'sim', 'tessaly.node'));
}

function quantile(sorted, q) {
  if (sorted.length === 0) return NaN;
  const index = Math.min(sorted.length - 1, Math.floor(q * sorted.length));
  return sorted[index];
}

function median(values) {
  return quantile([...values].sort((a, b) => a - b), 0.5);
}

// One line: the benchmark's name, its figures, its ratio and whether the
// target holds.
function report(name, figures, ratio, target) {
  const holds = target(ratio) ? 'holds' : 'MISSED';
  const parts = Object.entries(figures).map(([k, v]) => `${k} ${v}`);
  console.log(`${name}: ${parts.join(', ')}; ratio ${ratio.toFixed(3)} ` +
    `(target ${target.text}: ${holds})`);
  return target(ratio);
}

// One line for figures that have no target: its name and its figures.
function reportFigures(name, figures) {
  const parts = Object.entries(figures).map(([k, v]) => `${k} ${v}`);
  console.log(`${name}: ${parts.join(', ')} (no target)`);
}

function target(text, test) {
  test.text = text;
  return test;
}

module.exports = {
  ROOT, loadSim, quantile, median, report, reportFigures, target,
};

'use strict';
// Runs in the Windows node.exe under Wine: event-loop delay while a real
// dialog is open, against the same process with no dialog open. Phases
// alternate; each measures for the same time with the same timers. The
// driver (bench/wine-benchmarks.js) answers through files in DIR:
//   we write opened-K when phase K's dialog was called for, the driver
//   writes visible-K once the window shows; we measure, write measured-K,
//   and the driver closes the dialog.
//
//   node.exe lag.js MODULE DIR PHASES MEASURE_MS [message]
//
// With `message`, the dialog is a message box (showMessageBox).

const fs = require('node:fs');
const path = require('node:path');
const { monitorEventLoopDelay } = require('node:perf_hooks');

const [modulePath, dir, phases, measureMs, kind] = process.argv.slice(2);
const tessaly = require(modulePath);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Both kinds of phase poll for files in the same way, so that the only
// difference between them is the open dialog.
async function waitForFile(file) {
  while (!fs.existsSync(file)) await sleep(20);
}

async function measure() {
  const histogram = monitorEventLoopDelay({ resolution: 5 });
  histogram.enable();
  const until = Date.now() + Number(measureMs);
  while (Date.now() < until) await sleep(20);
  histogram.disable();
  return { p50: histogram.percentile(50) / 1e6,
    p99: histogram.percentile(99) / 1e6 };
}

async function main() {
  const results = [];
  for (let k = 0; k < Number(phases); k += 1) {
    // With no dialog: the same file polling against a file that exists.
    fs.writeFileSync(path.join(dir, `idle-${k}`), '');
    await waitForFile(path.join(dir, `idle-${k}`));
    results.push({ phase: 'idle', k, ...(await measure()) });

    const title = `tessaly lag ${k}`;
    const settled = kind === 'message'
      ? tessaly.showMessageBox({ title, message: 'Measuring the loop.' })
      : tessaly.pickFile([], undefined, title);
    fs.writeFileSync(path.join(dir, `opened-${k}`), '');
    await waitForFile(path.join(dir, `visible-${k}`));
    results.push({ phase: 'open', k, ...(await measure()) });
    fs.writeFileSync(path.join(dir, `measured-${k}`), '');
    await settled;
  }
  fs.writeFileSync(path.join(dir, 'results.json'), JSON.stringify(results));
}

main();

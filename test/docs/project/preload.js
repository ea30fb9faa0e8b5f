'use strict';
// Preloaded (node --require) into the process that runs a block of the
// docs or an example: scripts the stand-in's user with the answers of the
// block's directive before the block's first line runs, and at exit writes
// what the stand-in showed to TESSALY_DOCS_REPORT for the test to check.
// With the Linux module (no __sim) it only reports that it ran.

const fs = require('node:fs');

const binding = require(process.env.TESSALY_DOCS_MODULE);
const sim = binding.__sim;
const answers = JSON.parse(process.env.TESSALY_DOCS_ANSWERS || '[]');

if (sim) {
  sim.reset();
  for (const answer of answers) sim.answer(answer);
}

process.on('exit', () => {
  const report = sim ? {
    shown: sim.shown().length,
    titles: sim.shown().map((dialog) => dialog.title),
    showing: sim.showing(),
  } : {};
  fs.writeFileSync(process.env.TESSALY_DOCS_REPORT, JSON.stringify(report));
});

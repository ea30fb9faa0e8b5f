'use strict';
// One showMessageBox call up to its settled promise, on the sim build with a
// user who closes the box at once, against the runtime's own pool round
// trip (fs.promises.stat): instructions per call, counted by callgrind in
// node processes that make N calls of each kind and none (the start-up they
// share is taken off), as bench/call-round-trip.js counts the file dialogs'.
//
//   node bench/message-box-call.js

const fs = require('node:fs');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { ROOT, report, target } = require('./lib');

const COUNTED_CALLS = 3000;

// A node process that makes `count` calls of a kind, one after the other.
const CHILD = `
const [kind, count] = process.argv.slice(1);
const fs = require('node:fs');
const tessaly = require(${JSON.stringify(path.join(ROOT, 'build', 'sim',
  'tessaly.node'))});
tessaly.__sim.reset();
tessaly.__sim.setRecording(false);
const options = { message: 'Save the changes?', title: 'Unsaved',
  buttons: ['Save', "Don't save", 'Cancel'] };
const once = kind === 'call' ? () => tessaly.showMessageBox(options)
  : () => fs.promises.stat(process.execPath);
(async () => {
  for (let i = 0; i < Number(count); i += 1) await once();
  const audit = tessaly.__sim.audit();
  if (!audit.clean) throw new Error('audit: ' + audit.problems);
})();
`;

function instructions(kind, count) {
  const out = path.join(ROOT, 'build', 'bench', `callgrind-box-${kind}.out`);
  fs.mkdirSync(path.dirname(out), { recursive: true });
  const run = spawnSync('valgrind', ['--tool=callgrind',
    `--callgrind-out-file=${out}`, process.execPath, '-e', CHILD, kind,
    String(count)], { encoding: 'utf8' });
  const refs = /refs:\s+([\d,]+)/.exec(run.stderr);
  if (run.status !== 0 || !refs) throw new Error(`callgrind: ${run.stderr}`);
  return Number(refs[1].replace(/,/g, ''));
}

function main() {
  const none = instructions('call', 0);
  const callIns = (instructions('call', COUNTED_CALLS) - none) / COUNTED_CALLS;
  const statIns = (instructions('stat', COUNTED_CALLS) - none) / COUNTED_CALLS;
  return report('message box round trip (sim, closed at once)', {
    'call instructions': callIns.toFixed(0),
    'stat instructions': statIns.toFixed(0),
  }, callIns / statIns, target('<= 1.0 (instructions)', (r) => r <= 1.0));
}

module.exports = main;
if (require.main === module) main();

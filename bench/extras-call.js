'use strict';
// A save call with every further setting (the three flags, a remembered
// name, the second filter, 8 choices: 4 check boxes and 4 lists of 4
// values, the object form) against the same call without them, on the sim
// with a user who accepts at once: the instructions per call, counted by
// callgrind in node processes that make N calls of a kind and none (the
// start-up they share is taken off). What the settings cost: reading and
// copying them, the dialog's custom controls set up and read back, and the
// object the promise fulfils with.
//
//   node bench/extras-call.js

const fs = require('node:fs');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { ROOT, report, target } = require('./lib');

const COUNTED_CALLS = 2000;

// A node process that makes `count` calls of a kind, one after the other,
// each accepted. The answers are scripted alike for both kinds.
const CHILD = `
const [kind, count] = process.argv.slice(1);
const tessaly = require(${JSON.stringify(path.join(ROOT, 'build', 'sim',
  'tessaly.node'))});
const sim = tessaly.__sim;
sim.reset();
sim.setRecording(false);
const filters = [{ name: 'Images', extensions: 'png,jpg' },
  { name: 'Text', extensions: 'txt' }];
const choices = [];
for (let i = 0; i < 4; i += 1) {
  choices.push({ id: 'check' + i, label: 'Check box ' + i, value: i % 2 === 0 });
  choices.push({ id: 'list' + i, label: 'List ' + i, value: 'v2',
    values: [0, 1, 2, 3].map((j) => ({ id: 'v' + j, label: 'Value ' + j })) });
}
const settings = { showHidden: true, overwritePrompt: false,
  addToRecent: false, rememberAs: 'reports', filterIndex: 1, choices,
  details: true };
const args = [filters, 'C:\\\\start', 'report.txt', 'Save', 'Save', 'Cancel'];
const once = kind === 'extras'
  ? () => tessaly.pickSaveFile(...args, settings)
  : () => tessaly.pickSaveFile(...args);
(async () => {
  for (let i = 0; i < Number(count); i += 1) {
    sim.answer({ kind: 'choose', paths: ['C:\\\\start\\\\report.txt'] });
    const value = await once();
    if (value === null) throw new Error('cancelled');
  }
  const audit = sim.audit();
  if (!audit.clean) throw new Error('audit: ' + audit.problems);
})();
`;

// Instructions of a process making `count` calls; only those inside
// `within` (a function's name) when given.
function instructions(kind, count, within) {
  const out = path.join(ROOT, 'build', 'bench', `callgrind-extras-${kind}.out`);
  fs.mkdirSync(path.dirname(out), { recursive: true });
  const only = within === undefined ? [] : [`--toggle-collect=${within}`];
  const run = spawnSync('valgrind', ['--tool=callgrind', ...only,
    `--callgrind-out-file=${out}`, process.execPath, '-e', CHILD, kind,
    String(count)], { encoding: 'utf8' });
  const refs = /refs:\s+([\d,]+)/.exec(run.stderr);
  if (run.status !== 0 || !refs) throw new Error(`callgrind: ${run.stderr}`);
  return Number(refs[1].replace(/,/g, ''));
}

// Instructions per call of a kind (only inside `within` when given).
function perCall(kind, within) {
  const none = instructions(kind, 0, within);
  return (instructions(kind, COUNTED_CALLS, within) - none) / COUNTED_CALLS;
}

function main() {
  const plain = perCall('plain');
  const extras = perCall('extras');
  // Where the difference goes: reading the settings on the main thread,
  // and the dialog operation (the backend on the stand-in) on the pool's.
  const more = (within) => perCall('extras', within) - perCall('plain', within);
  const reading = more('ReadCallOptions*');
  const dialog = more('PKR_ShowSaveFile');
  return report('a call with every setting and 8 choices (sim, accepted) ' +
    'against the same call without them', {
    'instructions with': extras.toFixed(0),
    'without': plain.toFixed(0),
    'of the difference, reading the settings': reading.toFixed(0),
    'the dialog operation': dialog.toFixed(0),
  }, extras / plain, target('<= 1.5 (instructions)', (r) => r <= 1.5));
}

module.exports = main;
if (require.main === module) main();

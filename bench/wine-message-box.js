'use strict';
// The message boxes' benchmarks under Wine, in one Wine session, as
// bench/wine-benchmarks.js measures the file dialog:
//   - event-loop delay while a message box is open, against none open;
//   - time from the call to the visible task dialog, against a minimal
//     Windows program that calls TaskDialogIndirect itself
//     (bench/native_message_box.cpp), runs alternating: for the first box
//     of a process, whose clock starts, on both sides, before the common
//     controls are loaded (the module loads them in its first box, the
//     program itself, just after its clock starts); and for a later box,
//     each run's second, once both have them loaded.
//
//   node bench/wine-message-box.js

const fs = require('node:fs');
const path = require('node:path');
const { startSession } = require('../scripts/wine/wine-session');
const { createXdo } = require('../scripts/wine/xdo');
const { followWindows } = require('../scripts/wine/window-events');
const { ROOT } = require('./lib');
const { KINDS, eventLoopLag, callToWindow } = require('./wine-benchmarks');

async function main() {
  const module = path.join(ROOT, 'build', 'Release', 'tessaly.node');
  for (const file of [module, KINDS.message.native]) {
    if (!fs.existsSync(file)) throw new Error(`${file} is missing`);
  }
  const session = await startSession();
  const xdo = createXdo(session);
  const windows = await followWindows(session);
  try {
    const lag = await eventLoopLag(session, xdo, KINDS.message);
    const first = await callToWindow(session, xdo, windows, KINDS.message);
    const later = await callToWindow(session, xdo, windows, KINDS.message,
      true);
    return lag && first && later;
  } finally {
    windows.close();
    await session.end();
  }
}

module.exports = main;
if (require.main === module) main();

'use strict';
// Runs in the Windows node.exe under Wine: notes the time, then calls
// pickFile, whose window the driver times. Exits once it is answered.
//
//   node.exe window-time.js MODULE TITLE START_FILE [message [later]]
//
// With `message`, it calls showMessageBox, as native_message_box.exe shows
// its task dialog; with `later` too, a box titled "TITLE warm-up" comes
// first (the driver closes it), and the time is noted once it has ended:
// the timed box is then the process's second.

const fs = require('node:fs');

const [modulePath, title, startFile, kind, when] = process.argv.slice(2);
const tessaly = require(modulePath);
const box = (boxTitle) => tessaly.showMessageBox({ title: boxTitle,
  message: 'Save the changes?', buttons: ['Save', "Don't save", 'Cancel'] });

(async () => {
  if (kind === 'message' && when === 'later') await box(`${title} warm-up`);
  fs.writeFileSync(startFile, String(Date.now()));
  if (kind === 'message') {
    box(title);
  } else {
    tessaly.pickFile([], undefined, title);
  }
})();

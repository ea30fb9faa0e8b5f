'use strict';
// Runs in the Windows node.exe under Wine: notes the time, then calls
// pickFile, whose window the driver times. Exits once it is answered.
//
//   node.exe window-time.js MODULE TITLE START_FILE [message]
//
// With `message`, it calls showMessageBox, as native_message_box.exe shows
// its task dialog.

const fs = require('node:fs');

const [modulePath, title, startFile, kind] = process.argv.slice(2);
const tessaly = require(modulePath);
fs.writeFileSync(startFile, String(Date.now()));
if (kind === 'message') {
  tessaly.showMessageBox({ title, message: 'Save the changes?',
    buttons: ['Save', "Don't save", 'Cancel'] });
} else {
  tessaly.pickFile([], undefined, title);
}

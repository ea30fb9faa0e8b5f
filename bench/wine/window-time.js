'use strict';
// Runs in the Windows node.exe under Wine: notes the time, then calls
// pickFile, whose window the driver times. Exits once it is answered.
//
//   node.exe window-time.js MODULE TITLE START_FILE

const fs = require('node:fs');

const [modulePath, title, startFile] = process.argv.slice(2);
const tessaly = require(modulePath);
fs.writeFileSync(startFile, String(Date.now()));
tessaly.pickFile([], undefined, title);

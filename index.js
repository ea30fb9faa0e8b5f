'use strict';
// The package's entry: loads the Windows module (a local build first, else
// the prebuilt one) and hands out its five functions unchanged.

const fs = require('node:fs');
const path = require('node:path');

const candidates = [
  path.join(__dirname, 'build', 'Release', 'tessaly.node'),
  path.join(__dirname, 'prebuilds', 'win32-x64', 'tessaly.node'),
];

function describeCandidates() {
  return candidates
      .map((file) => `${file} (${fs.existsSync(file) ? 'present' : 'missing'})`)
      .join(', ');
}

function loadBinding() {
  const platform = `${process.platform}-${process.arch}`;
  if (platform !== 'win32-x64') {
    throw new Error(
        `tessaly shows the Windows Shell's dialogs and runs on win32-x64 only; ` +
        `this is ${platform}. Module files: ${describeCandidates()}`);
  }
  const file = candidates.find((candidate) => fs.existsSync(candidate));
  if (file === undefined) {
    throw new Error(`tessaly found no module file for ${platform}; tried ` +
                    `${describeCandidates()}`);
  }
  // Anything that fails past this point (a damaged file, a missing system
  // library) is rethrown as it is.
  return require(file);
}

const binding = loadBinding();

module.exports = {
  pickFile: binding.pickFile,
  pickFiles: binding.pickFiles,
  pickDirectory: binding.pickDirectory,
  pickDirectories: binding.pickDirectories,
  pickSaveFile: binding.pickSaveFile,
};

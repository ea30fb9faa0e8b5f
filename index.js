'use strict';
// The package's entry: loads the module of this platform (a local build
// first, else the prebuilt one) and hands out its five functions unchanged.
// win32-x64 shows the Windows Shell's dialogs; linux-x64 shows the desktop
// portal's.

const fs = require('node:fs');
const path = require('node:path');

const CANDIDATES = {
  'win32-x64': [
    path.join(__dirname, 'build', 'Release', 'tessaly.node'),
    path.join(__dirname, 'prebuilds', 'win32-x64', 'tessaly.node'),
  ],
  'linux-x64': [
    path.join(__dirname, 'build', 'linux', 'tessaly.node'),
    path.join(__dirname, 'prebuilds', 'linux-x64', 'tessaly.node'),
  ],
};

function describe(files) {
  return files
      .map((file) => `${file} (${fs.existsSync(file) ? 'present' : 'missing'})`)
      .join(', ');
}

function loadBinding() {
  const platform = `${process.platform}-${process.arch}`;
  const candidates = CANDIDATES[platform];
  if (candidates === undefined) {
    const all = Object.values(CANDIDATES).flat();
    throw new Error(
        `tessaly shows the system's file dialogs on win32-x64 and ` +
        `linux-x64 only; this is ${platform}. Module files: ${describe(all)}`);
  }
  const file = candidates.find((candidate) => fs.existsSync(candidate));
  if (file === undefined) {
    throw new Error(`tessaly found no module file for ${platform}; tried ` +
                    `${describe(candidates)}`);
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
  showMessageBox: binding.showMessageBox,
};

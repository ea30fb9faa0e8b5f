'use strict';
// Puts a build's files where the package ships them:
//   node scripts/copy-prebuilt.js           the Windows module (windows preset)
//   node scripts/copy-prebuilt.js linux     the Linux module and its GTK
//                                           chooser program (linux preset)
const fs = require('node:fs');
const path = require('node:path');

const root = path.resolve(__dirname, '..');
const BUILDS = {
  windows: [[path.join('build', 'Release', 'tessaly.node'),
    path.join('prebuilds', 'win32-x64', 'tessaly.node')]],
  linux: [[path.join('build', 'linux', 'tessaly.node'),
    path.join('prebuilds', 'linux-x64', 'tessaly.node')],
  // The program runs from beside the module.
  [path.join('build', 'linux', 'tessaly-gtk-chooser'),
    path.join('prebuilds', 'linux-x64', 'tessaly-gtk-chooser')]],
};
const which = process.argv[2] || 'windows';
if (!BUILDS[which]) throw new Error(`no build named ${which}`);
for (const files of BUILDS[which]) {
  const [source, target] = files.map((file) => path.join(root, file));
  fs.mkdirSync(path.dirname(target), { recursive: true });
  // The copy keeps the source's permissions: the program stays executable.
  fs.copyFileSync(source, target);
  console.log(`${path.relative(root, source)} -> ${path.relative(root, target)}`);
}

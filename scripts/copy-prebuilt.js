'use strict';
// Puts a built module where the package ships it:
//   node scripts/copy-prebuilt.js           the Windows module (windows preset)
//   node scripts/copy-prebuilt.js linux     the Linux module (linux preset)
const fs = require('node:fs');
const path = require('node:path');

const root = path.resolve(__dirname, '..');
const BUILDS = {
  windows: [path.join('build', 'Release', 'tessaly.node'),
    path.join('prebuilds', 'win32-x64', 'tessaly.node')],
  linux: [path.join('build', 'linux', 'tessaly.node'),
    path.join('prebuilds', 'linux-x64', 'tessaly.node')],
};
const which = process.argv[2] || 'windows';
if (!BUILDS[which]) throw new Error(`no build named ${which}`);
const [source, target] = BUILDS[which].map((file) => path.join(root, file));
fs.mkdirSync(path.dirname(target), {recursive: true});
fs.copyFileSync(source, target);
console.log(`${path.relative(root, source)} -> ${path.relative(root, target)}`);

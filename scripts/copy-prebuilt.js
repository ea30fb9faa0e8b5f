'use strict';
// Puts the Windows module from the windows preset where the package ships
// it: prebuilds/win32-x64/tessaly.node.
const fs = require('node:fs');
const path = require('node:path');

const root = path.resolve(__dirname, '..');
const source = path.join(root, 'build', 'Release', 'tessaly.node');
const target = path.join(root, 'prebuilds', 'win32-x64', 'tessaly.node');
fs.mkdirSync(path.dirname(target), {recursive: true});
fs.copyFileSync(source, target);
console.log(`${path.relative(root, source)} -> ${path.relative(root, target)}`);

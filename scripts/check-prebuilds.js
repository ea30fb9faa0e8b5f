'use strict';
// Run by npm before it packs or publishes (the prepack script, also for
// --dry-run): every prebuilt module that package.json's `files` ships must
// be there and be the right kind of file, so that no package is ever made
// without its module. `files` is the one list of what ships; this only
// knows what each platform's module is and which command builds it.
//
//   node scripts/check-prebuilds.js [PACKAGE_DIR]

const fs = require('node:fs');
const path = require('node:path');

const PREBUILT = /^prebuilds\/([^/]+)\/[^/]+\.node$/;

// What each platform folder under prebuilds/ holds.
const PLATFORMS = {
  'win32-x64': { kind: 'a PE x86-64 DLL' },
  'linux-x64': { kind: 'an ELF x86-64 shared object' },
};
// Builds every prebuilt module and puts it in its place.
const BUILD = 'npm run build:prebuilt';

const PE_MACHINES = { 0x8664: 'x86-64', 0x14c: 'i386', 0xaa64: 'arm64' };
const ELF_MACHINES = { 62: 'x86-64', 3: 'i386', 183: 'aarch64' };
const ELF_TYPES = { 1: 'relocatable file', 2: 'executable', 3: 'shared object' };

// What a file is, in the words of PLATFORMS' kinds where it is one of them.
function describe(bytes) {
  if (bytes.length === 0) return 'an empty file';
  if (bytes.length >= 64 && bytes.toString('latin1', 0, 2) === 'MZ') {
    const header = bytes.readUInt32LE(0x3c);
    if (header + 26 > bytes.length ||
        bytes.toString('latin1', header, header + 4) !== 'PE\0\0') {
      return 'a DOS executable without a PE header';
    }
    const machine = bytes.readUInt16LE(header + 4);
    const isDll = (bytes.readUInt16LE(header + 22) & 0x2000) !== 0;
    return `a PE ${PE_MACHINES[machine] ?? `machine 0x${machine.toString(16)}`}` +
      ` ${isDll ? 'DLL' : 'executable'}`;
  }
  if (bytes.length >= 20 && bytes.toString('latin1', 0, 4) === '\x7fELF') {
    if (bytes[5] !== 1) return 'a big-endian ELF file';
    const bits = bytes[4] === 2 ? '' : ' (32-bit)';
    const type = bytes.readUInt16LE(16);
    const machine = bytes.readUInt16LE(18);
    const named = ELF_MACHINES[machine] ?? `machine ${machine}`;
    return `an ELF ${named}${bits} ${ELF_TYPES[type] ?? `file of type ${type}`}`;
  }
  return 'neither a PE nor an ELF file';
}

// The problem with one shipped module, or null.
function problemOf(root, file) {
  const platform = PLATFORMS[PREBUILT.exec(file)[1]];
  if (!platform) {
    return `${file}: no platform known for it (add it to ${
      path.relative(root, __filename)})`;
  }
  const fix = `build it with \`${BUILD}\``;
  let bytes;
  try {
    bytes = fs.readFileSync(path.join(root, file));
  } catch (error) {
    if (error.code === 'ENOENT') return `${file} is missing: ${fix}`;
    return `${file} cannot be read (${error.code}): ${fix}`;
  }
  const found = describe(bytes);
  if (found !== platform.kind) {
    return `${file} is ${found}, not ${platform.kind}: ${fix}`;
  }
  return null;
}

function main() {
  const root = path.resolve(process.argv[2] || path.join(__dirname, '..'));
  const { name, files = [] } =
    JSON.parse(fs.readFileSync(path.join(root, 'package.json'), 'utf8'));
  const problems = files.filter((file) => PREBUILT.test(file))
    .map((file) => problemOf(root, file)).filter(Boolean);
  if (problems.length === 0) return;
  for (const problem of problems) console.error(`${name}: ${problem}`);
  console.error(`${name}: not packed; a package without its prebuilt ` +
    'modules cannot be loaded.');
  process.exitCode = 1;
}

main();

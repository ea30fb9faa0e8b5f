'use strict';
// Run by npm before it packs or publishes (the prepack script, also for
// --dry-run): every prebuilt file that package.json's `files` ships (the
// modules, and the Linux module's GTK chooser program) must be there and be
// the right kind of file, so that no package is ever made without them.
// `files` is the one list of what ships; this only knows what each
// platform's files are and which command builds them.
//
//   node scripts/check-prebuilds.js [PACKAGE_DIR]

const fs = require('node:fs');
const path = require('node:path');

const PREBUILT = /^prebuilds\/([^/]+)\/([^/]+)$/;

// What each file of each platform folder under prebuilds/ is: the module,
// and on Linux the GTK chooser program that the module runs beside itself.
const PLATFORMS = {
  'win32-x64': { 'tessaly.node': 'a PE x86-64 DLL' },
  'linux-x64': {
    'tessaly.node': 'an ELF x86-64 shared object',
    'tessaly-gtk-chooser': 'an ELF x86-64 executable',
  },
};
const EXECUTABLE = / executable$/;
// Builds every prebuilt file and puts it in its place.
const BUILD = 'npm run build:prebuilt';

const PE_MACHINES = { 0x8664: 'x86-64', 0x14c: 'i386', 0xaa64: 'arm64' };
const ELF_MACHINES = { 62: 'x86-64', 3: 'i386', 183: 'aarch64' };
const ELF_TYPES = { 1: 'relocatable file', 2: 'executable', 3: 'shared object' };

const PT_INTERP = 3;

// Whether a little-endian ELF file names a program interpreter (a
// PT_INTERP program header).
function hasInterpreter(bytes) {
  const is64 = bytes[4] === 2;
  if (bytes.length < (is64 ? 64 : 52)) return false;
  const offset = is64 ? Number(bytes.readBigUInt64LE(32))
    : bytes.readUInt32LE(28);
  const size = bytes.readUInt16LE(is64 ? 54 : 42);
  const count = bytes.readUInt16LE(is64 ? 56 : 44);
  for (let i = 0; i < count; i++) {
    const at = offset + i * size;
    if (at + 4 > bytes.length) return false;
    if (bytes.readUInt32LE(at) === PT_INTERP) return true;
  }
  return false;
}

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
    let type = bytes.readUInt16LE(16);
    const machine = bytes.readUInt16LE(18);
    const named = ELF_MACHINES[machine] ?? `machine ${machine}`;
    // A position-independent executable is a shared object with a program
    // interpreter.
    if (type === 3 && hasInterpreter(bytes)) type = 2;
    return `an ELF ${named}${bits} ${ELF_TYPES[type] ?? `file of type ${type}`}`;
  }
  return 'neither a PE nor an ELF file';
}

// The problem with one shipped file, or null.
function problemOf(root, file) {
  const [, platformName, name] = PREBUILT.exec(file);
  const platform = PLATFORMS[platformName];
  const here = path.relative(root, __filename);
  if (!platform) return `${file}: no platform known for it (add it to ${here})`;
  const kind = platform[name];
  if (!kind) return `${file}: no kind of file known for it (add it to ${here})`;
  const fix = `build it with \`${BUILD}\``;
  let bytes;
  try {
    bytes = fs.readFileSync(path.join(root, file));
  } catch (error) {
    if (error.code === 'ENOENT') return `${file} is missing: ${fix}`;
    return `${file} cannot be read (${error.code}): ${fix}`;
  }
  const found = describe(bytes);
  if (found !== kind) return `${file} is ${found}, not ${kind}: ${fix}`;
  // A program that the module runs must keep its execute permission.
  const mode = fs.statSync(path.join(root, file)).mode;
  if (EXECUTABLE.test(kind) && (mode & 0o111) === 0) {
    return `${file} is not executable (mode ${(mode & 0o777).toString(8)}):` +
      ` ${fix}`;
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
    'files cannot be loaded.');
  process.exitCode = 1;
}

main();

'use strict';
// npm pack and npm publish stop, naming the file and the command that builds
// it, when a prebuilt file the package ships (a module, or the Linux
// module's GTK chooser program) is missing or is not the right kind of
// file; they write no tarball then. Each case packs a copy of the package
// whose prebuilds/ holds what the case puts there.
//
// Needs the prebuilt files (npm run build:prebuilt) for the cases that pack
// them as built.

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const ROOT = path.resolve(__dirname, '..', '..');

const WORK = path.join(ROOT, 'build', 'package-check');
const COPY = path.join(WORK, 'package');
const OUT = path.join(WORK, 'out');
// What packing needs of the tree, prebuilds/ aside.
const PACKAGE_FILES = ['package.json', 'index.js', 'index.mjs', 'index.d.ts',
  'README.md', 'LICENSE', 'scripts/check-prebuilds.js'];
const WINDOWS = 'prebuilds/win32-x64/tessaly.node';
const LINUX = 'prebuilds/linux-x64/tessaly.node';
const CHOOSER = 'prebuilds/linux-x64/tessaly-gtk-chooser';
const BUILT_WINDOWS = path.join(ROOT, WINDOWS);
const BUILT_LINUX = path.join(ROOT, LINUX);
const BUILT_CHOOSER = path.join(ROOT, CHOOSER);

// The first bytes of a PE file: the DOS header pointing at the PE header,
// its machine and its characteristics (0x2000: a DLL).
function peFile({ machine = 0x8664, dll = true } = {}) {
  const bytes = Buffer.alloc(512);
  bytes.write('MZ', 0, 'latin1');
  bytes.writeUInt32LE(0x80, 0x3c);
  bytes.write('PE\0\0', 0x80, 'latin1');
  bytes.writeUInt16LE(machine, 0x84);
  bytes.writeUInt16LE(0x0022 | (dll ? 0x2000 : 0), 0x96);
  return bytes;
}

// The ELF header's identification, type (3: a shared object) and machine
// (62: x86-64); with `interpreter`, a 64-bit file's one program header is
// PT_INTERP, which makes a shared object a position-independent executable.
function elfFile({ bits = 64, type = 3, machine = 62, interpreter = false } =
{}) {
  const bytes = Buffer.alloc(64 + 56);
  bytes.write('\x7fELF', 0, 'latin1');
  bytes[4] = bits === 64 ? 2 : 1;
  bytes[5] = 1;  // little-endian
  bytes[6] = 1;
  bytes.writeUInt16LE(type, 16);
  bytes.writeUInt16LE(machine, 18);
  if (interpreter) {
    bytes.writeBigUInt64LE(64n, 32);  // e_phoff
    bytes.writeUInt16LE(56, 54);  // e_phentsize
    bytes.writeUInt16LE(1, 56);  // e_phnum
    bytes.writeUInt32LE(3, 64);  // PT_INTERP
  }
  return bytes;
}

// A program as the package must ship it: executable.
const program = (bytes) => ({ bytes, mode: 0o755 });

function npm(args, cwd) {
  return spawnSync('npm', args, { cwd, encoding: 'utf8',
    env: { ...process.env, npm_config_audit: 'false',
      npm_config_fund: 'false', npm_config_update_notifier: 'false' } });
}

// A fresh copy of the package: `files` lists `shipped` in place of the
// prebuilt files, and prebuilds/ holds `contents` ({ file: bytes }, or
// { file: { bytes, mode } }; a null puts a folder there).
function preparePackage(shipped, contents) {
  fs.rmSync(WORK, { recursive: true, force: true });
  for (const file of PACKAGE_FILES) {
    fs.mkdirSync(path.dirname(path.join(COPY, file)), { recursive: true });
    fs.copyFileSync(path.join(ROOT, file), path.join(COPY, file));
  }
  const manifest = path.join(COPY, 'package.json');
  const pkg = JSON.parse(fs.readFileSync(manifest, 'utf8'));
  pkg.files = [...pkg.files.filter((f) => !f.startsWith('prebuilds/')),
    ...shipped];
  fs.writeFileSync(manifest, JSON.stringify(pkg, null, 2));
  for (const [file, bytes] of Object.entries(contents)) {
    const target = path.join(COPY, file);
    fs.mkdirSync(path.dirname(target), { recursive: true });
    if (bytes === null) {
      fs.mkdirSync(target);
    } else if (Buffer.isBuffer(bytes) || typeof bytes === 'string') {
      fs.writeFileSync(target, bytes);
    } else {
      fs.writeFileSync(target, bytes.bytes, { mode: bytes.mode });
      fs.chmodSync(target, bytes.mode);
    }
  }
  fs.mkdirSync(OUT, { recursive: true });
}

const tarballs = () => [OUT, COPY].flatMap((dir) =>
  fs.readdirSync(dir).filter((f) => f.endsWith('.tgz')));

const BUILD = 'build it with `npm run build:prebuilt`';

before(() => {
  for (const built of [BUILT_WINDOWS, BUILT_LINUX, BUILT_CHOOSER]) {
    assert.ok(fs.existsSync(built),
      `${built} is missing: run npm run build:prebuilt`);
  }
});

after(() => fs.rmSync(WORK, { recursive: true, force: true }));

// Packs the prepared copy with `command` and checks that npm stopped with
// the message and wrote no tarball.
function assertRefused(command, message, what) {
  const result = npm([...command, '--pack-destination', OUT], COPY);
  assert.notEqual(result.status, 0, `${what}: npm succeeded`);
  assert.ok(result.stderr.split('\n').includes(`tessaly: ${message}`),
    `${what}: no "${message}" in:\n${result.stderr}`);
  assert.deepEqual(tarballs(), [], `${what}: a tarball was written`);
}

test('without its module, nothing is packed or published', () => {
  for (const command of [['pack'], ['pack', '--dry-run'],
    ['publish', '--dry-run']]) {
    preparePackage([WINDOWS], {});
    assertRefused(command, `${WINDOWS} is missing: ${BUILD}`,
      `npm ${command.join(' ')}`);
  }
});

test('a module of the wrong kind is not packed', () => {
  const cases = [
    // [label, shipped, contents, the message]
    ['a folder in its place', [WINDOWS], { [WINDOWS]: null },
      `${WINDOWS} cannot be read (EISDIR): ${BUILD}`],
    ['an empty file', [WINDOWS], { [WINDOWS]: Buffer.alloc(0) },
      `${WINDOWS} is an empty file, not a PE x86-64 DLL: ${BUILD}`],
    ['a Linux module', [WINDOWS], { [WINDOWS]: elfFile() },
      `${WINDOWS} is an ELF x86-64 shared object, not a PE x86-64 DLL: ` +
      BUILD],
    ['a 32-bit DLL', [WINDOWS], { [WINDOWS]: peFile({ machine: 0x14c }) },
      `${WINDOWS} is a PE i386 DLL, not a PE x86-64 DLL: ${BUILD}`],
    ['a program, not a DLL', [WINDOWS],
      { [WINDOWS]: peFile({ dll: false }) },
      `${WINDOWS} is a PE x86-64 executable, not a PE x86-64 DLL: ${BUILD}`],
    ['a text file', [WINDOWS], { [WINDOWS]: 'not a module\n' },
      `${WINDOWS} is neither a PE nor an ELF file, not a PE x86-64 DLL: ` +
      BUILD],
    // Once the Linux module ships, it is checked as well.
    ['the Linux module missing', [WINDOWS, LINUX],
      { [WINDOWS]: peFile() }, `${LINUX} is missing: ${BUILD}`],
    ['a 32-bit Linux module', [WINDOWS, LINUX],
      { [WINDOWS]: peFile(), [LINUX]: elfFile({ bits: 32, machine: 3 }) },
      `${LINUX} is an ELF i386 (32-bit) shared object, not an ELF x86-64 ` +
      `shared object: ${BUILD}`],
    ['a Linux program', [WINDOWS, LINUX],
      { [WINDOWS]: peFile(), [LINUX]: elfFile({ type: 2 }) },
      `${LINUX} is an ELF x86-64 executable, not an ELF x86-64 shared ` +
      `object: ${BUILD}`],
    ['the Windows module in the Linux place', [WINDOWS, LINUX],
      { [WINDOWS]: peFile(), [LINUX]: peFile() },
      `${LINUX} is a PE x86-64 DLL, not an ELF x86-64 shared object: ` +
      BUILD],
    ['a position-independent program in the module\'s place', [WINDOWS, LINUX],
      { [WINDOWS]: peFile(), [LINUX]: elfFile({ interpreter: true }) },
      `${LINUX} is an ELF x86-64 executable, not an ELF x86-64 shared ` +
      `object: ${BUILD}`],
    // Once the GTK chooser ships, it is checked as well.
    ['the GTK chooser missing', [WINDOWS, LINUX, CHOOSER],
      { [WINDOWS]: peFile(), [LINUX]: elfFile() },
      `${CHOOSER} is missing: ${BUILD}`],
    ['the Linux module in the chooser\'s place', [WINDOWS, LINUX, CHOOSER],
      { [WINDOWS]: peFile(), [LINUX]: elfFile(), [CHOOSER]: program(elfFile()) },
      `${CHOOSER} is an ELF x86-64 shared object, not an ELF x86-64 ` +
      `executable: ${BUILD}`],
    ['a 32-bit chooser', [WINDOWS, LINUX, CHOOSER],
      { [WINDOWS]: peFile(), [LINUX]: elfFile(),
        [CHOOSER]: program(elfFile({ bits: 32, machine: 3, type: 2 })) },
      `${CHOOSER} is an ELF i386 (32-bit) executable, not an ELF x86-64 ` +
      `executable: ${BUILD}`],
    ['a chooser that may not be run', [WINDOWS, LINUX, CHOOSER],
      { [WINDOWS]: peFile(), [LINUX]: elfFile(),
        [CHOOSER]: { bytes: elfFile({ interpreter: true }), mode: 0o644 } },
      `${CHOOSER} is not executable (mode 644): ${BUILD}`],
    ['a file no platform ships', [WINDOWS, 'prebuilds/linux-x64/extra'],
      { [WINDOWS]: peFile(), 'prebuilds/linux-x64/extra': elfFile() },
      'prebuilds/linux-x64/extra: no kind of file known for it (add it to ' +
      'scripts/check-prebuilds.js)'],
  ];
  for (const [label, shipped, contents, message] of cases) {
    preparePackage(shipped, contents);
    assertRefused(['pack'], message, label);
  }
});

test('the right modules pack, each in its place', () => {
  const cases = [
    // [label, shipped, contents]
    ['the Windows module as built', [WINDOWS],
      { [WINDOWS]: fs.readFileSync(BUILT_WINDOWS) }],
    ['the Windows and the Linux module', [WINDOWS, LINUX],
      { [WINDOWS]: peFile(), [LINUX]: elfFile() }],
    ['the modules and a position-independent chooser',
      [WINDOWS, LINUX, CHOOSER], { [WINDOWS]: peFile(), [LINUX]: elfFile(),
        [CHOOSER]: program(elfFile({ interpreter: true })) }],
    ['the modules and a chooser at a fixed address', [WINDOWS, LINUX, CHOOSER],
      { [WINDOWS]: peFile(), [LINUX]: elfFile(),
        [CHOOSER]: program(elfFile({ type: 2 })) }],
    ['every file as built', [WINDOWS, LINUX, CHOOSER],
      { [WINDOWS]: fs.readFileSync(BUILT_WINDOWS),
        [LINUX]: fs.readFileSync(BUILT_LINUX),
        [CHOOSER]: program(fs.readFileSync(BUILT_CHOOSER)) }],
  ];
  for (const [label, shipped, contents] of cases) {
    preparePackage(shipped, contents);
    const result = npm(['pack', '--json', '--pack-destination', OUT], COPY);
    assert.equal(result.status, 0, `${label}:\n${result.stderr}`);
    const [packed] = JSON.parse(result.stdout);
    assert.deepEqual(tarballs(), [packed.filename], label);
    const files = packed.files.map((f) => f.path);
    for (const file of shipped) assert.ok(files.includes(file), label);
  }
});

'use strict';
// The shape of the Linux module as the linker left it: an ELF x86-64 shared
// object exporting exactly the two Node-API entry points, needing nothing
// but the C library (libdbus is loaded at run time, the C++ run-time library
// is inside), and nothing of the C library newer than it says. And it loads
// where there is no session bus, with only its calls failing.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync, spawnSync } = require('node:child_process');
const { envWithoutSession } = require('../../scripts/portal/portal-session');
const { GUARD_MS } = require('../../scripts/guard');

const root = path.resolve(__dirname, '..', '..');
const modulePath = path.join(root, 'build', 'linux', 'tessaly.node');

// The oldest C library the module runs on: nothing it asks for is newer
// (pipe2, for the dialog programs' pipes, is 2.9). Node.js 20 itself needs
// 2.28.
const GLIBC_FLOOR = [2, 9];
const NEEDED = ['ld-linux-x86-64.so.2', 'libc.so.6', 'libdl.so.2',
  'libpthread.so.0'];

function objdump(flag) {
  return execFileSync('objdump', [flag, modulePath], { encoding: 'utf8',
    maxBuffer: 64 * 1024 * 1024 });
}

test('the module is an ELF x86-64 shared object', () => {
  assert.match(objdump('-f'), /file format elf64-x86-64/);
  assert.match(objdump('-f'), /DYNAMIC/);
});

test('it exports exactly the two Node-API entry points', () => {
  const exported = objdump('-T').split('\n')
    .filter((line) => /\sDF \.text\s/.test(line) || /\sg\s+DF\s/.test(line))
    .map((line) => line.trim().split(/\s+/).pop());
  assert.deepEqual(exported.sort(),
    ['napi_register_module_v1', 'node_api_module_get_api_version_v1']);
});

test('it needs the C library alone, and nothing of it newer than 2.9', () => {
  const needed = [...objdump('-p').matchAll(/^\s*NEEDED\s+(\S+)$/gm)]
    .map((m) => m[1]);
  assert.deepEqual(needed.sort(), NEEDED);
  const versions = [...objdump('-T').matchAll(/\(GLIBC_(\d+)\.(\d+)/g)]
    .map((m) => [Number(m[1]), Number(m[2])]);
  assert.ok(versions.length > 0, 'no versioned C library symbols found');
  const newest = versions.reduce((a, b) =>
    (b[0] > a[0] || (b[0] === a[0] && b[1] > a[1]) ? b : a));
  assert.ok(newest[0] < GLIBC_FLOOR[0] ||
    (newest[0] === GLIBC_FLOOR[0] && newest[1] <= GLIBC_FLOOR[1]),
  `needs GLIBC_${newest.join('.')}`);
});

test('it loads without a session bus; only a call fails, with the message ' +
  'that names each provider and why it could not show a dialog or a ' +
  'message box', (t) => {
    // A server: no bus, no display, and neither dialog tool on PATH.
    const noTools = fs.mkdtempSync(path.join(os.tmpdir(), 'tessaly-no-tools-'));
    t.after(() => fs.rmSync(noTools, { recursive: true, force: true }));
    const script = `
const t = require(${JSON.stringify(modulePath)});
console.log(JSON.stringify(Object.keys(t)));
t.pickFile([]).then((v) => console.log('fulfilled', v),
  (e) => console.log(JSON.stringify(e.message))).then(() =>
  t.showMessageBox({ message: 'm' })).then((v) => console.log('fulfilled', v),
  (e) => console.log(JSON.stringify(e.message)));`;
    const result = spawnSync(process.execPath, ['-e', script],
      { env: { ...envWithoutSession(), PATH: noTools }, encoding: 'utf8',
        timeout: GUARD_MS });
    assert.equal(result.status, 0, result.stderr);
    const [keys, message, boxMessage] = result.stdout.trim().split('\n');
    assert.deepEqual(JSON.parse(keys), ['pickFile', 'pickFiles',
      'pickDirectory', 'pickDirectories', 'pickSaveFile', 'showMessageBox']);
    assert.equal(JSON.parse(message), 'No file dialog could be shown: ' +
      'portal: no session bus; gtk: no display; zenity: not found; kdialog: ' +
      'not found.');
    assert.equal(JSON.parse(boxMessage), 'No message box could be shown: ' +
      'gtk: no display; zenity: not found; kdialog: not found.');
  });

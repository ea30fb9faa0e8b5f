'use strict';
// The GTK chooser program as the linker left it, beside the Linux module:
// an ELF x86-64 executable, stripped, needing nothing but the C library
// (GTK is loaded at run time, there is no C++ run-time library) and nothing
// of the C library newer than its first version. And it starts where GTK 3
// or the display is missing, and says so.

const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { execFileSync, spawnSync } = require('node:child_process');
const { envWithoutSession } = require('../../scripts/portal/portal-session');
const { GUARD_MS } = require('../../scripts/guard');

const root = path.resolve(__dirname, '..', '..');
const programPath = path.join(root, 'build', 'linux', 'tessaly-gtk-chooser');
const noGtk = path.join(root, 'build', 'linux', 'programs', 'no-gtk');

// Everything it asks of the C library is of its first version.
const GLIBC_FLOOR = [2, 2, 5];
const NEEDED = ['libc.so.6', 'libdl.so.2'];

function objdump(flag) {
  return execFileSync('objdump', [flag, programPath], { encoding: 'utf8' });
}

function compareVersions(a, b) {
  for (let i = 0; i < Math.max(a.length, b.length); i++) {
    const d = (a[i] ?? 0) - (b[i] ?? 0);
    if (d !== 0) return d;
  }
  return 0;
}

// A request as the module sends it: fields, then an empty key.
const request = (...fields) =>
  Buffer.from(fields.map((field) => `${field}\0`).join('') + '\0');
const OPEN = request('version', '1', 'action', 'open');

// Runs the program with `input` and returns its answer's fields.
function answer(input, env) {
  const result = spawnSync(programPath, [], { input, env, timeout: GUARD_MS });
  assert.equal(result.status, 0, String(result.stderr));
  return result.stdout.toString('latin1').split('\0');
}

test('it is an ELF x86-64 executable, position-independent and stripped',
  () => {
    assert.match(objdump('-f'), /file format elf64-x86-64/);
    const headers = objdump('-p');
    assert.match(headers, /^\s*INTERP\s/m);
    // DF_1_PIE
    const flags = /^\s*FLAGS_1\s+0x([0-9a-f]+)$/m.exec(headers);
    assert.ok(flags && (parseInt(flags[1], 16) & 0x08000000) !== 0,
      'not a position-independent executable');
    assert.match(objdump('-t'), /no symbols/);
  });

test('it needs the C library alone, and nothing of it past 2.2.5', () => {
  const needed = [...objdump('-p').matchAll(/^\s*NEEDED\s+(\S+)$/gm)]
    .map((m) => m[1]);
  assert.deepEqual(needed.sort(), NEEDED);
  const versions = [...objdump('-T').matchAll(/\(GLIBC_([\d.]+)\)/g)]
    .map((m) => m[1].split('.').map(Number));
  assert.ok(versions.length > 0, 'no versioned C library symbols found');
  const newest = versions.reduce((a, b) => (compareVersions(b, a) > 0 ? b : a));
  assert.ok(compareVersions(newest, GLIBC_FLOOR) <= 0,
    `needs GLIBC_${newest.join('.')}`);
});

test('it says what it cannot do, and shows nothing', () => {
  const env = envWithoutSession();
  const cases = [
    // [what, input, environment, answer]
    ['GTK 3 missing', OPEN, { ...env, DISPLAY: ':1', LD_LIBRARY_PATH: noGtk },
      ['unable', 'no-gtk', '']],
    ['no display to open', OPEN, { ...env, DISPLAY: ':9999' },
      ['unable', 'no-display', '']],
    ['a request it does not know', request('version', '1', 'colour', 'red'),
      env, ['failed', 'bad-request', '']],
    ['input that ends before the request does', OPEN.subarray(0, 10), env,
      ['failed', 'bad-request', '']],
  ];
  for (const [what, input, caseEnv, expected] of cases) {
    assert.deepEqual(answer(input, caseEnv), expected, what);
  }
});

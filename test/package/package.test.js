'use strict';
// The package as a user gets it: `npm pack`, installed into a fresh project,
// then `require` and `import` in the Windows node.exe under Wine and in this
// Linux node, the one clear failure on other platforms, and the TypeScript
// declarations under --strict.
//
// Needs the prebuilt modules (npm run build:prebuilt), Wine and node.exe.

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync, spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {
  startSession, toWindowsPath, ROOT, NODE_EXE,
} = require('../../scripts/wine/wine-session');
const { envWithoutSession } = require('../../scripts/portal/portal-session');
const { GUARD_MS } = require('../../scripts/guard');

const WORK = path.join(ROOT, 'build', 'package-test');
const APP = path.join(WORK, 'app');
const FUNCTIONS = ['pickFile', 'pickFiles', 'pickDirectory', 'pickDirectories',
  'pickSaveFile', 'showMessageBox'];
// What a user needs, and nothing else.
const SHIPPED = ['LICENSE', 'README.md', 'index.d.ts', 'index.js', 'index.mjs',
  'package.json', 'prebuilds/linux-x64/tessaly-gtk-chooser',
  'prebuilds/linux-x64/tessaly.node', 'prebuilds/win32-x64/tessaly.node'];

let session;

function npm(args, cwd) {
  return execFileSync('npm', args, { cwd, encoding: 'utf8',
    env: { ...process.env, npm_config_audit: 'false',
      npm_config_fund: 'false', npm_config_update_notifier: 'false' } });
}

before(async () => {
  for (const platform of ['win32-x64', 'linux-x64']) {
    const prebuilt = path.join(ROOT, 'prebuilds', platform, 'tessaly.node');
    assert.ok(fs.existsSync(prebuilt),
      `${prebuilt} is missing: run npm run build:prebuilt`);
  }
  assert.ok(fs.existsSync(NODE_EXE), `${NODE_EXE} is missing`);
  fs.rmSync(WORK, { recursive: true, force: true });
  fs.mkdirSync(APP, { recursive: true });
  session = await startSession();
});

after(async () => {
  if (session) await session.end();
});

let tarball;

test('npm pack ships exactly what a user needs', () => {
  const [packed] = JSON.parse(npm(['pack', '--json', '--pack-destination',
    WORK], ROOT));
  tarball = path.join(WORK, packed.filename);
  assert.deepEqual(packed.files.map((f) => f.path).sort(), SHIPPED);
  assert.equal(packed.name, 'tessaly');
});

test('it installs into a fresh project on Linux', () => {
  fs.writeFileSync(path.join(APP, 'package.json'), JSON.stringify({
    name: 'app', version: '1.0.0', private: true }));
  npm(['install', '--no-package-lock', tarball], APP);
  const installed = path.join(APP, 'node_modules', 'tessaly');
  for (const platform of ['win32-x64', 'linux-x64']) {
    assert.ok(fs.existsSync(path.join(installed, 'prebuilds', platform,
      'tessaly.node')), platform);
  }
  // The GTK chooser is installed beside the Linux module, still a program.
  const chooser = path.join(installed, 'prebuilds', 'linux-x64',
    'tessaly-gtk-chooser');
  assert.notEqual(fs.statSync(chooser).mode & 0o111, 0,
    `${chooser} is not executable`);
  // A user's install has no local build: the prebuilt module is the one.
  assert.ok(!fs.existsSync(path.join(installed, 'build')));
});

test('require and import give the five functions under Windows node.exe',
  async () => {
    const outcome = path.join(WORK, 'windows.json');
    fs.writeFileSync(path.join(APP, 'check.mjs'), `
import { createRequire } from 'node:module';
import { writeFileSync } from 'node:fs';
import * as named from 'tessaly';
import tessalyDefault from 'tessaly';
const required = createRequire(import.meta.url)('tessaly');
const names = ${JSON.stringify(FUNCTIONS)};
writeFileSync(process.argv[2], JSON.stringify({
  requireKeys: Object.keys(required),
  importKeys: Object.keys(named).filter((k) => k !== 'default').sort(),
  types: names.map((n) => typeof required[n]),
  sameObjects: names.every((n) => named[n] === required[n] &&
    tessalyDefault[n] === required[n]),
  settles: typeof required.pickFile([]).then,
}));
// The dialog just opened is not answered: end without waiting for it.
process.kill(process.pid, 'SIGKILL');
`);
    const result = await session.runNode(path.join(APP, 'check.mjs'),
      [toWindowsPath(outcome)], { cwd: APP }).done;
    const checked = JSON.parse(fs.readFileSync(outcome, 'utf8'));
    assert.deepEqual(checked.requireKeys, FUNCTIONS, result.stderr);
    assert.deepEqual(checked.importKeys, [...FUNCTIONS].sort());
    assert.deepEqual(checked.types, FUNCTIONS.map(() => 'function'));
    assert.equal(checked.sameObjects, true);
    assert.equal(checked.settles, 'function');
  });


test('on Linux, require and import give the five functions, and without a ' +
  'session bus a call rejects with its message', (t) => {
  // A server: no bus, no display, and neither dialog tool on PATH.
  const noTools = fs.mkdtempSync(path.join(os.tmpdir(), 'tessaly-no-tools-'));
  t.after(() => fs.rmSync(noTools, { recursive: true, force: true }));
  const report = `
const names = ${JSON.stringify(FUNCTIONS)};
const report = (how, t) => t.pickFile([]).then(
  () => 'fulfilled', (e) => e.message).then((message) => console.log(
  JSON.stringify({ how, keys: Object.keys(t), types: names.map((n) => typeof
  t[n]), message })));`;
  const cases = [
    ['require', ['-e', `${report}\nreport('require', require('tessaly'));`]],
    ['import', ['--input-type=module', '-e', `${report}
import * as named from 'tessaly';
import tessalyDefault from 'tessaly';
const same = names.every((n) => named[n] === tessalyDefault[n]);
report(same ? 'import' : 'import (not the same objects)', tessalyDefault);`]],
  ];
  for (const [how, args] of cases) {
    const result = spawnSync(process.execPath, args, { cwd: APP,
      encoding: 'utf8', env: { ...envWithoutSession(), PATH: noTools },
      timeout: GUARD_MS });
    assert.equal(result.status, 0, `${how}: ${result.stderr}`);
    const checked = JSON.parse(result.stdout);
    assert.equal(checked.how, how);
    assert.deepEqual(checked.keys, FUNCTIONS, how);
    assert.deepEqual(checked.types, FUNCTIONS.map(() => 'function'), how);
    assert.equal(checked.message, 'No file dialog could be shown: portal: ' +
      'no session bus; gtk: no display; zenity: not found; kdialog: not ' +
      'found.', how);
  }
});

test('on other platforms require fails with one clear message', () => {
  // This node, told it runs on macOS before the package loads.
  const result = spawnSync(process.execPath, ['-e',
    "Object.defineProperty(process, 'platform', { value: 'darwin' });" +
    "require('tessaly')"], { cwd: APP, encoding: 'utf8' });
  assert.notEqual(result.status, 0);
  const message = result.stderr.match(/^Error: (.*)$/m)?.[1] ?? '';
  assert.match(message, /win32-x64 and linux-x64 only; this is darwin-x64\./);
  for (const file of ['build/Release/tessaly.node',
    'prebuilds/win32-x64/tessaly.node', 'build/linux/tessaly.node',
    'prebuilds/linux-x64/tessaly.node']) {
    assert.ok(message.includes(path.join(APP, 'node_modules', 'tessaly', file)),
      `${file} not named in: ${message}`);
  }
});

test('the declarations type-check a user\'s code under --strict', () => {
  fs.copyFileSync(path.join(__dirname, 'typed-example.ts'),
    path.join(APP, 'typed-example.ts'));
  fs.writeFileSync(path.join(APP, 'tsconfig.json'), JSON.stringify({
    compilerOptions: { strict: true, noEmit: true, target: 'es2020',
      module: 'node16', moduleResolution: 'node16', lib: ['es2020', 'dom'],
      types: [] },
    files: ['typed-example.ts'],
  }));
  const tsc = path.join(ROOT, 'node_modules', 'typescript', 'bin', 'tsc');
  const result = spawnSync(process.execPath, [tsc, '-p', APP],
    { encoding: 'utf8' });
  assert.equal(result.status, 0, result.stdout + result.stderr);
});

'use strict';
// The package's loader (index.js) where it cannot load a module: on a
// platform it does not run on, and on one it runs on without the module's
// files. Each case is a node of its own that is told its platform before
// index.js loads, with a copy of index.js alone in a folder of its own.

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const ROOT = path.resolve(__dirname, '..', '..');

let dir;
before(() => {
  dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tessaly-loader-'));
  fs.copyFileSync(path.join(ROOT, 'index.js'), path.join(dir, 'index.js'));
});
after(() => fs.rmSync(dir, { recursive: true, force: true }));

// The message of what require('./index.js') throws on `platform`-`arch`.
function loadOn(platform, arch) {
  const result = spawnSync(process.execPath, ['-e',
    `Object.defineProperty(process, 'platform', { value: '${platform}' });` +
    `Object.defineProperty(process, 'arch', { value: '${arch}' });` +
    "try { require('./index.js'); } catch (error) {" +
    ' console.log(JSON.stringify({ name: error.name, message: error.message }));' +
    ' process.exit(3); }'], { cwd: dir, encoding: 'utf8' });
  assert.equal(result.status, 3, `it did not throw: ${result.stderr}`);
  return JSON.parse(result.stdout);
}

test('elsewhere the error names the platform found and those supported',
  () => {
    for (const [platform, arch] of [['darwin', 'arm64'], ['linux', 'arm64'],
      ['win32', 'ia32'], ['freebsd', 'x64']]) {
      assert.deepEqual(loadOn(platform, arch), { name: 'Error',
        message: 'tessaly runs on win32-x64 and linux-x64 only; this is ' +
          `${platform}-${arch}, for which the package has no module file.` });
    }
  });

test('without its module files the error names the files looked for', () => {
  const file = (...parts) => path.join(dir, ...parts, 'tessaly.node');
  const cases = [
    ['linux', [file('build', 'linux'), file('prebuilds', 'linux-x64')]],
    ['win32', [file('build', 'Release'), file('prebuilds', 'win32-x64')]],
  ];
  for (const [platform, files] of cases) {
    assert.deepEqual(loadOn(platform, 'x64'), { name: 'Error',
      message: `tessaly found no module file for ${platform}-x64; it looked ` +
        `for ${files[0]} and ${files[1]}.` });
  }
});

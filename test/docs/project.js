'use strict';
// A user's project for the docs' blocks and the examples: `tessaly` in its
// node_modules is the package's own entry files (index.js, index.mjs,
// index.d.ts, package.json, examples/) with the module under test where a
// local build goes (build/linux/tessaly.node), so that a block goes through
// the same loader a user's script does; `electron` is a small stand-in
// (project/electron.js). A script runs in a node of its own, with the
// stand-in's user scripted by project/preload.js.

const { spawn } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { guarded } = require('../../scripts/guard');

const ROOT = path.resolve(__dirname, '..', '..');
const PACKAGE_FILES = ['index.js', 'index.mjs', 'index.d.ts', 'package.json'];

// Makes the project in a new temporary folder; `modulePath` is the
// tessaly.node its package loads. `remove()` deletes it.
function makeProject(modulePath) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tessaly-docs-'));
  fs.writeFileSync(path.join(dir, 'package.json'), JSON.stringify(
    { name: 'docs-blocks', private: true, type: 'commonjs' }));
  const pkg = path.join(dir, 'node_modules', 'tessaly');
  fs.mkdirSync(path.join(pkg, 'build', 'linux'), { recursive: true });
  for (const file of PACKAGE_FILES) {
    fs.copyFileSync(path.join(ROOT, file), path.join(pkg, file));
  }
  fs.symlinkSync(modulePath, path.join(pkg, 'build', 'linux', 'tessaly.node'));
  fs.cpSync(path.join(ROOT, 'examples'), path.join(pkg, 'examples'),
    { recursive: true });
  const electron = path.join(dir, 'node_modules', 'electron');
  fs.mkdirSync(electron);
  fs.copyFileSync(path.join(__dirname, 'project', 'electron.js'),
    path.join(electron, 'index.js'));
  fs.writeFileSync(path.join(electron, 'package.json'),
    JSON.stringify({ name: 'electron', main: 'index.js' }));
  return {
    dir,
    packageDir: pkg,
    modulePath,
    remove: () => fs.rmSync(dir, { recursive: true, force: true }),
  };
}

// Runs `file` (a path in the project) in a node of its own: `answers` for
// the stand-in's user, `env` added to the environment (after `baseEnv`,
// this process's by default), `args` after the file. `onStart(child)` is
// called once it runs. Resolves once it has exited with { code, signal,
// stdout, stderr, report } (report: what preload.js wrote at exit, or null).
async function runScript(project, file, { answers = [], env = {}, args = [],
  baseEnv = process.env, onStart = () => {} } = {}) {
  const report = `${file}.report.json`;
  fs.rmSync(report, { force: true });
  const child = spawn(process.execPath, [
    '--require', path.join(__dirname, 'project', 'preload.js'), file, ...args,
  ], {
    cwd: path.dirname(file),
    env: {
      ...baseEnv,
      ...env,
      TESSALY_DOCS_MODULE: project.modulePath,
      TESSALY_DOCS_ANSWERS: JSON.stringify(answers),
      TESSALY_DOCS_REPORT: report,
    },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let stdout = '';
  let stderr = '';
  child.stdout.setEncoding('utf8').on('data', (text) => { stdout += text; });
  child.stderr.setEncoding('utf8').on('data', (text) => { stderr += text; });
  // 'close' comes after the exit and the end of both pipes.
  const closed = new Promise((resolve) => child.once('close',
    (code, signal) => resolve({ code, signal })));
  try {
    await onStart(child, closed);
    const { code, signal } = await guarded(`${file} to end`, closed);
    const written = fs.existsSync(report) ?
      JSON.parse(fs.readFileSync(report, 'utf8')) : null;
    return { code, signal, stdout, stderr, report: written };
  } finally {
    if (child.exitCode === null && child.signalCode === null) {
      child.kill('SIGKILL');
    }
  }
}

module.exports = { ROOT, makeProject, runScript };

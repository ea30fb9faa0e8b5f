'use strict';
// Every code block of README.md and docs/*.md runs here, so that an example
// that stops working fails a test. The convention (also in
// docs/development.md):
//
// - Blocks fenced as ```js (a CommonJS script.js), ```cjs, ```mjs (an ES
//   module) are run, each in a node of its own, in a project where
//   `require('tessaly')` and `import ... from 'tessaly'` reach the package's
//   own index.js / index.mjs with the module under test in place of its
//   build, and `require('electron')` a small stand-in (app.whenReady(), a
//   BrowserWindow with a native handle). ```ts blocks are type-checked with
//   the repo's TypeScript under --strict (as ES modules, .mts), and with
//   `test: sim` or `test: linux` also run (their types taken out).
//   Other languages (sh, text, json, ...) are not looked at.
// - A block may be preceded by one HTML comment (hidden when the page is
//   shown) that starts with "test:", on the last line before the fence that
//   is not blank:
//     <!-- test: sim {"answers": [...], "prints": [...]} -->
//       Run on the stand-in of the Windows platform (build/sim/tessaly.node):
//       each answer is given to its scripted user in order, as
//       __sim.answer() takes it (test/binding/helpers.js, sim_control.h):
//       {"kind": "choose", "paths": ["C:\\x.png"]}, {"kind": "cancel"}, ...
//       A dialog with no answer left is cancelled at once.
//     <!-- test: linux {"answers": [...], "prints": [...]} -->
//       Run on the Linux module (build/linux/tessaly.node) with the portal
//       alone, against the stand-in portal (test/linux/fake-portal) on a
//       private bus; each answer goes to the next portal call:
//       {"code": 0, "uris": ["file:///tmp/a.png"]} (code 1 is a cancel), or
//       {"code": 0, "results": {...}} as FakePortal.respondWith takes them.
//       A call with no answer left is cancelled (code 1).
//     <!-- test: typecheck -->   the default for ```ts
//     <!-- test: no-run REASON -->   not run; the reason is required and is
//       shown as the test's skip message.
//   With no comment, a js/cjs/mjs block runs as `test: sim` with no
//   answers (every dialog cancelled), a ts block is only type-checked.
// - The settings of sim and linux, all optional: "answers"; "prints", a
//   text or a list of texts that stdout must contain; "dialogs", the exact
//   number of dialogs the block must show (by default at least one per
//   answer); "exitCode" (default 0); "stderr", a text stderr must contain
//   (by default stderr must be empty); "env", variables added to the
//   block's environment; "args", its command-line arguments.

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { extractBlocks } = require('./extract');
const { ROOT, makeProject, runScript } = require('./project');
const { expectRun, withFakePortal } = require('./checks');
// The repo's TypeScript, which also takes the types out of a block to run.
const typescript = require('typescript');

const SIM_MODULE = path.resolve(ROOT,
  process.env.TESSALY_SIM_MODULE || 'build/sim/tessaly.node');
const LINUX_MODULE = path.resolve(ROOT,
  process.env.TESSALY_LINUX_MODULE || 'build/linux/tessaly.node');

function pages() {
  const docs = path.join(ROOT, 'docs');
  const files = ['README.md'];
  if (fs.existsSync(docs)) {
    for (const name of fs.readdirSync(docs).sort()) {
      if (name.endsWith('.md')) files.push(path.join('docs', name));
    }
  }
  return files;
}

const blocks = pages().flatMap((file) => extractBlocks(
  fs.readFileSync(path.join(ROOT, file), 'utf8'), file))
  .filter((block) => block.test !== null);

const projects = {};
before(() => {
  projects.sim = makeProject(SIM_MODULE);
  if (blocks.some((block) => block.test.mode === 'linux')) {
    projects.linux = makeProject(LINUX_MODULE);
  }
});
after(() => {
  for (const project of Object.values(projects)) project.remove();
});

const nameOf = (block) => `${block.file}:${block.line} (${block.language}, ` +
  `${block.test.mode})`;
const fileNameOf = (block) =>
  `${block.file.replace(/[/.]/g, '-')}-${block.line}${block.extension}`;

const isTypeScript = (block) => block.extension === '.mts';

// A block as the file that runs: TypeScript with its types taken out (an ES
// module, .mjs), the rest as written.
function writeBlock(project, block) {
  if (!isTypeScript(block)) {
    const file = path.join(project.dir, fileNameOf(block));
    fs.writeFileSync(file, block.code);
    return file;
  }
  const file = path.join(project.dir,
    fileNameOf(block).replace(/\.mts$/, '.mjs'));
  const { outputText } = typescript.transpileModule(block.code, {
    compilerOptions: { module: typescript.ModuleKind.ESNext,
      target: typescript.ScriptTarget.ES2022 },
  });
  fs.writeFileSync(file, outputText);
  return file;
}

// The TypeScript blocks are checked in one run of tsc; each block's test
// then looks for diagnostics of its own file.
let typeErrors = null;
function typeCheck() {
  if (typeErrors !== null) return typeErrors;
  const project = projects.sim;
  const files = blocks.filter((block) => isTypeScript(block) &&
    block.test.mode !== 'no-run').map((block) => {
    fs.writeFileSync(path.join(project.dir, fileNameOf(block)), block.code);
    return fileNameOf(block);
  });
  fs.writeFileSync(path.join(project.dir, 'tsconfig.json'), JSON.stringify({
    compilerOptions: { strict: true, noEmit: true, target: 'es2022',
      module: 'node16', moduleResolution: 'node16', lib: ['es2022', 'dom'],
      types: [], skipLibCheck: false },
    files,
  }));
  const tsc = path.join(ROOT, 'node_modules', 'typescript', 'bin', 'tsc');
  const result = spawnSync(process.execPath, [tsc, '-p', project.dir,
    '--pretty', 'false'], { encoding: 'utf8' });
  typeErrors = (result.stdout + result.stderr).split('\n')
    .filter((line) => line.trim() !== '');
  return typeErrors;
}

function assertTypesCheck(block) {
  const own = fileNameOf(block);
  const errors = typeCheck();
  const mine = errors.filter((line) => line.startsWith(own));
  assert.deepEqual(mine, [], `tsc --strict:\n${mine.join('\n')}`);
  const others = errors.filter((line) => !/\.mts\(/.test(line));
  assert.deepEqual(others, [], `tsc failed:\n${others.join('\n')}`);
}

test('the docs have code blocks to run', () => {
  assert.ok(blocks.length > 0, 'no block found');
  for (const block of blocks) {
    if (block.test.mode === 'typecheck') {
      assert.ok(isTypeScript(block),
        `${nameOf(block)}: only TypeScript blocks are type-checked`);
    }
  }
});

for (const block of blocks) {
  const { mode } = block.test;
  if (mode === 'no-run') {
    test(nameOf(block), { skip: block.test.reason }, () => {});
  } else if (mode === 'typecheck') {
    test(nameOf(block), () => assertTypesCheck(block));
  } else if (mode === 'sim') {
    test(nameOf(block), async () => {
      if (isTypeScript(block)) assertTypesCheck(block);
      const file = writeBlock(projects.sim, block);
      const run = await runScript(projects.sim, file, {
        answers: block.test.answers, env: block.test.env,
        args: block.test.args,
      });
      expectRun(block.test, run, { dialogs: run.report?.shown });
      assert.equal(run.report.showing, 0, 'a dialog was left open');
    });
  } else {
    test(nameOf(block), async () => {
      if (isTypeScript(block)) assertTypesCheck(block);
      const file = writeBlock(projects.linux, block);
      const { run, dialogs } = await withFakePortal(`docs-${block.line}`,
        block.test.answers || [], (env, onStart) =>
          runScript(projects.linux, file, { env: { ...env, ...block.test.env },
            baseEnv: env, args: block.test.args, onStart }));
      expectRun(block.test, run, { dialogs });
    });
  }
}

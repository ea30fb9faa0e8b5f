'use strict';
// The main job: builds what it needs and runs the scripts in examples/,
// which call all six functions, against real dialogs.
//
//   npm run demo                 the Windows dialogs (under Wine on Linux)
//   npm run demo -- --linux      the desktop portal's dialogs on Linux
//   npm run demo:linux           the same
//
// On Windows the examples run in this node and show the Shell's dialogs. On
// Linux they run in the Windows node.exe under Wine: with a display (DISPLAY
// set) you answer the dialogs yourself; without one a virtual display is
// started, each dialog is answered like a user would, and a screenshot of
// each is saved under build/demo/.
//
// With --linux the examples run in this node with the Linux module: with a
// display you answer the desktop's own dialogs; without one a private bus,
// Xvfb and the desktop portal are started, each dialog is answered like a
// user would, and a screenshot of each is saved under build/demo/.

const { execFileSync, spawn, spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');

const ROOT = path.resolve(__dirname, '..');
const DEMO_DIR = path.join(ROOT, 'build', 'demo');
const FILES_DIR = path.join(DEMO_DIR, 'files');

// Each example, the title of its dialog and what the automatic user does.
const EXAMPLES = [
  { script: 'pick-file.js', title: 'Open a picture or a note',
    answer: { type: 'holiday.png' } },
  { script: 'pick-files.js', title: 'Choose the notes to merge',
    answer: { type: '"notes.txt" "todo.md"' } },
  { script: 'pick-directory.js', title: 'Where should the export go?',
    answer: { typeFolder: 'Exports' } },
  { script: 'pick-directories.js', title: 'Folders to watch',
    answer: { typeFolder: 'Photos' } },
  { script: 'save-file.js', title: 'Save the report as',
    answer: { accept: true } },
  // Return presses the default button, Save.
  { script: 'message-box.js', title: 'Unsaved changes',
    answer: { accept: true } },
];

function run(command, args, options = {}) {
  console.log(`$ ${[command, ...args].join(' ')}`);
  execFileSync(command, args, { cwd: ROOT, stdio: 'inherit', ...options });
}

// The first comment line of an example says what it does.
function describe(script) {
  const text = fs.readFileSync(path.join(ROOT, 'examples', script), 'utf8');
  return text.match(/^\/\/ (.*)$/m)[1];
}

function makeSampleFiles() {
  fs.rmSync(FILES_DIR, { recursive: true, force: true });
  for (const folder of ['Exports', 'Photos']) {
    fs.mkdirSync(path.join(FILES_DIR, folder), { recursive: true });
  }
  for (const file of ['holiday.png', 'notes.txt', 'todo.md']) {
    fs.writeFileSync(path.join(FILES_DIR, file), `${file}\n`);
  }
}

function runOnWindows() {
  makeSampleFiles();
  for (const { script } of EXAMPLES) {
    console.log(`\n== examples/${script}: ${describe(script)}`);
    spawnSync(process.execPath, [path.join('examples', script), FILES_DIR],
      { cwd: ROOT, stdio: 'inherit' });
  }
}

async function answerLikeAUser(xdo, example, name) {
  const { toWindowsPath } = require('./wine/wine-session');
  const id = await xdo.waitForWindow(example.title, { timeoutMs: 60000 });
  await xdo.sync(id);
  const shot = await xdo.screenshot(id, name, DEMO_DIR);
  const { answer } = example;
  if (answer.accept) {
    await xdo.focus(id);
  } else {
    const text = answer.typeFolder
      ? toWindowsPath(path.join(FILES_DIR, answer.typeFolder)) : answer.type;
    console.log(`   (the user types ${text} and presses Return)`);
    await xdo.typeIntoNameBox(id, text);
  }
  await xdo.key('Return');
  return shot;
}

async function runUnderWine() {
  const { startSession, toWindowsPath } = require('./wine/wine-session');
  const { createXdo } = require('./wine/xdo');
  const display = process.env.DISPLAY;
  makeSampleFiles();
  const session = await startSession({ display,
    log: (text) => console.log(`# ${text}`) });
  const xdo = createXdo(session);
  try {
    for (const example of EXAMPLES) {
      const name = path.basename(example.script, '.js');
      console.log(`\n== examples/${example.script}: ${describe(example.script)}`);
      const running = session.runNode(path.join(ROOT, 'examples', example.script),
        [toWindowsPath(FILES_DIR)], { name: `demo-${name}`,
          timeoutMs: display ? 30 * 60 * 1000 : 120000 });
      if (display) {
        console.log(`   answer the dialog "${example.title}" on ${display}`);
      } else {
        const shot = await answerLikeAUser(xdo, example, name);
        console.log(`   screenshot: ${path.relative(ROOT, shot)}`);
      }
      const result = await running.done;
      for (const text of [result.stdout, result.stderr]) {
        if (text.trim()) console.log(text.trimEnd().replace(/^/gm, '   '));
      }
    }
  } finally {
    await session.end();
  }
}

// What the automatic user does in each example's portal dialog (or
// message box).
const LINUX_ANSWERS = {
  'pick-file.js': (user, id) => user.choosePath(id,
    path.join(FILES_DIR, 'holiday.png')),
  'pick-files.js': (user, id) => user.choosePath(id,
    path.join(FILES_DIR, 'notes.txt')),
  'pick-directory.js': (user, id) => user.choosePath(id,
    path.join(FILES_DIR, 'Exports')),
  'pick-directories.js': (user, id) => user.choosePath(id,
    path.join(FILES_DIR, 'Photos')),
  'save-file.js': (user, id) => user.accept(id),
  // A message box (our GTK program's: the portal has none): its default
  // button.
  'message-box.js': async (user, id) => {
    await user.xdo.focus(id);
    await user.xdo.key('Return');
  },
};

function runExample(script, env) {
  return new Promise((resolve) => {
    const child = spawn(process.execPath, [path.join('examples', script),
      FILES_DIR], { cwd: ROOT, env, stdio: ['ignore', 'inherit', 'inherit'] });
    child.once('exit', resolve);
  });
}

async function runLinux() {
  run('npm', ['run', '-s', 'build:linux']);
  fs.mkdirSync(DEMO_DIR, { recursive: true });
  makeSampleFiles();
  if (process.env.DISPLAY) {
    for (const { script, title } of EXAMPLES) {
      console.log(`\n== examples/${script}: ${describe(script)}`);
      console.log(`   answer the dialog "${title}"`);
      await runExample(script, process.env);
    }
    return;
  }
  const { startSession } = require('./portal/portal-session');
  const { GtkUser } = require('./portal/gtk-user');
  const session = await startSession({ services: 'portal', display: true,
    name: 'demo' });
  try {
    const user = new GtkUser(session);
    for (const { script, title } of EXAMPLES) {
      const name = path.basename(script, '.js');
      console.log(`\n== examples/${script}: ${describe(script)}`);
      const done = runExample(script, session.env);
      const id = await user.waitForDialog(title);
      const shot = await user.screenshot(id, `linux-${name}`, DEMO_DIR);
      console.log(`   screenshot: ${path.relative(ROOT, shot)}`);
      await LINUX_ANSWERS[script](user, id);
      await done;
    }
  } finally {
    await session.end();
  }
}

// What building and running either demo needs on this machine.
function setUp() {
  run(path.join('scripts', 'setup-system.sh'), []);
  if (!fs.existsSync(path.join(ROOT, 'node_modules', 'node-addon-api'))) {
    run('npm', ['ci', '--no-audit', '--no-fund']);
  }
}

async function main() {
  if (process.platform === 'win32') {
    if (!fs.existsSync(path.join(ROOT, 'build', 'Release', 'tessaly.node')) &&
        !fs.existsSync(path.join(ROOT, 'prebuilds', 'win32-x64', 'tessaly.node'))) {
      throw new Error('no module: build it on Linux (npm run build:prebuilt)');
    }
    runOnWindows();
    return;
  }
  setUp();
  if (process.argv.includes('--linux')) {
    await runLinux();
    return;
  }
  run(path.join('scripts', 'fetch-node-win.sh'), []);
  run('npm', ['run', '-s', 'build:windows']);
  fs.mkdirSync(DEMO_DIR, { recursive: true });
  await runUnderWine();
}

main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});

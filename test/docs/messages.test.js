'use strict';
// Every message a script can get is in the docs, word for word: each
// sentence of the backends' message tables (pkr-ext/src/**/*_messages.h)
// and of the binding, and each reason a Linux provider gives for not
// showing a dialog, as "provider: reason".

const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { ROOT } = require('./project');

// Recorded by a backend but never handed to a script.
const NEVER_SEEN = new Map([
  ['The path set has no path at that index.',
    'the binding asks only for paths below the count'],
]);

// The binding's own messages (src/errors.h, src/jobs.cc, src/abort_signal.cc).
const BINDING = ['Out of memory.', 'The environment is shutting down.',
  'Unknown dialog error.', 'The operation was aborted'];

// The provider whose reasons a message table holds.
const PROVIDERS = { portal: ['portal'], gtk: ['gtk'],
  cli: ['zenity', 'kdialog'] };

function headers(dir) {
  return fs.readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const file = path.join(dir, entry.name);
    if (entry.isDirectory()) return headers(file);
    return entry.name.endsWith('_messages.h') ? [file] : [];
  });
}

// The texts of a message table: its string literals outside comments, the
// adjacent ones joined.
function textsOf(file) {
  const source = fs.readFileSync(file, 'utf8').replace(/\/\/.*$/gm, '');
  const texts = [];
  const entry = /X\(\s*\w+\s*,((?:\s*"(?:[^"\\]|\\.)*")+)\s*\)/g;
  for (const [, literals] of source.matchAll(entry)) {
    texts.push([...literals.matchAll(/"((?:[^"\\]|\\.)*)"/g)]
      .map(([, text]) => text.replace(/\\(.)/g, '$1')).join(''));
  }
  return texts;
}

const docs = ['README.md', ...fs.readdirSync(path.join(ROOT, 'docs'))
  .filter((name) => name.endsWith('.md')).map((name) => `docs/${name}`)]
  .map((page) => fs.readFileSync(path.join(ROOT, page), 'utf8'))
  .join('\n').replace(/\s+/g, ' ');

test('every message table is read', () => {
  const files = headers(path.join(ROOT, 'pkr-ext', 'src'));
  assert.ok(files.length >= 5, `message tables: ${files}`);
  for (const file of files) {
    assert.ok(textsOf(file).length > 0, `no message read from ${file}`);
  }
});

test('every sentence a script can get is in the docs', () => {
  const missing = [];
  const sentences = headers(path.join(ROOT, 'pkr-ext', 'src'))
    .flatMap(textsOf).filter((text) => text.endsWith('.'));
  for (const text of [...sentences, ...BINDING]) {
    if (!NEVER_SEEN.has(text) && !docs.includes(text)) missing.push(text);
  }
  assert.deepEqual(missing, []);
});

test('every reason a Linux provider gives is in the docs', () => {
  const missing = [];
  for (const file of headers(path.join(ROOT, 'pkr-ext', 'src'))) {
    const providers = PROVIDERS[path.basename(path.dirname(file))];
    if (!providers) continue;
    for (const reason of textsOf(file).filter((text) => !text.endsWith('.'))) {
      for (const provider of providers) {
        if (!docs.includes(`${provider}: ${reason}`)) {
          missing.push(`${provider}: ${reason}`);
        }
      }
    }
  }
  assert.deepEqual(missing, []);
});

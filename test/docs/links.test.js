'use strict';
// The links of README.md and docs/*.md: every relative link names a file of
// the repo that the package ships (so that it works in an installed copy
// too), and every #anchor a heading of its page.

const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { ROOT } = require('./project');

const SHIPPED = JSON.parse(fs.readFileSync(path.join(ROOT, 'package.json'),
  'utf8')).files;

const pages = ['README.md', ...fs.readdirSync(path.join(ROOT, 'docs'))
  .filter((name) => name.endsWith('.md')).map((name) => `docs/${name}`)];

// The anchors a page's headings get, as GitHub and npm make them.
function anchorsOf(file) {
  const anchors = new Set();
  let inFence = false;
  for (const line of fs.readFileSync(path.join(ROOT, file), 'utf8')
    .split('\n')) {
    if (/^\s*(```|~~~)/.test(line)) inFence = !inFence;
    const heading = !inFence && /^#{1,6}\s+(.*)$/.exec(line);
    if (!heading) continue;
    let anchor = heading[1].trim().toLowerCase()
      .replace(/[^\p{L}\p{N}\s_-]/gu, '').replace(/\s/g, '-');
    for (let n = 1; anchors.has(anchor); n += 1) {
      anchor = `${anchor.replace(/-\d+$/, '')}-${n}`;
    }
    anchors.add(anchor);
  }
  return anchors;
}

// The relative links of a page outside code: [text](target).
function linksOf(file) {
  const text = fs.readFileSync(path.join(ROOT, file), 'utf8')
    .replace(/^(```|~~~)[\s\S]*?^\1/gm, '').replace(/`[^`\n]*`/g, '');
  return [...text.matchAll(/\]\(([^)\s]+)\)/g)].map((match) => match[1])
    .filter((target) => !/^[a-z]+:/.test(target));
}

const shipped = (file) => SHIPPED.some((entry) => (entry.endsWith('/') ?
  file.startsWith(entry) : file === entry));

for (const page of pages) {
  test(`${page}: its links lead somewhere shipped`, () => {
    for (const link of linksOf(page)) {
      const [target, anchor] = link.split('#');
      const file = target === '' ? page :
        path.posix.normalize(path.posix.join(path.posix.dirname(page), target));
      assert.ok(fs.existsSync(path.join(ROOT, file)),
        `${page}: ${link}: no ${file}`);
      assert.ok(shipped(file), `${page}: ${link}: ${file} is not shipped`);
      if (anchor !== undefined) {
        assert.ok(anchorsOf(file).has(anchor),
          `${page}: ${link}: no heading for #${anchor} in ${file}`);
      }
    }
  });
}

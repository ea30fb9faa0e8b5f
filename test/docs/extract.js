'use strict';
// Finds the code blocks of a Markdown page and the test directive written
// before each (the convention is described in code-blocks.test.js and in
// docs/development.md).

// The languages whose blocks the suite runs or type-checks, and the file
// each is written to: `.js` in a CommonJS project, as a user's script.js.
const LANGUAGES = {
  js: '.js', javascript: '.js', cjs: '.cjs', mjs: '.mjs', ts: '.mts',
  typescript: '.mts',
};

const MODES = ['sim', 'linux', 'typecheck', 'no-run'];

const FENCE = /^( {0,3})(`{3,}|~{3,})\s*([^`\s]*)/;

// The directive of a block: the HTML comment that ends on the last line
// before its fence that is not blank, when it starts with "test:".
function directiveBefore(lines, fenceLine) {
  let end = fenceLine - 1;
  while (end >= 0 && lines[end].trim() === '') end -= 1;
  if (end < 0 || !lines[end].trimEnd().endsWith('-->')) return null;
  let start = end;
  while (start >= 0 && !lines[start].includes('<!--')) start -= 1;
  if (start < 0) return null;
  const text = lines.slice(start, end + 1).join('\n');
  const comment = text.slice(text.indexOf('<!--') + 4, text.lastIndexOf('-->'))
    .trim();
  if (!comment.startsWith('test:')) return null;
  return { text: comment.slice('test:'.length).trim(), line: start + 1 };
}

// "sim {json}", "linux {json}", "typecheck", "no-run REASON".
function parseDirective(directive, where) {
  const match = /^([a-z-]+)\s*([\s\S]*)$/.exec(directive.text);
  const mode = match && match[1];
  if (!MODES.includes(mode)) {
    throw new Error(`${where}: unknown test mode in "${directive.text}"; ` +
      `one of ${MODES.join(', ')}`);
  }
  const rest = match[2].trim();
  if (mode === 'no-run') {
    if (rest === '') throw new Error(`${where}: no-run needs a reason`);
    return { mode, reason: rest };
  }
  let settings = {};
  if (rest !== '') {
    try {
      settings = JSON.parse(rest);
    } catch (error) {
      throw new Error(`${where}: the directive's settings are not JSON: ` +
        error.message);
    }
  }
  return { mode, ...settings };
}

// Every fenced block of `markdown`: its language, code, the line its fence
// opens on, and its directive (the default when it has none: `sim` for
// script blocks, `typecheck` for TypeScript, nothing for other languages).
function extractBlocks(markdown, file) {
  const lines = markdown.split('\n');
  const blocks = [];
  for (let i = 0; i < lines.length; i += 1) {
    const open = FENCE.exec(lines[i]);
    if (!open) continue;
    const [, , fence, info] = open;
    const language = info.toLowerCase();
    let close = i + 1;
    while (close < lines.length && !(lines[close].trim().startsWith(fence) &&
        lines[close].trim().replace(/[`~]/g, '') === '' &&
        lines[close].trim().length >= fence.length)) {
      close += 1;
    }
    const code = lines.slice(i + 1, close).join('\n') + '\n';
    const where = `${file}:${i + 1}`;
    const directive = directiveBefore(lines, i);
    let test = null;
    if (directive) {
      test = parseDirective(directive, where);
    } else if (LANGUAGES[language] === '.mts') {
      test = { mode: 'typecheck' };
    } else if (LANGUAGES[language]) {
      test = { mode: 'sim' };
    }
    if (test && !LANGUAGES[language]) {
      throw new Error(`${where}: a test directive on a block of language ` +
        `"${language}", which the suite does not run`);
    }
    blocks.push({ file, line: i + 1, language, extension: LANGUAGES[language],
      code, test });
    i = close;
  }
  return blocks;
}

module.exports = { extractBlocks, LANGUAGES };

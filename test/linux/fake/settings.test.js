'use strict';
// What the portal is asked for each function and each setting, as our
// stand-in portal records it. Every call is answered at once with a cancel,
// so each case is one round trip.

const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { tessaly, useFakePortal } = require('../helpers');
const { guarded } = require('../../../scripts/guard');

let folder;
const fake = useFakePortal('settings', ({ session }) => {
  folder = fs.mkdtempSync(path.join(session.dir, 'start folder é '));
});

// The call the portal received for one script call that the user cancels.
async function asked(call) {
  fake.portal.plan('answer', '1');
  const result = await guarded('the call to settle', call());
  assert.equal(result, null, 'the cancelled call fulfils with null');
  return fake.portal.next('call');
}

const ALL_FILES = ['All files', [[0, '*']]];
const IMAGES = ['Images', [[0, '*.[pP][nN][gG]'], [0, '*.[jJ][pP][gG]']]];

test('each function asks for its kind of dialog', async () => {
  const cases = [
    ['pickFile', () => tessaly.pickFile([]), 'OpenFile', {}],
    ['pickFiles', () => tessaly.pickFiles([]), 'OpenFile', { multiple: true }],
    ['pickDirectory', () => tessaly.pickDirectory(), 'OpenFile',
      { directory: true }],
    ['pickDirectories', () => tessaly.pickDirectories(), 'OpenFile',
      { directory: true, multiple: true }],
    ['pickSaveFile', () => tessaly.pickSaveFile([]), 'SaveFile', {}],
  ];
  for (const [name, call, method, flags] of cases) {
    const { method: got, options, parent, title } = await asked(call);
    assert.equal(got, method, name);
    assert.equal(options.multiple, flags.multiple, `${name}: multiple`);
    assert.equal(options.directory, flags.directory, `${name}: directory`);
    assert.equal(parent, '', `${name}: no parent window`);
    assert.equal(title, '', `${name}: the portal's own title`);
    assert.match(options.handle_token, /^tessaly\d+_[0-9a-f]{16}$/, name);
    for (const key of ['accept_label', 'current_name', 'current_folder']) {
      assert.equal(options[key], undefined, `${name}: no ${key}`);
    }
    // Folders are picked without file types.
    if (flags.directory) {
      assert.equal(options.filters, undefined, name);
    } else {
      assert.deepEqual(options.filters, [ALL_FILES], name);
      assert.equal(options.current_filter, undefined, name);
    }
  }
});

test('filters become glob patterns of either case, "All files" last and the ' +
  'first current', async () => {
  const filters = [{ name: 'Images', extensions: 'png,jpg' },
    { name: 'Text é', extensions: 'txt' }, { name: 'Odd', extensions: ' x,' }];
  for (const call of [() => tessaly.pickFile(filters),
    () => tessaly.pickFiles(filters), () => tessaly.pickSaveFile(filters)]) {
    const { options } = await asked(call);
    assert.deepEqual(options.filters, [IMAGES,
      ['Text é', [[0, '*.[tT][xX][tT]']]],
      ['Odd', [[0, '*. [xX]'], [0, '*.']]], ALL_FILES]);
    assert.deepEqual(options.current_filter, IMAGES);
  }
});

test('title and accept label are passed on, the cancel label is skipped',
  async () => {
    const cases = [
      () => tessaly.pickFile([], undefined, 'Tïtle', 'Take_it', 'Never'),
      () => tessaly.pickFiles([], undefined, 'Tïtle', 'Take_it', 'Never'),
      () => tessaly.pickDirectory(undefined, 'Tïtle', 'Take_it', 'Never'),
      () => tessaly.pickDirectories(undefined, 'Tïtle', 'Take_it', 'Never'),
      () => tessaly.pickSaveFile([], undefined, undefined, 'Tïtle', 'Take_it',
        'Never'),
    ];
    for (const call of cases) {
      const { title, options } = await asked(call);
      assert.equal(title, 'Tïtle');
      // Underscores doubled: the portal would read one as a mnemonic.
      assert.equal(options.accept_label, 'Take__it');
      assert.ok(!JSON.stringify(options).includes('Never'));
    }
    // Empty texts keep the portal's own defaults.
    const { title, options } = await asked(() => tessaly.pickFile([], '', '',
      ''));
    assert.equal(title, '');
    assert.equal(options.accept_label, undefined);
  });

test('the default folder goes out as an absolute path of an existing folder',
  async () => {
    const relative = path.relative(process.cwd(), folder);
    const cases = [
      [folder, folder],
      [relative, path.join(process.cwd(), relative)],
      [path.join(folder, 'missing'), undefined],
      [path.join(fake.session.dir, 'bus.conf'), undefined],  // a file
      ['', undefined],
    ];
    for (const [given, expected] of cases) {
      for (const call of [() => tessaly.pickFile([], given),
        () => tessaly.pickDirectories(given),
        () => tessaly.pickSaveFile([], given)]) {
        const { options } = await asked(call);
        const sent = options.current_folder;
        assert.deepEqual(sent, expected === undefined ? undefined :
          { bytes: expected, nul: true }, given);
      }
    }
  });

test('the save dialog gets its default name', async () => {
  for (const [name, expected] of [['report 1.csv', 'report 1.csv'],
    ['naïve', 'naïve'], ['', undefined], [undefined, undefined]]) {
    const { options } = await asked(() => tessaly.pickSaveFile([], undefined,
      name));
    assert.equal(options.current_name, expected, String(name));
  }
});

test('texts with lone surrogates reach the portal as well-formed UTF-8',
  async () => {
    const { title, options } = await asked(() => tessaly.pickSaveFile(
      [{ name: 'a\uD800b', extensions: 'x\uDC00' }], undefined, 'n\uD800',
      't\uDFFF'));
    assert.equal(title, 't\uFFFD');
    assert.equal(options.current_name, 'n\uFFFD');
    assert.deepEqual(options.filters[0], ['a\uFFFDb', [[0, '*.[xX]\uFFFD']]]);
  });

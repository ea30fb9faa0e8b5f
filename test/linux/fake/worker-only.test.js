'use strict';
// The Linux module in a process whose only users of it are Workers, one
// after another (test/binding/fixtures/worker-only.js): the runtime unloads
// the module when the last of them ends, so it must stay loaded while a
// thread of ours may run in it, and no thread of ours may outlive the
// Workers' calls. Each Worker ends as soon as its call settles, or is
// terminated while its request is open; without a session bus, as soon as
// its call has failed.

const { test } = require('node:test');
const assert = require('node:assert/strict');
const {
  useFakePortal, MODULE_PATH, PORTAL_ONLY, portalUnable,
} = require('../helpers');
const { envWithoutSession } = require('../../../scripts/portal/portal-session');
const {
  runWorkerOnly, checkWorkerOnly,
} = require('../../binding/worker-only-run');

const fake = useFakePortal('worker-only');

test('without a session bus: each Worker ends once its call has failed',
  async () => {
    const steps = ['settle', 'settle', 'settle'];
    const result = await runWorkerOnly(MODULE_PATH, steps,
      { env: { ...envWithoutSession(), ...PORTAL_ONLY }, onOpen: () => {} });
    checkWorkerOnly(result, steps, { error: portalUnable('no session bus') });
  });

test('with the portal: answered calls, and requests open when the Worker ' +
  'is terminated, which are closed', async () => {
  const steps = ['settle', 'open', 'settle', 'open', 'open', 'settle'];
  // The stand-in takes its plans in the order of the calls.
  for (const kind of steps) {
    if (kind === 'open') {
      fake.portal.plan('handle');
    } else {
      fake.portal.plan('answer', '1');
    }
  }
  const calls = [];
  const result = await runWorkerOnly(MODULE_PATH, steps, {
    env: fake.env,
    // The open call's request has reached the portal: every call up to it
    // has.
    onOpen: async (report, endWorker) => {
      while (calls.length <= report.step) {
        calls.push(await fake.portal.next('call'));
      }
      endWorker();
    },
  });
  checkWorkerOnly(result, steps, { value: null });
  const opened = steps.flatMap((kind, step) => (kind === 'open'
    ? [calls[step].handle] : []));
  const closed = [];
  for (const _ of opened) closed.push((await fake.portal.next('close')).handle);
  assert.deepEqual(closed.sort(), opened.sort());
});

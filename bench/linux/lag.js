'use strict';
// The event loop's delay (p99) in this process while a dialog is open,
// against none open: a portal dialog, and a dialog of our GTK chooser
// (each forced with TESSALY_LINUX_DIALOG). Node's histogram records the
// whole time between two of its 1 ms timers; the 1 ms is taken off, so
// that the figures (and their ratio) are the delay itself, not delay plus a
// fixed interval that would bring any ratio close to 1. The three kinds of
// phase take turns, each coming first in as many rounds.

const { monitorEventLoopDelay } = require('node:perf_hooks');
const { median, report, target } = require('../lib');

const MEASURE_MS = 2000;
const RESOLUTION_MS = 1;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The event loop's delay over MEASURE_MS beyond the sampling interval, in
// ms.
async function measureLag() {
  const histogram = monitorEventLoopDelay({ resolution: RESOLUTION_MS });
  histogram.enable();
  await sleep(MEASURE_MS);
  histogram.disable();
  const beyond = (q) =>
    Math.max(0, histogram.percentile(q) / 1e6 - RESOLUTION_MS);
  return { p50: beyond(50), p99: beyond(99) };
}

async function eventLoopLag(desktop, tessaly, { rounds }) {
  // [the provider, the program that shows its window, cancelled with the
  // button (see Desktop.cancel)]; none: no dialog.
  const kinds = {
    none: null,
    portal: ['portal', 'xdg-desktop-portal-gtk', true],
    chooser: ['gtk', 'tessaly-gtk-chooser', false],
  };
  const names = Object.keys(kinds);
  const lag = Object.fromEntries(names.map((name) => [name, []]));
  let n = 0;
  try {
    for (let round = 0; round < rounds; round++) {
      const turn = round % names.length;
      for (const name of [...names.slice(turn), ...names.slice(0, turn)]) {
        if (kinds[name] === null) {
          lag.none.push(await measureLag());
          continue;
        }
        const [provider, shownBy, button] = kinds[name];
        const title = `bench lag ${++n}`;
        process.env.TESSALY_LINUX_DIALOG = provider;
        const promise = tessaly.pickFile([], undefined, title);
        const showing = await desktop.shown(title, shownBy);
        await desktop.user.xdo.sync(showing.id);
        lag[name].push(await measureLag());
        await desktop.cancel(showing, { button });
        await promise;
      }
    }
  } finally {
    delete process.env.TESSALY_LINUX_DIALOG;
  }
  const of = (name, key) => median(lag[name].map((r) => r[key]));
  const none = { p50: of('none', 'p50'), p99: of('none', 'p99') };
  for (const [name, what] of [['portal', 'a portal dialog'],
    ['chooser', 'a dialog of our GTK chooser']]) {
    const open = { p50: of(name, 'p50'), p99: of(name, 'p99') };
    report(`event-loop delay beyond the 1 ms interval, ${what} open vs ` +
      `none (Linux, median of ${rounds})`, {
      'open p50 ms': open.p50.toFixed(3), 'open p99 ms': open.p99.toFixed(3),
      'none p50 ms': none.p50.toFixed(3), 'none p99 ms': none.p99.toFixed(3),
      'open p99 runs': lag[name].map((r) => r.p99.toFixed(3)).join('/'),
      'none p99 runs': lag.none.map((r) => r.p99.toFixed(3)).join('/'),
    }, open.p99 / none.p99, target('<= 1.1 (p99)', (r) => r <= 1.1));
  }
}

module.exports = { eventLoopLag, measureLag };

'use strict';
// Shared by the tests of our GTK chooser: a private display with no desktop
// portal, this process's dialogs sent to the chooser alone
// (TESSALY_LINUX_DIALOG=gtk), the chooser's report of its shown dialog (the
// program's test seam), the windows X reports, and the end of the chooser's
// processes.

const fs = require('node:fs');
const path = require('node:path');
const { startSession } = require('../../../scripts/portal/portal-session');
const { followWindows } = require('../../../scripts/wine/window-events');
const { connectX } = require('../../../scripts/wine/x11');
const { isAlive } = require('../../../scripts/session-processes');
const { GUARD_MS } = require('../../../scripts/guard');
const { ROOT, MODULE_PATH } = require('../helpers');

// The chooser program beside the module under test (the sanitized one
// beside the sanitized module).
const PROGRAM_PATH = path.join(path.dirname(MODULE_PATH),
  'tessaly-gtk-chooser');
const PROGRAMS = path.join(ROOT, process.env.TESSALY_LINUX_PROGRAMS ||
  'build/linux/programs');

// What the chooser takes from this process's environment: the display, the
// bus, and a home and settings of the session's own.
const SESSION_KEYS = ['DISPLAY', 'DBUS_SESSION_BUS_ADDRESS', 'XDG_RUNTIME_DIR',
  'HOME', 'XDG_CONFIG_HOME', 'XDG_DATA_HOME', 'XDG_CACHE_HOME', 'GDK_BACKEND',
  'NO_AT_BRIDGE', 'GTK_A11Y', 'XDG_CURRENT_DESKTOP'];
const REPORT_VARIABLE = 'TESSALY_GTK_CHOOSER_REPORT';

// Points this process's dialogs at the session's display, through the GTK
// chooser alone.
function useGtkSession(session) {
  for (const key of SESSION_KEYS) {
    if (session.env[key] !== undefined) process.env[key] = session.env[key];
    else delete process.env[key];
  }
  process.env.TESSALY_LINUX_DIALOG = 'gtk';
}

// A session with a display and a bus on which nothing is started (so no
// portal), used by this process; its window log follows every window.
// `screen` is the display's, WIDTHxHEIGHTxDEPTH (Xvfb's default of ours
// without it).
async function startGtkSession(name, { screen } = {}) {
  const session = await startSession({ display: true, name, screen });
  let windows;
  try {
    windows = await followWindows(session);
  } catch (error) {
    await session.end();
    throw error;
  }
  useGtkSession(session);
  const reports = path.join(session.dir, 'reports');
  fs.mkdirSync(reports);
  let count = 0;
  return {
    session,
    // The session as the tools that drive its display (xdotool and the
    // like) see it: without a sanitizer's preloaded runtime.
    toolSession: { ...session, env: session.serviceEnv,
      display: session.display },
    windows,
    // A report file for the next dialog this process starts: the chooser
    // takes the variable at its start.
    nextReport() {
      const file = path.join(reports, `report-${++count}.json`);
      process.env[REPORT_VARIABLE] = file;
      return file;
    },
    end: async () => {
      delete process.env[REPORT_VARIABLE];
      windows.close();
      await session.end();
    },
  };
}

// The report once it is there and `test` accepts it (the chooser writes it
// whole when its window maps, and again as its selection changes).
function waitForReport(file, test = () => true, { timeoutMs = GUARD_MS } = {}) {
  return new Promise((resolve, reject) => {
    const watcher = fs.watch(path.dirname(file));
    let last = null;
    const finish = (error, report) => {
      clearTimeout(timer);
      watcher.close();
      if (error) reject(error);
      else resolve(report);
    };
    const check = () => {
      let report;
      try {
        report = JSON.parse(fs.readFileSync(file, 'utf8'));
      } catch {
        return;  // not there yet
      }
      last = report;
      if (test(report)) finish(null, report);
    };
    const timer = setTimeout(() => finish(new Error(
      `no report in ${file} as expected within ${timeoutMs} ms; the last: ` +
      JSON.stringify(last))), timeoutMs);
    watcher.on('change', check);
    watcher.on('error', (error) => finish(error));
    check();
  });
}

// Long enough for a key that was taken to change the selection.
const SELECT_WAIT_MS = 1500;

// Has `user` select every entry of the folder the dialog `id` shows until
// the dialog's report passes `selected`: the folder's list may still be
// loading when the dialog shows, so the keys are sent again until it does
// (for GUARD_MS at most).
async function selectAllUntil(user, id, report, selected, what) {
  const deadline = Date.now() + GUARD_MS;
  let last = await waitForReport(report);
  while (Date.now() < deadline) {
    await user.xdo.focus(id);
    await user.xdo.key('ctrl+a');
    await user.xdo.sync(id);
    try {
      return await waitForReport(report, selected,
        { timeoutMs: SELECT_WAIT_MS });
    } catch {}  // Not loaded yet: again.
    last = JSON.parse(fs.readFileSync(report, 'utf8'));
  }
  throw new Error(`select all never selected ${what}; the last selection: ` +
    JSON.stringify(last.selection));
}

// Selects every entry until exactly `paths` are selected.
function selectAll(user, id, report, paths) {
  const wanted = JSON.stringify([...paths].sort());
  return selectAllUntil(user, id, report,
    (r) => JSON.stringify([...r.selection].sort()) === wanted, wanted);
}

// Selects every entry the dialog lists, once its folder has loaded (the
// entries of a small folder come in one batch): the report then.
function selectAllListed(user, id, report) {
  return selectAllUntil(user, id, report, (r) => r.selection.length > 0,
    'anything');
}

// Clicks the middle of a widget that the report placed on the screen
// (its `box`).
async function clickBox(user, box) {
  const x = box.x + Math.floor(box.width / 2);
  const y = box.y + Math.floor(box.height / 2);
  // xdotool's --sync waits for the pointer to move, which it never does
  // when it is there already (the same list clicked again): that wait
  // would only end by xdotool's own timeout.
  const at = await user.xdo.xdotool('getmouselocation', '--shell');
  const here = at.includes(`X=${x}\n`) && at.includes(`Y=${y}\n`);
  await user.xdo.xdotool('mousemove', ...(here ? [] : ['--sync']), String(x),
    String(y), 'click', '1');
}

// Opens a drop-down list of the dialog `id` (`listOf(report)` is its part
// of the report: { popup_shown, box }) by a click, moves in it by `keys`
// and takes the entry with Return; resolves with the report once it is
// closed and `done` accepts the report.
async function pickFromList(user, id, report, listOf, keys, done) {
  const shown = await waitForReport(report);
  await user.xdo.focus(id);
  await clickBox(user, listOf(shown).box);
  await waitForReport(report, (r) => listOf(r).popup_shown);
  await user.xdo.key(...keys, 'Return');
  return waitForReport(report, (r) => !listOf(r).popup_shown && done(r));
}

// The dialog's check boxes and lists as the caller's `choices` describe
// them ({ id, label, value } or { id, label, values, value }), read from
// the report: the widgets in the order shown, each with the id the dialog
// answers for it in that place.
function shownChoices(report) {
  const ids = Object.keys(report.choice_values);
  return report.choices.map((widget, i) => (widget.kind === 'check'
    ? { id: ids[i], label: widget.label, value: widget.active }
    : { id: ids[i], label: widget.label, values: widget.items,
      value: widget.active_id }));
}

// Has the user set the dialog's choices to `wanted` (an id to a boolean or
// a value's id, as the call's result gives them): a click on each check
// box that differs, Up or Down in each list; resolves with the report then.
async function setChoices(user, id, report, wanted) {
  let shown = await waitForReport(report);
  for (const [choice, value] of Object.entries(wanted)) {
    const at = shownChoices(shown).findIndex((c) => c.id === choice);
    if (at < 0) throw new Error(`no choice ${choice} shown`);
    const widgetOf = (r) => r.choices[at];
    const widget = widgetOf(shown);
    if (widget.kind === 'check') {
      if (widget.active === value) continue;
      await user.xdo.focus(id);
      await clickBox(user, widget.box);
      shown = await waitForReport(report, (r) => widgetOf(r).active === value);
    } else {
      const ids = widget.items.map((item) => item.id);
      const moves = ids.indexOf(value) - ids.indexOf(widget.active_id);
      if (moves === 0) continue;
      const keys = Array(Math.abs(moves)).fill(moves > 0 ? 'Down' : 'Up');
      shown = await pickFromList(user, id, report, widgetOf, keys,
        (r) => widgetOf(r).active_id === value);
    }
  }
  return shown;
}

// Reads window properties from the session's display.
class XReader {
  static async open(session) {
    const x = await connectX(session.display);
    const names = ['_NET_WM_PID', 'WM_TRANSIENT_FOR', '_NET_WM_STATE',
      '_NET_WM_STATE_MODAL'];
    const atoms = await Promise.all(names.map((n) => x.internAtom(n)));
    return new XReader(x, Object.fromEntries(names.map((n, i) =>
      [n, atoms[i]])));
  }

  constructor(x, atoms) {
    this.x = x;
    this.atoms = atoms;
  }

  async _cardinals(window, atom) {
    const bytes = await this.x.property(window, atom);
    if (bytes === null) return [];
    const values = [];
    for (let i = 0; i + 4 <= bytes.length; i += 4) {
      values.push(bytes.readUInt32LE(i));
    }
    return values;
  }

  // The process that shows a window, as GTK tells X.
  async pid(window) {
    const [pid] = await this._cardinals(window, this.atoms._NET_WM_PID);
    if (!pid) throw new Error(`window ${window} names no process`);
    return pid;
  }

  async transientFor(window) {
    const [owner] = await this._cardinals(window, this.atoms.WM_TRANSIENT_FOR);
    return owner ?? null;
  }

  async isModal(window) {
    return (await this._cardinals(window, this.atoms._NET_WM_STATE))
      .includes(this.atoms._NET_WM_STATE_MODAL);
  }

  close() {
    this.x.close();
  }
}

// Resolves once the process has ended (a zombie has ended too). Nothing
// tells another process of an end but its parent, so /proc is looked at
// until it says so; the guard only stops a wait for an end that never
// comes.
async function waitForEnd(pid, { timeoutMs = GUARD_MS } = {}) {
  const deadline = Date.now() + timeoutMs;
  while (isAlive(pid)) {
    if (Date.now() > deadline) {
      throw new Error(`process ${pid} still runs after ${timeoutMs} ms`);
    }
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

module.exports = {
  PROGRAM_PATH, PROGRAMS, REPORT_VARIABLE, startGtkSession, useGtkSession,
  waitForReport, selectAll, selectAllListed, XReader, waitForEnd, clickBox,
  pickFromList,
  shownChoices, setChoices,
};

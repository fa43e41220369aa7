// The profile import's file chooser in the real program (--simulate): it offers the JSON files
// first and every file second, named alike in either language, hands the picked file to the
// page, and a cancel leaves the button working; in a Chinese desktop GTK's own words of the
// dialog are Chinese and the filters read the same. The driver answers a page's file chooser
// itself, so the test build runs without it: its page script (--page-script) opens the device
// page, puts the keyboard on the import button on F9 and reports the page's toasts; the keys are
// real ones, so the page may open its chooser. G_MESSAGES_DEBUG=j7-shell has the program name
// each file dialog's title, buttons and filters (GLib writes debug messages to standard output).
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { existsSync, mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { promisify } from 'node:util';

import { isolatedHome, pageScriptPosts, startHost, stopHost, testHostBinary, waitFor, x11 } from './lib/index.mjs';
import { hostWindows, privateBus, removeHome } from './tray_desktop.mjs';

const PROGRAM = 'korveline-j7-faults';
const PAGE_SCRIPT = `(() => {
  const post = window.__hostChannel('j7test');
  if (!location.pathname.startsWith('/detail')) {
    addEventListener('load', () => { location.href = '/detail?productName=KORVELINE%20J7'; });
    return;
  }
  const toasts = new Set();
  new MutationObserver(() => {
    for (const title of document.querySelectorAll('.chakra-alert__title')) {
      const text = [title, title.parentElement.querySelector('.chakra-alert__desc')].filter(Boolean).map((e) => e.textContent).join(' | ');
      if (!toasts.has(text)) { toasts.add(text); post({ event: 'toast', text }); }
    }
  }).observe(document, { subtree: true, childList: true, characterData: true });
  addEventListener('keydown', (e) => {
    if (e.key !== 'F9') return;
    const button = document.querySelector('[data-testid="profile-import"]');
    if (!button || button.disabled || !document.querySelector('[data-testid="device-page"]')) return;
    button.focus();
    if (document.activeElement === button) post({ event: 'import focused' });
  }, true);
})();`;

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const pageEvents = (host) => pageScriptPosts(host.stdout());

const FILTERS = "filters ('JSON 文件', [(0, '*.json')]) (shown), ('*.*', [(0, '*')])";

/**
 * The test build with the page script on the simulated mouse, its main window, and what the tests
 * do with its import chooser. env: more of the program's environment (its locale).
 */
async function startImportHost(env = {}) {
  const bus = await privateBus();
  const home = isolatedHome('j7-import-');
  const files = join(home.root, 'files');
  mkdirSync(files);
  writeFileSync(join(files, 'profile.json'), 'not json');
  const script = join(home.root, 'page-script.js');
  writeFileSync(script, PAGE_SCRIPT);
  const host = startHost({
    binary: testHostBinary(),
    args: ['--simulate', `--page-script=${script}`],
    env: { ...home.env, ...bus.env, NO_AT_BRIDGE: '1', G_MESSAGES_DEBUG: 'j7-shell', ...env },
  });
  const windows = await hostWindows(PROGRAM);

  const dialogs = async () => (await x11.findWindows({ className: `^${PROGRAM}$`, onlyVisible: true })).filter((id) => id !== windows.main);
  const chooserGone = (timeout = 20000) => waitFor(async () => (await dialogs()).length === 0, { timeout, what: 'the chooser to close' });
  return {
    host,
    files,
    dialogs,
    chooserGone,
    toasts: () => pageEvents(host).filter((e) => e.event === 'toast').map((e) => e.text),
    dialogLines: () => host.stdout().split('\n').filter((line) => line.includes('file dialog "')),
    /** Presses F9 (the keyboard goes to the import button) until the page is ready, then Enter; returns the chooser. */
    async openChooser() {
      const before = pageEvents(host).length;
      await waitFor(async () => {
        await x11.sendKey(windows.main, 'F9');
        await pause(300);
        return pageEvents(host).slice(before).some((e) => e.event === 'import focused');
      }, { interval: 500, timeout: 60000, what: 'the import button to take the keyboard' });
      await x11.sendKey(windows.main, 'Return');
      const [dialog] = await waitFor(async () => {
        const found = await dialogs();
        return found.length ? found : null;
      }, { what: 'the file chooser' });
      await x11.activateWindow(dialog);
      return dialog;
    },
    /** The first file dialog's line of the debug output, once the chooser has shown; the chooser is closed after. */
    async chooserLine(dialog) {
      try {
        const [line] = await waitFor(() => (this.dialogLines().length ? this.dialogLines() : null), { what: 'the chooser in the debug output' });
        return line;
      } finally {
        await x11.sendKey(dialog, 'Escape');
        await chooserGone();
      }
    },
    async stop() {
      await stopHost(host);
      removeHome(home);
      await bus.stop();
    },
  };
}

describe('the profile import chooser (--simulate)', () => {
  let app;

  before(async () => {
    app = await startImportHost();
  });
  after(async () => {
    await app?.stop();
  });

  test('offers the JSON files first, shown, and every file second, named alike in either language', async () => {
    const line = await app.chooserLine(await app.openChooser());
    assert.ok(line.endsWith(`file dialog "Select a File" [_Cancel | _Open]: ${FILTERS}`), line);
  });

  test('a cancelled chooser leaves the page as it was, and the button opens it again', async () => {
    const dialog = await app.openChooser();
    await x11.sendKey(dialog, 'Escape');
    await app.chooserGone();
    await pause(500);
    assert.deepEqual(app.toasts(), []);
    const again = await app.openChooser();
    await x11.sendKey(again, 'Escape');
    await app.chooserGone();
  });

  test('the picked file reaches the page\'s import', async () => {
    const dialog = await app.openChooser();
    // The location entry first: typed into the list, a "/" opens it and the next letters may miss it.
    await x11.sendKey(dialog, 'ctrl+l');
    await x11.typeText(dialog, join(app.files, 'profile.json'));
    // The entry looks up what was typed as it comes; an Enter that meets the look-up is lost, and
    // the dialog then stays up with the path in it: Enter is pressed again, as a person would.
    for (let attempt = 1; (await app.dialogs()).includes(dialog); attempt++) {
      await x11.sendKey(dialog, 'Return');
      const closed = await app.chooserGone(5000).then(() => true, (error) => { if (attempt === 3) throw error; return false; });
      if (closed) break;
    }
    // The file is not JSON: the import says so, which it does only for a file it read.
    const shown = await waitFor(() => app.toasts().find((t) => t.startsWith('导入失败')), { what: 'the import\'s toast' });
    assert.equal(shown, '导入失败 | 文件格式错误');
  });
});

describe('the profile import chooser in a Chinese desktop (--simulate)', () => {
  let app;
  let locales;

  before(async () => {
    // The machine's C library may hold no Chinese locale; one is made for the test from its sources.
    locales = isolatedHome('j7-locale-');
    if (!existsSync('/usr/share/i18n/locales/zh_CN')) return;
    await promisify(execFile)('localedef', ['-i', 'zh_CN', '-f', 'UTF-8', join(locales.root, 'zh_CN.UTF-8')]);
    app = await startImportHost({ LOCPATH: locales.root, LANG: 'zh_CN.UTF-8', LANGUAGE: 'zh_CN', LC_ALL: '' });
  });
  after(async () => {
    await app?.stop();
    if (locales) removeHome(locales);
  });

  test('GTK\'s words of the dialog are Chinese, and the filters read as in any other language', async (t) => {
    if (!app) return t.skip('no zh_CN locale source on this machine (Debian package "locales")');
    const line = await app.chooserLine(await app.openChooser());
    assert.ok(line.endsWith(`file dialog "选择文件" [取消(_C) | 打开(_O)]: ${FILTERS}`), line);
  });
});

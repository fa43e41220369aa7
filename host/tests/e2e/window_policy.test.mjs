// What the page, a drop or a foreign frame can do to window "main" of the real program: the main
// frame stays on app://localhost, drops from outside change nothing while drag and drop inside
// the page works, a right click shows no engine menu, window.close() only hides the window, and
// a frame of another origin gets no host scripts and no host channel.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { chmodSync, existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { buildDir, isolatedHome, pageScriptPosts, startHost, startSession, stopHost, testHostBinary, waitFor, waitForExit, x11 } from './lib/index.mjs';
import {
  chooseOnlyEntry, clickTray, dismissMenus, hostWindows, isShown, menuOpens, privateBus, removeHome,
} from './tray_desktop.mjs';

const START_URL = 'app://localhost/index.html';
const pause = (ms) => new Promise((r) => setTimeout(r, ms));

let home;
let session;
let mainWindow;
let openedLog;

// The desktop's default program for web and mail links: a script that notes what it was given.
function installLinkHandler(env, root) {
  openedLog = join(root, 'opened.txt');
  const script = join(root, 'open-link.sh');
  writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${openedLog}'\n`);
  chmodSync(script, 0o755);
  const apps = join(env.XDG_DATA_HOME, 'applications');
  mkdirSync(apps, { recursive: true });
  writeFileSync(join(apps, 'j7-test-links.desktop'),
    `[Desktop Entry]\nType=Application\nName=Links\nExec=${script} %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;\n`);
  const types = ['x-scheme-handler/http', 'x-scheme-handler/https', 'x-scheme-handler/mailto'];
  writeFileSync(join(env.XDG_CONFIG_HOME, 'mimeapps.list'),
    `[Default Applications]\n${types.map((t) => `${t}=j7-test-links.desktop`).join('\n')}\n`);
}

const opened = () => (existsSync(openedLog) ? readFileSync(openedLog, 'utf8').split('\n').filter(Boolean) : []);

// The page still is the one the test prepared: same address, same document (no reload).
async function assertStillOurPage(what) {
  assert.equal(await session.url(), START_URL, what);
  assert.equal(await session.execute('return window.__marker'), 'kept', what);
}

// Where an element of the page is on the screen (the view fills the window's client area).
async function screenPoint(selector) {
  const rect = await session.execute(
    `const r = document.querySelector(arguments[0]).getBoundingClientRect();
     return { x: r.left + r.width / 2, y: r.top + r.height / 2 };`, selector);
  const g = await x11.windowGeometry(mainWindow);
  return { x: Math.round(g.x + rect.x), y: Math.round(g.y + rect.y) };
}

// Drags `uri` from a window of another program onto the middle of window "main".
async function dropFromOutside(uri) {
  const source = spawn(join(buildDir(), 'tests', 'shell', 'shell_drop_source'), [uri], { stdio: ['ignore', 'pipe', 'pipe'] });
  let out = '';
  source.stdout.on('data', (d) => (out += d));
  try {
    const id = await x11.waitForWindow({ name: '^j7-drop-source$', onlyVisible: true });
    const g = await x11.windowGeometry(id);
    const target = await x11.windowGeometry(mainWindow);
    await x11.drag({ x: g.x + g.width / 2, y: g.y + g.height / 2 },
      { x: target.x + target.width / 2, y: target.y + target.height / 2 });
    await waitFor(() => out.includes('drag-end'), { what: 'the end of the drag', timeout: 10000 });
    await pause(800);  // time for a navigation the drop might have started
  } finally {
    source.kill();
  }
}

before(async () => {
  home = isolatedHome('j7-window-');
  installLinkHandler(home.env, home.root);
  session = await startSession({ env: home.env });
  mainWindow = await waitFor(async () => {
    for (const id of await x11.findWindows({ pid: session.hostPid(), name: '^KORVELINE J7$', onlyVisible: true })) {
      if ((await x11.windowGeometry(id)).width >= 1000) return id;
    }
    return null;
  }, { what: 'window "main"' });
  await x11.activateWindow(mainWindow);
  await session.execute('window.__marker = "kept"');
});

after(async () => {
  await session?.close();
  home?.cleanup();
});

describe('input stays with the page', () => {
  test('an in-page drag still delivers its drop, with the key payload', async () => {
    await session.execute(`
      const key = document.createElement('div');
      key.id = 'drag-key'; key.draggable = true; key.textContent = 'A';
      key.style = 'position:fixed;left:100px;top:320px;width:160px;height:60px;background:#fa0;z-index:99999';
      key.addEventListener('dragstart', (e) => e.dataTransfer.setData('keyCode',
        JSON.stringify({ type: 16, keyName: 'A', code1: 0, code2: 4, code3: 0 })));
      const button = document.createElement('div');
      button.id = 'drop-button'; button.textContent = 'button 2';
      button.style = 'position:fixed;left:600px;top:320px;width:160px;height:60px;background:#0af;z-index:99999';
      button.addEventListener('dragover', (e) => e.preventDefault());
      button.addEventListener('drop', (e) => { e.preventDefault(); window.__dropped = e.dataTransfer.getData('keyCode'); });
      document.body.append(key, button);`);
    // In the first second or so after the page loads the engine starts no drag at all, and a
    // drag begun then can stay stuck; a person drags a page that has been up a while.
    await pause(2500);
    // Synthetic X input can still outrun the start of a drag on a busy machine (the drag then
    // never begins); a hand would simply drag again, and so does the test, up to three times.
    let dropped;
    for (let attempt = 1; !dropped && attempt <= 3; attempt++) {
      const from = await screenPoint('#drag-key');
      const to = await screenPoint('#drop-button');
      await x11.drag(from, to);
      dropped = await waitFor(() => session.execute('return window.__dropped'), { what: 'the drop', timeout: 3000 })
        .catch((error) => { if (attempt === 3) throw error; });
      // A click over the target ends a drag that began late, as a person's next click would.
      if (!dropped) { await x11.clickAt(to.x, to.y); await pause(1000); }
    }
    assert.deepEqual(JSON.parse(dropped), { type: 16, keyName: 'A', code1: 0, code2: 4, code3: 0 });
    await assertStillOurPage('after the in-page drag');
  });

  test('a right click shows no engine menu, and a recorder gets the right button', async () => {
    // As the macro recorder does: it listens on the document and keeps the context menu off.
    await session.execute(`window.__buttons = [];
      for (const type of ['mousedown', 'mouseup', 'contextmenu']) {
        document.addEventListener(type, (e) => {
          window.__buttons.push(type + ':' + e.button);
          if (window.__recording) e.preventDefault();
        }, true);
      }`);
    const windowsBefore = await x11.rootChildren();
    const g = await x11.windowGeometry(mainWindow);
    const buttons = async (n) => {
      let seen = [];
      return waitFor(async () => {
        seen = await session.execute('return window.__buttons');
        return seen.length >= n ? seen : null;
      }, { what: 'the mouse events', timeout: 5000 }).catch((e) => { throw new Error(`${e.message}: ${JSON.stringify(seen)}`); });
    };

    // A page that keeps its context menu: the engine shows none either.
    await x11.pressAt(g.x + 300, g.y + 600, 3);
    assert.deepEqual([...await buttons(3)].sort(), ['contextmenu:2', 'mousedown:2', 'mouseup:2']);
    await pause(500);
    // An engine menu would be a new window of its own, holding the pointer: neither is there.
    assert.deepEqual((await x11.rootChildren()).filter((id) => !windowsBefore.includes(id)), []);
    await x11.clickAt(g.x + 900, g.y + 600, 1);
    await waitFor(async () => (await session.execute('return window.__buttons')).includes('mouseup:0'),
      { what: 'the next left click to reach the page' });

    // A recording page: every edge of the right button arrives.
    await session.execute('window.__buttons = []; window.__recording = true;');
    await x11.pressAt(g.x + 300, g.y + 600, 3);
    assert.deepEqual([...await buttons(3)].sort(), ['contextmenu:2', 'mousedown:2', 'mouseup:2']);
    await session.execute('window.__recording = false;');
    assert.deepEqual((await x11.rootChildren()).filter((id) => !windowsBefore.includes(id)), []);
    await assertStillOurPage('after the right clicks');
  });
});

describe('the main frame stays on app://localhost', () => {
  test('a plain web link the user clicks opens on the desktop, not in the window', async () => {
    await session.execute(`const a = document.createElement('a');
      a.id = 'web-link'; a.href = 'https://example.com/manual'; a.textContent = 'manual';
      a.style = 'position:fixed;left:10px;top:200px;z-index:99999;font-size:30px;background:#fff';
      document.body.appendChild(a);`);
    await session.click(await session.findElement('#web-link'));
    await waitFor(() => opened().includes('https://example.com/manual'), { what: 'the link on the desktop' });
    await assertStillOurPage('after the link');
  });

  test('location =, a form, window.open and links without a click go nowhere', async () => {
    const attempts = [
      `location.href = 'https://example.com/location'`,
      `location.href = 'file:///etc/passwd'`,
      `location.href = 'about:blank'`,
      `location.href = 'about:srcdoc'`,
      `location.href = 'data:text/html,<p>elsewhere</p>'`,
      `location.replace('https://example.com/replace')`,
      `const f = document.createElement('form'); f.action = 'https://example.com/form'; f.method = 'get';
       document.body.appendChild(f); f.submit();`,
      `window.open('https://example.com/popup')`,
      `const a = document.createElement('a'); a.href = 'https://example.com/scripted'; document.body.appendChild(a); a.click();`,
    ];
    for (const attempt of attempts) {
      await session.execute(attempt);
      await pause(700);
      await assertStillOurPage(attempt);
    }
    // None of them reached the desktop either: only the clicked link of the test before.
    assert.deepEqual(opened(), ['https://example.com/manual']);
  });

  test('a dropped file and a dropped link leave the URL on app://localhost', async () => {
    const profile = join(home.root, 'profile.json');
    writeFileSync(profile, '{"profiles": []}');
    // The page sees the drags pass (it could take them: the drag carries the URI); it takes none.
    await session.execute(`window.__dragTypes = [];
      document.addEventListener('dragenter', (e) => window.__dragTypes.push(...e.dataTransfer.types));`);
    await dropFromOutside(`file://${resolve(profile)}`);
    await assertStillOurPage('after the dropped file');
    const fileTypes = await session.execute('return window.__dragTypes');
    assert.ok(fileTypes.includes('text/uri-list'), JSON.stringify(fileTypes));
    await session.execute('window.__dragTypes = []');
    await dropFromOutside('https://example.com/dropped');
    await assertStillOurPage('after the dropped link');
    const linkTypes = await session.execute('return window.__dragTypes');
    assert.ok(linkTypes.includes('text/uri-list'), JSON.stringify(linkTypes));
    assert.ok(!opened().includes('https://example.com/dropped'));
  });
});

describe('frames of other origins', () => {
  test('get no host scripts, and their messages to the dialog service are refused', async () => {
    // A sandboxed frame has an origin of its own ("null"), though it shows a page of the app.
    await session.execute(`window.__frameLoaded = false;
      const frame = document.createElement('iframe');
      frame.id = 'foreign'; frame.sandbox = 'allow-scripts'; frame.src = '/index.txt';
      frame.onload = () => { window.__frameLoaded = true; };
      frame.style = 'position:fixed;left:0;bottom:0;width:200px;height:100px';
      document.body.appendChild(frame);`);
    await waitFor(() => session.execute('return window.__frameLoaded'), { what: 'the frame' });
    await session.switchToFrame(await session.findElement('#foreign'));
    let report;
    try {
      report = await session.executeAsync(`const done = arguments[arguments.length - 1];
        const settle = (p) => Promise.resolve(p).then((v) => ({ answer: v }), (e) => ({ error: String(e && e.message || e) }));
        const h = window.webkit && window.webkit.messageHandlers;
        const save = { cmd: 'plugin:dialog|save', args: { defaultPath: 'profile.json' } };
        let parentChannel;
        try { parentChannel = typeof parent.__hostChannel; } catch (e) { parentChannel = e.name; }
        Promise.all([
          h && h.hostInvoke ? settle(h.hostInvoke.postMessage(save)) : null,
          h && h.hostInvoke ? settle(h.hostInvoke.postMessage({ key: '0'.repeat(32), url: 'app://localhost/index.html', body: save })) : null,
          h && h.j7hid ? settle(h.j7hid.postMessage({ op: 'hello' })) : null,
        ]).then(([bare, guessed, hidChannel]) => done({
          hostApi: typeof hostApi, hid: 'hid' in navigator, channel: typeof __hostChannel, parentChannel,
          origin: String(self.origin), handlers: !!h, bare, guessed, hidChannel }));`);
    } finally {
      await session.switchToParentFrame();
    }
    assert.equal(report.origin, 'null');
    assert.equal(report.hostApi, 'undefined');
    assert.equal(report.hid, false);
    assert.equal(report.channel, 'undefined');
    assert.equal(report.parentChannel, 'SecurityError');
    // Where the engine offers the frame the handlers at all, the host refuses what it posts.
    for (const name of ['bare', 'guessed']) {
      if (report[name] === null) continue;
      assert.equal(report[name].answer?.ok, false, `${name}: ${JSON.stringify(report[name])}`);
      assert.match(report[name].answer.error, /not allowed/);
    }
    if (report.hidChannel !== null) assert.match(report.hidChannel.error, /not allowed/);
    await pause(1000);
    assert.deepEqual(await x11.findWindows({ name: '^Save File$', onlyVisible: true }), []);
    // The application's own page still talks to the host (its HID document was not replaced).
    const own = await session.evaluate('navigator.hid.getDevices().then((d) => Array.isArray(d))');
    assert.deepEqual(own, { ok: true, value: true });
  });
});

describe('window.close() from the page', () => {
  // The driver ends its session with the same close of the view as a page's window.close(), so
  // a program started by the driver quits on it. Here the test build runs without the driver:
  // its page script (--page-script) calls window.close() on a key press and reports each load,
  // close and visibility change of its document on standard output.
  const PROGRAM = 'korveline-j7-faults';
  const PAGE_SCRIPT = `(() => {
    const post = window.__hostChannel('j7test');
    const report = (event) => post({ ...event, document: id });
    const id = Math.random().toString(36).slice(2);
    report({ event: 'loaded' });
    // The home page's refreshes at its start ask for a device when none is granted; within a
    // key press's activation they would raise a chooser the test never asked for.
    const answered = () => document.querySelector('[data-testid="home-page"][data-answered]');
    const watch = new MutationObserver(() => {
      if (!answered()) return;
      watch.disconnect();
      report({ event: 'answered' });
    });
    watch.observe(document, { subtree: true, childList: true, attributes: true });
    const askForDevice = () => navigator.hid.requestDevice({ filters: [] }).then(
      (list) => report({ event: 'chooser answered', devices: list.length }),
      (error) => report({ event: 'request refused', name: error.name }));
    document.addEventListener('visibilitychange', () => {
      report({ event: document.visibilityState });
      // Still within the key's activation, but nobody is looking at the page.
      if (document.visibilityState === 'hidden') askForDevice();
    });
    addEventListener('mousedown', (e) => {
      report({ event: 'mousedown', button: e.button });
      if (e.button === 2) askForDevice();
    }, true);
    addEventListener('keydown', (e) => {
      if (e.key === 'F9') report({ event: 'keydown', key: e.key });
      if (e.key !== 'F8') return;
      report({ event: 'closing', historyLength: history.length });
      window.close();
    }, true);
  })();`;

  const pageEvents = (host) => pageScriptPosts(host.stdout());
  const pageEvent = (host, event, after = 0) => waitFor(() => pageEvents(host).slice(after).find((e) => e.event === event),
    { what: `the page's "${event}"` }).catch((e) => { throw new Error(`${e.message}: ${JSON.stringify(pageEvents(host))}`); });
  const shown = (id) => waitFor(() => isShown(PROGRAM, id), { what: 'window "main" to be shown' });
  const hidden = (id) => waitFor(async () => !(await isShown(PROGRAM, id)), { what: 'window "main" to be hidden' });

  let bus;
  before(async () => { bus = await privateBus(); });
  after(async () => { await bus?.stop(); });

  async function startDirectly(t) {
    const closeHome = isolatedHome('j7-window-close-');
    const script = join(closeHome.root, 'page-script.js');
    writeFileSync(script, PAGE_SCRIPT);
    const env = { ...closeHome.env, ...bus.env, NO_AT_BRIDGE: '1' };
    const host = startHost({ binary: testHostBinary(), args: [`--page-script=${script}`], env });
    t.after(async () => { await stopHost(host); removeHome(closeHome); });
    // The tray icon is embedded, so a close hides rather than quits.
    const windows = await hostWindows(PROGRAM);
    const loaded = await pageEvent(host, 'loaded');
    // The first refresh has answered; the second comes 300 ms after the page's start.
    await pageEvent(host, 'answered');
    await pause(1000);
    return { host, env, windows, loaded };
  }

  // The page's window.close(), from a key press as a page's own shortcut would; pressed again
  // only while the window stays up, since the key of a slow machine may come before the page.
  async function closeFromThePage(host, windows) {
    let closing;
    for (let attempt = 1; !closing && attempt <= 3; attempt++) {
      if (!(await isShown(PROGRAM, windows.main))) break;
      await x11.sendKey(windows.main, 'F8');
      closing = await pageEvent(host, 'closing').catch((error) => { if (attempt === 3) throw error; });
    }
    await hidden(windows.main);
    return closing ?? pageEvent(host, 'closing');
  }

  // The program's windows on the screen other than window "main": its dialogs.
  async function dialogsOf(windows) {
    return (await x11.findWindows({ className: `^${PROGRAM}$`, onlyVisible: true })).filter((id) => id !== windows.main);
  }

  // The window that came back takes the mouse and the keyboard again, as a person expects of it.
  async function inputReachesThePage(host, id, loaded) {
    const g = await x11.windowGeometry(id);
    await pause(500);
    const seen = pageEvents(host).length;
    await x11.clickAt(g.x + Math.round(g.width / 2), g.y + Math.round(g.height / 2));
    assert.deepEqual(await pageEvent(host, 'mousedown', seen), { event: 'mousedown', button: 0, document: loaded.document });
    await x11.sendKey(id, 'F9');
    assert.deepEqual(await pageEvent(host, 'keydown', seen), { event: 'keydown', key: 'F9', document: loaded.document });
  }

  // The menu's Quit. A window that was just brought forward can still take the focus and close
  // the menu before the click lands (then nothing was chosen); a person would open it again.
  async function quitThroughTheTray(host, windows) {
    const running = () => host.child.exitCode === null && host.child.signalCode === null;
    await pause(1000);
    for (let attempt = 1; attempt <= 3 && running(); attempt++) {
      await clickTray(windows.tray, 3);
      await chooseOnlyEntry(PROGRAM, windows, await menuOpens(PROGRAM, windows));
      await waitFor(() => !running(), { what: 'the program to quit', timeout: 10000 }).catch(() => {});
    }
  }

  const bringBack = {
    'the tray icon': async (host, env, windows) => {
      await clickTray(windows.tray, 1);
      await shown(windows.main);
      await dismissMenus(PROGRAM, windows);  // the menu opens on a left click as well
    },
    'a second start': async (host, env, windows) => {
      const second = startHost({ binary: testHostBinary(), env });
      assert.deepEqual(await waitForExit(second), { code: 0, signal: null });
      await shown(windows.main);
    },
  };

  for (const [how, bring] of Object.entries(bringBack)) {
    test(`hides the window, leaves the program running, and ${how} shows the same page again`, async (t) => {
      const { host, env, windows, loaded } = await startDirectly(t);
      const closing = await closeFromThePage(host, windows);
      assert.deepEqual(closing, { event: 'closing', historyLength: 1, document: loaded.document });
      // A hidden page gets no device chooser, whatever input came before.
      assert.deepEqual(await pageEvent(host, 'request refused'), { event: 'request refused', name: 'SecurityError', document: loaded.document });
      await pause(1000);
      assert.deepEqual(await dialogsOf(windows), []);
      assert.equal(host.child.exitCode, null, host.stderr());
      process.kill(host.pid, 0);

      const seen = pageEvents(host).length;
      await bring(host, env, windows);
      // The document that closed is the one shown again, and it still runs: no second load.
      assert.deepEqual(await pageEvent(host, 'visible', seen), { event: 'visible', document: loaded.document });
      assert.deepEqual(pageEvents(host).filter((e) => e.event === 'loaded'), [loaded]);
      await inputReachesThePage(host, windows.main, loaded);

      await quitThroughTheTray(host, windows);
      assert.deepEqual(await waitForExit(host), { code: 0, signal: null });
    });
  }

  test('a device chooser left open comes back on top of the window, with the focus', async (t) => {
    const { host, env, windows, loaded } = await startDirectly(t);
    await pause(1000);
    const g = await x11.windowGeometry(windows.main);
    await x11.clickAt(g.x + 300, g.y + 300, 3);
    const [chooser] = await waitFor(async () => { const d = await dialogsOf(windows); return d.length === 1 && d; },
      { what: 'the device chooser' });

    // Minimized, the window's close button blocked by the chooser, the user starts the program
    // again to get back to it.
    await x11.minimizeWindow(windows.main);
    await hidden(windows.main);
    const second = startHost({ binary: testHostBinary(), env });
    assert.deepEqual(await waitForExit(second), { code: 0, signal: null });
    await shown(windows.main);
    // Above the window it keeps the input of, and with the focus: the window never looks frozen.
    await waitFor(async () => (await x11.activeWindow()) === chooser, { what: 'the chooser to have the focus' });
    const stacking = await x11.stackingOrder();
    assert.ok(stacking.indexOf(chooser) > stacking.indexOf(windows.main), `stacking ${stacking}`);

    // The click's gesture may also serve one of the home page's own first requests, which then
    // holds the one chooser; either way Escape closes it.
    await x11.sendKey(chooser, 'Escape');
    await waitFor(async () => (await dialogsOf(windows)).length === 0, { what: 'the chooser to close' });
    await inputReachesThePage(host, windows.main, loaded);
  });

  test('the shipped program refuses the page script', async (t) => {
    const shippedHome = isolatedHome('j7-window-close-');
    const script = join(shippedHome.root, 'page-script.js');
    writeFileSync(script, PAGE_SCRIPT);
    const env = { ...shippedHome.env, ...bus.env, NO_AT_BRIDGE: '1', J7_REPORT_FIRST_LOAD: '1' };
    const host = startHost({ args: [`--page-script=${script}`], env });
    t.after(async () => { await stopHost(host); removeHome(shippedHome); });
    await waitFor(() => host.stdout().includes('first_load_finished_epoch_ms='), { what: 'the first page load', timeout: 60000 });
    await pause(1000);
    assert.match(host.stderr(), /^--page-script is an option of the test build only; ignored$/m);
    assert.deepEqual(pageEvents(host), []);
  });
});

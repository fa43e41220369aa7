// Window "main" of the real program and the page it serves from the table compiled in.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { isolatedHome, startSession, waitFor, x11 } from './lib/index.mjs';
import { mainWindow as findMainWindow } from './lib/simulate.mjs';

const MIN = { width: 1530, height: 865 };

let home;
let session;
let mainWindow;

before(async () => {
  home = isolatedHome('j7-shell-');
  session = await startSession({ env: home.env });
  mainWindow = await findMainWindow({ pid: session.hostPid() });
});

after(async () => {
  await session?.close();
  home?.cleanup();
});

describe('window "main"', () => {
  test('is titled KORVELINE J7 and opens centred at its minimum size', async () => {
    assert.equal(await x11.windowName(mainWindow), 'KORVELINE J7');
    const g = await x11.windowGeometry(mainWindow);
    assert.deepEqual({ width: g.width, height: g.height }, MIN);
    // Centred on the 1920 x 1080 test screen (the frame shifts it by a few pixels).
    assert.ok(Math.abs(g.x + g.width / 2 - 960) <= 16, `x ${g.x}`);
    assert.ok(Math.abs(g.y + g.height / 2 - 540) <= 40, `y ${g.y}`);
  });

  test('cannot be made smaller than 1530 x 865', async () => {
    // First a size the window manager grants, so that the later refusal is seen as one.
    await x11.resizeWindow(mainWindow, 1700, 950);
    await waitFor(async () => (await x11.windowGeometry(mainWindow)).width === 1700, { what: 'the window to grow' });
    await x11.resizeWindow(mainWindow, 800, 600);
    const g = await waitFor(async () => {
      const now = await x11.windowGeometry(mainWindow);
      return now.width !== 1700 ? now : null;
    }, { what: 'the window manager to answer the shrink' });
    assert.deepEqual({ width: g.width, height: g.height }, MIN);
  });
});

describe('the page', () => {
  test('is index.html from the application origin, in a secure context', async () => {
    assert.equal(await session.url(), 'app://localhost/index.html');
    const page = await session.evaluate(`({ secure: window.isSecureContext,
      text: document.body.innerText.trim().length > 0, scripts: document.scripts.length })`);
    assert.equal(page.ok, true);
    assert.equal(page.value.secure, true);
    assert.equal(page.value.text, true);
    assert.ok(page.value.scripts > 0);
  });

  test('its scripts, payloads and routes are answered with status and content type', async () => {
    const answers = await session.evaluate(`(async () => {
      const script = [...document.scripts].map((s) => s.src).find((src) => src.includes('/_next/'));
      const get = async (url, init) => { const r = await fetch(url, init); return [r.status, r.headers.get('content-type')]; };
      return {
        script: await get(script),
        payload: await get('/index.txt?_rsc=abc'),
        detail: await get('/detail?productName=USB%20DONGLE'),
        head: await get('/detail', { method: 'HEAD' }),
        missing: await get('/firmware/'),
      };
    })()`);
    assert.equal(answers.ok, true, answers.error);
    assert.deepEqual(answers.value.script, [200, 'text/javascript']);
    assert.deepEqual(answers.value.payload, [200, 'text/plain']);
    assert.deepEqual(answers.value.detail, [200, 'text/html']);
    assert.deepEqual(answers.value.head, [200, 'text/html']);
    assert.deepEqual(answers.value.missing, [200, 'text/html']);
  });

  test('finds hostApi with the namespaces core, dialog, fs, opener and shell', async () => {
    const keys = await session.evaluate('Object.keys(window.hostApi).sort()');
    assert.deepEqual(keys.value, ['core', 'dialog', 'fs', 'opener', 'shell']);
    const invoke = await session.evaluate('typeof hostApi.core.invoke');
    assert.equal(invoke.value, 'function');
  });
});

describe('the page\'s task scheduling', () => {
  // React's scheduler and the simulated mouse take setImmediate where it exists; without it they
  // post through a MessageChannel, which this engine carries through another process.
  test('setImmediate runs its tasks in order, with their arguments, and clearImmediate cancels one', async () => {
    const answer = await session.evaluate(`new Promise((done) => {
      const ran = [];
      const seen = [];
      const spy = (event) => seen.push(String(event.data));
      window.addEventListener('message', spy);
      setImmediate((a, b) => ran.push(a + b), 1, 2);
      const dropped = setImmediate(() => ran.push('cancelled'));
      setImmediate(() => ran.push('third'));
      clearImmediate(dropped);
      // A message the page posts itself still reaches the page's own listeners.
      window.postMessage('from the page', '*');
      setTimeout(() => {
        window.removeEventListener('message', spy);
        done({ ran, seen, own: typeof window.setImmediate });
      }, 200);
    })`);
    assert.deepEqual(answer.value, { ran: [3, 'third'], seen: ['from the page'], own: 'function' });
  });
});

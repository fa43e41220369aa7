// The page's commands to the real program: what is refused, what is offered.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { isolatedHome, startSession, waitFor, x11 } from './lib/index.mjs';

let home;
let session;

before(async () => {
  home = isolatedHome('j7-invoke-');
  session = await startSession({ env: home.env });
});

after(async () => {
  await session?.close();
  home?.cleanup();
});

describe('the invoke channel', () => {
  test('a command no capability grants is rejected as not allowed', async () => {
    for (const [cmd, args] of [
      ['plugin:opener|open_url', { url: 'https://example.com/' }],
      ['plugin:window|close', {}],
      ['plugin:fs|write_file', { path: '/tmp/x', data: [] }],
    ]) {
      const answer = await session.evaluate(`hostApi.core.invoke(${JSON.stringify(cmd)}, ${JSON.stringify(args)})`);
      assert.equal(answer.ok, false, cmd);
      assert.match(answer.error, /not allowed/, cmd);
    }
  });

  test('an unknown application command is rejected as not found, naming it', async () => {
    const answer = await session.evaluate('hostApi.core.invoke("update_tray_languag", { lang: "en_US" })');
    assert.equal(answer.ok, false);
    assert.equal(answer.error, 'Command update_tray_languag not found');
  });

  test('the file service writes nothing the user did not pick', async () => {
    const answer = await session.evaluate(`hostApi.fs.writeTextFile(${JSON.stringify(`${home.root}/profile.json`)}, "{}")`);
    assert.equal(answer.ok, false);
    assert.match(answer.error, /forbidden path/);
  });

  test('the save dialog is offered and a cancel answers null', async () => {
    await session.execute(`window.__saveAnswer = undefined;
      hostApi.dialog.save({ defaultPath: 'profile.json', filters: [{ name: 'JSON 文件', extensions: ['json'] }] })
        .then((v) => { window.__saveAnswer = { ok: true, value: v }; },
              (e) => { window.__saveAnswer = { ok: false, error: String(e) }; });`);
    const dialog = await x11.waitForWindow({ pid: session.hostPid(), name: '^Save File$', onlyVisible: true });
    await x11.activateWindow(dialog);
    await x11.sendKey(dialog, 'Escape');
    const answer = await waitFor(() => session.execute('return window.__saveAnswer'), { what: 'the dialog answer' });
    assert.deepEqual(answer, { ok: true, value: null });
    await waitFor(async () => !(await x11.findWindows({ name: '^Save File$', onlyVisible: true })).includes(dialog),
      { what: 'the dialog to close' });
  });

  test('a link with target "_blank" does nothing', async () => {
    const before = await session.url();
    await session.execute(`window.__warnings = [];
      const warn = console.warn;
      console.warn = (...args) => { window.__warnings.push(args.map(String).join(' ')); warn(...args); };
      const a = document.createElement('a');
      a.id = 'blank-link'; a.href = 'https://example.com/'; a.target = '_blank'; a.textContent = 'example';
      a.style = 'position:fixed;left:10px;top:200px;z-index:99999;font-size:30px;background:#fff';
      document.body.appendChild(a);`);
    const windowsBefore = await x11.findWindows({ pid: session.hostPid(), onlyVisible: true });
    await session.click(await session.findElement('#blank-link'));
    // The link opener asked the host, which refused: that is the whole effect of the click.
    const warnings = await waitFor(async () => {
      const w = await session.execute('return window.__warnings');
      return w.length ? w : null;
    }, { what: 'the refused open request' });
    assert.match(warnings[0], /not allowed/);
    assert.equal(await session.url(), before);
    assert.deepEqual(await x11.findWindows({ pid: session.hostPid(), onlyVisible: true }), windowsBefore);
  });

  test('answers, granted or refused, reach the page without engine assertions', async () => {
    // Each kind of answer once more, then the host's own log (it writes to the driver's).
    for (const cmd of ['update_tray_language', 'no_such_command', 'plugin:window|close', 'plugin:fs|read_file']) {
      await session.evaluate(`hostApi.core.invoke(${JSON.stringify(cmd)}, { lang: 'en_US', path: '/' })`);
    }
    assert.doesNotMatch(session.driver.log, /CRITICAL[^\n]*(jsc_|webkit_)/);
  });
});

// The shipped program (no --fake-hid, no --simulate) against an emulated USB J7 on hidraw:
// hidapi's enumeration over udev and sysfs, open() of /dev/hidrawN, reads and writes of whole
// reports and the udev hot-plug monitor all run for real, under umockdev's preload. Behind the
// nodes answers the project's one simulated mouse (emulated_j7.mjs).
import assert from 'node:assert/strict';
import { chmodSync, readFileSync, readdirSync, readlinkSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, beforeEach, describe, test } from 'node:test';

import { acceptChooser } from '../e2e/lib/chooser.mjs';
import { hostBinary, waitFor, x11 } from '../e2e/lib/index.mjs';
import { clickWhenReady, confirmFirmwareUpgrade, findAll, installPageProbe, pageProbeReport, removeHome, saveScreenshot, shellQuote, showTab, startUiHost, texts, waitForElement, waitForHomePage, waitForValue } from '../e2e/lib/ui.mjs';
import { isolatedHome } from '../e2e/lib/env.mjs';
import { processTree } from '../e2e/lib/processes.mjs';
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';

import { startFirmwareServer } from '../../../scripts/firmware-server.mjs';
import { DETAIL_PAGE, mainWindow } from '../e2e/lib/simulate.mjs';
import { startEmulatedJ7 } from './emulated_j7.mjs';
import { trace } from '../e2e/lib/trace.mjs';

// The simulator runs in a context of its own: its arrays compare by value only as plain data.
const plain = (value) => JSON.parse(JSON.stringify(value));
const ENTER = '\uE007';
const KEY_WRITE = 0x09;
const keyBox = (n) => `[data-testid="key-box"][data-position="${n}"]`;
const xdotool = (...args) => promisify(execFile)('xdotool', args.map(String));
const tiles = (session) =>
  session.execute(`return Array.from(document.querySelectorAll('[data-testid="action-tile"]')).map((n) =>
    n.getAttribute('data-action-type') === '2' ? Number(n.getAttribute('data-delay')) : n.getAttribute('data-web-code') + ' ' + n.getAttribute('data-action'))`);
const BACKSPACE = '\uE003';
const SELECTED_DPI_FIELD = '[data-panel="mousedpi"] [data-testid="dpi-level"][data-selected] [data-testid="dpi-field"]';

/** Opens the device page of the cable mouse from the home page and waits for its settings read. */
async function openDevicePage(session) {
  await waitForHomePage(session);
  emu.sim.log.clear();
  await clickWhenReady(session, '//*[@data-testid="device-card"]', { using: 'xpath' });
  await waitForElement(session, '[data-testid="device-page"]');
  await waitFor(() => emu.sim.log.sent(0x0e, 'cable').length === 1, { what: 'the settings read', timeout: 30000 });
}

/**
 * The shipped program, started without the right to override file modes: the tests run as
 * root, for whom a node of mode 000 would open all the same. hostEnv goes to the program alone,
 * not to the wrapper's own processes (the emulation's preload stays in the first that loads it).
 */
function withoutDacOverride(home, hostEnv) {
  const wrapper = join(home.root, 'no-dac-override.sh');
  const program = `env ${Object.entries(hostEnv).map(([name, value]) => `${name}=${shellQuote(value)}`).join(' ')} "${hostBinary()}"`;
  writeFileSync(wrapper, `#!/bin/sh
if [ "$(id -u)" -eq 0 ]; then exec setpriv --bounding-set=-dac_override,-dac_read_search ${program} "$@"; fi
exec ${program} "$@"
`);
  chmodSync(wrapper, 0o755);
  return wrapper;
}

/** The processes below pid, parents before their children. */
const descendants = (pid) => processTree(pid).slice(1);
const commOf = (pid) => readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
const exeOf = (pid) => {
  try {
    return readlinkSync(`/proc/${pid}/exe`);
  } catch {
    return '';
  }
};

let emu;

describe('the shipped program with an emulated USB J7 on hidraw', () => {
  let home;
  let host;
  let server;
  let env;

  /** What the program wrote to a mouse's configuration node since `from`, per report. */
  const configWrites = (mouse, from = 0) => emu.outputs.slice(from).filter((o) => o.mouse === mouse && o.iface === 'config').map((o) => o.data);

  /** The mouse took exactly the reports written to its configuration node since `from`. */
  function assertTakenAsWritten(from) {
    const written = configWrites('cable', from);
    const taken = emu.sim.log.entries.filter((e) => e.product === 'cable' && e.iface === 'config' && e.dir === 'out')
      .slice(-written.length).map((e) => [e.reportId, ...e.data]);
    assert.ok(written.length > 0);
    assert.deepEqual(plain(taken), written);
  }

  before(async () => {
    emu = await startEmulatedJ7();
    // An older mouse, so the other-settings tab offers the update.
    emu.sim.mouse('cable').state.version = '3.1.1';
    await emu.plug('cable');
    home = isolatedHome('j7-hidraw-');
    server = await startFirmwareServer();
    env = { J7_FIRMWARE_SERVER: server.origin };
  });
  beforeEach((t) => trace(`test: start ${t.name}`));
  after(async () => {
    await host?.close();
    await emu?.close();
    await server?.close();
    await removeHome(home);
  });

  test('the chooser lists the emulated mouse and grants it', async () => {
    host = await startUiHost({ home, env, hostEnv: emu.env });
    const { session } = host;
    await waitForHomePage(session);
    assert.deepEqual(await session.evaluate('navigator.hid.getDevices().then((d) => d.length)'), { ok: true, value: 0 });
    await clickWhenReady(session, '[data-testid="add-device"]');
    await acceptChooser();
    await waitForElement(session, '[data-testid="device-card"]');
    assert.deepEqual(await texts(session, '[data-testid="device-name"]'), ['KORVELINE J7']);
    await host.close();
    host = undefined;
  });

  test('after a restart, getDevices returns both interfaces from the grant file', async () => {
    // A second mouse, never granted, stays plugged in from here on; nothing may reach it.
    await emu.plug('dongle');
    host = await startUiHost({ home, env, hostEnv: emu.env });
    const listed = await host.session.evaluate(
      `navigator.hid.getDevices().then((list) => list.map((d) => ({ name: d.productName, vid: d.vendorId, pid: d.productId,
         pages: d.collections.map((c) => [c.usagePage, c.usage, c.inputReports.map((r) => r.reportId), c.outputReports.map((r) => r.reportId)]) }))
         .sort((a, b) => a.pages[0][0] - b.pages[0][0]))`);
    assert.deepEqual(listed, {
      ok: true,
      value: [
        { name: 'KORVELINE J7', vid: 0xa8a4, pid: 0x4001, pages: [[0xff01, 0x10, [0xf0], [0xf0]]] },
        { name: 'KORVELINE J7', vid: 0xa8a4, pid: 0x4001, pages: [[0xffab, 0x01, [0xab], [0xab]]] },
      ],
    });
  });

  test("only the program carries the emulation: the driver and the engine's processes run without it", () => {
    const driver = host.session.driver.child.pid;
    const tree = descendants(driver);
    const program = tree.filter((pid) => exeOf(pid) === hostBinary());
    const engine = tree.filter((pid) => /^WebKit(Web|Network)Proc/.test(commOf(pid)));
    assert.equal(program.length, 1, `the program among ${tree.map(commOf)}`);
    assert.ok(engine.some((pid) => commOf(pid).startsWith('WebKitWebProc')), `a web process among ${tree.map(commOf)}`);
    const carries = (pid) => readFileSync(`/proc/${pid}/maps`, 'utf8').includes('libumockdev-preload');
    assert.deepEqual([driver, ...program, ...engine].map((pid) => [commOf(pid), carries(pid)]),
      [[commOf(driver), false], [commOf(program[0]), true], ...engine.map((pid) => [commOf(pid), false])]);
  });

  test('the device page opens the mouse over hidraw and reads it', async () => {
    const { session } = host;
    await waitForHomePage(session);
    const from = emu.outputs.length;
    await openDevicePage(session);
    // Every report on the node is one whole 64-byte frame behind report id 0xF0, and the mouse
    // took exactly those bytes.
    const written = configWrites('cable', from);
    assert.ok(written.length >= 5, `${written.length} reports`);
    for (const frame of written) {
      assert.equal(frame.length, 64);
      assert.equal(frame[0], 0xf0);
    }
    const taken = emu.sim.log.entries.filter((e) => e.product === 'cable' && e.iface === 'config' && e.dir === 'out').map((e) => [e.reportId, ...e.data]);
    assert.deepEqual(plain(taken), written);
  });

  test('a DPI change reaches the mouse byte for byte', async () => {
    const { session } = host;
    await showTab(session, 'DPI设置', 'mousedpi');
    const field = await waitForElement(session, SELECTED_DPI_FIELD);
    assert.equal(await session.execute(`return document.querySelector('${SELECTED_DPI_FIELD}').value`), '1600');
    const from = emu.outputs.length;
    await session.sendKeys(field, `${BACKSPACE.repeat(4)}5000${ENTER}`);
    const frame = await waitFor(() => configWrites('cable', from).find((f) => f[1] === 0x0f), { what: 'the settings write' });
    const dpi = Array.from({ length: 6 }, (_, n) => frame[13 + 2 * n] | (frame[14 + 2 * n] << 8));
    assert.deepEqual(dpi, [800, 2400, 3200, 5000, 6400, 12000]);
    const [taken] = emu.sim.log.sent(0x0f, 'cable').map((e) => [0xf0, ...e.data]);
    assert.deepEqual(plain(taken), frame);
    assert.deepEqual(plain(emu.sim.mouse('cable').state.settings.dpi), [800, 2400, 3200, 5000, 6400, 12000]);
    // A change the mouse took shows on screen; only a refused one gets a toast.
    assert.deepEqual(await texts(session, '.chakra-alert'), []);
  });

  test('a macro save and its key assignment reach the mouse byte for byte', async () => {
    const { session } = host;
    await session.navigate(DETAIL_PAGE);
    await waitForElement(session, '[data-testid="device-page"]');
    await waitFor(async () => (await texts(session, '[data-testid="key-box"]')).length === 6, { what: 'the key boxes' });
    await x11.activateWindow(await mainWindow());
    await waitFor(async () => {
      await clickWhenReady(session, keyBox(2));
      await new Promise((resolve) => setTimeout(resolve, 300));
      return (await session.execute(`return !!document.querySelector('[data-panel-tab="recordMacro"]')`)) === true;
    }, { what: 'the key panel of the selected button' });
    await clickWhenReady(session, '[data-panel-tab="recordMacro"]');
    await clickWhenReady(session, '[data-testid="new-macro"]');
    await session.sendKeys(await waitForElement(session, '[data-testid="macro-name-input"]'), `hidraw macro${ENTER}`);
    await clickWhenReady(session, '[data-testid="macro-type-card-2"]');
    await waitForElement(session, '[data-testid="action-strip"]');
    await clickWhenReady(session, '[data-testid="record-button"]');
    await waitFor(() => session.execute(`return document.querySelector('[data-testid="record-button"]').getAttribute('data-recording') === 'true'`), { what: 'recording' });
    await xdotool('key', '--clearmodifiers', 'a');
    await waitFor(async () => (await tiles(session)).includes('KeyA keyup'), { what: 'the first key recorded' });
    await xdotool('key', '--clearmodifiers', 'b');
    await waitFor(async () => (await tiles(session)).length >= 7, { what: 'the recorded tiles' });
    await clickWhenReady(session, '[data-testid="record-button"]');
    await waitFor(() => session.execute(`return document.querySelector('[data-testid="record-button"]').getAttribute('data-recording') !== 'true'`), { what: 'recording to stop' });

    let from = emu.outputs.length;
    await clickWhenReady(session, '[data-testid="macro-save"]');
    const events = await waitForValue(
      () => plain(emu.sim.decodeMacroImage(emu.sim.mouse('cable').macros.image(0) ?? []).map((m) => m.events.map((e) => [e.kind, e.press, e.code]))),
      [[[2, true, 4], [2, false, 4], [2, true, 5], [2, false, 5]]],
      { what: 'the image on the mouse' },
    );
    assert.deepEqual(events, [[[2, true, 4], [2, false, 4], [2, true, 5], [2, false, 5]]]);
    assertTakenAsWritten(from);
    // A click while the editor still settles after the save can miss: click until it closes.
    await waitFor(async () => {
      if (await session.execute(`return !document.querySelector('[data-testid="macro-overlay"]')`)) return true;
      // The editor may still count the last recorded step as unsaved and ask: save again and leave.
      const [asked] = await findAll(session, '//button[normalize-space(.)="保存并退出"]', 'xpath');
      if (asked) await session.click(asked).catch(() => {});
      else await clickWhenReady(session, '[data-testid="macro-exit"]').catch(() => {});
      await new Promise((resolve) => setTimeout(resolve, 1000));
      return session.execute(`return !document.querySelector('[data-testid="macro-overlay"]')`);
    }, { what: 'the overlay to close', timeout: 60000 }).catch(async (error) => {
      await saveScreenshot(session, 'hidraw-macro-exit');
      throw error;
    });

    from = emu.outputs.length;
    await clickWhenReady(session, '[data-testid="macro-row"]');
    const record = await waitFor(() => configWrites('cable', from).filter((f) => f[1] === KEY_WRITE).at(-1)?.slice(8 + 4 * 2, 12 + 4 * 2), { what: 'the key write' });
    assert.deepEqual(record, [0x70, 0, 0, 2]);
    assert.deepEqual(plain(emu.sim.mouse('cable').state.bindings[2]), [0x70, 0, 0, 2]);
    assertTakenAsWritten(from);
  });

  test('a whole firmware update runs over the update interface', async () => {
    const { session } = host;
    Object.assign(emu.sim.firmware('cable').knobs, { doneDelayMs: 400 });
    const from = emu.outputs.length;
    const step = { name: 'start' };
    await installPageProbe(session);
    let toast;
    try {
      await startUpdate(session, step);
      step.name = 'waiting for the outcome';
      toast = await updateOutcome(session);
      if (!toast.includes('固件升级成功')) throw new Error(`the update ended with "${toast}"`);
    } catch (error) {
      throw new Error(`the update stopped at "${step.name}": ${error.message}\n${await updateReport(session)}`, { cause: error });
    }
    const firmware = emu.sim.firmware('cable');
    assert.deepEqual(plain({ completed: firmware.completedUpdates, errors: [...firmware.protocolErrors, ...firmware.seqErrors] }), { completed: 1, errors: [] });
    // Every report of the update went over the update node, whole, and the mouse took them all.
    const updates = emu.outputs.slice(from).filter((o) => o.mouse === 'cable' && o.iface === 'update').map((o) => o.data);
    assert.ok(updates.length > 1000, `${updates.length} update reports`);
    assert.ok(updates.every((r) => r.length === 65 && r[0] === 0xab));
    const taken = emu.sim.log.entries.filter((e) => e.product === 'cable' && e.iface === 'ota' && e.dir === 'out').slice(-updates.length).map((e) => [e.reportId, ...e.data]);
    assert.deepEqual(plain(taken), updates);
    assert.equal(emu.sim.mouse('cable').state.version, '3.1.2');
  });

  test('unplugging in the middle of a write fails clearly, and a replug brings the mouse back', async () => {
    const { session } = host;
    emu.sim.setKnobs({ silent: true }, 'cable');
    if (!(await session.execute(`return !!document.querySelector('[data-testid="device-page"]')`))) await openDevicePage(session);
    await showTab(session, 'DPI设置', 'mousedpi');
    const field = await waitForElement(session, SELECTED_DPI_FIELD);
    const from = emu.outputs.length;
    await session.sendKeys(field, `${BACKSPACE.repeat(4)}4000${ENTER}`);
    await waitFor(() => configWrites('cable', from).length > 0, { what: 'a write on its way' });
    await emu.unplug('cable');
    emu.sim.setKnobs({ silent: false }, 'cable');
    emu.sim.mouse('cable').state.version = '3.1.1';
    // The page leaves the mouse that went away and says nothing of a success.
    await waitFor(() => session.execute(`return !document.querySelector('[data-testid="device-page"]')`), { what: 'the device page to close' });
    await waitForHomePage(session);
    assert.deepEqual(await waitForValue(() => texts(session, '[data-testid="device-name"]'), [], { what: 'no device card' }), []);
    await emu.plug('cable');
    await openDevicePage(session);
  });

  test('unplugging in the middle of an update fails clearly, and a replug brings the mouse back', async () => {
    const { session } = host;
    // The mouse goes away after its 40th payload, while the page is still sending.
    Object.assign(emu.sim.firmware('cable').knobs, { unplugAfterPayloads: 40 });
    await startUpdate(session);
    await waitFor(() => !emu.isPlugged('cable'), { what: 'the unplug', timeout: 60000 }).catch(async (error) => {
      const f = emu.sim.firmware('cable');
      await saveScreenshot(session, 'hidraw-update-unplug');
      throw new Error(`${error.message}: ${JSON.stringify({ commands: f.commands.length, knobs: f.knobs, errors: [...f.protocolErrors, ...f.seqErrors], tail: emu.sim.log.text().slice(-1500) })}`);
    });
    const toast = await waitFor(async () => (await texts(session, '.chakra-toast')).find((t) => t.includes('固件升级已中断')) ?? null,
      { what: 'the interruption toast', timeout: 60000 });
    assert.match(toast, /鼠标已断开。请重新连接鼠标后再次升级/);
    await emu.plug('cable');
    await waitForHomePage(session);
    await openDevicePage(session);
  });

  test('a mouse whose node dies without an unplug event is let go as at an unplug, once, and a replug brings it back', async () => {
    const { session } = host;
    if (!(await session.execute(`return !!document.querySelector('[data-testid="device-page"]')`))) await openDevicePage(session);
    // The device objects the page has open, and every disconnect it hears from here on.
    const opened = await session.evaluate(`navigator.hid.getDevices().then((list) => {
      window.__j7open = list.filter((d) => d.opened);
      window.__j7gone = [];
      navigator.hid.addEventListener('disconnect', (e) => window.__j7gone.push(e.device));
      return window.__j7open.map((d) => d.collections[0].usagePage);
    })`);
    assert.ok(opened.ok && opened.value.includes(0xff01), JSON.stringify(opened));
    const heard = () => session.execute(`return window.__j7gone.map((d) => [window.__j7open.indexOf(d), d.collections[0].usagePage, d.opened])`);

    await emu.hangUp('cable');
    await waitFor(() => session.execute(`return !document.querySelector('[data-testid="device-page"]')`), { what: 'the device page to close' });
    await waitForHomePage(session);
    assert.deepEqual(await waitForValue(() => texts(session, '[data-testid="device-name"]'), [], { what: 'no device card' }), []);
    // Each interface the page had open was closed and told of once.
    assert.deepEqual(await heard(), opened.value.map((page, at) => [at, page, false]));
    // A later command is refused at once by the page's own device object, not sent to a dead node.
    const later = await session.evaluate(`window.__j7open[0].sendReport(0xf0, new Uint8Array(63)).then(() => 'sent', (e) => e.name + ': ' + e.message)`);
    assert.deepEqual(later, { ok: true, value: 'InvalidStateError: The device must be opened first.' });
    assert.match(host.output(), /KORVELINE J7 \(a8a4:4001\) at \/dev\/hidraw\d+ is gone/);

    // The remove events that come late tell only of what was not open, and the replug after
    // them (its card shows once they have all been heard) is a new mouse.
    await emu.unplug('cable');
    await emu.plug('cable');
    await waitForValue(() => texts(session, '[data-testid="device-name"]'), ['KORVELINE J7'], { what: 'the card of the replugged mouse' });
    assert.deepEqual((await heard()).map(([, page]) => page).sort((a, b) => a - b), [0xff01, 0xffab]);
    await openDevicePage(session);
  });

  test('the second mouse was never written to', () => {
    assert.ok(emu.outputs.some((o) => o.mouse === 'cable'));
    assert.deepEqual(emu.outputs.filter((o) => o.mouse === 'dongle'), []);
  });

  test('a node that cannot be opened gives the udev rule on stderr and no crash', async () => {
    await host.close();
    host = undefined;
    await emu.unplug('cable');
    await emu.unplug('dongle');
    await emu.plug('cable', { deny: true });
    host = await startUiHost({ home, env, binary: withoutDacOverride(home, emu.env) });
    const { session } = host;
    await waitForHomePage(session);
    await clickWhenReady(session, '//*[@data-testid="device-card"]', { using: 'xpath' });
    const line = await waitFor(() => host.output().split('\n').find((l) => l.includes('Cannot open')), { what: 'the refusal on stderr' });
    assert.match(line, /permission denied/);
    assert.ok(line.includes('sudo install -m 644 packaging/udev/69-korveline-j7.rules /etc/udev/rules.d/'), line);
    assert.ok(line.includes('sudo udevadm control --reload-rules && sudo udevadm trigger'), line);
    // Still running and answering.
    assert.equal(host.exitCode(), null);
    assert.deepEqual(await session.evaluate('Promise.resolve(1 + 1)'), { ok: true, value: 2 });
    assert.deepEqual(configWrites('cable', emu.outputs.length), []);
  });
});

/** The other-settings tab's upgrade button and the dialog's confirmation; `step.name` says how far it got. */
async function startUpdate(session, step = {}) {
  const reach = (name) => {
    step.name = name;
    trace(`test: ${name}`);
  };
  reach('showing the other-settings tab');
  await showTab(session, '其他设置', 'mousesetting');
  const tips = '[data-panel="mousesetting"] [data-testid="row-mouseVersion"] [data-testid="row-tips"]';
  reach('waiting for the upgrade offer');
  await waitForValue(() => texts(session, tips), ['检测到最新版本：V3.1.2，请更新'], { what: 'the upgrade offer', timeout: 30000 });
  reach('confirming the upgrade');
  await confirmFirmwareUpgrade(session);
}

/**
 * The toast that ends an update: success, failure or interruption, whichever comes. Every wait
 * of the update for the mouse is bounded (10 s, 60 s while paused), so an update whose node has
 * been quiet far longer than that without a toast has stalled: that ends the wait too.
 */
async function updateOutcome(session, { quietMs = 90000, timeout = 240000 } = {}) {
  const started = Date.now();
  for (;;) {
    const toast = (await texts(session, '.chakra-toast')).find((t) => /固件升级(成功|失败|已中断)/.test(t));
    if (toast) return toast;
    const traffic = [...emu.outputs, ...emu.inputs].filter((r) => r.iface === 'update').reduce((last, r) => Math.max(last, r.at), started);
    if (Date.now() - traffic > quietMs) throw new Error(`nothing crossed the update node for ${Math.round((Date.now() - traffic) / 1000)} s, and no toast`);
    if (Date.now() - started > timeout) throw new Error(`no toast after ${timeout / 1000} s`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

/**
 * Where the program's threads and its web process's main thread wait (kernel wait channels): a
 * writer stuck in a write, or a web process whose main thread has signals blocked, shows here.
 */
function programThreads(session) {
  const lines = [];
  for (const pid of descendants(session.driver.child.pid)) {
    const comm = commOf(pid);
    if (exeOf(pid) !== hostBinary() && !comm.startsWith('WebKitWebProc')) continue;
    const waits = new Map();
    for (const tid of readdirSync(`/proc/${pid}/task`)) {
      try {
        const key = `${readFileSync(`/proc/${pid}/task/${tid}/comm`, 'utf8').trim()}@${readFileSync(`/proc/${pid}/task/${tid}/wchan`, 'utf8')}`;
        waits.set(key, (waits.get(key) ?? 0) + 1);
      } catch {
        // Ended meanwhile.
      }
    }
    const mask = /SigBlk:\s*(\w+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))?.[1];
    lines.push(`${comm} ${pid} (main thread's blocked signals ${mask}): ${[...waits].map(([k, n]) => `${k}×${n}`).join(' ')}`);
  }
  return lines;
}

/** What the mouse and the page last did in an update, for a failure message; a page that does not answer says so. */
async function updateReport(session) {
  const now = Date.now();
  const last = (list) => list.filter((r) => r.iface === 'update').slice(-3)
    .map((r) => `${((now - r.at) / 1000).toFixed(1)} s ago: ${r.data.slice(0, 12).map((b) => b.toString(16).padStart(2, '0')).join(' ')}`);
  const f = emu.sim.firmware('cable');
  const bounded = (promise) => Promise.race([promise.catch((e) => `failed: ${e.message}`),
    new Promise((resolve) => setTimeout(() => resolve('no answer within 10 s (the page may be frozen)'), 10000).unref())]);
  const page = await bounded(pageProbeReport(session).then((p) => JSON.stringify({ console: p?.console.slice(-8), errors: p?.errors, rejections: p?.rejections })));
  const toasts = await bounded(texts(session, '.chakra-toast').then((t) => JSON.stringify(t)));
  await bounded(saveScreenshot(session, 'hidraw-firmware-update'));
  return [
    ...programThreads(session),
    `last reports to the update node: ${JSON.stringify(last(emu.outputs))}`,
    `last reports from it: ${JSON.stringify(last(emu.inputs))}`,
    `mouse: ${JSON.stringify({ payloads: f.payloads, blocks: f.blocks.length, errors: [...f.protocolErrors, ...f.seqErrors] })}`,
    `toasts: ${toasts}`,
    `page: ${page}`,
  ].join('\n');
}

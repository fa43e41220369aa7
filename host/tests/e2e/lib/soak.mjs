// A soak of the real host: the ASan + UBSan build of the program runs with the simulated mouse
// or a scripted fake one, and the page's own device library carries a long, fixed mix of commands (reads of the
// settings, keys and version; writes of DPI, polling rate, sleep time and keys; profile switches
// through the profile list; macro saves). Each command's outcome is counted in the page, then
// the program is closed and its sanitizer output read: reports and leaks.
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { isolatedHome, waitFor } from './env.mjs';
import { removeHome, startUiHost, waitForElement, waitForHomePage } from './ui.mjs';

const repoRoot = resolve(fileURLToPath(new URL('../../../../', import.meta.url)));

/** Third-party leaks that LeakSanitizer reports at exit (one-time allocations of GTK, WebKit...). */
export const lsanSuppressions = join(repoRoot, 'host', 'tests', 'sanitizers', 'lsan.supp');

/** The build folder of the sanitized program: J7_ASAN_BUILD_DIR, else <repo>/build-asan. */
export function asanBuildDir() {
  return process.env.J7_ASAN_BUILD_DIR || join(repoRoot, 'build-asan');
}

/** The sanitized program (or its test build with name 'korveline-j7-faults'). */
export function asanBinary(name = 'korveline-j7') {
  const path = join(asanBuildDir(), 'app', name);
  if (!existsSync(path)) throw new Error(`${path} is missing: build it with ./dev build-asan`);
  return path;
}

/**
 * The two ways the page reaches a mouse: the simulated one inside the page (--simulate), or the
 * host's own WebHID layer with a scripted fake mouse (--fake-hid, test build), which puts the
 * host's HID service, its page channel and the fake backend under the sanitizers too. The fake
 * answers with fixed replies, so its reads are not compared with the last write.
 */
const fakeScript = join(repoRoot, 'host', 'tests', 'sanitizers', 'j7-soak-fake.json');
export const soakModes = {
  simulate: { program: 'korveline-j7', args: ['--simulate'], checkData: true },
  'fake-hid': { program: 'korveline-j7-faults', args: [`--fake-hid=${fakeScript}`], checkData: false, grant: { vendorId: 0xa8a4, productId: 0x4001, productName: 'KORVELINE J7' } },
};

/** Commands per page call: large enough that the WebDriver round trips do not dominate. */
const BATCH = 250;
/** A command that has not settled by then counts as lost (a write waits at most 2 s, an answer 0.5 s). */
const COMMAND_TIMEOUT_MS = 5000;

/**
 * The profiles the profile list switches between (row 0 is the built-in one). Their blocks and
 * keys differ, so a read after a switch shows whether the mouse took the new profile.
 */
export function soakProfiles() {
  const buttons = [['leftButton', '102', 1], ['rightButton', '104', 2], ['middleButton', '105', 4], ['backward', '107', 8], ['forward', '106', 16]];
  const make = (name, active, reportRate, dpiIndex, sleep, swapSideButtons) => {
    const codes = buttons.map((b) => b[2]);
    if (swapSideButtons) [codes[3], codes[4]] = [codes[4], codes[3]];
    return {
      name,
      active,
      mouseKeys: buttons.map(([keyName, lang], i) => ({ index: i, keyValue: i, keyName, lang, type: 0x20, code1: codes[i], code2: 0, code3: 0 })),
      defaultConfig: {
        report_rate: reportRate, dpi_index: dpiIndex, dpi_flag: 6, dpi_count: 6, dpi1_value: 800, dpi2_value: 1600, dpi3_value: 2400,
        dpi4_value: 3200, dpi5_value: 5000, dpi6_value: 12000, scroll_flag: 0, lod_value: 1, sensor_flag: 1, key_respond: 8,
        sleep_light: sleep, highspeed_mode: 0,
      },
    };
  };
  return [make('onboardConfig', true, 3, 1, 10, false), make('Work', false, 1, 2, 5, true), make('Game', false, 2, 4, 30, false)];
}

/**
 * Installed once in the page (its source is sent over WebDriver): counts every frame the
 * transport carries and whether an answer came, and offers run(start, count), which carries
 * commands start..start+count-1 of the fixed mix and returns their outcomes.
 */
function installSoakInPage({ profiles, commandTimeoutMs, checkData }) {
  if (!window.API) throw new Error('the device library has no opened mouse (window.API)');
  // The page may open the mouse anew (a reconnect): always the command set it opened last.
  const api = new Proxy({}, { get: (_, name) => (window.API[name].bind ? window.API[name].bind(window.API) : window.API[name]) });
  // Every command of the page (also the screens' own) goes through carryOut: one frame, one answer.
  const transport = Object.getPrototypeOf(window.API.api);
  const frames = [];
  const frameWaiters = [];
  if (!transport.__soakOriginalCarryOut) transport.__soakOriginalCarryOut = transport.carryOut;
  const carryOut = transport.__soakOriginalCarryOut;
  transport.carryOut = async function (bytes, options) {
    const outcome = await carryOut.call(this, bytes, options);
    const frame = { command: bytes[1] ?? 0, answered: outcome.sent && outcome.answer.length > 0 };
    frames.push(frame);
    for (const waiter of frameWaiters.splice(0)) waiter();
    return outcome;
  };
  const nextFrame = () => new Promise((resolve) => frameWaiters.push(resolve));
  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

  // What the mouse should hold after the soak's last write: compared on every read.
  let expectedBlock;
  let expectedKeys;
  let block;
  let keys;
  const comparedFields = ['report_rate', 'dpi_index', 'dpi_count', 'dpi1_value', 'dpi2_value', 'dpi3_value', 'dpi4_value',
    'dpi5_value', 'dpi6_value', 'sleep_light', 'sensor_flag'];
  const sameBlock = (a, b) => comparedFields.every((f) => a[f] === b[f]);
  const keyRecord = (k) => [k.type, k.code1, k.code2, k.code3].join(',');
  const sameKeys = (a, b) => a.slice(0, 5).map(keyRecord).join(' ') === b.slice(0, 5).map(keyRecord).join(' ');

  const dpiSteps = [400, 800, 1200, 1600, 2400, 3200, 4000, 5000, 6400, 8000, 12000, 16000];
  const writeBlock = async (change) => {
    block = { ...block, ...change };
    const ok = await api.setMouseConfigData(block);
    expectedBlock = { ...block };
    return ok;
  };
  const macroList = (n) => Array.from({ length: 1 + (n % 4) }, (_, m) => ({
    name: `soak ${n} ${m}`,
    type: [0, 2, 3][m % 3],
    actions: Array.from({ length: 1 + ((n + m) % 6) }, (_, a) => [
      { id: crypto.randomUUID(), type: 1, webCode: `Key${String.fromCharCode(65 + ((n + a) % 26))}`, action: 'keydown' },
      { id: crypto.randomUUID(), type: 2, action: 'time', delay: 10 + a },
      { id: crypto.randomUUID(), type: 1, webCode: `Key${String.fromCharCode(65 + ((n + a) % 26))}`, action: 'keyup' },
    ]).flat(),
  }));

  const kinds = {
    async readConfig() {
      const read = await api.getMouseConfigInfo();
      if (!read) return 'no settings block';
      if (checkData && expectedBlock && !sameBlock(read, expectedBlock)) return 'settings differ from the last write';
      return null;
    },
    async readKeys() {
      const read = await api.getMouseKeys();
      if (!read) return 'no keys';
      if (checkData && expectedKeys && !sameKeys(read, expectedKeys)) return 'keys differ from the last write';
      return null;
    },
    async readVersion() {
      return (await api.getVersionInfo()).version ? null : 'no version';
    },
    async writeDpi(n) {
      const field = `dpi${1 + (n % 6)}_value`;
      return (await writeBlock({ [field]: dpiSteps[n % dpiSteps.length], dpi_index: n % 6 })) ? null : 'refused';
    },
    async writePolling(n) {
      return (await writeBlock({ report_rate: n % 4 })) ? null : 'refused';
    },
    async writeSleep(n) {
      return (await writeBlock({ sleep_light: 1 + (n % 100) })) ? null : 'refused';
    },
    async writeKeys(n) {
      const codes = [1, 2, 4, 8, 16];
      if (n % 2) [codes[3], codes[4]] = [codes[4], codes[3]];
      keys = keys.map((k, i) => (i < 5 ? { ...k, type: 0x20, code1: codes[i], code2: 0, code3: 0 } : k));
      const ok = await api.setMouseKeys(keys);
      expectedKeys = keys;
      return ok ? null : 'refused';
    },
    // Through the page's profile list, as a user's click: the list sends the keys, then the settings.
    async switchProfile() {
      const rows = Array.from(document.querySelectorAll('[data-testid="profile-row"]'));
      const active = rows.findIndex((row) => row.hasAttribute('data-active'));
      const target = (active + 1) % rows.length;
      const name = rows[target]?.querySelector('[data-testid="profile-name"]');
      if (!name || rows.length !== profiles.length) return 'no profile row to switch to';
      const since = frames.length;
      name.click();
      const settingsFrame = () => frames.slice(since).some((f) => f.command === 0x0f);
      while (!settingsFrame()) await nextFrame();
      // The list ends its running mark once the switch has returned.
      while (document.querySelector('[data-testid="profile-list"][data-switching]')) await sleep(1);
      const profile = profiles[target];
      block = { ...block, ...profile.defaultConfig };
      expectedBlock = { ...profile.defaultConfig };
      keys = keys.map((k, i) => (i < 5 ? { ...k, ...profile.mouseKeys[i] } : k));
      expectedKeys = profile.mouseKeys;
      return document.querySelectorAll('[data-testid="profile-row"]')[target]?.hasAttribute('data-active') ? null : 'the row is not active';
    },
    async saveMacro(n) {
      try {
        await api.setMacro(macroList(n));
        return null;
      } catch (error) {
        return error?.name || 'refused';
      }
    },
  };
  // One cycle of the mix: as many reads as writes, with a switch and a macro save in each.
  const mix = ['readConfig', 'writeDpi', 'readKeys', 'writePolling', 'readVersion', 'writeSleep', 'readConfig', 'writeKeys',
    'readKeys', 'switchProfile', 'readConfig', 'writeDpi', 'readVersion', 'saveMacro', 'readConfig', 'writeSleep',
    'readKeys', 'writePolling', 'readConfig', 'writeKeys'];

  const withTimeout = (promise) => {
    let timer;
    const late = new Promise((resolve) => (timer = setTimeout(() => resolve('no answer in time'), commandTimeoutMs)));
    return Promise.race([promise, late]).finally(() => clearTimeout(timer));
  };

  window.__soak = {
    kinds: mix,
    // The page's own opening reads may still be under way: the soak starts once both reads answer.
    async prepare() {
      let read;
      for (let attempt = 0; attempt < 20 && !(block && read); attempt++) {
        if (attempt > 0) await sleep(500);
        block = await api.getMouseConfigInfo();
        read = await api.getMouseKeys();
      }
      if (!block || !read) throw new Error(`the opening reads of the soak got no answer: ${JSON.stringify({ block, read, frames })}`);
      keys = read.map((k) => ({ type: k.type, code1: k.code1, code2: k.code2, code3: k.code3 }));
    },
    async run(start, count) {
      const outcome = { answered: 0, lost: 0, frames: 0, unansweredFrames: 0, lostBy: {}, msByKind: {} };
      for (let n = start; n < start + count; n++) {
        const kind = mix[n % mix.length];
        const since = frames.length;
        let problem;
        const began = performance.now();
        try {
          problem = await withTimeout(kinds[kind](n));
        } catch (error) {
          problem = error instanceof Error ? error.message : String(error);
        }
        outcome.msByKind[kind] = (outcome.msByKind[kind] ?? 0) + performance.now() - began;
        const carried = frames.slice(since);
        outcome.frames += carried.length;
        const unanswered = carried.filter((f) => !f.answered).length;
        outcome.unansweredFrames += unanswered;
        if (!problem && carried.length === 0) problem = 'nothing sent';
        if (!problem && unanswered > 0) problem = 'a frame got no answer';
        if (problem) {
          outcome.lost++;
          const key = `${kind}: ${problem}`;
          outcome.lostBy[key] = (outcome.lostBy[key] ?? 0) + 1;
        } else {
          outcome.answered++;
        }
      }
      // The frames and the simulated mouse's wire log would otherwise grow over the whole soak.
      frames.length = 0;
      window.__j7sim?.log.clear();
      return outcome;
    },
  };
}

/** Reads every sanitizer log file of a run (ASan, LSan and UBSan write to log_path.<pid>). */
export function readSanitizerLogs(folder) {
  if (!existsSync(folder)) return '';
  return readdirSync(folder).sort().map((name) => `--- ${name}\n${readFileSync(join(folder, name), 'utf8')}`).join('\n');
}

// WebKit's own libraries: their allocator (WTF::fastMalloc) and the engine's internals.
const WEBKIT_MODULES = /\/lib(javascriptcoregtk|webkit2gtk)-4\.1\.so/;

/**
 * Whether a leak report's block was allocated inside WebKit while it constructed one of its
 * objects: WebKit's allocator (WTF::fastMalloc), then only WebKit frames, then the GObject
 * constructor (g_object_new) that our code called, as for the web view. WebKit keeps such blocks
 * from its JavaScript heap, which LeakSanitizer does not scan (mmap'd memory), so they look
 * leaked. Anything else counts: our own allocations, those GLib makes for us (the instance of a
 * GObject we never unref), and WebKit's allocations under our signal handlers.
 */
export function allocatedInsideWebKit(report) {
  const frames = report.split('\n').filter((line) => /^\s+#\d+ /.test(line)).slice(1);
  let k = 0;
  while (k < frames.length && WEBKIT_MODULES.test(frames[k])) k++;
  if (k === 0) return false;
  while (k < frames.length && /\/libgobject-2\.0\.so/.test(frames[k]) && !/ in g_object_new /.test(frames[k])) k++;
  return k < frames.length && / in g_object_new /.test(frames[k]);
}

/**
 * Counts what the sanitizers found: reports (ASan errors, UBSan runtime errors) and leaks (each
 * leaked allocation stack LeakSanitizer lists, less those allocated inside WebKit), and whether
 * the leak check ran at all (it prints the suppressions it used, or its leaks).
 */
export function countSanitizerFindings(text) {
  const count = (pattern) => (text.match(pattern) ?? []).length;
  const leakReports = text.split(/\n(?=(?:Direct|Indirect) leak of )/).slice(1).map((r) => r.split('\n\n')[0]);
  const insideWebKit = leakReports.filter(allocatedInsideWebKit).length;
  return {
    reports: count(/^==\d+==ERROR: AddressSanitizer/gm) + count(/: runtime error: /g),
    leaks: leakReports.length - insideWebKit,
    webkitLeaks: insideWebKit,
    leakCheckRan: leakReports.length > 0 || /Suppressions used:/.test(text),
  };
}

/**
 * The soak: starts the sanitized program in `mode` (a key of soakModes), carries
 * `commands` commands and closes the program. Returns { commands, seconds, answered, lost,
 * lostBy, frames, unansweredFrames, reports, leaks, leakCheckRan, exitCode, sanitizerLog,
 * hostOutput }. onProgress(done, total) is called after each batch.
 */
export async function runSoak({ commands, mode = 'simulate', onProgress = () => {} }) {
  const { program, args, checkData, grant } = soakModes[mode];
  const binary = asanBinary(program);
  const home = isolatedHome('j7-soak-');
  if (grant) {
    // The grant the chooser would have stored, so the page finds the fake mouse without a dialog.
    const data = join(home.env.XDG_DATA_HOME, 'com.administrator.KORVELINEJ7QXT');
    mkdirSync(data, { recursive: true });
    writeFileSync(join(data, 'hid-grants.json'), JSON.stringify({ version: 1, devices: [grant] }));
  }
  const logs = mkdtempSync(join(tmpdir(), 'j7-soak-logs-'));
  const env = {
    // halt_on_error=0: a report does not end the soak; every report is counted at the end.
    ASAN_OPTIONS: `log_path=${join(logs, 'asan')}:detect_leaks=1:fast_unwind_on_malloc=0:malloc_context_size=40:halt_on_error=0:abort_on_error=0:print_summary=1`,
    LSAN_OPTIONS: `suppressions=${lsanSuppressions}:print_suppressions=1`,
    // UBSan writes to standard error, which the host's output keeps.
    UBSAN_OPTIONS: 'print_stacktrace=1:halt_on_error=0',
  };
  const host = await startUiHost({ binary, args, env, home });
  const result = { commands, answered: 0, lost: 0, lostBy: {}, frames: 0, unansweredFrames: 0, msByKind: {} };
  let seconds = 0;
  let hostOutput = '';
  let exitCode = null;
  let failure;
  try {
    const { session } = host;
    await waitForHomePage(session, 60000);
    await session.execute(
      'localStorage.setItem("mouse_profiles", arguments[0]); location.href = "/detail?productName=KORVELINE%20J7";',
      JSON.stringify(soakProfiles()),
    );
    await waitForElement(session, '[data-testid="device-page"]', { timeout: 60000 });
    await waitFor(async () => (await session.execute('return document.querySelectorAll(\'[data-testid="profile-row"]\').length')) === soakProfiles().length
      && session.execute('return !!window.API'), { timeout: 60000, what: 'the profile rows and the opened mouse' });
    await session.setTimeouts({ script: BATCH * COMMAND_TIMEOUT_MS + 60000 });
    const installed = await session.evaluate(
      `(${installSoakInPage})(${JSON.stringify({ profiles: soakProfiles(), commandTimeoutMs: COMMAND_TIMEOUT_MS, checkData })}), window.__soak.prepare()`,
    );
    if (!installed.ok) throw new Error(`the soak could not start in the page: ${installed.error}`);

    const started = process.hrtime.bigint();
    for (let done = 0; done < commands; done += BATCH) {
      const count = Math.min(BATCH, commands - done);
      const batch = await session.evaluate(`window.__soak.run(${done}, ${count})`).catch(async (error) => {
        // Say where the page is: a reload or a navigation away ends the page's soak.
        const where = await session.execute('return [location.href, !!window.__soak, document.readyState]').catch((e) => e.message);
        throw new Error(`the page's soak broke off at command ${done}: ${error.message} (page: ${JSON.stringify(where)})`);
      });
      if (!batch.ok) throw new Error(`the page's soak failed at command ${done}: ${batch.error}`);
      const b = batch.value;
      result.answered += b.answered;
      result.lost += b.lost;
      result.frames += b.frames;
      result.unansweredFrames += b.unansweredFrames;
      for (const [key, n] of Object.entries(b.lostBy)) result.lostBy[key] = (result.lostBy[key] ?? 0) + n;
      for (const [kind, ms] of Object.entries(b.msByKind)) result.msByKind[kind] = (result.msByKind[kind] ?? 0) + ms;
      onProgress(done + count, commands);
    }
    seconds = Number(process.hrtime.bigint() - started) / 1e9;
  } catch (error) {
    failure = error;
  } finally {
    await host.close();
    hostOutput = host.output();
    exitCode = host.exitCode();
    await removeHome(home);
  }
  const sanitizerLog = readSanitizerLogs(logs);
  rmSync(logs, { recursive: true, force: true });
  if (failure) {
    throw new Error(`${failure.message}\nexit code ${exitCode}; the program's output (end):\n${hostOutput.slice(-4000)}\nsanitizer output:\n${sanitizerLog.slice(0, 20000)}`, { cause: failure });
  }
  // Output the runtime wrote before log_path took effect, or around it, goes to standard error.
  const findings = countSanitizerFindings(`${sanitizerLog}\n${hostOutput}`);
  return { ...result, mode, seconds, ...findings, exitCode, sanitizerLog, hostOutput };
}

/** The soak's figures as the lines the bench and the test print. */
export function soakSummary(r) {
  const lines = [
    `  commands ${r.commands}, time ${r.seconds.toFixed(1)} s (${(r.commands / Math.max(r.seconds, 1e-9)).toFixed(0)} commands/s), ` +
      `answered ${r.answered}, lost ${r.lost} (frames ${r.frames}, unanswered ${r.unansweredFrames})`,
    `  sanitizer reports ${r.reports}, leaks ${r.leaks} (and ${r.webkitLeaks} held by WebKit's JavaScript heap), leak check ${r.leakCheckRan ? 'ran' : 'did NOT run'}, exit code ${r.exitCode}`,
  ];
  for (const [key, n] of Object.entries(r.lostBy)) lines.push(`  lost: ${key} x${n}`);
  return lines.join('\n');
}

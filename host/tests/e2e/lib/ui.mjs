// Helpers of the end-to-end tests that drive the web UI inside the real host: a host run whose
// output (with the asset table's debug lines) and exit code are kept, element look-ups, a probe
// for the page's errors, checks of the files the page loaded, and screenshots as test artifacts.
import assert from 'node:assert/strict';
import { chmodSync, existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { isolatedHome, waitFor } from './env.mjs';
import { hostBinary } from './host.mjs';
import { startSession } from './webdriver.mjs';

const repoRoot = resolve(fileURLToPath(new URL('../../../../', import.meta.url)));

/** Where screenshots of the UI tests go (git-ignored). */
export const artifactsDir = join(repoRoot, 'artifacts', 'e2e');

// ---------------------------------------------------------------------------------------------
// A host run under WebDriver

/**
 * Starts the host through WebKitWebDriver with a wrapper that keeps everything the host writes
 * (including the asset table's debug lines about fallbacks) and its exit code.
 * home: an isolatedHome() to reuse (a restart keeps local storage), else a fresh one.
 * env goes to the driver and, through it, to the host; hostEnv to the host alone (a preload that
 * only the host may carry).
 * Returns { session, home, output(), exitCode(), close() }; close() ends the session and waits
 * for the host to be gone.
 */
export async function startUiHost({ args = [], env = {}, hostEnv = {}, home, binary = hostBinary() } = {}) {
  const ownHome = !home;
  home = home ?? isolatedHome('j7-ui-');
  const run = `run-${Date.now()}-${Math.random().toString(16).slice(2, 8)}`;
  const folder = join(home.root, run);
  mkdirSync(folder);
  const logFile = join(folder, 'host.log');
  const codeFile = join(folder, 'exit-code');
  const pidFile = join(folder, 'pid');
  const wrapper = join(folder, 'host.sh');
  writeFileSync(
    wrapper,
    `#!/bin/sh
G_MESSAGES_DEBUG=j7-assets
export G_MESSAGES_DEBUG
${Object.entries(hostEnv).map(([name, value]) => `${name}=${shellQuote(value)} `).join('')}"${binary}" "$@" >>"${logFile}" 2>&1 &
echo $! > "${pidFile}"
wait $!
echo $? > "${codeFile}"
`,
  );
  chmodSync(wrapper, 0o755);

  const output = () => (existsSync(logFile) ? readFileSync(logFile, 'utf8') : '');
  const exitCode = () => (existsSync(codeFile) ? Number(readFileSync(codeFile, 'utf8').trim()) : null);
  const session = await startSession({ binary: wrapper, args, env: { ...home.env, ...env } });

  let closed = false;
  return {
    session,
    home,
    output,
    exitCode,
    async close() {
      if (closed) return;
      closed = true;
      await session.close();
      try {
        await waitFor(() => exitCode() !== null, { timeout: 20000, what: 'the host to exit' });
      } catch {
        // The driver ended without the host noticing: stop the host we started, by its id.
        const pid = existsSync(pidFile) ? Number(readFileSync(pidFile, 'utf8').trim()) : 0;
        if (pid > 0) {
          try { process.kill(pid, 'SIGKILL'); } catch { /* gone meanwhile */ }
        }
        await waitFor(() => exitCode() !== null, { timeout: 10000, what: 'the killed host to exit' }).catch(() => {});
      }
      if (ownHome) await removeHome(home);
    },
  };
}

/** A word for /bin/sh that stands for `text` as it is. */
export const shellQuote = (text) => `'${String(text).replaceAll("'", "'\\''")}'`;

/** Removes an isolated home; the web process may still be writing its caches for a moment. */
export async function removeHome(home) {
  for (let attempt = 0; ; attempt++) {
    try {
      rmSync(home.root, { recursive: true, force: true });
      return;
    } catch (error) {
      if (attempt >= 20) throw error;
      await new Promise((r) => setTimeout(r, 250));
    }
  }
}

/**
 * Requests that no file of the table answered: the asset table logs each step of its fallback
 * chain, and a request that ends at the catch-all "index.html" asked for something the table
 * lacks (a script or style sheet served that way fails in the page).
 */
export function catchAllFallbacks(output) {
  const paths = [];
  for (const match of output.matchAll(/Asset `([^`]*)` not found; fallback to index\.html$/gm)) paths.push(match[1]);
  return paths;
}

// ---------------------------------------------------------------------------------------------
// Elements

// The W3C element reference key; read whatever single key the driver answers with.
const elementId = (reference) => reference['element-6066-11e4-a52e-4f735466cecf'] ?? Object.values(reference)[0];

export async function findAll(session, selector, using = 'css selector') {
  const value = await session.command('POST', '/elements', { using, value: selector });
  return value.map(elementId);
}

/** Waits for the first element matching selector and returns its id. */
export async function waitForElement(session, selector, { using = 'css selector', timeout = 30000 } = {}) {
  const ids = await waitFor(async () => {
    const found = await findAll(session, selector, using);
    return found.length ? found : null;
  }, { timeout, what: `an element ${selector}` });
  return ids[0];
}

/**
 * Clicks the first element matching selector as soon as it takes a click: elements that are
 * still fading or sliding in are "not interactable" for the driver for a moment.
 */
export async function clickWhenReady(session, selector, { using = 'css selector', timeout = 30000 } = {}) {
  await waitFor(async () => {
    const [id] = await findAll(session, selector, using);
    if (!id) return false;
    try {
      await session.click(id);
      return true;
    } catch (error) {
      if (['element not interactable', 'stale element reference', 'element click intercepted'].includes(error.error)) return false;
      throw error;
    }
  }, { timeout, interval: 200, what: `a click on ${selector}` });
}

/**
 * Waits until the home page has taken over its pre-rendered markup and its first device query
 * has answered (it marks itself then); only then do its controls answer.
 */
export function waitForHomePage(session, timeout = 30000) {
  return waitFor(
    () => session.execute(`return !!document.querySelector('[data-testid="add-device"]')
      && !!document.querySelector('[data-testid="home-page"][data-answered]')`),
    { timeout, what: 'the home page to run' },
  );
}

/** XPath of a descendant-or-self text match, for buttons and menu entries by their label. */
export const byText = (tag, text) => `//${tag}[normalize-space(.)=${JSON.stringify(text)}]`;

/** Chooses a language in the page's language menu by its entry's label ("English", "简体中文"). */
export async function chooseLanguage(session, label) {
  await clickWhenReady(session, '[data-testid="language-menu-button"]');
  await waitFor(
    () => session.execute('return document.querySelector(\'[data-testid="language-menu-button"]\').getAttribute("aria-expanded") === "true"'),
    { what: 'the language menu to open' },
  );
  await clickWhenReady(session, byText('button[@role="menuitemradio"]', label), { using: 'xpath' });
}

/**
 * On the shown other-settings tab: presses the firmware row's upgrade button once the tab's
 * content stands still and the button is enabled, then confirms the upgrade dialog.
 */
export async function confirmFirmwareUpgrade(session) {
  const button = '[data-panel="mousesetting"] [data-testid="row-mouseVersion"] [data-testid="row-button"]';
  await waitFor(
    () => session.execute(`const c = document.querySelector('[data-panel="mousesetting"] [data-testid="tab-content"]');
      const b = c && c.querySelector('[data-testid="row-mouseVersion"] [data-testid="row-button"]');
      return !!b && !b.disabled && c.style.transform === '' && c.style.opacity === '' && getComputedStyle(c).visibility === 'visible';`),
    { what: 'the other-settings tab to settle', timeout: 60000 },
  );
  await clickWhenReady(session, button, { timeout: 60000 });
  await clickWhenReady(session, '[data-testid="firmware-confirm"]');
}

/** XPath of the device page's tab with this label. */
export const tabNamed = (label) => `//*[@role="tab"][normalize-space(.)=${JSON.stringify(label)}]`;

/**
 * Shows a tab of the device page and waits until its content has come in. While the tab bar
 * still slides in, a click can land on its neighbour: click until it is selected.
 */
export async function showTab(session, label, panel) {
  await waitFor(async () => {
    await clickWhenReady(session, tabNamed(label), { using: 'xpath' });
    return session.execute(`return document.querySelector('[data-panel="${panel}"]').offsetParent !== null`);
  }, { interval: 500, what: `the ${label} tab to be selected` });
  await waitFor(
    () => session.execute(`const p = document.querySelector('[data-panel="${panel}"]');
      return !!p && p.offsetParent !== null && Array.from(p.querySelectorAll('[data-testid="tab-content"], [data-testid$="-card"]'))
        .every((e) => getComputedStyle(e).visibility === 'visible' && getComputedStyle(e).opacity === '1' && e.style.transform === '')`),
    { what: `the ${label} tab's content` },
  ).catch(async (error) => {
    const state = await session.execute(`return Array.from(document.querySelectorAll('[data-panel="${panel}"], [data-panel="${panel}"] [data-testid="tab-content"], [data-panel="${panel}"] [data-testid$="-card"]'))
      .map((e) => [e.getAttribute('data-testid') || e.getAttribute('data-panel'), e.offsetParent !== null, getComputedStyle(e).visibility, getComputedStyle(e).opacity, e.style.transform].join(' '))`);
    throw new Error(`${error.message}: ${JSON.stringify(state)}`);
  });
}

/** The visible texts (innerText, trimmed) of all elements matching a CSS selector. */
export function texts(session, selector) {
  return session.execute(
    'return Array.from(document.querySelectorAll(arguments[0])).map((e) => e.innerText.trim())',
    selector,
  );
}

/** Waits until fn() deep-equals expected (compared as JSON); returns the last value on time-out. */
export async function waitForValue(fn, expected, { timeout = 30000, what = 'a value' } = {}) {
  let last;
  try {
    await waitFor(async () => {
      last = await fn();
      return JSON.stringify(last) === JSON.stringify(expected);
    }, { timeout, what });
  } catch {
    // The caller's assertion shows the difference.
  }
  return last;
}

// ---------------------------------------------------------------------------------------------
// The page's own errors

/**
 * Records, from now on, failed loads of scripts, style sheets and pictures (error events in the
 * capture phase), uncaught errors, unhandled rejections and console errors and warnings. A
 * marker on the window shows later whether the page was loaded anew in between.
 */
export function installPageProbe(session) {
  return session.execute(`
    if (window.__j7Probe) return;
    const probe = { marker: Math.random(), failedLoads: [], errors: [], rejections: [], console: [] };
    window.__j7Probe = probe;
    addEventListener('error', (event) => {
      const target = event.target;
      if (target && target !== window && (target.src || target.href)) {
        probe.failedLoads.push(target.tagName + ' ' + (target.src || target.href));
      } else {
        probe.errors.push(String(event.message || event.error));
      }
    }, true);
    addEventListener('unhandledrejection', (event) => {
      const reason = event.reason;
      probe.rejections.push(reason && reason.name ? reason.name + ': ' + reason.message : String(reason));
    });
    for (const level of ['error', 'warn']) {
      const original = console[level].bind(console);
      console[level] = (...args) => {
        probe.console.push(level + ': ' + args.map((a) => (a instanceof Error ? a.name + ': ' + a.message : typeof a === 'string' ? a : (() => { try { return JSON.stringify(a); } catch { return String(a); } })())).join(' '));
        original(...args);
      };
    }`);
}

/** { marker, failedLoads, errors, rejections, console, navigations } or null without a probe. */
export function pageProbeReport(session) {
  return session.execute(`
    const p = window.__j7Probe;
    if (!p) return null;
    return { marker: p.marker, failedLoads: p.failedLoads, errors: p.errors, rejections: p.rejections,
             console: p.console, navigations: performance.getEntriesByType('navigation').length };`);
}

// ---------------------------------------------------------------------------------------------
// Files the page uses

const contentTypes = [
  [/\.m?js$/, /javascript/],
  [/\.css$/, /^text\/css/],
  [/\.png$/, /^image\/png/],
  [/\.svg$/, /^image\/svg\+xml/],
  [/\.ico$/, /^image\/(x-icon|vnd\.microsoft\.icon)/],
];

/**
 * Checks every file the document refers to (scripts, style sheets, preloads, icons, pictures):
 * fetched again it comes with status 200, the content type of its name and not the home page
 * in its place; every picture has decoded; every style sheet has rules. Resource timing would
 * be simpler, but WebKit records it for HTTP(S) only, not for the app:// origin.
 * Returns { urls, problems }.
 */
export async function documentResourceProblems(session) {
  await waitFor(
    () => session.execute('return Array.from(document.images).every((img) => img.complete)'),
    { timeout: 20000, what: 'the pictures to load' },
  );
  const result = await session.evaluate(`(async () => {
    const typeRules = [${contentTypes.map(([name, type]) => `[${name}, ${type}]`).join(', ')}];
    const urls = new Set();
    for (const s of document.querySelectorAll('script[src]')) urls.add(s.src);
    for (const l of document.querySelectorAll('link[href]')) {
      if (['stylesheet', 'preload', 'modulepreload', 'icon'].some((rel) => l.relList.contains(rel))) urls.add(l.href);
    }
    for (const img of document.images) if (img.currentSrc || img.src) urls.add(img.currentSrc || img.src);
    const problems = [];
    for (const url of urls) {
      if (!url.startsWith(location.origin + '/')) { problems.push(url + ': not from the application origin'); continue; }
      const response = await fetch(url, { cache: 'no-store' });
      const type = response.headers.get('content-type') || '';
      const body = new Uint8Array(await response.arrayBuffer());
      const head = new TextDecoder().decode(body.slice(0, 64)).trimStart().toLowerCase();
      const path = new URL(url).pathname;
      if (response.status !== 200) problems.push(path + ': status ' + response.status);
      if (body.length === 0) problems.push(path + ': empty');
      const rule = typeRules.find(([name]) => name.test(path));
      if (rule && !rule[1].test(type)) problems.push(path + ': content type ' + type);
      if (!/\\.html?$/.test(path) && (head.startsWith('<!doctype html') || head.startsWith('<html'))) {
        problems.push(path + ': answered with a page');
      }
    }
    for (const img of document.images) {
      if (!(img.naturalWidth > 0)) problems.push((img.currentSrc || img.src) + ': picture did not decode');
    }
    for (const sheet of document.styleSheets) {
      let rules = -1;
      try { rules = sheet.cssRules.length; } catch { rules = -1; }
      if (sheet.href && rules <= 0) problems.push(sheet.href + ': style sheet without rules');
    }
    return { urls: Array.from(urls).map((u) => new URL(u).pathname), problems };
  })()`);
  if (!result.ok) throw new Error(`checking the page's files failed: ${result.error}`);
  return result.value;
}

// ---------------------------------------------------------------------------------------------
// Screenshots

/**
 * Writes a PNG of the page to artifacts/e2e/<name>.png once its pictures are decoded and two
 * more frames were drawn (the engine paints decoded pictures a frame later); returns
 * { path, png (a PNG signature), width, height }.
 */
export async function saveScreenshot(session, name) {
  await session.evaluate(`Promise.all(Array.from(document.images).map((i) => i.decode().catch(() => {})))
    .then(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => r()))))`);
  const png = await session.screenshot();
  mkdirSync(artifactsDir, { recursive: true });
  const path = join(artifactsDir, `${name}.png`);
  writeFileSync(path, png);
  const signature = png.subarray(0, 8).toString('hex');
  // Width and height are the first two fields of the IHDR chunk.
  const width = png.length >= 24 ? png.readUInt32BE(16) : 0;
  const height = png.length >= 24 ? png.readUInt32BE(20) : 0;
  return { path, png: signature === '89504e470d0a1a0a', width, height };
}

/** saveScreenshot, failing the test unless the page came back as a PNG with a size. */
export async function saveCheckedScreenshot(session, name) {
  const shot = await saveScreenshot(session, name);
  assert.ok(shot.png, `${shot.path} is a PNG`);
  assert.ok(shot.width > 0 && shot.height > 0, `${shot.path} has a size`);
  return shot;
}

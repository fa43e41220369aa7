// A small WebDriver client (plain fetch, no npm packages) for the real host driven by
// /usr/bin/WebKitWebDriver. The host is started by the driver with --automation.
import { spawn } from 'node:child_process';
import { createServer } from 'node:net';

import { hostBinary } from './host.mjs';
import { waitFor } from './env.mjs';
import { childrenOf, endProcesses, processesUnder } from './processes.mjs';
import { trace } from './trace.mjs';

const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';

// The engine, painting without its compositor, answers a screenshot only after the page paints
// again, and a page that stands still never does. While a shot is taken, a transparent pixel-sized
// element moves to and fro, which paints nothing but makes the page paint.
const KEEP_PAINTING = `
  const mark = document.createElement('div');
  mark.style.cssText = 'position: fixed; left: 0; top: 0; width: 1px; height: 1px; pointer-events: none';
  document.documentElement.appendChild(mark);
  let step = 0;
  const timer = setInterval(() => { mark.style.left = (step++ % 2) + 'px'; }, 50);
  window.__j7StopPainting = () => { clearInterval(timer); mark.remove(); };`;
const STOP_PAINTING = 'window.__j7StopPainting?.(); delete window.__j7StopPainting;';

function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.unref();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

export class WebDriverError extends Error {
  constructor(status, body) {
    super(`WebDriver ${status}: ${body?.value?.error ?? ''} ${body?.value?.message ?? JSON.stringify(body)}`);
    this.status = status;
    this.error = body?.value?.error;
  }
}

/**
 * How long a command may go unanswered beyond the session's script timeout. The driver answers
 * every command within its own timeouts unless the page's process has stopped (its engine can
 * freeze for good); then the command fails, naming itself, instead of holding the test until its
 * file's time limit with nothing said.
 */
const COMMAND_GRACE_MS = 60000;
// Numbers the commands of all sessions in a trace.
let commandCount = 0;

/** One session of one host process. Make it with startSession(). */
export class Session {
  constructor(driver, base, id) {
    this.driver = driver;
    this.base = base;
    this.id = id;
    this.scriptTimeout = 30000;
  }

  async command(method, path, body) {
    const n = ++commandCount;
    const started = Date.now();
    const bound = Math.max(this.scriptTimeout, 30000) + COMMAND_GRACE_MS;
    trace(`wd#${n} -> ${method} ${path} ${body === undefined ? '' : JSON.stringify(body).slice(0, 160)}`);
    let response;
    try {
      response = await fetch(`${this.base}/session/${this.id}${path}`, {
        method,
        headers: { 'content-type': 'application/json' },
        body: body === undefined ? undefined : JSON.stringify(body),
        signal: AbortSignal.timeout(bound),
      });
    } catch (error) {
      if (error.name !== 'TimeoutError') throw error;
      trace(`wd#${n} no answer within ${bound} ms`);
      throw new Error(`WebDriver ${method} ${path} gave no answer within ${bound / 1000} s: the page's process may have stopped`, { cause: error });
    }
    const json = await response.json().catch(() => ({}));
    trace(`wd#${n} <- ${response.status} ${Date.now() - started} ms ${JSON.stringify(json).slice(0, 160)}`);
    if (!response.ok) throw new WebDriverError(response.status, json);
    return json.value;
  }

  /** Runs a script synchronously in the page; `arguments` holds args. */
  execute(script, ...args) {
    return this.command('POST', '/execute/sync', { script, args });
  }

  /** Runs an async script: its last argument is the callback to call with the result. */
  executeAsync(script, ...args) {
    return this.command('POST', '/execute/async', { script, args });
  }

  /**
   * Awaits the promise an expression gives and returns { ok, value } or { ok: false, error }
   * (the error as a string), e.g. await session.evaluate('hostApi.core.invoke("x")').
   */
  evaluate(expression) {
    return this.executeAsync(
      `const done = arguments[arguments.length - 1];
       Promise.resolve().then(() => (${expression})).then(
         (value) => done({ ok: true, value: value === undefined ? null : value }),
         (error) => done({ ok: false, error: error instanceof Error ? error.message : String(error) }));`,
    );
  }

  title() { return this.command('GET', '/title'); }
  url() { return this.command('GET', '/url'); }
  navigate(url) { return this.command('POST', '/url', { url }); }
  async setTimeouts(timeouts) {
    await this.command('POST', '/timeouts', timeouts);
    if (typeof timeouts.script === 'number') this.scriptTimeout = timeouts.script;
  }

  async findElement(selector, using = 'css selector') {
    const value = await this.command('POST', '/element', { using, value: selector });
    return value[ELEMENT];
  }

  async findElements(selector, using = 'css selector') {
    const value = await this.command('POST', '/elements', { using, value: selector });
    return value.map((v) => v[ELEMENT]);
  }

  /** Runs the next commands in the frame of an <iframe> element; switchToParentFrame() comes back. */
  switchToFrame(elementId) { return this.command('POST', '/frame', { id: { [ELEMENT]: elementId } }); }
  switchToParentFrame() { return this.command('POST', '/frame/parent', {}); }

  click(elementId) { return this.command('POST', `/element/${elementId}/click`, {}); }
  elementText(elementId) { return this.command('GET', `/element/${elementId}/text`); }
  sendKeys(elementId, text) { return this.command('POST', `/element/${elementId}/value`, { text }); }

  /** A PNG of the page as a Buffer. */
  async screenshot() {
    await this.execute(KEEP_PAINTING);
    try {
      return Buffer.from(await this.command('GET', '/screenshot'), 'base64');
    } finally {
      // After a failed shot its own error is the one to see, not a second one from a page gone.
      await this.execute(STOP_PAINTING).catch(() => {});
    }
  }

  /** Waits until the page has finished loading (document.readyState "complete"). */
  waitForLoad(timeout = 30000) {
    return waitFor(() => this.execute('return document.readyState === "complete"'), { timeout, what: 'the page load' });
  }

  /** The process id of the host the driver started. */
  hostPid() {
    return childrenOf(this.driver.child.pid)[0];
  }

  /** Ends the session, waits for the host to quit with it (killing it if it does not), and stops the driver. */
  async close(timeout = 15000) {
    // The host and its web and network processes, which may outlive it by a moment.
    const hosts = processesUnder(childrenOf(this.driver.child.pid));
    try {
      await fetch(`${this.base}/session/${this.id}`, { method: 'DELETE', signal: AbortSignal.timeout(timeout) });
    } catch {
      // The driver may be gone already.
    }
    await endProcesses(hosts, timeout);
    await this.driver.stop();
  }
}

class Driver {
  constructor(child, port) {
    this.child = child;
    this.port = port;
    this.log = '';
    this.exited = new Promise((resolve) => child.on('exit', resolve));
    child.stdout.on('data', (d) => (this.log += d));
    child.stderr.on('data', (d) => (this.log += d));
  }

  async stop() {
    if (this.child.exitCode !== null || this.child.signalCode !== null) return;
    this.child.kill('SIGTERM');
    const timer = setTimeout(() => this.child.kill('SIGKILL'), 5000);
    await this.exited;
    clearTimeout(timer);
  }
}

/**
 * Starts WebKitWebDriver and, through it, the host. env is added to the driver's environment,
 * which the host inherits (use isolatedHome().env). ownSession starts them in a session of their
 * own (setsid), as Playwright starts a browser. Returns a Session whose page has loaded.
 */
export async function startSession({ binary = hostBinary(), args = [], env = {}, timeout = 60000, ownSession = false } = {}) {
  const port = await freePort();
  const child = spawn('/usr/bin/WebKitWebDriver', [`--port=${port}`], {
    env: { ...process.env, ...env },
    stdio: ['ignore', 'pipe', 'pipe'],
    detached: ownSession,
  });
  const driver = new Driver(child, port);
  const base = `http://127.0.0.1:${port}`;
  try {
    await waitFor(async () => (await fetch(`${base}/status`)).ok, { timeout: 20000, what: 'WebKitWebDriver' });
    const response = await fetch(`${base}/session`, {
      method: 'POST',
      headers: { 'content-type': 'application/json' },
      body: JSON.stringify({
        capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary, args: ['--automation', ...args] } } },
      }),
      signal: AbortSignal.timeout(timeout),
    });
    const json = await response.json();
    if (!response.ok) throw new WebDriverError(response.status, json);
    const session = new Session(driver, base, json.value.sessionId);
    await session.setTimeouts({ script: 30000 });
    await session.waitForLoad(timeout);
    return session;
  } catch (error) {
    await driver.stop();
    throw new Error(`${error.message}\ndriver log:\n${driver.log}`, { cause: error });
  }
}

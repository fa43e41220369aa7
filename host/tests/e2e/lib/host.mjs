// Starting the real host binary directly (without WebDriver) and watching it.
import { spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { endProcesses, processTree } from './processes.mjs';

const repoRoot = resolve(fileURLToPath(new URL('../../../../', import.meta.url)));

/** The build folder: J7_BUILD_DIR, else <repo>/build. */
export function buildDir() {
  return process.env.J7_BUILD_DIR || join(repoRoot, 'build');
}

/** The program (or, with name, another executable of the build's app folder). */
export function hostBinary(name = 'korveline-j7') {
  const path = join(buildDir(), 'app', name);
  if (!existsSync(path)) throw new Error(`${path} is missing: build the host first`);
  return path;
}

/**
 * The test build of the program: it also takes the test-only options (--fake-hid and the fake
 * devices' script controls, --page-script, J7_FAULT), which the shipped program refuses.
 */
export function testHostBinary() {
  return hostBinary('korveline-j7-faults');
}

/**
 * Starts the binary. Returns { child, pid, stdout(), stderr(), exited } where exited is a
 * promise of { code, signal } and stdout()/stderr() give everything written so far.
 */
export function startHost({ binary = hostBinary(), args = [], env = {}, cwd } = {}) {
  const child = spawn(binary, args, {
    env: { ...process.env, ...env },
    cwd,
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let out = '';
  let err = '';
  child.stdout.on('data', (d) => (out += d));
  child.stderr.on('data', (d) => (err += d));
  const exited = new Promise((resolveExit) => {
    child.on('exit', (code, signal) => resolveExit({ code, signal }));
  });
  return { child, pid: child.pid, stdout: () => out, stderr: () => err, exited };
}

const PAGE_SCRIPT_LINE = 'page-script: ';

/** What the page script (--page-script) posted, in order: its "page-script: <JSON>" lines of stdout, parsed. */
export function pageScriptPosts(stdout) {
  return stdout.split('\n').filter((line) => line.startsWith(PAGE_SCRIPT_LINE)).map((line) => JSON.parse(line.slice(PAGE_SCRIPT_LINE.length)));
}

/** Waits for the process to end; kills it (and fails) when it outlives the timeout. */
export async function waitForExit(host, timeout = 30000) {
  let timer;
  const late = new Promise((_, reject) => {
    timer = setTimeout(() => {
      host.child.kill('SIGKILL');
      reject(new Error(`the host did not exit within ${timeout} ms; stderr:\n${host.stderr()}`));
    }, timeout);
  });
  try {
    return await Promise.race([host.exited, late]);
  } finally {
    clearTimeout(timer);
  }
}

/** Ends a host started with startHost, politely first. */
export async function stopHost(host, timeout = 5000) {
  if (host.child.exitCode !== null || host.child.signalCode !== null) return;
  // Its web and network processes too: one still starting when the host ends may go on writing
  // into the test's folders for a while.
  const engine = processTree(host.pid).slice(1);
  host.child.kill('SIGTERM');
  const timer = setTimeout(() => host.child.kill('SIGKILL'), timeout);
  await host.exited;
  clearTimeout(timer);
  await endProcesses(engine, timeout);
}

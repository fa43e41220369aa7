// Private folders for one run of the host, so that tests never share a lock, a socket or
// local storage with each other or with the user's own configurator.
import { mkdtempSync, mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

/**
 * Makes XDG_RUNTIME_DIR (mode 0700), XDG_DATA_HOME, XDG_CONFIG_HOME and XDG_CACHE_HOME under one
 * temporary folder. Returns { root, env, cleanup() }; env holds only those variables.
 */
export function isolatedHome(prefix = 'j7-e2e-') {
  const root = mkdtempSync(join(tmpdir(), prefix));
  const env = {
    XDG_RUNTIME_DIR: join(root, 'run'),
    XDG_DATA_HOME: join(root, 'data'),
    XDG_CONFIG_HOME: join(root, 'config'),
    XDG_CACHE_HOME: join(root, 'cache'),
  };
  mkdirSync(env.XDG_RUNTIME_DIR, { mode: 0o700 });
  for (const key of ['XDG_DATA_HOME', 'XDG_CONFIG_HOME', 'XDG_CACHE_HOME']) mkdirSync(env[key]);
  return { root, env, cleanup: () => rmSync(root, { recursive: true, force: true, maxRetries: 20, retryDelay: 250 }) };
}

/** Polls fn until it returns a truthy value (which is returned) or the time is up. */
export async function waitFor(fn, { timeout = 20000, interval = 100, what = 'condition' } = {}) {
  const end = Date.now() + timeout;
  let lastError;
  for (;;) {
    try {
      const value = await fn();
      if (value) return value;
    } catch (error) {
      lastError = error;
    }
    if (Date.now() > end) {
      throw new Error(`timed out after ${timeout} ms waiting for ${what}` + (lastError ? `: ${lastError.message}` : ''));
    }
    await new Promise((resolve) => setTimeout(resolve, interval));
  }
}

/**
 * The environment of a desktop whose fonts draw no Chinese, as on many fresh installs: a
 * fontconfig file under `root` that knows only DejaVu. The page brings its own glyphs; GTK's
 * dialogs would draw Chinese there as empty boxes.
 */
export function withoutChineseFonts(root) {
  const file = join(root, 'fonts-without-chinese.conf');
  writeFileSync(
    file,
    '<?xml version="1.0"?>\n<!DOCTYPE fontconfig SYSTEM "fonts.dtd">\n<fontconfig>\n' +
      `  <dir>/usr/share/fonts/truetype/dejavu</dir>\n  <cachedir>${join(root, 'fontconfig-cache')}</cachedir>\n</fontconfig>\n`,
  );
  return { FONTCONFIG_FILE: file };
}

// The user's stored data (profiles, macros, language) when the disk, the data folder or the
// session misbehaves: a full disk, a read-only or foreign folder, no HOME, signals, and a start
// while the old instance is shutting down. The tests that mount file systems need root.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { chmodSync, chownSync, existsSync, mkdirSync, readdirSync, readFileSync, rmSync, statfsSync, statSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { describe, test } from 'node:test';

import { hostBinary, isolatedHome, startHost, startSession, stopHost, testHostBinary, waitFor, waitForExit, withoutChineseFonts, x11 } from './lib/index.mjs';
import { damagePages, foldJournal, pageCount, readItems, writeStore } from './lib/store.mjs';

const IDENTIFIER = 'com.administrator.KORVELINEJ7QXT';
const isRoot = process.getuid?.() === 0;
const needsRoot = isRoot ? false : 'needs root (mount, chown)';
const SEED = { mouse_profiles: '[{"name":"mine","active":true}]', macro_1: '{"name":"m1"}', language: 'en_US' };

// A page script that first stores `write` (if any), then posts every key it was asked to read.
function pageScript(root, { write = {}, read = Object.keys(SEED) } = {}) {
  const file = join(root, `page-${Date.now()}-${Math.random().toString(36).slice(2)}.js`);
  writeFileSync(file, `
    const write = ${JSON.stringify(write)};
    for (const [key, value] of Object.entries(write)) localStorage.setItem(key, value);
    const read = {};
    for (const key of ${JSON.stringify(read)}) read[key] = localStorage.getItem(key);
    window.__hostChannel('j7test')(read);
  `);
  return file;
}

function postedValue(host) {
  const line = host.stdout().split('\n').find((l) => l.startsWith('page-script: '));
  return line ? JSON.parse(line.slice('page-script: '.length)) : null;
}

// Starts the program with a page script and waits for what it posted.
async function runPage(env, root, options, { extraEnv = {} } = {}) {
  const host = startHost({ binary: testHostBinary(), args: [`--page-script=${pageScript(root, options)}`], env: { ...env, NO_AT_BRIDGE: '1', ...extraEnv } });
  const value = await waitFor(() => postedValue(host), { timeout: 60000, what: 'the page script' }).catch(async (error) => {
    await stopHost(host);
    throw new Error(`${error.message}\nstderr:\n${host.stderr()}`);
  });
  return { host, value };
}

// Runs the page once to store `values`, lets the engine write them, and ends with SIGTERM.
async function seed(env, root, values = SEED) {
  const { host } = await runPage(env, root, { write: values });
  await new Promise((resolve) => setTimeout(resolve, 1000));
  await stopHost(host);
  // The engine's storage process closes the database (and folds its journal in) after the
  // program has ended.
  await waitFor(() => !storeFiles(env).some((f) => f.endsWith('-wal')), { timeout: 5000, what: 'the database to close' }).catch(() => {});
}

async function readStore(env, root, extraEnv) {
  const { host, value } = await runPage(env, root, {}, { extraEnv });
  return { host, value };
}

function dataFolder(env) {
  return join(env.XDG_DATA_HOME, IDENTIFIER);
}

function storeFiles(env) {
  const store = join(dataFolder(env), 'localstorage');
  return existsSync(store) ? readdirSync(store).filter((f) => !f.endsWith('-shm')).sort() : [];
}

// Each store file with its size and content, to see that a run left the store as it was.
function storeSnapshot(env) {
  const store = join(dataFolder(env), 'localstorage');
  return storeFiles(env).map((f) => [f, readFileSync(join(store, f)).toString('base64')]);
}

function sh(command, args) {
  return execFileSync(command, args, { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
}

// The program's window named title. Names are compared as the window manager shows them:
// xdotool's own name search cannot match Chinese in the C locale.
async function noticeDialog(pid, title = 'Your changes cannot be saved') {
  return waitFor(async () => {
    for (const id of await x11.findWindows({ pid })) {
      if ((await x11.windowName(id).catch(() => '')) === title) return id;
    }
    return null;
  }, { timeout: 20000, what: `the dialog "${title}"` });
}

// A private home whose data folder lies on a file system of its own, of `size` (tmpfs).
function homeOnDiskOf(t, size, name) {
  const home = isolatedHome(`${name}-`);
  const mount = home.env.XDG_DATA_HOME;
  sh('mount', ['-t', 'tmpfs', '-o', `size=${size},mode=0755`, name, mount]);
  t.after(() => { try { sh('umount', ['-l', mount]); } catch {} home.cleanup(); });
  return { home, mount };
}

describe('a full disk', () => {
  test('the store is not opened, the user is told, and the data is there once space is free', { skip: needsRoot }, async (t) => {
    const { home, mount } = homeOnDiskOf(t, '24m', 'j7-full');
    await seed(home.env, home.root);
    assert.notDeepEqual(storeFiles(home.env), []);

    // Fill the file system to the last block.
    try { sh('dd', ['if=/dev/zero', `of=${join(mount, 'filler')}`, 'bs=1M']); } catch {}
    // The page goes on storing while the disk is full (the UI stores its language at every start).
    const full = await runPage(home.env, home.root, { write: { language: 'zh_CN', macro_2: 'x'.repeat(200000) }, read: Object.keys(SEED) });
    t.after(() => stopHost(full.host));
    await new Promise((resolve) => setTimeout(resolve, 1000));
    const dialog = await noticeDialog(full.host.pid).catch(() => null);
    await stopHost(full.host);

    rmSync(join(mount, 'filler'));
    const freed = await readStore(home.env, home.root);
    await stopHost(freed.host);
    assert.deepEqual(freed.value, SEED, 'nothing was lost while the disk was full');
    assert.equal(full.value.mouse_profiles, SEED.mouse_profiles, 'the stored values were shown from a copy');
    assert.match(full.host.stderr(), /is full .*KiB free.*freeing space/s);
    assert.ok(dialog, 'a dialog told the user');
  });

  test('a start with little room to spare makes no copy of a large store, so the run\'s changes are kept', { skip: needsRoot }, async (t) => {
    const { home, mount } = homeOnDiskOf(t, '40m', 'j7-room');
    await seed(home.env, home.root);
    // A store of some MiB (long macros) that the last good copy does not hold yet.
    await seed(home.env, home.root, { macro_2: 'a'.repeat(2400000) });
    foldJournal(join(dataFolder(home.env), 'localstorage', 'app_localhost_0.localstorage'));
    // Enough room for the engine to store the run's changes, not for a copy of the store as well.
    const { bavail, bsize } = statfsSync(mount);
    sh('dd', ['if=/dev/zero', `of=${join(mount, 'filler')}`, 'bs=1K', `count=${Math.floor((bavail * bsize - (9 << 20)) / 1024)}`]);
    const later = '[{"name":"later","active":true}]';
    const changed = await runPage(home.env, home.root, { write: { mouse_profiles: later, macro_2: 'b'.repeat(2400000) } });
    await new Promise((resolve) => setTimeout(resolve, 1000));
    await stopHost(changed.host);

    const next = await readStore(home.env, home.root);
    await stopHost(next.host);
    assert.equal(next.value.mouse_profiles, later, 'the change made with little room to spare was stored');
  });

  test('an emptied store is put back from its last good copy', async (t) => {
    const home = isolatedHome('j7-restore-');
    t.after(() => home.cleanup());
    await seed(home.env, home.root);
    // The next start refreshes the copy from the good store.
    const again = await readStore(home.env, home.root);
    await stopHost(again.host);
    const store = join(dataFolder(home.env), 'localstorage');
    // The engine's storage process may outlive the program a moment and tidy its journal away.
    for (const file of readdirSync(store)) rmSync(join(store, file), { force: true });

    const restored = await readStore(home.env, home.root);
    await stopHost(restored.host);
    assert.deepEqual(restored.value, SEED);
    assert.match(restored.host.stderr(), /found emptied or unreadable; its last good copy .* was put back/);
  });
});

describe('a data folder that cannot be written', () => {
  test('on a read-only mount: the old data shows, the user is told how to mend it, nothing is deleted', { skip: needsRoot }, async (t) => {
    const home = isolatedHome('j7-readonly-');
    await seed(home.env, home.root);
    const folder = dataFolder(home.env);
    const before = storeSnapshot(home.env);
    sh('mount', ['--bind', folder, folder]);
    sh('mount', ['-o', 'remount,bind,ro', folder]);
    t.after(() => { try { sh('umount', ['-l', folder]); } catch {} home.cleanup(); });

    const { host, value } = await runPage(home.env, home.root, { write: { language: 'zh_CN' } });
    t.after(() => stopHost(host));
    assert.equal(value.mouse_profiles, SEED.mouse_profiles);
    assert.match(host.stderr(), /mounted read-only.*remount/s);
    await noticeDialog(host.pid);
    await stopHost(host);
    assert.deepEqual(storeSnapshot(home.env), before);
  });

  test('owned by another user (after a run under sudo): refused with its owner and the mend, its files untouched', { skip: needsRoot }, async (t) => {
    const home = isolatedHome('j7-foreign-');
    t.after(() => home.cleanup());
    await seed(home.env, home.root);
    const folder = dataFolder(home.env);
    const database = readdirSync(join(folder, 'localstorage')).find((f) => f.endsWith('.localstorage'));
    const bytes = readFileSync(join(folder, 'localstorage', database));
    chownSync(folder, 65534, 65534);

    const { host, value } = await runPage(home.env, home.root, { write: { language: 'zh_CN' } });
    t.after(() => stopHost(host));
    assert.equal(value.language, 'zh_CN');  // this run's own private store
    assert.match(host.stderr(), /belongs to (nobody|uid 65534), not to root.*sudo chown -R root:/s);
    await noticeDialog(host.pid);
    await stopHost(host);
    assert.deepEqual(readFileSync(join(folder, 'localstorage', database)), bytes);
    assert.equal(statSync(folder).uid, 65534);
  });
});

describe('no HOME', () => {
  test('the data folder is made 0700 in the home of the user database, not in /tmp', { skip: needsRoot }, async (t) => {
    const home = isolatedHome('j7-nohome-');
    let host;
    t.after(async () => { if (host) await stopHost(host); home.cleanup(); });
    const fakeHome = join(home.root, 'home');
    mkdirSync(fakeHome);
    const userHome = sh('getent', ['passwd', '0']).split(':')[5];
    rmSync(join('/tmp', '.local', 'share', IDENTIFIER), { recursive: true, force: true });
    // In a mount namespace of its own, the user database's home is a fresh folder; HOME and
    // the XDG data, config and cache variables are unset.
    const script = pageScript(home.root, { write: { language: 'en_US' }, read: ['language'] });
    host = startHost({
      binary: 'unshare',
      args: ['--mount', '--propagation', 'private', 'sh', '-c',
        'mount --bind "$0" "$1" && exec env -u HOME -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u XDG_CACHE_HOME "$2" "$3"',
        fakeHome, userHome, testHostBinary(), `--page-script=${script}`],
      env: { XDG_RUNTIME_DIR: home.env.XDG_RUNTIME_DIR, NO_AT_BRIDGE: '1' },
    });
    await waitFor(() => postedValue(host), { timeout: 60000, what: 'the page script' });
    const folder = join(fakeHome, '.local', 'share', IDENTIFIER);
    assert.ok(existsSync(folder), host.stderr());
    for (const path of [join(fakeHome, '.local'), join(fakeHome, '.local', 'share'), folder]) {
      assert.equal(statSync(path).mode & 0o777, 0o700, path);
    }
    assert.equal(existsSync(join('/tmp', '.local', 'share', IDENTIFIER)), false);
  });
});

describe('signals', () => {
  for (const signal of ['SIGTERM', 'SIGINT', 'SIGHUP']) {
    test(`${signal} to the program quits as Quit does: exit code 0, no socket left, the last change kept`, async (t) => {
      const home = isolatedHome('j7-signal-');
      t.after(() => home.cleanup());
      const { host } = await runPage(home.env, home.root, { write: { language: 'en_US', mouse_profiles: SEED.mouse_profiles } });
      await new Promise((resolve) => setTimeout(resolve, 300));
      host.child.kill(signal);
      assert.deepEqual(await waitForExit(host), { code: 0, signal: null });
      assert.deepEqual(readdirSync(home.env.XDG_RUNTIME_DIR).filter((f) => f.endsWith('.sock') || f.includes('-apart-')), []);

      const again = await readStore(home.env, home.root);
      await stopHost(again.host);
      assert.equal(again.value.language, 'en_US');
      assert.equal(again.value.mouse_profiles, SEED.mouse_profiles);
      // The restart was an ordinary first instance, not a start that found a stale lock.
      assert.doesNotMatch(again.host.stderr(), /does not answer/);
    });
  }

  test('a start that meets the lock of a program it cannot reach removes its private folder on SIGTERM', async (t) => {
    const home = isolatedHome('j7-apart-');
    t.after(() => home.cleanup());
    // A lock held by a process that never answers.
    const lockFile = join(home.env.XDG_RUNTIME_DIR, `${IDENTIFIER}.lock`);
    // One process that holds the lock and goes when it is killed.
    const holder = startHost({ binary: 'sh', args: ['-c', 'exec 9>"$0" && flock 9 && exec sleep 600', lockFile] });
    t.after(() => stopHost(holder));
    await waitFor(() => existsSync(lockFile), { what: 'the lock' });
    await new Promise((resolve) => setTimeout(resolve, 300));
    const { host } = await runPage(home.env, home.root, {});
    assert.match(host.stderr(), /does not answer/);
    assert.equal(readdirSync(home.env.XDG_RUNTIME_DIR).filter((f) => f.includes('-apart-')).length, 1);
    host.child.kill('SIGTERM');
    assert.deepEqual(await waitForExit(host), { code: 0, signal: null });
    assert.deepEqual(readdirSync(home.env.XDG_RUNTIME_DIR).filter((f) => f.includes('-apart-')), []);
  });
});

describe('a start during the shutdown of the running instance', () => {
  test('is not handed to the ending instance: it ends with a window of its own', async (t) => {
    const home = isolatedHome('j7-shutdown-');
    const hosts = [];
    t.after(async () => { for (const h of hosts) await stopHost(h); home.cleanup(); });
    // The old instance's exit steps take 1.5 s, so the new start surely meets them.
    const { host: old } = await runPage(home.env, home.root, {}, { extraEnv: { J7_FAULT: 'slow-exit' } });
    hosts.push(old);
    await x11.waitForWindow({ pid: old.pid, name: '^KORVELINE J7$' }, { timeout: 30000 });
    old.child.kill('SIGTERM');
    await new Promise((resolve) => setTimeout(resolve, 200));
    const fresh = startHost({ binary: testHostBinary(), env: { ...home.env, NO_AT_BRIDGE: '1' } });
    hosts.push(fresh);
    assert.deepEqual(await waitForExit(old), { code: 0, signal: null });
    const window = await waitFor(async () => {
      for (const id of await x11.findWindows({ pid: fresh.pid, name: '^KORVELINE J7$' })) {
        if ((await x11.windowGeometry(id)).width >= 1000) return id;
      }
      return null;
    }, { timeout: 30000, what: 'the new start\'s window' });
    assert.ok(window);
    assert.equal(fresh.child.exitCode, null, fresh.stderr());
  });
});

// The user's profiles and macros, with a macro long enough to fill many pages of the database.
const USER_DATA = {
  mouse_profiles: '[{"name":"onboardConfig","active":false},{"name":"mine","active":true}]',
  'macro_KORVELINE J7': JSON.stringify([{ name: 'long', list: 'x'.repeat(30000) }]),
  language: 'en_US',
};
const PUT_BACK_TITLE = 'A problem with your stored data';

// Every item the page finds in its local storage, read through WebDriver from the shipped program.
const PAGE_ITEMS = 'return Object.fromEntries(Object.keys(localStorage).map((key) => [key, localStorage.getItem(key)]))';

function database(env) {
  return join(dataFolder(env), 'localstorage', 'app_localhost_0.localstorage');
}

// The long macro list is compared, not printed.
const sameMacros = (items) => items['macro_KORVELINE J7'] === USER_DATA['macro_KORVELINE J7'];

function asideFolders(env, label) {
  return readdirSync(dataFolder(env)).filter((f) => f.startsWith(`localstorage.${label}-`));
}

describe('a store damaged inside', () => {
  const cases = [
    { what: 'header intact, later pages damaged', aside: 'damaged', damage: (db) => damagePages(db, 3, pageCount(db)) },
    { what: 'only the second page damaged', aside: 'damaged', damage: (db) => damagePages(db, 2, 2) },
    // The engine threw the database away during the run and started an empty one, in which the
    // page stored its language again.
    { what: 'emptied by the engine during a run', aside: 'incomplete', damage: (db) => writeStore(db, { language: 'en_US' }) },
    // The engine can make no store there, and drops every write without a word.
    { what: 'a file where the store folder was', aside: 'damaged', damage: (db) => { rmSync(dirname(db), { recursive: true }); writeFileSync(dirname(db), 'x'); } },
  ];
  for (const { what, aside, damage } of cases) {
    test(`${what}: the profiles and macros are there at both starts after it`, async (t) => {
      const home = isolatedHome('j7-damaged-');
      t.after(() => home.cleanup());
      await seed(home.env, home.root, USER_DATA);
      // The start that finds the store good and keeps its copy.
      const kept = await runPage(home.env, home.root, { read: Object.keys(USER_DATA) });
      await stopHost(kept.host);
      assert.deepEqual(kept.value, USER_DATA);
      const db = database(home.env);
      await waitFor(() => !existsSync(`${db}-wal`), { timeout: 10000, what: 'the engine to close the database' }).catch(() => {});
      foldJournal(db);
      assert.ok(pageCount(db) >= 5, `${pageCount(db)} pages`);
      damage(db);

      for (const start of ['first', 'second']) {
        const session = await startSession({ binary: hostBinary(), env: { ...home.env, NO_AT_BRIDGE: '1' } });
        let items, dialog;
        try {
          items = await session.execute(PAGE_ITEMS);
          if (start === 'first') dialog = await noticeDialog(session.hostPid(), PUT_BACK_TITLE).catch(() => null);
        } finally {
          await session.close();
        }
        assert.equal(items.mouse_profiles, USER_DATA.mouse_profiles, `${start} start`);
        assert.ok(sameMacros(items), `${start} start: the macros are ${JSON.stringify(items['macro_KORVELINE J7'])?.slice(0, 80)}`);
        if (start === 'first') {
          assert.match(session.driver.log, /data folder: the local storage in .* was found (damaged|emptied).*its last good copy .* was put back/);
          assert.ok(dialog, 'a dialog told the user');
        } else {
          assert.doesNotMatch(session.driver.log, /data folder:/);
        }
      }
      // What was found is kept aside for the user, and the last good copy still holds the data.
      assert.equal(asideFolders(home.env, aside).length, 1);
      const lastGood = readItems(join(dataFolder(home.env), 'localstorage.last-good', 'app_localhost_0.localstorage'));
      assert.equal(lastGood.mouse_profiles, USER_DATA.mouse_profiles);
      assert.ok(sameMacros(lastGood), 'the last good copy holds the macros');
    });
  }
});

describe('the data folder warnings speak the user\'s language', () => {
  // A store that is not a database; the last good copy (when there is one) holds the page's language.
  const cases = [
    { stored: 'zh_CN', lang: 'C', title: '您保存的数据出了问题' },
    { stored: 'en_US', lang: 'zh_CN.UTF-8', title: PUT_BACK_TITLE },
    { stored: null, lang: 'zh_CN.UTF-8', title: '您保存的数据出了问题' },
    { stored: null, lang: 'C', title: PUT_BACK_TITLE },
    // GTK draws the dialog with the desktop's fonts: without a Chinese one, Chinese would be boxes.
    { stored: 'zh_CN', lang: 'zh_CN.UTF-8', title: PUT_BACK_TITLE, noChineseFont: true },
  ];
  for (const { stored, lang, title, noChineseFont } of cases) {
    const desktop = noChineseFont ? ', no Chinese font' : '';
    test(`${stored ? `stored ${stored}` : 'nothing stored'}, LANG=${lang}${desktop}: the dialog says "${title}"`, async (t) => {
      const home = isolatedHome('j7-notice-language-');
      let host;
      t.after(async () => { if (host) await stopHost(host); home.cleanup(); });
      const folder = dataFolder(home.env);
      mkdirSync(join(folder, 'localstorage'), { recursive: true, mode: 0o700 });
      writeFileSync(database(home.env), 'not a database');
      if (stored) writeStore(join(folder, 'localstorage.last-good', 'app_localhost_0.localstorage'), { language: stored });

      const fonts = noChineseFont ? withoutChineseFonts(home.root) : {};
      host = startHost({ binary: hostBinary(), env: { ...home.env, ...fonts, NO_AT_BRIDGE: '1', LANG: lang, LC_ALL: '', LC_MESSAGES: '' } });
      const dialog = await noticeDialog(host.pid, title).catch(async (error) => {
        throw new Error(`${error.message}; windows: ${await Promise.all((await x11.findWindows({ pid: host.pid })).map(x11.windowName))}\nstderr:\n${host.stderr()}`);
      });
      assert.ok(dialog);
      // Standard error stays English, for logs.
      assert.match(host.stderr(), /data folder: the local storage in .* was found damaged/);
    });
  }
});

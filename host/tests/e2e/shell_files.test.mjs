// Files the page may touch: an Open pick may be read but not written, a Save pick may be
// written, a failed write leaves the old content, and the save dialog starts in Documents.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdirSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { after, before, describe, test } from 'node:test';

import { isolatedHome, startSession, waitFor, x11 } from './lib/index.mjs';
import { removeHome } from './tray_desktop.mjs';

const run = promisify(execFile);

// The host process gets a file-size limit, so that a write of more than 1 MiB fails halfway, as
// a full disk would make it fail. Only the host: its web process, started before, keeps none
// (it passes large messages through shared memory that the limit would refuse).
const SIZE_LIMIT = 1024 * 1024;

let home;
let session;
let documents;
let work;

before(async () => {
  home = isolatedHome('j7-files-');
  documents = join(home.root, 'Documents');
  work = join(home.root, 'work');
  mkdirSync(documents);
  mkdirSync(work);
  writeFileSync(join(home.env.XDG_CONFIG_HOME, 'user-dirs.dirs'), `XDG_DOCUMENTS_DIR="${documents}"\n`);
  session = await startSession({ env: { ...home.env, HOME: home.root } });
  await run('prlimit', [`--pid=${session.hostPid()}`, `--fsize=${SIZE_LIMIT}`]);
});

after(async () => {
  await session?.close();
  if (home) removeHome(home);
});

/** Starts a dialog call in the page; returns a function that awaits its answer. */
async function startDialog(kind, options) {
  await session.execute(`window.__dialogAnswer = undefined;
    hostApi.dialog.${kind}(${JSON.stringify(options)})
      .then((v) => { window.__dialogAnswer = { ok: true, value: v }; },
            (e) => { window.__dialogAnswer = { ok: false, error: String(e) }; });`);
  const title = kind === 'save' ? '^Save File$' : '^Open File$';
  const dialog = await x11.waitForWindow({ pid: session.hostPid(), name: title, onlyVisible: true });
  await x11.activateWindow(dialog);
  return {
    dialog,
    answer: () => waitFor(() => session.execute('return window.__dialogAnswer'), { what: `the ${kind} dialog's answer` }),
  };
}

const typeText = (text) => run('xdotool', ['type', '--delay', '30', text]);
const writeText = (path, data) => session.evaluate(`hostApi.fs.writeTextFile(${JSON.stringify(path)}, ${data})`);
const dialogsGone = () => waitFor(async () => (await x11.findWindows({ pid: session.hostPid(), name: '^(Save|Open) File$', onlyVisible: true })).length === 0,
  { what: 'the dialog to close' });

describe('files picked in dialogs', () => {
  test('a save pick may be written; a failed write keeps the old content and reports the error', async () => {
    const target = join(work, 'profile.json');
    const { dialog, answer } = await startDialog('save', { defaultPath: target, filters: [{ name: 'JSON 文件', extensions: ['json'] }] });
    await x11.sendKey(dialog, 'Return');
    assert.deepEqual(await answer(), { ok: true, value: target });
    await dialogsGone();

    assert.deepEqual(await writeText(target, JSON.stringify('{"v": 1}')), { ok: true, value: null });
    assert.equal(readFileSync(target, 'utf8'), '{"v": 1}');

    // More than the file-size limit: the write fails halfway.
    const failed = await writeText(target, `'x'.repeat(${2 * 1024 * 1024})`);
    assert.equal(failed.ok, false);
    assert.match(failed.error, /failed to write/);
    assert.equal(readFileSync(target, 'utf8'), '{"v": 1}');
    assert.deepEqual(readdirSync(work), ['profile.json'], 'no temporary file is left');
  });

  test('an open pick may be read but not written', async () => {
    const source = join(work, 'import.json');
    writeFileSync(source, '{"imported": true}');
    const { dialog, answer } = await startDialog('open', { defaultPath: work, filters: [{ name: 'JSON 文件', extensions: ['json'] }] });
    // A path that starts with "/" opens the location entry; a plain name would start GTK's search.
    await typeText(source);
    await x11.sendKey(dialog, 'Return');
    assert.deepEqual(await answer(), { ok: true, value: source });
    await dialogsGone();

    const read = await session.evaluate(`hostApi.fs.readFile(${JSON.stringify(source)}).then((b) => new TextDecoder().decode(b))`);
    assert.deepEqual(read, { ok: true, value: '{"imported": true}' });
    const refused = await writeText(source, JSON.stringify('overwritten'));
    assert.equal(refused.ok, false);
    assert.match(refused.error, /forbidden path/);
    assert.equal(readFileSync(source, 'utf8'), '{"imported": true}');
  });

  test('the save dialog opens in Documents and a typed name gets ".json"', async () => {
    const { dialog, answer } = await startDialog('save', { defaultPath: 'profile.json', filters: [{ name: 'JSON 文件', extensions: ['json'] }] });
    // The suggested name is selected in the name field: typing replaces it.
    await typeText('mine');
    await x11.sendKey(dialog, 'Return');
    assert.deepEqual(await answer(), { ok: true, value: join(documents, 'mine.json') });
    await dialogsGone();
    assert.deepEqual(await writeText(join(documents, 'mine.json'), JSON.stringify('{}')), { ok: true, value: null });
    assert.equal(readFileSync(join(documents, 'mine.json'), 'utf8'), '{}');
  });
});

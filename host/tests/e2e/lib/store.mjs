// The engine's local-storage databases, handled from outside the program with Debian's python3 and its sqlite3
// (Node 20 has no SQLite of its own): folding a journal in, writing a store as the engine makes
// it, and damaging its pages as a torn write or a bad sector does.
import { execFileSync } from 'node:child_process';
import { statSync } from 'node:fs';

export const PAGE_BYTES = 4096;  // the engine's page size

function python(code, ...args) {
  return execFileSync('/usr/bin/python3', ['-c', code, ...args.map(String)], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
}

/** Folds the database's journal (-wal) into its file, so that its pages are all in the file. */
export function foldJournal(database) {
  python(`
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
db.execute('PRAGMA wal_checkpoint(TRUNCATE)')
db.close()
`, database);
}

/** A fresh database as the engine makes it, holding items ({key: text}); values in UTF-16. */
export function writeStore(database, items) {
  python(`
import json, os, sqlite3, sys
path = sys.argv[1]
os.makedirs(os.path.dirname(path), exist_ok=True)
for suffix in ('', '-wal', '-shm'):
    if os.path.exists(path + suffix): os.remove(path + suffix)
db = sqlite3.connect(path)
db.execute('PRAGMA journal_mode = WAL')
db.execute('CREATE TABLE ItemTable (key TEXT UNIQUE ON CONFLICT REPLACE, value BLOB NOT NULL ON CONFLICT FAIL)')
for key, value in json.loads(sys.argv[2]).items():
    db.execute('INSERT INTO ItemTable VALUES (?, ?)', (key, value.encode('utf-16-le')))
db.commit()
db.close()
`, database, JSON.stringify(items));
}

/** The items of a database ({key: text}), read from it with the journal beside it. */
export function readItems(database) {
  return JSON.parse(python(`
import json, sqlite3, sys
db = sqlite3.connect('file:' + sys.argv[1] + '?mode=ro', uri=True)
print(json.dumps({k: v.decode('utf-16-le') for k, v in db.execute('SELECT key, value FROM ItemTable')}))
`, database));
}

export const pageCount = (database) => Math.floor(statSync(database).size / PAGE_BYTES);

/** Overwrites pages first..last (counted from 1; page 1 holds the header) with garbage. */
export function damagePages(database, first, last) {
  python(`
import sys
path, first, last, size = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
with open(path, 'r+b') as f:
    for page in range(first, last + 1):
        f.seek((page - 1) * size)
        f.write(bytes((page * 131 + i * 29) & 0xff for i in range(size)))
`, database, first, last, PAGE_BYTES);
}

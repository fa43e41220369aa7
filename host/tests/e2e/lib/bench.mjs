// Helpers of the benches (bench/): the UI's export over loopback HTTP for Chromium, and the
// kernel's per-thread CPU counters of process trees.
import { createReadStream, existsSync, readFileSync, readdirSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { extname, join, normalize } from 'node:path';

/** Serves the static export in dir on a free loopback port; resolves to the listening server. */
export function serveExport(dir) {
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.svg': 'image/svg+xml',
    '.png': 'image/png', '.txt': 'text/plain', '.json': 'application/json', '.ico': 'image/x-icon', '.woff2': 'font/woff2' };
  const server = createServer((req, res) => {
    const path = normalize(decodeURIComponent(new URL(req.url, 'http://x').pathname)).replace(/^(\.\.[/\\])+/, '');
    let file = join(dir, path);
    if (existsSync(file) && statSync(file).isDirectory()) file = join(file, 'index.html');
    if (!existsSync(file) && existsSync(`${file}.html`)) file = `${file}.html`;
    if (!existsSync(file)) file = join(dir, 'index.html');
    res.writeHead(200, { 'content-type': types[extname(file)] || 'application/octet-stream' });
    createReadStream(file).pipe(res);
  });
  return new Promise((r) => server.listen(0, '127.0.0.1', () => r(server)));
}

/**
 * CPU and run-queue wait (ns) per "process: thread kind" of the processes pids, thread numbers
 * folded together: Map of key to { cpu, wait, threads (a Set of pid/tid) }.
 */
export function threadCounters(pids) {
  const counters = new Map();
  for (const pid of pids.map(String)) {
    let processName;
    let tasks;
    try {
      processName = readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
      tasks = readdirSync(`/proc/${pid}/task`);
    } catch {
      continue;
    }
    for (const tid of tasks) {
      try {
        const [cpu, wait] = readFileSync(`/proc/${pid}/task/${tid}/schedstat`, 'utf8').split(' ').map(Number);
        const thread = tid === pid ? 'main' : readFileSync(`/proc/${pid}/task/${tid}/comm`, 'utf8').trim().replace(/[-:]?\d+$/, '');
        const key = `${processName}: ${thread}`;
        const sum = counters.get(key) ?? { cpu: 0, wait: 0, threads: new Set() };
        sum.cpu += cpu;
        sum.wait += wait;
        sum.threads.add(`${pid}/${tid}`);
        counters.set(key, sum);
      } catch {
        // the thread ended meanwhile
      }
    }
  }
  return counters;
}

/** What the threads of pids did since `before` (threadCounters): key to { cpu, wait, threads (a count) }. */
export function threadCountersSince(before, pids) {
  const since = new Map();
  for (const [key, after] of threadCounters(pids)) {
    const start = before.get(key) ?? { cpu: 0, wait: 0 };
    since.set(key, { cpu: after.cpu - start.cpu, wait: after.wait - start.wait, threads: after.threads.size });
  }
  return since;
}

// Process trees as /proc shows them: the ones a bench counts, and the processes a host leaves
// behind (its web and network processes may outlive it by a moment, and one still writing into a
// test's private folders keeps that folder from being removed).
import { readFileSync, readdirSync } from 'node:fs';

import { waitFor } from './env.mjs';

// Every process now, as pid to parent pid: one pass over /proc.
function parents() {
  const parentOf = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      parentOf.set(Number(entry), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch {
      // Gone meanwhile.
    }
  }
  return parentOf;
}

/** Processes whose parent is pid. */
export function childrenOf(pid) {
  return [...parents()].filter(([, parent]) => parent === pid).map(([child]) => child);
}

/** The roots and every process below them, as they are now, each once, the roots first. */
export function processesUnder(roots) {
  const children = new Map();
  for (const [pid, parent] of parents()) {
    if (!children.has(parent)) children.set(parent, []);
    children.get(parent).push(pid);
  }
  const found = new Set(roots.map(Number));
  // A Set's iteration also visits what is added to it meanwhile.
  for (const pid of found) for (const child of children.get(pid) ?? []) found.add(child);
  return [...found];
}

/** pid and every process below it, as they are now. */
export function processTree(pid) {
  return processesUnder([pid]);
}

export function alive(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    return stat.slice(stat.lastIndexOf(')') + 2)[0] !== 'Z';
  } catch {
    return false;
  }
}

/** Waits for every one of pids to end; kills those still there after the timeout. */
export async function endProcesses(pids, timeout) {
  try {
    await waitFor(() => pids.every((pid) => !alive(pid)), { timeout, what: 'the processes to end' });
  } catch {
    for (const pid of pids) {
      try {
        process.kill(pid, 'SIGKILL');
      } catch {
        // Already gone.
      }
    }
  }
}

// The processes a host leaves behind: its web and network processes may outlive it by a moment,
// and one still writing into a test's private folders keeps that folder from being removed.
import { readFileSync, readdirSync } from 'node:fs';

import { waitFor } from './env.mjs';

/** Processes whose parent is pid. */
export function childrenOf(pid) {
  const found = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (ppid === pid) found.push(Number(entry));
    } catch {
      // Gone meanwhile.
    }
  }
  return found;
}

/** pid and every process below it, as they are now. */
export function processTree(pid) {
  const tree = [pid];
  for (let i = 0; i < tree.length; i++) tree.push(...childrenOf(tree[i]));
  return tree;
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

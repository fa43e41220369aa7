// A trace of a test run for finding where a rare hang stands: with J7_TRACE_FILE set, each line
// goes there at once with its time (WebDriver commands and answers, the emulated mouse's update
// reports, the steps of the update test). Without it, nothing is written.
import { openSync, writeSync } from 'node:fs';

const file = process.env.J7_TRACE_FILE;
// Opened at load: later, the simulator's page script has given Object.prototype a `hid` getter,
// which breaks the option objects of fs calls that copy their defaults.
const fd = file ? openSync(file, 'a') : -1;
const t0 = Date.now();

export function trace(line) {
  if (fd < 0) return;
  writeSync(fd, `${new Date().toISOString()} +${((Date.now() - t0) / 1000).toFixed(3)} ${line}\n`);
}

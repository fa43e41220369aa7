// A private X desktop of a test's own (scripts/test-desktop.sh), for a screen size other than
// the test desktop's 1920 x 1080.
import { execFile } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

const run = promisify(execFile);
const script = fileURLToPath(new URL('../../../../scripts/test-desktop.sh', import.meta.url));

/** Starts Xvfb (size "1366x768"), openbox and trayer: { display, stop() }. */
export async function startDesktop({ size }) {
  const { stdout } = await run(script, ['start', '--size', size]);
  const value = (name) => new RegExp(`${name}='?([^;']*)'?;?`).exec(stdout)[1];
  const env = { J7_DESKTOP_PIDS: value('J7_DESKTOP_PIDS'), J7_DESKTOP_LOGS: value('J7_DESKTOP_LOGS') };
  return {
    display: value('DISPLAY'),
    stop: () => run(script, ['stop'], { env: { ...process.env, ...env } }),
  };
}

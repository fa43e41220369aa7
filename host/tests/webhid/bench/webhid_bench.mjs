// WebHID figures of the real host with the scripted fake mouse (--fake-hid): the round trip of a
// 64-byte output report and its 64-byte answer as the page sees it, and how many input reports
// per second reach the page from a 1,000 Hz stream, with a check that none is lost.
import { fileURLToPath } from 'node:url';

import { acceptChooser } from '../../e2e/lib/chooser.mjs';
import { isolatedHome, startSession, testHostBinary, waitFor } from '../../e2e/lib/index.mjs';

const fakeScript = fileURLToPath(new URL('../fixtures/j7-fake.json', import.meta.url));
const ROUND_TRIPS = 1000;
const GROUP = 20;
const STREAM_HZ = 1000;
const STREAM_COUNT = 5000;

const home = isolatedHome('j7-webhid-bench-');
const session = await startSession({ binary: testHostBinary(), args: [`--fake-hid=${fakeScript}`], env: home.env });
try {
  await session.navigate('app://localhost/logo.png');
  await session.waitForLoad();
  await session.setTimeouts({ script: 120000 });

  // Grant the configuration interface through the chooser (a click gives the user gesture).
  await session.execute(
    `const b = document.createElement('button');
     b.id = 'grant';
     b.style.cssText = 'position:fixed;left:0;top:0;width:100px;height:40px';
     document.body.appendChild(b);
     b.onclick = () => navigator.hid.requestDevice({ filters: [{ usagePage: 0xff01, usage: 0x10 }] })
       .then((list) => { window.__dev = list[0]; });`);
  await session.click(await session.findElement('#grant'));
  await acceptChooser();
  await waitFor(() => session.execute('return !!window.__dev'), { what: 'the granted device' });

  const trips = await session.evaluate(
    `(async () => {
       const d = window.__dev;
       await d.open();
       let answer = null;
       d.addEventListener('inputreport', (e) => { if (answer) { const a = answer; answer = null; a(e); } });
       const frame = new Uint8Array(63);
       frame.fill(0xa5);
       frame[0] = 0x02;  // the fake echoes everything that does not start with 0x01
       // The page clock ticks in whole milliseconds here, so single trips are timed in groups.
       const groups = [];
       const start = performance.now();
       for (let g = 0; g < ${ROUND_TRIPS / GROUP}; g++) {
         const t0 = performance.now();
         for (let i = 0; i < ${GROUP}; i++) {
           const got = new Promise((resolve) => { answer = resolve; });
           await d.sendReport(0xf0, frame);
           const e = await got;
           if (e.reportId !== 0xf0 || e.data.byteLength !== 63) throw new Error('wrong answer');
         }
         groups.push((performance.now() - t0) / ${GROUP});
       }
       const total = performance.now() - start;
       groups.sort((a, b) => a - b);
       return { median: groups[groups.length >> 1], worst: groups[groups.length - 1],
                mean: total / ${ROUND_TRIPS} };
     })()`);
  if (!trips.ok) throw new Error(trips.error);

  // Where the time goes: the same page-to-host-and-back crossings without any HID work.
  //  - a command the host refuses at once on its main thread: one message and its reply;
  //  - a page script run from the host (how input reports reach the page) is the other half.
  const floor = await session.evaluate(
    `(async () => {
       const n = ${ROUND_TRIPS};
       const t0 = performance.now();
       for (let i = 0; i < n; i++) await hostApi.core.invoke('plugin:window|close', {}).catch(() => {});
       const refused = (performance.now() - t0) / n;
       const t1 = performance.now();
       for (let i = 0; i < n; i++) await window.webkit.messageHandlers.j7hid.postMessage({ op: 'no-such-op' }).catch(() => {});
       const extension = (performance.now() - t1) / n;
       return { refused, extension };
     })()`);
  if (!floor.ok) throw new Error(floor.error);

  const stream = await session.evaluate(
    `(async () => {
       const d = window.__dev;
       let count = 0, next = 0, gaps = 0, first = 0, last = 0;
       const done = new Promise((resolve) => {
         d.addEventListener('inputreport', (e) => {
           const seq = e.data.getUint32(0, true);
           if (seq !== next) gaps++;
           next = seq + 1;
           const now = performance.now();
           if (count === 0) first = now;
           last = now;
           if (++count === ${STREAM_COUNT}) resolve();
         });
       });
       await window.__j7FakeHid.script({ action: 'stream', path: 'fake:j7-config', reportId: 0xf0,
         size: 63, count: ${STREAM_COUNT}, hz: ${STREAM_HZ} });
       const timeout = new Promise((resolve) => setTimeout(resolve, ${STREAM_COUNT / STREAM_HZ * 1000 + 15000}));
       await Promise.race([done, timeout]);
       return { count, gaps, seconds: (last - first) / 1000 };
     })()`);
  if (!stream.ok) throw new Error(stream.error);

  const ms = (v) => `${v.toFixed(3)} ms`;
  console.log(`webhid round trip, 64-byte report and 64-byte answer, page to fake device and back (${ROUND_TRIPS}):`);
  console.log(`  median ${ms(trips.value.median)} (of ${ROUND_TRIPS / GROUP} groups of ${GROUP}; slowest group ${ms(trips.value.worst)}), mean ${ms(trips.value.mean)}`);
  console.log(`  floor: a command the host refuses at once ${ms(floor.value.refused)} per round trip; ` +
    `an unknown WebHID request ${ms(floor.value.extension)} (page to host and back, no HID work)`);
  const { count, gaps, seconds } = stream.value;
  const rate = seconds > 0 ? (count - 1) / seconds : 0;
  console.log(`webhid input reports delivered to the page from a ${STREAM_HZ} Hz stream:`);
  console.log(`  ${count} of ${STREAM_COUNT} delivered, ${STREAM_COUNT - count} lost, ${gaps} out of order, ${rate.toFixed(0)} reports/s`);
} finally {
  await session.close();
  // The web process may still be writing its caches for a moment after the session ended.
  for (let attempt = 0; attempt < 20; attempt++) {
    try {
      home.cleanup();
      break;
    } catch {
      await new Promise((resolve) => setTimeout(resolve, 250));
    }
  }
}

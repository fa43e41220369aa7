// A short soak of the real host under ASan + UBSan (build-asan): the sanitized program carries a
// mix of device commands through the page, against the simulated mouse (--simulate) and through
// the host's own WebHID layer to a scripted fake mouse (--fake-hid). Every command must be
// answered, and the program must end without a sanitizer report or a leak.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { runSoak, soakSummary } from '../e2e/lib/soak.mjs';

for (const { mode, commands } of [
  { mode: 'simulate', commands: 500 },
  { mode: 'fake-hid', commands: 300 },
]) {
  test(`${commands} device commands through the page of the sanitized host (${mode})`, async (t) => {
    const result = await runSoak({ commands, mode });
    const summary = soakSummary(result);
    t.diagnostic(summary);
    assert.equal(result.answered, commands, `every command answered:\n${summary}`);
    assert.equal(result.lost, 0);
    assert.equal(result.exitCode, 0, `the program ended cleanly:\n${result.hostOutput.slice(-4000)}`);
    assert.ok(result.leakCheckRan, `LeakSanitizer checked the program at exit:\n${result.sanitizerLog}`);
    assert.equal(result.reports, 0, `no sanitizer report:\n${result.sanitizerLog}`);
    assert.equal(result.leaks, 0, `no leak:\n${result.sanitizerLog}`);
  });
}

import { defineConfig } from 'vitest/config';

// Page tests: the built static export in Debian's Chromium, driven by playwright-core.
export default defineConfig({
  test: {
    include: ['e2e/**/*.test.ts'],
    environment: 'node',
    globalSetup: ['e2e/lib/globalSetup.ts'],
    // A bound for a test that hangs; every wait inside has its own. Some tests load several
    // pages, which on two loaded cores takes most of a minute.
    testTimeout: 120_000,
    // Waiting on the page: generous, for a loaded machine.
    expect: { poll: { timeout: 20_000, interval: 50 } },
    hookTimeout: 120_000,
    // Each file starts its own browser; two at a time stays kind to a loaded machine.
    maxWorkers: 2,
    passWithNoTests: true,
  },
});

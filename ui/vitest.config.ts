import { defineConfig } from 'vitest/config';

// Unit tests: the device library, the simulated mouse, the language hook and the tables.
export default defineConfig({
  test: {
    include: [
      'test/**/*.test.ts',
      'device/**/*.test.ts',
      'sim/**/*.test.ts',
      'i18n/**/*.test.ts',
      'locales/**/*.test.ts',
    ],
    environment: 'happy-dom',
  },
});

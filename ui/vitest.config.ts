import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vitest/config';

// Unit tests: the device library, the simulated mouse, the language hook, the tables and the screens' logic.
export default defineConfig({
  // The same "@/" root as tsconfig's paths, for modules of the screens.
  resolve: { alias: { '@': fileURLToPath(new URL('.', import.meta.url)) } },
  test: {
    include: [
      'test/**/*.test.ts',
      'device/**/*.test.ts',
      'sim/**/*.test.ts',
      'i18n/**/*.test.ts',
      'locales/**/*.test.ts',
      'app/**/*.test.ts',
    ],
    environment: 'happy-dom',
  },
});

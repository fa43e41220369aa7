import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vite';

// Bundles the simulated mouse into one page script, public/sim/webhid-sim.js, which
// Playwright and the host's simulate option load before the app.
const here = (path: string) => fileURLToPath(new URL(path, import.meta.url));

export default defineConfig({
  root: here('.'),
  publicDir: false,
  logLevel: 'warn',
  build: {
    outDir: here('../public/sim'),
    emptyOutDir: true,
    target: 'es2020',
    minify: false,
    sourcemap: false,
    lib: {
      entry: here('./browser.ts'),
      formats: ['iife'],
      name: 'J7SimBundle',
      fileName: () => 'webhid-sim.js',
    },
  },
});

import { existsSync } from 'node:fs';
import path from 'node:path';
import { chromiumPath } from './browser';
import { exportDir } from './staticServer';

/** The page tests run against the built export and Debian's Chromium; say clearly when either is missing. */
export default function setup(): void {
  if (!existsSync(path.join(exportDir, 'index.html'))) {
    throw new Error(`No static export in ${exportDir}: run "npm run build" in ui/ first (./dev test does).`);
  }
  if (!existsSync(chromiumPath)) {
    throw new Error(`Chromium not found at ${chromiumPath}: install the Debian package "chromium".`);
  }
}

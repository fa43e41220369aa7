import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { exportDir, resolveExportPath, startStaticServer, type StaticServer } from './staticServer';

describe('resolveExportPath', () => {
  it.each([
    ['/', 'index.html'],
    ['/index.html', 'index.html'],
    ['/detail', 'detail.html'],
    ['/detail/', 'detail.html'],
    ['/index.txt', 'index.txt'],
    ['/svgs/arrow%2Dleft.svg', 'svgs/arrow-left.svg'],
    ['/no/such/route', 'index.html'],
  ])('%s is answered by %s', async (request, file) => {
    expect(await resolveExportPath(exportDir, request)).toBe(path.join(exportDir, file));
  });

  // A path that climbs out of the export never reaches the file next to it (ui/package.json).
  it.each(['/_next/static/chunks/missing.js', '/missing.png', '/%E0%A4%A', '/../package.json', '/%2e%2e/package.json', '/..%2fpackage.json'])(
    '%s is not found',
    async (request) => {
      expect(await resolveExportPath(exportDir, request)).toBeNull();
    },
  );
});

describe('startStaticServer', () => {
  let server: StaticServer;
  beforeAll(async () => {
    server = await startStaticServer();
  });
  afterAll(() => server.close());

  it.each([
    ['/', 'text/html; charset=utf-8'],
    ['/detail?productName=USB%20DONGLE', 'text/html; charset=utf-8'],
    ['/index.txt?_rsc=1', 'text/plain; charset=utf-8'],
    ['/favicon.ico', 'image/vnd.microsoft.icon'],
    ['/logo.png', 'image/png'],
    ['/svgs/mode_usb.svg', 'image/svg+xml'],
  ])('%s goes out as %s', async (request, type) => {
    const response = await fetch(server.origin + request);
    expect(response.status).toBe(200);
    expect(response.headers.get('content-type')).toBe(type);
  });

  it('answers HEAD without a body', async () => {
    const response = await fetch(server.origin + '/detail', { method: 'HEAD' });
    expect(response.status).toBe(200);
    expect(await response.text()).toBe('');
  });
});

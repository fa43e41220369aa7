#!/usr/bin/env node
// A loopback firmware download server for tests and for trying the update with --simulate:
// it answers the two image paths of the other-settings tab with made-up images ("POT\0",
// the length field, a pseudo-random body) and sends the CORS headers a page of
// app://localhost needs. Run: node scripts/firmware-server.mjs [port]   (default 8765)
import { createServer } from 'node:http';
import { pathToFileURL } from 'node:url';

import { makeTestImage } from './firmware-image.mjs';

export const IMAGE_PATHS = {
  '/f0a91/firmware/QB417_3074d_paw3311_ota_v3.1.2_01080908_mouse_J7-n.fot': 114176,
  '/f0a91/firmware/QB417_3074d_s205_ota_v3.1.2_01080911_mouse_J7-n.fot': 111616,
};

/**
 * Starts the server on 127.0.0.1. `mode` can be changed while it runs: "image" (the images),
 * "html" (every path answered with a web page and status 200, as an asset table or a careless
 * server does), "missing" (404). Resolves to { origin, requests, close(), mode }.
 */
export function startFirmwareServer({ port = 0, mode = 'image' } = {}) {
  const state = { mode, requests: [] };
  const server = createServer((req, res) => {
    const path = new URL(req.url, 'http://localhost').pathname;
    state.requests.push(path);
    const cors = { 'Access-Control-Allow-Origin': '*', 'Cache-Control': 'no-store' };
    if (req.method === 'OPTIONS') {
      res.writeHead(204, { ...cors, 'Access-Control-Allow-Methods': 'GET', 'Access-Control-Max-Age': '60' });
      res.end();
      return;
    }
    const size = IMAGE_PATHS[path];
    if (state.mode === 'html') {
      res.writeHead(200, { ...cors, 'Content-Type': 'text/html' });
      res.end('<!DOCTYPE html><html><head><title>KORVELINE J7</title></head><body></body></html>');
    } else if (state.mode === 'missing' || size === undefined) {
      res.writeHead(404, { ...cors, 'Content-Type': 'text/plain' });
      res.end('not found');
    } else {
      const image = makeTestImage(size);
      res.writeHead(200, { ...cors, 'Content-Type': 'application/octet-stream', 'Content-Length': image.length });
      res.end(Buffer.from(image.buffer));
    }
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => {
      const { port: bound } = server.address();
      resolve({
        origin: `http://127.0.0.1:${bound}`,
        get requests() {
          return state.requests;
        },
        get mode() {
          return state.mode;
        },
        set mode(value) {
          state.mode = value;
        },
        close: () => new Promise((done) => server.close(() => done())),
      });
    });
  });
}

if (import.meta.url === pathToFileURL(process.argv[1] ?? '').href) {
  const port = Number(process.argv[2] ?? 8765);
  const server = await startFirmwareServer({ port });
  console.log(`firmware images at ${server.origin} (J7_FIRMWARE_SERVER=${server.origin})`);
}

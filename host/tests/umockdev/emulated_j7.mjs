// An emulated KORVELINE J7 on hidraw: the umockdev testbed (j7_testbed.py) makes the USB
// devices, sysfs and hidraw nodes, and this module carries the bytes of those nodes to and from
// the project's one simulated mouse (ui/sim, its bundled page script), which runs here in the
// test process. A program started with `env` (in its own environment only: see preload_scope.c)
// sees the emulated mice as real ones.
import { spawn } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { createInterface } from 'node:readline';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import vm from 'node:vm';

import { waitFor } from '../e2e/lib/env.mjs';
import { buildDir } from '../e2e/lib/host.mjs';
import { trace } from '../e2e/lib/trace.mjs';

const testbedScript = fileURLToPath(new URL('./j7_testbed.py', import.meta.url));
const simBundle = fileURLToPath(new URL('../../../ui/public/sim/webhid-sim.js', import.meta.url));

// Products as the sim and the USB side know them.
const PRODUCTS = {
  cable: { vendorId: 0xa8a4, productId: 0x4001, product: 'KORVELINE J7' },
  dongle: { vendorId: 0xa8a5, productId: 0x4002, product: 'KORVELINE J7 USB DONGLE' },
};

const hex = (bytes) => Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join(' ');
const bytesOf = (text) => text.split(' ').filter(Boolean).map((b) => Number.parseInt(b, 16));

/** The simulated mice, from the same bundle that Playwright and --simulate load. */
export function loadSim(config = {}) {
  if (!existsSync(simBundle)) throw new Error(`${simBundle} is missing: build the UI first (./dev build)`);
  const window = { navigator: {}, __j7simConfig: config, sessionStorage: undefined };
  const context = vm.createContext({ window, console: { info() {}, warn: console.warn, error: console.error }, setTimeout, clearTimeout, queueMicrotask });
  vm.runInContext(readFileSync(simBundle, 'utf8'), context, { filename: simBundle });
  return window.__j7sim;
}

/**
 * Starts the testbed and the simulator. Nothing is plugged in: `plug(key)` plugs a product in.
 * Returns { env, sim, plug, unplug, hangUp, isPlugged, outputs, inputs, close, stderr }; `env` is for the
 * program under test alone, never for the processes around it.
 */
export async function startEmulatedJ7() {
  const scope = join(buildDir(), 'tests', 'webhid', 'j7_preload_scope.so');
  if (!existsSync(scope)) throw new Error(`${scope} is missing: build the host first (./dev build)`);
  const sim = loadSim({ cable: { connected: false, granted: false }, dongle: { connected: false, granted: false } });
  const child = spawn('umockdev-wrapper', ['/usr/bin/python3', testbedScript], { stdio: ['pipe', 'pipe', 'pipe'] });
  let stderr = '';
  child.stderr.on('data', (d) => (stderr += d));
  const events = [];
  const waiters = [];
  // Every report the program wrote, per node, in order: { node, mouse, iface, data, at }; and
  // every input report the mice sent it: { node, iface, data, at } (at: Date.now()).
  const outputs = [];
  const inputs = [];
  const plugged = new Map(); // mouse id -> { key, nodes: { config, update }, devices }
  const byNode = new Map(); // node path -> { id, iface }

  const send = (command) => child.stdin.write(`${JSON.stringify(command)}\n`);
  const next = (event, id) =>
    new Promise((resolve, reject) => {
      waiters.push({ event, id, resolve });
      setTimeout(() => reject(new Error(`the testbed did not answer with ${event} (stderr: ${stderr})`)), 20000).unref();
    });

  createInterface({ input: child.stdout }).on('line', (line) => {
    const message = JSON.parse(line);
    if (message.event === 'output') {
      const owner = byNode.get(message.node);
      const data = bytesOf(message.data);
      if (owner?.iface === 'update') trace(`bridge out ${message.node} ${message.data.slice(0, 48)}`);
      outputs.push({ node: message.node, mouse: owner?.id, iface: owner?.iface, data, at: Date.now() });
      const entry = owner && plugged.get(owner.id);
      const device = entry && (owner.iface === 'config' ? entry.devices.config : entry.devices.ota);
      // Byte 0 on the node is the report id; the sim's device takes it apart as the engine does.
      device?.sendReport(data[0], Uint8Array.from(data.slice(1))).catch(() => {});
      return;
    }
    if (message.event === 'error') console.error(`testbed: ${message.message}`);
    events.push(message);
    const i = waiters.findIndex((w) => w.event === message.event && (w.id === undefined || w.id === message.id));
    if (i >= 0) waiters.splice(i, 1)[0].resolve(message);
  });

  const ready = await next('ready');
  const env = { LD_PRELOAD: `libumockdev-preload.so.0 ${scope}`, UMOCKDEV_DIR: ready.dir };

  // The firmware model unplugs the mouse when a knob says so (a restart after an update): the
  // emulated USB device goes with it.
  const originalDisconnect = sim.disconnect.bind(sim);
  sim.disconnect = (key = 'cable') => {
    originalDisconnect(key);
    if (plugged.get(key)?.devices.config) unplug(key).catch(() => {});
  };

  /** Plugs a product in on a USB port; `deny` makes its nodes unopenable. Returns the node paths. */
  async function plug(key, { id = key, port = key === 'cable' ? '1-1' : '1-2', serial = '', deny = false } = {}) {
    const answer = next('plugged', id);
    send({ cmd: 'plug', id, port, serial, deny, ...PRODUCTS[key] });
    const { nodes } = await answer;
    let devices = { config: undefined, ota: undefined };
    if (id === key) {
      // The mouse behind the nodes is the sim's product of that key; a second mouse of the
      // same product (another id) has no sim behind it and only records what reaches it.
      sim.connect(key);
      const product = sim.product(key);
      devices = { config: product.config, ota: product.ota };
      for (const [iface, device] of [['config', devices.config], ['update', devices.ota]]) {
        await device.open();
        device.addEventListener('inputreport', (event) => {
          const data = [event.reportId, ...new Uint8Array(event.data.buffer, event.data.byteOffset, event.data.byteLength)];
          if (iface === 'update') trace(`bridge in ${nodes[iface]} ${hex(data).slice(0, 48)}`);
          inputs.push({ node: nodes[iface], iface, data, at: Date.now() });
          send({ cmd: 'input', node: nodes[iface], data: hex(data) });
        });
      }
    }
    plugged.set(id, { key, nodes, devices });
    byNode.set(nodes.config, { id, iface: 'config' });
    byNode.set(nodes.update, { id, iface: 'update' });
    return nodes;
  }

  async function unplug(id = 'cable') {
    const entry = plugged.get(id);
    if (!entry) return;
    plugged.delete(id);
    for (const node of Object.values(entry.nodes)) byNode.delete(node);
    const answer = next('unplugged', id);
    send({ cmd: 'unplug', id });
    if (entry.devices.config) originalDisconnect(entry.key);
    await answer;
  }

  /** The mouse dies without a word to udev: its nodes hang up, and udev lists it until `unplug`. */
  async function hangUp(id = 'cable') {
    if (!plugged.has(id)) return;
    const answer = next('hung-up', id);
    send({ cmd: 'hangup', id });
    await answer;
  }

  async function close() {
    send({ cmd: 'quit' });
    child.stdin.end();
    await waitFor(() => child.exitCode !== null || child.signalCode !== null, { timeout: 10000, what: 'the testbed to end' }).catch(() => child.kill('SIGKILL'));
  }

  return { env, sim, plug, unplug, hangUp, isPlugged: (id) => plugged.has(id), outputs, inputs, close, stderr: () => stderr };
}

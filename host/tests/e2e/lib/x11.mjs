// Finding and handling X windows with xdotool (the tests run under Xvfb with openbox).
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';

import { waitFor } from './env.mjs';

const run = promisify(execFile);

async function xdotool(...args) {
  try {
    const { stdout } = await run('xdotool', args.map(String));
    return stdout.trim();
  } catch (error) {
    // "search" exits 1 when nothing matches.
    if (error.code === 1 && args[0] === 'search') return '';
    throw error;
  }
}

/**
 * Window ids matching all given criteria: { name, className, pid, onlyVisible }.
 * name and className are regular expressions as xdotool takes them.
 */
export async function findWindows({ name, className, pid, onlyVisible = false } = {}) {
  const args = ['search'];
  if (onlyVisible) args.push('--onlyvisible');
  if (pid !== undefined) args.push('--pid', pid);
  if (name !== undefined) args.push('--name', name);
  if (className !== undefined) args.push('--class', className);
  if (name === undefined && className === undefined && pid === undefined) args.push('--name', '.');
  if ([name, className, pid].filter((v) => v !== undefined).length > 1) args.splice(1, 0, '--all');
  const out = await xdotool(...args);
  return out ? out.split('\n').map(Number) : [];
}

/** Waits until a window matches; returns its id (the first of them). */
export async function waitForWindow(criteria, options = {}) {
  const ids = await waitFor(async () => {
    const found = await findWindows(criteria);
    return found.length ? found : null;
  }, { what: `a window ${JSON.stringify(criteria)}`, ...options });
  return ids[0];
}

/** { x, y, width, height } of a window (outer position as xdotool reports it). */
export async function windowGeometry(id) {
  const out = await xdotool('getwindowgeometry', '--shell', id);
  const values = Object.fromEntries(out.split('\n').map((line) => line.split('=')));
  return { x: Number(values.X), y: Number(values.Y), width: Number(values.WIDTH), height: Number(values.HEIGHT) };
}

export const windowName = (id) => xdotool('getwindowname', id);
export const resizeWindow = (id, width, height) => xdotool('windowsize', '--sync', id, width, height).catch(() => xdotool('windowsize', id, width, height));
export const unmapWindow = (id) => xdotool('windowunmap', '--sync', id);
export const minimizeWindow = (id) => xdotool('windowminimize', '--sync', id);
export const activateWindow = (id) => xdotool('windowactivate', '--sync', id);
export const activeWindow = async () => Number(await xdotool('getactivewindow'));
/**
 * Sends keys ("Escape", "ctrl+s") to a window: it is activated first and the keys go through
 * XTEST, because GTK ignores the synthetic events of `xdotool key --window`.
 */
export async function sendKey(id, ...keys) {
  await xdotool('windowactivate', '--sync', id);
  await xdotool('key', '--clearmodifiers', ...keys);
}
/** Types text into a window (activated first), through XTEST like sendKey. */
export async function typeText(id, text) {
  await xdotool('windowactivate', '--sync', id);
  await xdotool('type', '--clearmodifiers', '--delay', 15, text);
}
/** Clicks at a point of the screen with a button (1 left, 3 right). */
export async function clickAt(x, y, button = 1) {
  await xdotool('mousemove', '--sync', x, y);
  await xdotool('click', button);
}

/** Presses a button at a point of the screen, holds it for holdMs, and lets it go. */
export async function pressAt(x, y, button = 1, holdMs = 300) {
  await xdotool('mousemove', '--sync', x, y);
  await xdotool('mousedown', button);
  await new Promise((resolve) => setTimeout(resolve, holdMs));
  await xdotool('mouseup', button);
}

/**
 * Drags with the left button from one point of the screen to another, in small steps as a hand
 * does, so that the drag machinery of both ends sees the motion: a first nudge starts the drag,
 * and the button is let go only after the pointer rested over the target.
 */
export async function drag(from, to, steps = 20) {
  const wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  await xdotool('mousemove', '--sync', from.x, from.y);
  await xdotool('mousedown', 1);
  await wait(150);
  for (let i = 1; i <= 3; i++) {
    await xdotool('mousemove', '--sync', from.x + 4 * i, from.y + 4 * i);
    await wait(120);
  }
  for (let i = 1; i <= steps; i++) {
    const x = Math.round(from.x + ((to.x - from.x) * i) / steps);
    const y = Math.round(from.y + ((to.y - from.y) * i) / steps);
    await xdotool('mousemove', '--sync', x, y);
    await wait(80);
  }
  await xdotool('mousemove', '--sync', to.x + 1, to.y + 1);
  await wait(500);
  await xdotool('mouseup', 1);
  await wait(300);
}

/** The ids of the root window's children, mapped or not (GTK creates a popup's window once). */
export async function rootChildren() {
  const { stdout } = await run('xwininfo', ['-root', '-children']);
  return [...stdout.matchAll(/^\s+(0x[0-9a-f]+)/gm)].map((m) => Number(m[1]));
}

/** True when the window is mapped and viewable. */
export async function isViewable(id, name = '.') {
  const visible = await findWindows({ name, onlyVisible: true });
  return visible.includes(Number(id));
}

/** The window manager's client windows from bottom to top (_NET_CLIENT_LIST_STACKING). */
export async function stackingOrder() {
  const { stdout } = await run('xprop', ['-root', '_NET_CLIENT_LIST_STACKING']);
  return [...stdout.matchAll(/0x[0-9a-f]+/g)].map((m) => Number(m[0]));
}

/** A client window's place on the screen and size, without its frame (xwininfo). */
export async function clientGeometry(id) {
  const { stdout } = await run('xwininfo', ['-id', String(id)]);
  const field = (name) => Number(new RegExp(`${name}:\\s+(-?\\d+)`).exec(stdout)[1]);
  return { x: field('Absolute upper-left X'), y: field('Absolute upper-left Y'), width: field('Width'), height: field('Height') };
}

/** The frame the window manager draws around a client window (_NET_FRAME_EXTENTS), or null. */
export async function frameExtents(id) {
  const { stdout } = await run('xprop', ['-id', String(id), '_NET_FRAME_EXTENTS']);
  const m = /=\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+)/.exec(stdout);
  return m && { left: Number(m[1]), right: Number(m[2]), top: Number(m[3]), bottom: Number(m[4]) };
}

/** A window with its frame: { x, y, width, height } on the screen. */
export async function outerGeometry(id) {
  const client = await clientGeometry(id);
  const frame = (await frameExtents(id)) ?? { left: 0, right: 0, top: 0, bottom: 0 };
  return {
    x: client.x - frame.left,
    y: client.y - frame.top,
    width: client.width + frame.left + frame.right,
    height: client.height + frame.top + frame.bottom,
  };
}

/** The screen less its panels, as the window manager says (_NET_WORKAREA of the first desktop). */
export async function workArea() {
  const { stdout } = await run('xprop', ['-root', '_NET_WORKAREA']);
  const [x, y, width, height] = /=\s*([\d, ]+)/.exec(stdout)[1].split(',').map(Number);
  return { x, y, width, height };
}

/** The minimum size the window asks the window manager to hold (WM_NORMAL_HINTS), or null. */
export async function minimumSize(id) {
  const { stdout } = await run('xprop', ['-id', String(id), 'WM_NORMAL_HINTS']);
  const m = /minimum size: (\d+) by (\d+)/.exec(stdout);
  return m && { width: Number(m[1]), height: Number(m[2]) };
}

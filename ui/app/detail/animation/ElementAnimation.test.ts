import { describe, expect, it } from 'vitest';
import { ElementAnimation } from './ElementAnimation';
import { keyframesFor } from './keyframes';

// With the real tweening engine: the element itself must move, frame by frame.

function shown(): HTMLElement {
  const element = document.createElement('div');
  document.body.appendChild(element);
  Object.defineProperty(element, 'offsetParent', { get: () => (element.isConnected ? document.body : null) });
  return element;
}

const owner = { release: () => {} };
const nextFrame = () => new Promise((resolve) => requestAnimationFrame(() => resolve(undefined)));

/** The inline values an element passes through until `done` settles. */
async function sampleUntil(element: HTMLElement, done: Promise<void>, property: 'transform' | 'opacity'): Promise<string[]> {
  let finished = false;
  void done.then(() => (finished = true));
  const seen: string[] = [];
  for (let frame = 0; frame < 600 && !finished; frame++) {
    seen.push(element.style[property]);
    await nextFrame();
  }
  await done;
  return seen;
}

describe('ElementAnimation with anime.js', () => {
  it.each([
    { kind: 'header', start: 'translateY(-60px)', between: /^translateY\(-(?!60px)[\d.]+px\)$/ },
    { kind: 'sidebar', start: 'translateY(100%)', between: /^translateY\((?!100%)[\d.]+%\)$/ },
    { kind: 'content', start: 'scale(0.5)', between: /^scale\(0\.(?!5\))\d+\)$/ },
  ])('the $kind entrance moves the element on screen, then leaves it to the style sheet', async ({ kind, start, between }) => {
    const element = shown();
    element.style.transform = start;
    const animation = new ElementAnimation(element, keyframesFor(kind)!, owner);
    const seen = await sampleUntil(element, animation.entry(true), 'transform');
    expect(seen.some((value) => between.test(value))).toBe(true);
    expect(element.style.transform).toBe('');
    expect(element.style.visibility).toBe('visible');
  });

  it('the content entrance fades in', async () => {
    const element = shown();
    const animation = new ElementAnimation(element, keyframesFor('content')!, owner);
    const seen = await sampleUntil(element, animation.entry(true), 'opacity');
    expect(seen.some((value) => Number(value) > 0 && Number(value) < 1)).toBe(true);
    expect(element.style.opacity).toBe('');
  });

  it('the exit moves the element back and leaves it there', async () => {
    const element = shown();
    const animation = new ElementAnimation(element, keyframesFor('header')!, owner);
    await animation.entry(true);
    const seen = await sampleUntil(element, animation.leave(), 'transform');
    expect(seen.some((value) => /^translateY\(-(?!60px)[\d.]+px\)$/.test(value))).toBe(true);
    expect(element.style.transform).toBe('translateY(-60px)');
  });
});

import { beforeEach, describe, expect, it, vi } from 'vitest';

// The tweening engine is replaced by one that records each animation and finishes on demand.
const played: { params: Record<string, unknown>; finish: () => void; paused: boolean }[] = [];
vi.mock('animejs', () => ({
  default: (params: Record<string, unknown>) => {
    const record = { params, paused: false, finish: () => (params.complete as () => void)?.() };
    played.push(record);
    return { pause: () => (record.paused = true) };
  },
}));

const { AnimationManager } = await import('./AnimationManager');
const { footerOffset, keyframesFor } = await import('./keyframes');

/** An element that takes part in layout (happy-dom lays nothing out). */
function shown(): HTMLElement {
  const element = document.createElement('div');
  document.body.appendChild(element);
  Object.defineProperty(element, 'offsetParent', { get: () => (element.isConnected && element.style.display !== 'none' ? document.body : null) });
  return element;
}

const nextFrame = () => new Promise((resolve) => requestAnimationFrame(() => resolve(undefined)));

beforeEach(async () => {
  // Entrances a previous test registered start in the frame after it.
  await nextFrame();
  played.length = 0;
  document.body.innerHTML = '';
});

describe('AnimationManager', () => {
  it('registers a shown element and plays its entrance from the first keyframe to the second', async () => {
    const manager = new AnimationManager();
    const element = shown();
    const instance = manager.add(element, 'header');
    expect(manager.animeInstanceList).toEqual([instance]);
    await nextFrame();
    expect(played).toHaveLength(1);
    expect(played[0].params).toMatchObject({ targets: element.style, transform: ['translateY(-60px)', 'translateY(0px)'], autoplay: true });
    expect(element.style.visibility).toBe('visible');
    element.style.transform = 'translateY(0px)';
    played[0].finish();
    // The style sheet rules again once the entrance is over.
    expect(element.style.transform).toBe('');
  });

  it('ignores a missing or hidden element and a kind without keyframes', () => {
    const manager = new AnimationManager();
    const hidden = shown();
    hidden.style.display = 'none';
    expect(manager.add(null, 'header')).toBeUndefined();
    expect(manager.add(hidden, 'header')).toBeUndefined();
    expect(manager.add(shown(), 'sparkle')).toBeUndefined();
    expect(manager.animeInstanceList).toEqual([]);
  });

  it('two registrations of one element within a frame leave one instance, and only it animates', async () => {
    const manager = new AnimationManager();
    const element = shown();
    const first = manager.add(element, 'content')!;
    const second = manager.add(element, 'content')!;
    expect(manager.animeInstanceList).toEqual([second]);
    expect(first.target).toBeNull();
    await nextFrame();
    expect(played).toHaveLength(1);
    expect(played[0].params.opacity).toEqual([0, 1]);
  });

  it('an exit plays the keyframes backwards, then leaves the list', async () => {
    const manager = new AnimationManager();
    const element = shown();
    const instance = manager.add(element, 'sidebar')!;
    await nextFrame();
    const leaving = instance.leave();
    expect(played[1].params.transform).toEqual(['translateY(0%)', 'translateY(100%)']);
    expect(manager.animeInstanceList).toEqual([instance]);
    played[1].finish();
    await leaving;
    expect(manager.animeInstanceList).toEqual([]);
    expect(instance.target).toBeNull();
  });

  it('an exit of an element already gone resolves at once; pruning drops it', async () => {
    const manager = new AnimationManager();
    const kept = shown();
    const gone = shown();
    manager.add(kept, 'tab');
    const instance = manager.add(gone, 'tab')!;
    gone.remove();
    await instance.leave();
    expect(manager.animeInstanceList).toHaveLength(2);
    expect(manager.getAvailableInstance().map((i) => i.target)).toEqual([kept]);
  });

  it('a paused manager registers without playing', async () => {
    const manager = new AnimationManager();
    manager.paused = true;
    manager.add(shown(), 'mouseKey');
    await nextFrame();
    expect(played[0].params.autoplay).toBe(false);
  });
});

describe('footer keyframes', () => {
  const box = (top: number, height: number) => ({ getBoundingClientRect: () => ({ top, bottom: top + height, height }) }) as unknown as Element;

  it.each([
    { top: 700, height: 100, window: 865, distance: 165 },
    { top: 0, height: 200, window: 865, distance: 865 },
    // A footer below the window's edge starts one own height down.
    { top: 1000, height: 100, window: 865, distance: 100 },
  ])('a $height px footer at $top starts $distance px down', ({ top, height, window, distance }) => {
    expect(footerOffset(box(top, height), window)).toBe(distance);
  });

  it('slides to its place', () => {
    expect(keyframesFor('footer', box(700, 100))?.transform[1]).toBe('translateY(0px)');
  });
});

import { describe, expect, it } from 'vitest';
import {
  FramePacer,
  NEBULA_COUNT,
  PARTICLE_COUNT,
  createNebulae,
  createParticles,
  particleAlpha,
  updateParticles,
  type Particle,
} from './particles';

const size = { width: 200, height: 100 };
const still = (change: Partial<Particle>): Particle => ({
  x: 50,
  y: 50,
  size: 2,
  speedX: 0,
  speedY: 0,
  hue: 10,
  opacity: 0.6,
  twinkle: false,
  twinkleSpeed: 0.02,
  twinkleDirection: true,
  ...change,
});

describe('particle field', () => {
  it('makes 600 particles and 3 nebulae inside their ranges', () => {
    const particles = createParticles(size);
    expect(particles).toHaveLength(PARTICLE_COUNT);
    for (const p of particles) {
      expect(p.x).toBeGreaterThanOrEqual(0);
      expect(p.x).toBeLessThan(size.width);
      expect(p.size).toBeGreaterThanOrEqual(1);
      expect(p.size).toBeLessThan(5);
      expect(Math.abs(p.speedX)).toBeLessThanOrEqual(0.4);
      expect(p.opacity).toBeGreaterThanOrEqual(0.2);
      expect(p.twinkle).toBe(false);
    }
    const nebulae = createNebulae();
    expect(nebulae).toHaveLength(NEBULA_COUNT);
    for (const n of nebulae) expect(n.radius).toBeGreaterThanOrEqual(50);
  });

  it('pulls a particle near the pointer toward it and leaves a far one alone', () => {
    const near = still({ x: 50, y: 50 });
    const far = still({ x: 190, y: 90 });
    updateParticles([near, far], size, { x: 60, y: 50 }, 0, { twinkling: false });
    expect(near.x).toBeCloseTo(50.2);
    expect(near.speedX).toBeCloseTo(0.2 * 0.99);
    expect(far.x).toBe(190);
  });

  it.each([
    { start: { x: -0.5, y: 50, speedX: -1 }, end: { x: 200, y: 50 } },
    { start: { x: 199.5, y: 50, speedX: 1 }, end: { x: 0, y: 50 } },
    { start: { x: 100, y: 0.5, speedY: -1 }, end: { x: 100, y: 100 } },
    { start: { x: 100, y: 99.5, speedY: 1 }, end: { x: 100, y: 0 } },
  ])('wraps at the edges: $start', ({ start, end }) => {
    const p = still(start);
    updateParticles([p], size, { x: 1000, y: 1000 }, 0, { twinkling: false });
    expect({ x: p.x, y: p.y }).toEqual(end);
  });

  it('after 5 s without a pointer move about three in ten particles pulse, and a move stops it', () => {
    const particles = createParticles(size);
    const state = { twinkling: false };
    updateParticles(particles, size, { x: -500, y: -500 }, 5001, state);
    expect(state.twinkling).toBe(true);
    const pulsing = particles.filter((p) => p.twinkle).length;
    expect(pulsing).toBeGreaterThan(100);
    expect(pulsing).toBeLessThan(260);
    // Still twinkling: the same particles go on pulsing.
    const chosen = particles.map((p) => p.twinkle);
    updateParticles(particles, size, { x: -500, y: -500 }, 8000, state);
    expect(particles.map((p) => p.twinkle)).toEqual(chosen);

    updateParticles(particles, size, { x: -500, y: -500 }, 10, state);
    expect(state.twinkling).toBe(false);
    expect(particleAlpha(still({ twinkle: true }), state.twinkling, 1234)).toBe(0.6);
  });

  it('a pulsing particle fades between none and its full opacity', () => {
    const p = still({ twinkle: true, opacity: 0.8, twinkleSpeed: 0.01, twinkleDirection: true });
    expect(particleAlpha(p, true, 0)).toBeCloseTo(0.4);
    expect(particleAlpha(p, true, (Math.PI / 2) / 0.01)).toBeCloseTo(0.8);
    expect(particleAlpha({ ...p, twinkleDirection: false }, true, 0)).toBeCloseTo(0.8);
  });
});

describe('frame pace', () => {
  // One second of an engine's animation frames, `hz` a second with the jitter of real frame times.
  const oneSecond = (hz: number, jitterMs = 0) =>
    Array.from({ length: hz }, (_, n) => 1000 + (n * 1000) / hz + (n % 2 ? jitterMs : -jitterMs));
  const drawnIn = (times: number[]) => {
    const pacer = new FramePacer();
    return times.filter((time) => pacer.isDue(time)).length;
  };

  it.each([
    { hz: 60, jitterMs: 0, drawn: 30 },
    { hz: 60, jitterMs: 2, drawn: 30 },
    { hz: 30, jitterMs: 0, drawn: 30 },
    { hz: 30, jitterMs: 3, drawn: 30 },
    { hz: 20, jitterMs: 0, drawn: 20 },
    { hz: 120, jitterMs: 0, drawn: 30 },
    { hz: 144, jitterMs: 0, drawn: 30 },
    { hz: 75, jitterMs: 1, drawn: 30 },
  ])('an engine at $hz frames a second (jitter $jitterMs ms) gets $drawn drawn frames a second', ({ hz, jitterMs, drawn }) => {
    expect(drawnIn(oneSecond(hz, jitterMs))).toBe(drawn);
  });

  it('draws the first frame at once, then keeps the beat, and after a stall starts it anew', () => {
    const pacer = new FramePacer();
    const times = [0, 10, 20, 30, 40, 50, 60, 70, 500, 510, 520, 530, 540];
    expect(times.map((time) => pacer.isDue(time))).toEqual([
      true, false, false, true, false, false, false, true, true, false, false, true, false,
    ]);
  });
});

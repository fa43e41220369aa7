/** The drifting particles and rotating nebulae behind the home page, without React. */

export interface Particle {
  x: number;
  y: number;
  size: number;
  speedX: number;
  speedY: number;
  hue: number;
  opacity: number;
  twinkle: boolean;
  twinkleSpeed: number;
  twinkleDirection: boolean;
}

export interface Nebula {
  radius: number;
  rotation: number;
  speed: number;
  hue: number;
}

export interface Size {
  width: number;
  height: number;
}

export interface Point {
  x: number;
  y: number;
}

export const PARTICLE_COUNT = 600;
export const NEBULA_COUNT = 3;
/** A pointer left still this long makes some particles pulse. */
export const TWINKLE_AFTER_MS = 5000;
/** The field draws at most 30 frames a second, one step each: on a 60 Hz engine every second frame. */
export const FRAME_MS = 1000 / 30;
// A frame this much early still counts as on time: frame times jitter around the display's beat.
const EARLY_MS = 4;
const PULL_RADIUS = 100;
const PULL_STRENGTH = 0.2;
const DAMPING = 0.99;

export function createParticles(size: Size, random: () => number = Math.random): Particle[] {
  return Array.from({ length: PARTICLE_COUNT }, () => ({
    x: random() * size.width,
    y: random() * size.height,
    size: 4 * random() + 1,
    speedX: (random() - 0.5) * 0.8,
    speedY: (random() - 0.5) * 0.8,
    hue: 360 * random(),
    opacity: 0.8 * random() + 0.2,
    twinkle: false,
    twinkleSpeed: 0.03 * random() + 0.01,
    twinkleDirection: random() > 0.5,
  }));
}

export function createNebulae(random: () => number = Math.random): Nebula[] {
  return Array.from({ length: NEBULA_COUNT }, () => ({
    radius: 100 * random() + 50,
    rotation: random() * 2 * Math.PI,
    speed: (random() - 0.5) * 0.001,
    hue: 360 * random(),
  }));
}

/** Decides on each animation frame whether the field draws in it, keeping to one frame each FRAME_MS. */
export class FramePacer {
  private due = -Infinity;

  /** now: the frame's time in ms (the animation frame's timestamp). */
  isDue(now: number): boolean {
    if (now < this.due - EARLY_MS) return false;
    // A slow engine (a frame more than FRAME_MS late) restarts the beat instead of catching up.
    this.due = (now - this.due > FRAME_MS ? now : this.due) + FRAME_MS;
    return true;
  }
}

export interface TwinkleState {
  twinkling: boolean;
}

/** Moves every particle one frame: twinkle switch, pull toward the pointer, drift, wrap, damping, hue. */
export function updateParticles(
  particles: Particle[],
  size: Size,
  pointer: Point,
  sinceLastMove: number,
  state: TwinkleState,
  random: () => number = Math.random,
): void {
  if (sinceLastMove > TWINKLE_AFTER_MS) {
    if (!state.twinkling) {
      state.twinkling = true;
      for (const particle of particles) particle.twinkle = random() < 0.3;
    }
  } else {
    state.twinkling = false;
  }
  for (const p of particles) {
    const dx = pointer.x - p.x;
    const dy = pointer.y - p.y;
    if (Math.hypot(dx, dy) < PULL_RADIUS) {
      const angle = Math.atan2(dy, dx);
      p.speedX += PULL_STRENGTH * Math.cos(angle);
      p.speedY += PULL_STRENGTH * Math.sin(angle);
    }
    p.x += p.speedX;
    p.y += p.speedY;
    if (p.x < 0) p.x = size.width;
    else if (p.x > size.width) p.x = 0;
    if (p.y < 0) p.y = size.height;
    else if (p.y > size.height) p.y = 0;
    p.speedX *= DAMPING;
    p.speedY *= DAMPING;
    p.hue = (p.hue + 0.1) % 360;
  }
}

export function particleAlpha(p: Particle, twinkling: boolean, now: number): number {
  if (!twinkling || !p.twinkle) return p.opacity;
  const wave = p.twinkleDirection ? Math.sin(now * p.twinkleSpeed) : Math.cos(now * p.twinkleSpeed);
  return p.opacity * (0.5 + 0.5 * wave);
}

export function drawParticle(ctx: CanvasRenderingContext2D, p: Particle, twinkling: boolean, now: number): void {
  const alpha = particleAlpha(p, twinkling, now);
  const gradient = ctx.createRadialGradient(p.x, p.y, 0, p.x, p.y, p.size);
  gradient.addColorStop(0, 'hsla(' + p.hue + ', 100%, 90%, ' + alpha + ')');
  gradient.addColorStop(1, 'transparent');
  ctx.fillStyle = gradient;
  ctx.beginPath();
  ctx.arc(p.x, p.y, p.size, 0, Math.PI * 2);
  ctx.fill();
}

export function drawNebulae(ctx: CanvasRenderingContext2D, nebulae: Nebula[], size: Size): void {
  const cx = size.width / 2;
  const cy = size.height / 2;
  for (const nebula of nebulae) {
    const gradient = ctx.createRadialGradient(cx, cy, 0, cx, cy, nebula.radius);
    gradient.addColorStop(0, 'hsla(' + nebula.hue + ', 70%, 60%, 0.1)');
    gradient.addColorStop(1, 'transparent');
    ctx.fillStyle = gradient;
    ctx.beginPath();
    ctx.arc(cx, cy, nebula.radius, nebula.rotation, nebula.rotation + Math.PI * 1.5);
    ctx.fill();
    nebula.rotation += nebula.speed;
  }
}

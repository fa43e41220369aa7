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
/** Particles have radii from 1 up to (not quite) this, in CSS pixels. */
export const MAX_PARTICLE_SIZE = 5;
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
    size: (MAX_PARTICLE_SIZE - 1) * random() + 1,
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

/** A full circle filled with a radial gradient from `colour` at its centre to transparent at its edge. */
export function fillDot(ctx: CanvasRenderingContext2D, x: number, y: number, radius: number, colour: string): void {
  const gradient = ctx.createRadialGradient(x, y, 0, x, y, radius);
  gradient.addColorStop(0, colour);
  gradient.addColorStop(1, 'transparent');
  ctx.fillStyle = gradient;
  ctx.beginPath();
  ctx.arc(x, y, radius, 0, Math.PI * 2);
  ctx.fill();
}

/**
 * The particle's dot, hsla(hue, 100%, 90%, alpha) fading to transparent, drawn from its hue's
 * picture at its size and alpha: the gradient's colour and alpha both fall to nothing at its edge,
 * so the alpha-1 dot faded to alpha is the same dot.
 */
export function drawParticle(ctx: CanvasRenderingContext2D, p: Particle, twinkling: boolean, now: number, dots: ParticleDots): void {
  ctx.globalAlpha = particleAlpha(p, twinkling, now);
  ctx.drawImage(dots.forHue(p.hue), p.x - p.size, p.y - p.size, 2 * p.size, 2 * p.size);
  ctx.globalAlpha = 1;
}

/**
 * One small picture of the particles' dot per whole degree of hue, made when first asked for, at
 * the largest particle's size in device pixels. Our engine draws a picture several times faster
 * than it builds and fills a gradient, and the field draws 600 of them a frame.
 */
export class ParticleDots {
  private readonly dots = new Map<number, HTMLCanvasElement>();
  private readonly radius: number;

  constructor(pixelRatio: number) {
    this.radius = Math.ceil(MAX_PARTICLE_SIZE * pixelRatio);
  }

  forHue(hue: number): HTMLCanvasElement {
    const degree = Math.round(hue) % 360;
    let dot = this.dots.get(degree);
    if (!dot) {
      dot = document.createElement('canvas');
      dot.width = dot.height = 2 * this.radius;
      fillDot(dot.getContext('2d')!, this.radius, this.radius, this.radius, 'hsla(' + degree + ', 100%, 90%, 1)');
      this.dots.set(degree, dot);
    }
    return dot;
  }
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

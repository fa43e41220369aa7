'use client';

import { useEffect, useImperativeHandle, useRef, type Ref } from 'react';
import {
  createNebulae,
  createParticles,
  drawNebulae,
  drawParticle,
  FramePacer,
  ParticleDots,
  updateParticles,
  type Nebula,
  type Particle,
  type Point,
  type Size,
} from './particles';

const canvasStyle = {
  position: 'fixed',
  inset: 0,
  width: '100%',
  height: '100%',
  background: 'linear-gradient(to bottom, #000428, #004e92)',
  // The backing store has the canvas's own device pixels: the plainest copy shows the same picture,
  // and our engine copies the whole field into the window with every frame.
  imageRendering: 'pixelated',
} as const;

export interface ParticleBackgroundHandle {
  /** Stops the drawing where it is, until the field is fitted anew (a resize). */
  standStill(): void;
}

/**
 * The animated star field behind the home page; the page works without it when the canvas has no
 * 2D context. The page stills it when it leaves: every frame drawn then is time taken from the next page.
 */
export function ParticleBackground({ ref }: { ref?: Ref<ParticleBackgroundHandle> }) {
  const canvasRef = useRef<HTMLCanvasElement>(null);
  const standStill = useRef(() => {});
  useImperativeHandle(ref, () => ({ standStill: () => standStill.current() }), []);

  useEffect(() => {
    const canvas = canvasRef.current;
    const ctx = canvas?.getContext('2d');
    if (!canvas || !ctx) return;

    let size: Size = { width: 0, height: 0 };
    let ratio = 1;
    let particles: Particle[] = [];
    let nebulae: Nebula[] = [];
    const pointer: Point = { x: 0, y: 0 };
    let lastMove = Date.now();
    const twinkle = { twinkling: false };
    let frame = 0;
    let pacer = new FramePacer();
    let dots = new ParticleDots(ratio);

    standStill.current = () => cancelAnimationFrame(frame);

    const drawFrame = (time: number) => {
      frame = requestAnimationFrame(drawFrame);
      if (!pacer.isDue(time)) return;
      ctx.setTransform(1, 0, 0, 1, 0, 0);
      ctx.scale(ratio, ratio);
      ctx.fillStyle = 'rgba(0, 4, 40, 0.1)';
      ctx.fillRect(0, 0, size.width, size.height);
      drawNebulae(ctx, nebulae, size);
      const now = Date.now();
      updateParticles(particles, size, pointer, now - lastMove, twinkle);
      for (const particle of particles) drawParticle(ctx, particle, twinkle.twinkling, now, dots);
    };

    // Every fit throws the particles away and starts a new field at the new size.
    const fitCanvas = () => {
      const width = document.documentElement.clientWidth;
      const height = document.documentElement.clientHeight;
      ratio = window.devicePixelRatio || 1;
      canvas.width = width * ratio;
      canvas.height = height * ratio;
      canvas.style.width = width + 'px';
      canvas.style.height = height + 'px';
      size = { width, height };
      if (width === 0 || height === 0) return;
      ctx.setTransform(1, 0, 0, 1, 0, 0);
      ctx.fillStyle = 'rgb(0, 4, 40)';
      ctx.fillRect(0, 0, canvas.width, canvas.height);
      // The field now covers the gradient; painted beneath it, it would only cost every frame.
      canvas.style.background = 'none';
      ctx.scale(ratio, ratio);
      particles = createParticles(size);
      nebulae = createNebulae();
      cancelAnimationFrame(frame);
      pacer = new FramePacer();
      dots = new ParticleDots(ratio);
      frame = requestAnimationFrame(drawFrame);
    };

    const onMouseMove = (event: MouseEvent) => {
      pointer.x = event.clientX;
      pointer.y = event.clientY;
      lastMove = Date.now();
    };
    const onTouchMove = (event: TouchEvent) => {
      const touch = event.touches[0];
      if (!touch) return;
      pointer.x = touch.clientX;
      pointer.y = touch.clientY;
      lastMove = Date.now();
    };

    const ratioQuery = window.matchMedia?.(`(resolution: ${window.devicePixelRatio || 1}dppx)`);
    const viewport = window.visualViewport;
    window.addEventListener('resize', fitCanvas);
    window.addEventListener('mousemove', onMouseMove);
    window.addEventListener('touchmove', onTouchMove);
    ratioQuery?.addEventListener?.('change', fitCanvas);
    viewport?.addEventListener('resize', fitCanvas);
    fitCanvas();

    return () => {
      window.removeEventListener('resize', fitCanvas);
      window.removeEventListener('mousemove', onMouseMove);
      window.removeEventListener('touchmove', onTouchMove);
      ratioQuery?.removeEventListener?.('change', fitCanvas);
      viewport?.removeEventListener('resize', fitCanvas);
      cancelAnimationFrame(frame);
    };
  }, []);

  return <canvas ref={canvasRef} style={canvasStyle} data-testid="particle-background" />;
}

export default ParticleBackground;

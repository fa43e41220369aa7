import { getContrast, mix, parseToRgba, rgba, toHex } from 'color2k';

/** The least contrast WCAG asks of normal text against its background. */
export const MIN_TEXT_CONTRAST = 4.5;

/**
 * `color` as text on a dark `background`: unchanged when it reads there already, else mixed
 * towards white in small steps until it does, so it keeps its hue and still names its colour.
 */
export function readableOnDark(color: string, background: string): string {
  const steps = 20;
  for (let step = 0; step < steps; step++) {
    const candidate = step === 0 ? color : toHex(mix(color, '#ffffff', step / steps));
    if (getContrast(candidate, background) >= MIN_TEXT_CONTRAST) return candidate;
  }
  return '#ffffff';
}

/** The opaque colour a translucent `fill` gives over an opaque `background`. */
export function over(fill: string, background: string): string {
  const [r, g, b, alpha] = parseToRgba(fill);
  return toHex(mix(background, rgba(r, g, b, 1), alpha));
}

/** The entrance keyframes of each animated element kind: every property goes from [0] to [1]. */
export type AnimationKind = 'header' | 'sidebar' | 'tab' | 'content' | 'mouseKey' | 'footer';

export type Keyframes = Record<string, [string | number, string | number]>;

export function isAnimationKind(kind: string): kind is AnimationKind {
  return ['header', 'sidebar', 'tab', 'content', 'mouseKey', 'footer'].includes(kind);
}

/**
 * A footer slides in from the window's bottom edge: the distance is measured when it is
 * registered, so a footer in the middle of the window still starts just out of sight.
 */
export function footerOffset(element: Element, windowHeight: number): number {
  const box = element.getBoundingClientRect();
  const distance = windowHeight - box.bottom + box.height;
  return distance > 0 ? distance : box.height;
}

/** Keyframes of a kind, or null for a kind that does not animate. */
export function keyframesFor(kind: string, element?: Element): Keyframes | null {
  switch (kind) {
    case 'header':
      return { transform: ['translateY(-60px)', 'translateY(0px)'] };
    case 'sidebar':
      return { transform: ['translateY(100%)', 'translateY(0%)'] };
    case 'tab':
      return { transform: ['translateX(100%)', 'translateX(0%)'] };
    case 'content':
      return { opacity: [0, 1], transform: ['scale(0.5)', 'scale(1)'] };
    case 'mouseKey':
      return { transform: ['translateX(-100%)', 'translateX(0%)'] };
    case 'footer': {
      const distance = element && typeof window !== 'undefined' ? footerOffset(element, window.innerHeight) : 0;
      // Both ends in px: the tweening engine keeps the unit of one end, and 0px is where 0% is.
      return { transform: [`translateY(${distance}px)`, 'translateY(0px)'] };
    }
    default:
      return null;
  }
}

import anime from 'animejs';
import type { Keyframes } from './keyframes';

const ENTRY_EASING = 'spring(1, 400, 30, 0)';
const ENTRY_DURATION_MS = 400;
const LEAVE_EASING = 'spring(1, 700, 40, 0)';
const LEAVE_DURATION_MS = 300;

/** An element is displayed when it takes part in layout (a hidden tab panel does not). */
export function isDisplayed(element: HTMLElement | null | undefined): element is HTMLElement {
  return !!element && element.isConnected && element.offsetParent !== null;
}

export interface AnimationOwner {
  /** Takes a finished exit out of the owner's list. */
  release(instance: ElementAnimation): void;
}

/** The entrance and exit of one registered element. */
export class ElementAnimation {
  target: HTMLElement | null;
  properties: Keyframes | null;
  animation: anime.AnimeInstance | null = null;

  constructor(
    target: HTMLElement,
    properties: Keyframes,
    private readonly owner: AnimationOwner,
  ) {
    this.target = target;
    this.properties = properties;
  }

  /** Animates the element in; when done its inline styles are cleared so the style sheet rules again. */
  entry(autoplay = false): Promise<void> {
    const target = this.target;
    const properties = this.properties;
    if (!target || !properties) return Promise.resolve();
    // At its start before it shows, so that no frame has it in place before the tweening begins.
    for (const [property, [start]] of Object.entries(properties)) target.style.setProperty(property, String(start));
    target.style.visibility = 'visible';
    return new Promise((resolve) => {
      this.animation = anime({
        // The tweening engine skips a plain `transform` on an element (it knows only its per-axis
        // names), so the inline style's values are tweened, as the CSS text the keyframes hold.
        targets: target.style,
        ...properties,
        easing: ENTRY_EASING,
        duration: ENTRY_DURATION_MS,
        autoplay,
        complete: () => {
          for (const property of Object.keys(properties)) target.style.removeProperty(property);
          resolve();
        },
      });
    });
  }

  /** Animates the element out and leaves it where the exit ends. */
  leave(): Promise<void> {
    const target = this.target;
    const properties = this.properties;
    if (!target || !properties || !isDisplayed(target)) return Promise.resolve();
    const reversed: Record<string, unknown> = {};
    for (const [property, value] of Object.entries(properties)) {
      reversed[property] = Array.isArray(value) ? [...value].reverse() : value;
    }
    return new Promise((resolve) => {
      this.animation?.pause();
      this.animation = anime({
        targets: target.style,
        ...reversed,
        easing: LEAVE_EASING,
        duration: LEAVE_DURATION_MS,
        complete: () => {
          this.owner.release(this);
          this.destroy();
          resolve();
        },
      });
    });
  }

  destroy(): void {
    this.animation?.pause();
    this.target = null;
    this.properties = null;
    this.animation = null;
  }
}

import { ElementAnimation, isDisplayed } from './ElementAnimation';
import { keyframesFor } from './keyframes';

/** The page's one register of entrance and exit animations. */
export class AnimationManager {
  animeInstanceList: ElementAnimation[] = [];
  paused = false;

  /** Registers a displayed element and starts its entrance in the next frame. */
  add(element: HTMLElement | null | undefined, kind: string): ElementAnimation | undefined {
    if (!isDisplayed(element)) return undefined;
    const existing = this.checkIsAnimating(element);
    if (existing) {
      this.animeInstanceList = this.animeInstanceList.filter((instance) => instance !== existing);
      existing.destroy();
    }
    const properties = keyframesFor(kind, element);
    if (!properties) return undefined;
    const instance = new ElementAnimation(element, properties, this);
    this.animeInstanceList.push(instance);
    requestAnimationFrame(() => {
      // Registered again within the frame: the newer instance animates, this one was destroyed.
      if (instance.target) void instance.entry(!this.paused);
    });
    return instance;
  }

  remove(element: HTMLElement | null | undefined): void {
    const instance = this.checkIsAnimating(element);
    if (!instance) return;
    this.release(instance);
    instance.destroy();
  }

  release(instance: ElementAnimation): void {
    this.animeInstanceList = this.animeInstanceList.filter((entry) => entry !== instance);
  }

  checkIsAnimating(element: HTMLElement | null | undefined): ElementAnimation | undefined {
    if (!element) return undefined;
    return this.animeInstanceList.find((instance) => instance.target === element);
  }

  /** Drops the instances whose element is gone or hidden, and gives the rest. */
  getAvailableInstance(): ElementAnimation[] {
    const [kept, dropped] = [[], []] as [ElementAnimation[], ElementAnimation[]];
    for (const instance of this.animeInstanceList) (isDisplayed(instance.target) ? kept : dropped).push(instance);
    for (const instance of dropped) instance.destroy();
    this.animeInstanceList = kept;
    return kept;
  }
}

export const animationManager = new AnimationManager();

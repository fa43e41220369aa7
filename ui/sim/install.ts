import type { HidLike } from '../device/hid/webhid';

/**
 * Makes `fake` the page's `navigator.hid`. Defined on the navigator object and
 * on its prototype, so code that reads either sees the fake. Returns a function
 * that takes it away again.
 */
export function installFakeHid(fake: HidLike, nav: object | undefined = (globalThis as { navigator?: object }).navigator): () => void {
  if (!nav) throw new Error('There is no navigator to install the simulated WebHID on.');
  const targets: object[] = [nav];
  const proto = Object.getPrototypeOf(nav);
  if (proto && proto !== Object.prototype) targets.push(proto);
  const previous = targets.map((t) => Object.getOwnPropertyDescriptor(t, 'hid'));
  for (const target of targets) {
    Object.defineProperty(target, 'hid', { get: () => fake, configurable: true, enumerable: true });
  }
  return () => {
    targets.forEach((target, i) => {
      const before = previous[i];
      if (before) Object.defineProperty(target, 'hid', before);
      else delete (target as { hid?: unknown }).hid;
    });
  };
}

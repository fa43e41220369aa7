/**
 * The device page can run inside a parent frame, which names the mouse to open and is told
 * when the user goes back. The parent may be of another origin, where touching its
 * properties throws: then it names no mouse.
 */

export function isInsideFrame(): boolean {
  return typeof window !== 'undefined' && window.parent !== window;
}

/** The parent frame's `deviceName`, or an empty name when it is missing or cannot be read. */
export function parentDeviceName(): string {
  if (typeof window === 'undefined') return '';
  try {
    const name = (window.parent as unknown as { deviceName?: unknown }).deviceName;
    return typeof name === 'string' ? name : '';
  } catch {
    return '';
  }
}

export const NAVIGATE_BACK_MESSAGE = { type: 'NAVIGATE_BACK' } as const;

/** Asks the parent frame to leave the device page; the message carries nothing else. */
export function postNavigateBack(): void {
  window.parent.postMessage(NAVIGATE_BACK_MESSAGE, '*');
}

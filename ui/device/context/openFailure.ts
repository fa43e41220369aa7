/**
 * Why the device page has no mouse: the engine (or our host) refused to open it, it is not
 * there, or the open failed otherwise. Plain data, kept in the device state and shown by the page.
 */

export type OpenFailureKind =
  /** The system denies access to the mouse's device nodes (on Linux: no udev rule yet). */
  | 'noAccess'
  /** The mouse was unplugged, or no granted mouse (of that name) is listed. */
  | 'gone'
  /** Any other error of the open. */
  | 'other';

export interface OpenFailure {
  kind: OpenFailureKind;
  /** The product name of the mouse that was tried; empty when none was found. */
  productName: string;
  /** The engine's or host's own words, shown as they are; empty when there are none. */
  message: string;
}

const kindByErrorName: Record<string, OpenFailureKind> = {
  NotAllowedError: 'noAccess',
  SecurityError: 'noAccess',
  NotFoundError: 'gone',
};

/**
 * The failure an open's error stands for, by the error's name (WebHID rejects with DOMExceptions).
 * Without an error the device went away before it could be opened.
 */
export function openFailureOf(productName: string, error: unknown): OpenFailure {
  if (error === undefined) return mouseNotFound(productName);
  const { name, message } = (typeof error === 'object' && error !== null ? error : { message: error }) as { name?: unknown; message?: unknown };
  return { kind: kindByErrorName[String(name)] ?? 'other', productName, message: String(message ?? '').trim() };
}

/** No granted mouse, none of the name asked for, or one unplugged before it was opened. */
export function mouseNotFound(productName = ''): OpenFailure {
  return { kind: 'gone', productName, message: '' };
}

/** Tells the failure `openMouse` completes with from the mouse it opened. */
export function isOpenFailure<T extends object>(value: T | OpenFailure): value is OpenFailure {
  return 'kind' in value && 'productName' in value && 'message' in value;
}

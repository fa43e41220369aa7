/** The page-global object the desktop host's shell injects; absent in an ordinary browser. */
interface HostApi {
  core: { invoke(command: string, args?: Record<string, unknown>): Promise<unknown> };
}

declare global {
  interface Window {
    hostApi?: HostApi;
  }
}

export function isDesktopHost(): boolean {
  return typeof window !== 'undefined' && window.hostApi != null;
}

/** Sends one command to the host. A synchronous throw of the bridge becomes a rejection. */
export function invokeHostCommand(command: string, args?: Record<string, unknown>): Promise<unknown> {
  return new Promise((resolve) => resolve(window.hostApi!.core.invoke(command, args)));
}

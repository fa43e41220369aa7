import { navigatorHid, type HidConnectionEvent, type HidDeviceLike } from './webhid';

export type ConnectionEventName = 'connect' | 'remove';
export type ConnectionListener = (device: HidDeviceLike) => void;

/**
 * Broadcasts WebHID plug and unplug events of every granted device to the pages.
 * Subscribes to `navigator.hid` at most once (the handlers are fixed functions);
 * stopping only mutes it.
 */
export class ConnectionMonitor {
  static _listeners: Record<ConnectionEventName, ConnectionListener[]> = { connect: [], remove: [] };
  static shouldMonitor = false;

  private constructor() {}

  static startMonitoring(): void {
    ConnectionMonitor.shouldMonitor = true;
    const hid = navigatorHid();
    if (!hid) return;
    // Adding the same function twice is a no-op for an EventTarget; the set guards other implementations.
    if (subscribedTo.has(hid)) return;
    subscribedTo.add(hid);
    hid.addEventListener('connect', ConnectionMonitor.onConnect);
    hid.addEventListener('disconnect', ConnectionMonitor.onDisconnect);
  }

  static stopMonitoring(): void {
    ConnectionMonitor.shouldMonitor = false;
  }

  static on(event: ConnectionEventName, listener: ConnectionListener): void {
    ConnectionMonitor._listeners[event] = [...ConnectionMonitor._listeners[event], listener];
  }

  static off(event: ConnectionEventName, listener: ConnectionListener): void {
    ConnectionMonitor._listeners[event] = ConnectionMonitor._listeners[event].filter((l) => l !== listener);
  }

  static onConnect(event: HidConnectionEvent): void {
    ConnectionMonitor.dispatch('connect', event);
  }

  static onDisconnect(event: HidConnectionEvent): void {
    ConnectionMonitor.dispatch('remove', event);
  }

  private static dispatch(name: ConnectionEventName, event: HidConnectionEvent): void {
    if (!ConnectionMonitor.shouldMonitor) return;
    for (const listener of ConnectionMonitor._listeners[name]) listener(event.device);
  }
}

const subscribedTo = new WeakSet<object>();

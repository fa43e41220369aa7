'use client';

import { useCallback, useEffect, useLayoutEffect, useRef, useState } from 'react';
import type { DeviceContextValue } from '@/context';
import { ConnectionMonitor, vendorConfigFilter, type HidDeviceLike } from '@/device/hid';
import type { MouseDevice } from '@/device/commands/MouseDevice';
import { batteryAndWired } from './batteryAndWired';
import { isInsideFrame, parentDeviceName, postNavigateBack } from './parentFrame';

/** Whether a removed WebHID device is the one behind the open mouse (same registry address). */
export function isDeviceOf(device: HidDeviceLike | undefined, mouse: MouseDevice | undefined): boolean {
  return !!device && !!mouse && device._address !== undefined && device._address === mouse.api.address;
}

/**
 * Keeps the device page connected: opens the mouse named by the route (or by the parent frame)
 * when the page arrives, opens it again when a device is plugged in while none is open, and
 * leaves the page when the open mouse is unplugged. One attempt at a time, and none without a
 * cause: an open that fails stays failed (the page says why) until a plug event or a new visit.
 */
export function useDeviceConnection(routeName: string, context: DeviceContextValue): void {
  const { controller, connectMouse, disconnectMouse } = context;
  const attempting = useRef(false);
  // A device arrived while an attempt was under way, which may have listed the devices before it.
  const arrivedMeanwhile = useRef(false);
  // Set once the open mouse was unplugged: the page is on its way out and opens nothing more.
  const leaving = useRef(false);

  const attemptConnect = useCallback(async () => {
    if (attempting.current || leaving.current) return;
    attempting.current = true;
    try {
      do {
        arrivedMeanwhile.current = false;
        try {
          await connectMouse(vendorConfigFilter, routeName || parentDeviceName());
        } catch (error) {
          console.error('[connectMouse]', error);
        }
      } while (arrivedMeanwhile.current && !leaving.current && !controller.getState().deviceStatus);
    } finally {
      attempting.current = false;
    }
  }, [controller, connectMouse, routeName]);

  // The route arrives in a transition, whose mount effects (the screens' subscriptions to the
  // device state among them) React runs in a later task, often after the engine has painted an
  // empty page. An update from a layout effect makes React run them at the end of this commit,
  // so the mouse's first answers find the screens listening and draw in the next frame.
  const [, setArrived] = useState(false);
  useLayoutEffect(() => setArrived(true), []);

  // Once when the page arrives (and for another route name), before the browser paints: that
  // saves the frame of an empty page before the opening starts.
  useLayoutEffect(() => {
    if (controller.getState().deviceStatus) return;
    void attemptConnect();
  }, [controller, attemptConnect]);

  useEffect(() => {
    const handleUSBRemove = (device: HidDeviceLike) => {
      const state = controller.getState();
      if (state.matchMode) return;
      // Unplugging a keyboard or another mouse leaves the page as it is.
      if (!isDeviceOf(device, state.connectedMouse)) return;
      leaving.current = true;
      disconnectMouse();
      // Inside a frame, going back in history could take the parent page back instead.
      if (isInsideFrame()) postNavigateBack();
      else window.history.back();
    };
    const handleUSBConnect = () => {
      const state = controller.getState();
      console.log('handleUSBConnect', state.matchMode);
      if (state.deviceStatus) return;
      if (attempting.current) arrivedMeanwhile.current = true;
      else void attemptConnect();
    };
    ConnectionMonitor.startMonitoring();
    ConnectionMonitor.on('remove', handleUSBRemove);
    ConnectionMonitor.on('connect', handleUSBConnect);
    return () => {
      ConnectionMonitor.off('remove', handleUSBRemove);
      ConnectionMonitor.off('connect', handleUSBConnect);
      ConnectionMonitor.stopMonitoring();
    };
  }, [controller, attemptConnect, disconnectMouse]);

  // Offered to a host page or parent frame while the page is shown; it answers from the state
  // of the latest render, and is taken away with the page, so a page that is gone never
  // answers "connected".
  const snapshot = useRef(batteryAndWired(context));
  const latest = batteryAndWired(context);
  useEffect(() => {
    snapshot.current = latest;
  });
  useEffect(() => {
    const answer = async () => snapshot.current;
    window.getBatteryAndWired = answer;
    return () => {
      if (window.getBatteryAndWired === answer) delete window.getBatteryAndWired;
    };
  }, []);
}

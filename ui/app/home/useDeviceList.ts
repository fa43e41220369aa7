'use client';

import { useCallback, useEffect, useRef, useState } from 'react';
import { ConnectionMonitor, HidRegistry, navigatorHid, vendorConfigFilter, type HidDeviceRecord } from '@/device/hid';

/** Plug events come in bursts (the engine and the monitor, several interfaces): one refresh after the last. */
export const REFRESH_DEBOUNCE_MS = 300;

export interface DeviceList {
  devices: HidDeviceRecord[];
  loading: boolean;
  /** A refresh has answered since the page was created: until then the list is not known. */
  answered: boolean;
  /** Starts one refresh 300 ms after the last call. */
  scheduleRefresh: () => void;
  /** Opens the engine's device chooser; a choice refreshes the list at once. */
  requestNewDevice: () => Promise<void>;
}

/**
 * The granted mice of the home page. The page never opens a device: it only lists them,
 * follows plug events and asks the chooser for another one.
 */
export function useDeviceList(connectedMouse: unknown): DeviceList {
  const [devices, setDevices] = useState<HidDeviceRecord[]>([]);
  const [loading, setLoading] = useState(false);
  const [answered, setAnswered] = useState(false);
  const [refreshCounter, setRefreshCounter] = useState(0);
  const pendingTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const listening = useRef(false);
  // Refreshes may overlap; each has a number, and a result older than the one shown is dropped.
  const lastStarted = useRef(0);
  const lastShown = useRef(0);
  const connectedMouseRef = useRef(connectedMouse);
  connectedMouseRef.current = connectedMouse;

  const scheduleRefresh = useCallback(() => {
    if (pendingTimer.current !== undefined) clearTimeout(pendingTimer.current);
    pendingTimer.current = setTimeout(() => {
      pendingTimer.current = undefined;
      setRefreshCounter((count) => count + 1);
    }, REFRESH_DEBOUNCE_MS);
  }, []);

  const refreshDeviceList = useCallback(async () => {
    const run = ++lastStarted.current;
    const show = (list: HidDeviceRecord[]) => {
      if (run < lastShown.current) return;
      lastShown.current = run;
      setDevices(list);
    };
    setLoading(true);
    try {
      const list = await HidRegistry.devices(false, vendorConfigFilter);
      console.log('devices', list);
      console.log('connectedMouse', connectedMouseRef.current);
      show(Array.isArray(list) ? [...list] : []);
      console.log('deviceList', list);
    } catch {
      show([]);
    } finally {
      setLoading(false);
      setAnswered(true);
    }
  }, []);

  useEffect(() => {
    void refreshDeviceList();
  }, [refreshCounter, refreshDeviceList]);

  const requestNewDevice = useCallback(async () => {
    setLoading(true);
    try {
      const chosen = await navigatorHid()!.requestDevice({ filters: vendorConfigFilter });
      if (chosen.length > 0) setRefreshCounter((count) => count + 1);
    } catch (error) {
      console.log('设备授权失败:', error);
    } finally {
      setLoading(false);
    }
  }, []);

  useEffect(() => {
    if (listening.current) return;
    listening.current = true;
    const onDeviceEvent = () => scheduleRefresh();
    const hid = navigatorHid();
    hid?.addEventListener('connect', onDeviceEvent);
    hid?.addEventListener('disconnect', onDeviceEvent);
    ConnectionMonitor.startMonitoring();
    ConnectionMonitor.on('connect', onDeviceEvent);
    ConnectionMonitor.on('remove', onDeviceEvent);
    return () => {
      listening.current = false;
      hid?.removeEventListener('connect', onDeviceEvent);
      hid?.removeEventListener('disconnect', onDeviceEvent);
      ConnectionMonitor.off('connect', onDeviceEvent);
      ConnectionMonitor.off('remove', onDeviceEvent);
      ConnectionMonitor.stopMonitoring();
      if (pendingTimer.current !== undefined) clearTimeout(pendingTimer.current);
      pendingTimer.current = undefined;
    };
  }, [scheduleRefresh]);

  return { devices, loading, answered, scheduleRefresh, requestNewDevice };
}

/**
 * One settings change from a tab: shown, stored in the profile at `profileIndex` and sent to
 * the mouse by the device context, which gives the change back when the mouse did not take it.
 * And the tab's notices of it: one toast per tab, replaced rather than stacked.
 */
import type { ConfigBlock } from '@/device/commands/types';
import type { DeviceController } from '@/device/context';

/** What became of a change: it reached the mouse, it did not, or there was nothing to write to. */
export type WriteOutcome = 'written' | 'failed' | 'skipped';

type Writer = Pick<DeviceController, 'getState' | 'applyMouseConfig'>;

export interface SettingsWriteOptions {
  /** A change counted as failed whose send then landed after all: the screen and profile show it again. */
  onLanded?: () => void;
}

export async function writeSettings(controller: Writer, change: Partial<ConfigBlock>, options: SettingsWriteOptions = {}): Promise<WriteOutcome> {
  const state = controller.getState();
  if (!state.deviceStatus || !state.connectedMouse || !state.mouseConfigInfo) return 'skipped';
  return (await controller.applyMouseConfig(change, options.onLanded)) ? 'written' : 'failed';
}

export interface ToastOptions {
  status: 'error' | 'success';
  title: string;
  position: 'top';
  duration: number;
  isClosable: boolean;
}

/** What the tab's notices need of the UI kit's toast function. */
export interface ToastPort {
  (options: ToastOptions & { id: string }): unknown;
  isActive(id: string): boolean;
  update(id: string, options: ToastOptions): void;
}

const TOAST_DURATION_MS = 2000;

/**
 * The notices of a tab's settings writes, under one toast id: the change was not taken, or
 * (later) it landed after all. The second says so whether the first is still shown (it is
 * replaced) or has gone (a new toast), so the user is never left with "not set" for a change
 * the mouse took.
 */
export function settingsNotices(toast: ToastPort, id: string, t: (key: string) => string) {
  const show = (status: ToastOptions['status'], key: string) => {
    const options: ToastOptions = { status, title: t(key), position: 'top', duration: TOAST_DURATION_MS, isClosable: true };
    if (toast.isActive(id)) toast.update(id, options);
    else toast({ id, ...options });
  };
  return {
    notTaken: () => show('error', 'settingNotTaken'),
    takenLate: () => show('success', 'settingTakenLate'),
  };
}

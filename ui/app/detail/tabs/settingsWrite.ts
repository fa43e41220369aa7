/**
 * One settings change from a tab: shown, stored in the profile at `profileIndex` and sent to
 * the mouse by the device context. When the mouse did not take it, the screen and the profile
 * go back to the block the mouse still holds.
 */
import type { ConfigBlock } from '@/device/commands/types';
import type { DeviceController } from '@/device/context';

/** What became of a change: it reached the mouse, it did not, or there was nothing to write to. */
export type WriteOutcome = 'written' | 'failed' | 'skipped';

type Writer = Pick<DeviceController, 'getState' | 'applyMouseConfig' | 'setMouseConfigInfo' | 'setDpiSyncData' | 'profile'>;

export interface SettingsWriteOptions {
  /** A change counted as failed whose send then landed after all: the screen and profile show it again. */
  onLanded?: () => void;
}

export async function writeSettings(controller: Writer, change: Partial<ConfigBlock>, options: SettingsWriteOptions = {}): Promise<WriteOutcome> {
  const state = controller.getState();
  const before = state.mouseConfigInfo;
  if (!state.deviceStatus || !state.connectedMouse || !before) return 'skipped';
  const index = controller.profile.profileIndex;
  const taken = controller.applyMouseConfig(change, options.onLanded);
  const shown = controller.getState().mouseConfigInfo;
  if (await taken) return 'written';
  const now = controller.getState().mouseConfigInfo;
  // A later change that was shown meanwhile is left alone; it reports its own outcome.
  if (now === shown) {
    controller.setMouseConfigInfo(before);
    controller.profile.updateMouseConfig(index, before);
  }
  // The DPI tab keeps its own copy of the levels; this makes it take them from the block again.
  if (now === shown || now === before) controller.setDpiSyncData(true);
  return 'failed';
}

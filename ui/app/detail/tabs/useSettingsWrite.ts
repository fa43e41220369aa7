'use client';

import { useCallback, useMemo } from 'react';
import { useToast } from '@chakra-ui/react';
import { useDeviceFields } from '@/context';
import type { ConfigBlock } from '@/device/commands/types';
import { useLanguage } from '@/i18n';
import { settingsNotices, writeSettings, type WriteOutcome } from './settingsWrite';

/**
 * A tab's settings write with its toast: none when the mouse took the change (the screen shows
 * it) or when no mouse was there to write to; the failure toast when the mouse did not take it,
 * and the screen then shows what the mouse holds. When such a change lands after all, a toast
 * says it was set after all.
 */
export function useSettingsWrite(toastId: string): (change: Partial<ConfigBlock>) => Promise<WriteOutcome> {
  const { controller } = useDeviceFields('controller');
  const { t } = useLanguage('');
  const toast = useToast();
  const notices = useMemo(() => settingsNotices(toast, toastId, (key) => String(t(key))), [toast, toastId, t]);
  return useCallback(
    async (change) => {
      const outcome = await writeSettings(controller, change, { onLanded: notices.takenLate });
      if (outcome === 'failed') notices.notTaken();
      return outcome;
    },
    [controller, notices],
  );
}

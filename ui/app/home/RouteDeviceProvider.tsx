'use client';

import type { ReactNode } from 'react';
import { DeviceProvider } from '@/context';
import { useLanguage } from '@/i18n';

/**
 * A route's own device context; it goes away with the route. Key names read while opening a
 * mouse are translated with the page's texts (every namespace holds the same table).
 */
export function RouteDeviceProvider({ children }: { children: ReactNode }) {
  const { t } = useLanguage('');
  return <DeviceProvider t={t}>{children}</DeviceProvider>;
}

'use client';

import { TabPlaceholder } from '../TabPlaceholder';

/** The tab of sleep time, wheel direction, polling rate, line correction and wake-up. */
export function PerformanceTab({ active, title }: { active: boolean; title: string }) {
  return <TabPlaceholder title={title} active={active} />;
}

export default PerformanceTab;

'use client';

import { TabPlaceholder } from '../TabPlaceholder';

/** The tab of the DPI levels, their count and the active level. */
export function DpiTab({ active, title }: { active: boolean; title: string }) {
  return <TabPlaceholder title={title} active={active} />;
}

export default DpiTab;

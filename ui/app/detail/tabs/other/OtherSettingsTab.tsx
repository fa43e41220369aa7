'use client';

import { TabPlaceholder } from '../TabPlaceholder';

/** The tab of firmware version and update, factory reset. */
export function OtherSettingsTab({ active, title }: { active: boolean; title: string }) {
  return <TabPlaceholder title={title} active={active} />;
}

export default OtherSettingsTab;

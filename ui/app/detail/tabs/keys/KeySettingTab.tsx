'use client';

import { TabPlaceholder } from '../TabPlaceholder';

/** The key-setting tab: the mouse picture with its callouts and the key panel. */
export function KeySettingTab({ active, view, title }: { active: boolean; view: 'SixButtonView' | 'TenButtonView'; title: string }) {
  return <TabPlaceholder title={title} active={active} view={view} />;
}

export default KeySettingTab;

'use client';

import { memo, useEffect, useState, type ComponentType } from 'react';
import { Box, Flex, Tab, TabList, TabPanel, TabPanels, Tabs, type IconProps } from '@chakra-ui/react';
import { useDeviceFields } from '@/context';
import { useLanguage } from '@/i18n';
import { useContentAnimation, useTabAnimation } from '../animation';
import { DpiTabIcon, KeyTabIcon, OtherTabIcon, PerformanceTabIcon } from './TabIcons';
import { StatusBadges } from './StatusBadges';
import { KeySettingTab } from './keys/KeySettingTab';
import { DpiTab } from './dpi/DpiTab';
import { PerformanceTab } from './performance/PerformanceTab';
import { OtherSettingsTab } from './other/OtherSettingsTab';
import { usesTenButtonView } from './keyView';
import type { KeyView } from './keys/assign';

export type SettingTabKey = 'mousekey' | 'mousedpi' | 'mouseconfig' | 'mousesetting';

interface SettingTab {
  key: SettingTabKey;
  label: string;
  Icon: ComponentType<IconProps>;
}

export const settingTabs: readonly SettingTab[] = [
  { key: 'mousekey', label: 'keySetting', Icon: KeyTabIcon },
  { key: 'mousedpi', label: 'dpiSetting', Icon: DpiTabIcon },
  { key: 'mouseconfig', label: 'performanceSetting', Icon: PerformanceTabIcon },
  { key: 'mousesetting', label: 'otherSetting', Icon: OtherTabIcon },
];

const ACCENT = '#FF5019';

/**
 * The key tab's panel; it carries its own entrance whenever it is shown again. Kept apart from
 * the tab bar's redraws (each later tab mounting redraws the bar), as its callouts are the
 * page's heaviest part.
 */
const KeyTabPanel = memo(function KeyTabPanel({ active, view, title }: { active: boolean; view: KeyView; title: string }) {
  const { elementRef } = useContentAnimation(active);
  return (
    <Box ref={elementRef} h="100%">
      <KeySettingTab title={title} active={active} view={view} />
    </Box>
  );
});

/**
 * Runs `work` once the frame drawn now is on screen and the main thread has a quiet moment;
 * gives the cancel. Work run straight after a frame would hold back the one that follows it.
 */
function afterFrameWhenIdle(work: () => void): () => void {
  let frame = 0;
  let cancelIdle = () => {};
  const whenIdle = () => {
    if (typeof window.requestIdleCallback === 'function') {
      const id = window.requestIdleCallback(work, { timeout: 500 });
      cancelIdle = () => window.cancelIdleCallback(id);
    } else {
      const timer = setTimeout(work, 0);
      cancelIdle = () => clearTimeout(timer);
    }
  };
  frame = requestAnimationFrame(() => {
    frame = requestAnimationFrame(whenIdle);
  });
  return () => {
    cancelAnimationFrame(frame);
    cancelIdle();
  };
}

/**
 * The four setting tabs. The key tab is drawn first; once it shows the mouse's keys the other
 * panels mount one by one in quiet moments (a tab selected before that mounts at once). A
 * mounted panel stays mounted while hidden, so it keeps its state and follows the device context.
 */
export function SettingTabs() {
  const { t } = useLanguage('');
  const { deviceName, keysRead, setCurrentTab } = useDeviceFields('deviceName', 'keysRead', 'setCurrentTab');
  const tabListRef = useTabAnimation();
  const [currentKey, setCurrentKey] = useState<SettingTabKey>('mousekey');
  const [mounted, setMounted] = useState<ReadonlySet<SettingTabKey>>(() => new Set(['mousekey']));
  const index = settingTabs.findIndex((tab) => tab.key === currentKey);
  const keyView: KeyView = usesTenButtonView(deviceName) ? 'TenButtonView' : 'SixButtonView';

  useEffect(() => {
    const next = settingTabs.find((tab) => !mounted.has(tab.key));
    if (!keysRead || !next) return undefined;
    return afterFrameWhenIdle(() => setMounted((old) => new Set(old).add(next.key)));
  }, [keysRead, mounted]);

  const select = (next: number) => {
    const key = settingTabs[next]?.key;
    if (!key) return;
    setCurrentTab(key);
    setCurrentKey(key);
    setMounted((old) => (old.has(key) ? old : new Set(old).add(key)));
  };

  return (
    <Tabs variant="unstyled" index={index} onChange={select} display="flex" flexDirection="column" h="100%" position="relative">
      <TabList ref={tabListRef} h="48px" alignItems="center" justifyContent="space-between" mb="1rem">
        <Flex>
          {settingTabs.map(({ key, label, Icon }) => (
            <Tab
              key={key}
              data-tab={key}
              fontWeight="bold"
              color="white"
              p="16px"
              borderBottom="2px solid transparent"
              _selected={{ color: ACCENT, borderBottomColor: ACCENT }}
            >
              <Icon boxSize="20px" />
              <Box as="span" ml="0.5rem">
                {t(label)}
              </Box>
            </Tab>
          ))}
        </Flex>
      </TabList>
      <Flex position="absolute" right="1.5rem" top={0} h="48px" align="center" data-testid="status-badges">
        <StatusBadges />
      </Flex>
      <TabPanels flex="1">
        {settingTabs.map(({ key, label }) => (
          <TabPanel key={key} p={0} h="100%" data-panel={key}>
            {key === 'mousekey' && <KeyTabPanel active={currentKey === key} view={keyView} title={t(label)} />}
            {key === 'mousedpi' && mounted.has(key) && <DpiTab active={currentKey === key} title={t(label)} />}
            {key === 'mouseconfig' && mounted.has(key) && <PerformanceTab active={currentKey === key} title={t(label)} />}
            {key === 'mousesetting' && mounted.has(key) && <OtherSettingsTab active={currentKey === key} title={t(label)} />}
          </TabPanel>
        ))}
      </TabPanels>
    </Tabs>
  );
}

export default SettingTabs;

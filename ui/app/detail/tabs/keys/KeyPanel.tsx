'use client';

import { Box, Tab, TabList, TabPanel, TabPanels, Tabs } from '@chakra-ui/react';
import { useLanguage } from '@/i18n';
import { useAnimation } from '../../animation';
import { KeyboardKeyList, OrderKeyList, SystemKeyList, type PickEntry } from './KeyLists';
import { MacroPage } from './macros';

const ACCENT = '#FF5019';
const panelTabs = ['systemKey', 'keyboardKey', 'order', 'recordMacro'] as const;

/**
 * The functions that can be given to a button, as four tabs. It slides in from the left when
 * a button is first selected; each list keeps its state while the panel stays open.
 */
export function KeyPanel({ onPick }: { onPick: PickEntry }) {
  const { t } = useLanguage('');
  const { elementRef } = useAnimation('mouseKey');
  return (
    <Box ref={elementRef} data-testid="key-panel" w="336px" h="calc(100vh - 180px)" borderRadius="12px" bg="#2b2d31" p="12px" overflow="hidden">
      <Tabs variant="unstyled" isLazy={false}>
        <TabList mb="0.75rem">
          {panelTabs.map((key) => (
            <Tab
              key={key}
              data-panel-tab={key}
              color="white"
              fontWeight="semibold"
              fontSize="sm"
              px="6px"
              borderBottom="2px solid transparent"
              _selected={{ color: ACCENT, borderBottomColor: ACCENT }}
            >
              {t(key)}
            </Tab>
          ))}
        </TabList>
        <TabPanels>
          <TabPanel p={0}>
            <SystemKeyList onPick={onPick} />
          </TabPanel>
          <TabPanel p={0}>
            <KeyboardKeyList onPick={onPick} />
          </TabPanel>
          <TabPanel p={0}>
            <OrderKeyList onPick={onPick} />
          </TabPanel>
          <TabPanel p={0}>
            <MacroPage />
          </TabPanel>
        </TabPanels>
      </Tabs>
    </Box>
  );
}

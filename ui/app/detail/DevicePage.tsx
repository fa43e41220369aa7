'use client';

import { Box, Flex } from '@chakra-ui/react';
import { useDeviceContext, useDeviceFields } from '@/context';
import { OpenFailurePanel } from './connection/OpenFailurePanel';
import { useDeviceConnection } from './connection/useDeviceConnection';
import { DeviceHeader } from './frame/DeviceHeader';
import { DeviceSidebar } from './frame/DeviceSidebar';
import { PAGE_BACKGROUND } from './frame/pageBackground';
import { useBackShortcuts } from './frame/useBackShortcuts';
import { SettingTabs } from './tabs/SettingTabs';

/** Keeps the page connected. It reads the whole context, so it draws nothing and redraws nothing. */
function DeviceConnection({ deviceName }: { deviceName: string }) {
  useDeviceConnection(deviceName, useDeviceContext());
  return null;
}

const ASIDE_WIDTH = 250;
const MAIN_MIN_WIDTH = 1030;

/**
 * The device page: connects to the mouse and, once it is open, shows the frame around the four
 * tabs; when there is no mouse to open, or it cannot be opened, it says why.
 */
export function DevicePage({ deviceName }: { deviceName: string }) {
  const { deviceStatus, openFailure } = useDeviceFields('deviceStatus', 'openFailure');
  useBackShortcuts();
  return (
    <>
      <DeviceConnection deviceName={deviceName} />
      {!deviceStatus && openFailure && <OpenFailurePanel failure={openFailure} />}
      {deviceStatus && (
        // The column clips its overflow, so it is never narrower than its row: in a window
        // narrower than that (a small screen) the document scrolls sideways to the tabs' right edge.
        <Flex direction="column" minH="100vh" minW={`${ASIDE_WIDTH + MAIN_MIN_WIDTH}px`} overflow="hidden" bg={PAGE_BACKGROUND} data-testid="device-page">
          <Box position="sticky" top={0} h="60px" w="100%" boxShadow="sm" zIndex={2}>
            <DeviceHeader />
          </Box>
          <Flex>
            <Box as="aside" position="sticky" left={0} w={`${ASIDE_WIDTH}px`} flexShrink={0}>
              <DeviceSidebar />
            </Box>
            <Box as="section" flex="1" p="0.75rem" minW={`${MAIN_MIN_WIDTH}px`}>
              <SettingTabs />
            </Box>
          </Flex>
        </Flex>
      )}
    </>
  );
}

export default DevicePage;

'use client';

import { useEffect } from 'react';
import { Box, Divider, Flex, Text } from '@chakra-ui/react';
import { useDeviceFields } from '@/context';
import { normalizeProductName } from '@/device/hid';
import { findProduct } from '@/device/tables';
import { useSidebarAnimation } from '../animation';
import { ProfilePanel } from '../profiles/ProfilePanel';
import { PAGE_BACKGROUND } from './pageBackground';

/** The product's display name: the product table's for a name, the name itself otherwise. */
export function sidebarTitle(name: unknown): string {
  if (typeof name === 'string') return findProduct(name).displayName;
  return normalizeProductName(name as string | null | undefined) ?? '';
}

export function DeviceSidebar() {
  const { deviceName, deviceId, profile } = useDeviceFields('deviceName', 'deviceId', 'profile');
  const sidebarRef = useSidebarAnimation();
  // Worked out while drawing: a title kept in state and set in an effect drew the sidebar twice.
  const title = sidebarTitle(deviceName);

  const profileCount = profile.profiles.length;
  useEffect(() => {
    if (profileCount === 0 && deviceId) profile.initProfiles(deviceId);
  }, [profileCount, deviceId, profile]);

  return (
    <Flex
      ref={sidebarRef}
      direction="column"
      w="250px"
      h="calc(100vh - 60px)"
      minH="708px"
      bg={PAGE_BACKGROUND}
      borderRight="1px solid #aaaaaa"
      data-testid="device-sidebar"
    >
      <Flex h="60px" px="25px" align="center" gap="8px">
        <Box w="8px" h="8px" borderRadius="full" bg="#33c169" />
        <Text fontSize="20px" fontWeight="bold" color="white" data-testid="sidebar-title">
          {title}
        </Text>
      </Flex>
      <Divider borderColor="#aaaaaa" w="200px" mx="auto" opacity={1} />
      <ProfilePanel />
    </Flex>
  );
}

export default DeviceSidebar;

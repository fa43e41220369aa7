'use client';

import { Box, Flex } from '@chakra-ui/react';

/** The sidebar's profile toolbar and profile list. */
export function ProfilePanel() {
  return (
    <>
      <Flex px="1.5rem" my="14px" data-slot="profile-toolbar" />
      <Box data-slot="profile-list" />
    </>
  );
}

export default ProfilePanel;

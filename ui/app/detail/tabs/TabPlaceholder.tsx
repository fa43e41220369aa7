'use client';

import { Flex, Text } from '@chakra-ui/react';
import { useContentAnimation } from '../animation';

/** Stands in for a tab's contents until they are built; it animates in like them. */
export function TabPlaceholder({ title, active, view }: { title: string; active: boolean; view?: string }) {
  const { elementRef } = useContentAnimation(active);
  return (
    <Flex ref={elementRef} direction="column" align="center" justify="center" minH="400px" data-testid="tab-content" data-view={view}>
      <Text fontSize="xl" fontWeight="bold" color="white">
        {title}
      </Text>
    </Flex>
  );
}

'use client';

import { Box, Flex, Text } from '@chakra-ui/react';
import { motion } from 'framer-motion';
import type { HidDeviceRecord } from '@/device/hid';

/** Every J7 card shows the same product picture, whatever its name. */
export const productPicture = '/products/mouse_q5v.png';

const MotionBox = motion.create(Box);

export function DeviceCard({ device, onOpen }: { device: HidDeviceRecord; onOpen: (productName: string) => void }) {
  return (
    <MotionBox
      className="product-card"
      data-testid="device-card"
      p="1.5rem"
      borderRadius="lg"
      // A small shadow without blur: the field beneath repaints every frame, and in our engine a
      // blurred shadow over it cost about as much as the field itself.
      boxShadow="0 1px 0 0 rgba(0, 0, 0, 0.05)"
      w="240px"
      overflow="hidden"
      cursor="pointer"
      m="1rem"
      whileHover={{ y: -5 }}
      onClick={() => onOpen(device.productName)}
    >
      <Flex direction="column" align="center" gap="1rem">
        <Text fontSize="20px" textAlign="center" w="100%" noOfLines={1} data-testid="device-name">
          {device.productName || '未知设备'}
        </Text>
        {/* eslint-disable-next-line @next/next/no-img-element */}
        <img src={productPicture} alt="设备图片" style={{ width: 160 }} />
      </Flex>
    </MotionBox>
  );
}

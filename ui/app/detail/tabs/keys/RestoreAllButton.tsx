'use client';

import { useRef } from 'react';
import {
  AlertDialog,
  AlertDialogBody,
  AlertDialogCloseButton,
  AlertDialogContent,
  AlertDialogFooter,
  AlertDialogHeader,
  AlertDialogOverlay,
  Button,
  Flex,
  Image,
  Text,
  useDisclosure,
} from '@chakra-ui/react';
import { useLanguage } from '@/i18n';
import type { KeyView } from './assign';
import { WarningDiscIcon } from './KeyIcons';

/** The button under the picture that puts every button back, after a confirmation. */
export function RestoreAllButton({ view, atDefaults, onReset }: { view: KeyView; atDefaults: boolean; onReset: () => void }) {
  const { t } = useLanguage('');
  const { isOpen, onOpen, onClose } = useDisclosure();
  const cancelRef = useRef<HTMLButtonElement>(null);

  return (
    <>
      <Button
        data-testid="restore-all"
        mt="20px"
        h="40px"
        borderRadius="8px"
        border="1px solid #151515"
        bg="white"
        color="#151515"
        fontSize="14px"
        fontWeight={400}
        _hover={{ bg: 'white' }}
        isDisabled={atDefaults}
        _disabled={{ opacity: 0.4, pointerEvents: 'none' }}
        onClick={onOpen}
      >
        {t('restAllDefault')}
      </Button>
      <AlertDialog isOpen={isOpen} leastDestructiveRef={cancelRef} onClose={onClose} isCentered>
        <AlertDialogOverlay />
        <AlertDialogContent w="430px" maxW="400px" h="300px" data-testid="restore-all-dialog">
          <AlertDialogHeader h="48px" py={0} display="flex" alignItems="center" fontSize="md">
            {t('tips')}
          </AlertDialogHeader>
          <AlertDialogCloseButton />
          <AlertDialogBody>
            <Flex direction="column" align="center" justify="center" h="100%" gap="1rem" textAlign="center">
              {view === 'SixButtonView' ? (
                <WarningDiscIcon boxSize="40px" />
              ) : (
                <Image src="/svgs/icon_error.svg" alt="" boxSize="40px" draggable={false} />
              )}
              <Text>{t('restAllDefaultComfirm')}</Text>
            </Flex>
          </AlertDialogBody>
          <AlertDialogFooter gap="0.75rem">
            <Button
              w="80px"
              h="40px"
              bg="#EA5E56"
              color="white"
              _hover={{ bg: '#d65249' }}
              _active={{ bg: '#c94b43' }}
              onClick={() => {
                onClose();
                onReset();
              }}
            >
              {t('reset')}
            </Button>
            <Button ref={cancelRef} variant="outline" w="80px" h="40px" onClick={onClose}>
              {t('cancel')}
            </Button>
          </AlertDialogFooter>
        </AlertDialogContent>
      </AlertDialog>
    </>
  );
}

'use client';

import { useSyncExternalStore } from 'react';
import {
  Button,
  Flex,
  Menu,
  MenuButton,
  MenuItemOption,
  MenuList,
  MenuOptionGroup,
  Portal,
  createIcon,
} from '@chakra-ui/react';
import type { LanguageCode } from './languages';

const ChevronDownIcon = createIcon({
  displayName: 'ChevronDownIcon',
  viewBox: '0 0 24 24',
  d: 'M16.59 8.59L12 13.17 7.41 8.59 6 10l6 6 6-6z',
});

const options: { value: LanguageCode; label: string }[] = [
  { value: 'zh_CN', label: '简体中文' },
  { value: 'en_US', label: 'English' },
];

const subscribeNever = () => () => undefined;

export interface LanguageMenuProps {
  /** The owner's language; the owner rebuilds the menu (a new `key`) whenever it changes. */
  lang: LanguageCode;
  onChange: (code: LanguageCode) => void;
}

/** The UI's only language control. Its list exists only while it is open. */
export function LanguageMenu({ lang, onChange }: LanguageMenuProps) {
  // The pre-rendered page always reads Chinese. The stored choice is shown from the first render
  // after hydration, so the server text is never kept under a different language.
  const hydrated = useSyncExternalStore(subscribeNever, () => true, () => false);
  const label = hydrated && lang !== 'zh_CN' ? 'English' : '简体中文';

  // One box for the button and the portal's anchor: the pre-rendered page keeps that anchor (an
  // empty span) in place until hydration, and as a third item of a spaced row it would pull the
  // button to the middle of the header for the first frames.
  return (
    <Flex>
      <Menu isLazy>
        <MenuButton as={Button} w="120px" rightIcon={<ChevronDownIcon />} data-testid="language-menu-button">
          {label}
        </MenuButton>
        {/* In a portal, so that no positioned part of the page can cover the open list. */}
        <Portal>
          <MenuList minW="120px" maxW="120px" border="none" boxShadow="lg">
            <MenuOptionGroup type="radio" value={lang}>
              {options.map((option) => (
                // Handled per item, not by the group's onChange, so that choosing the language already
                // shown still stores it and tells the host.
                <MenuItemOption key={option.value} value={option.value} onClick={() => onChange(option.value)}>
                  {option.label}
                </MenuItemOption>
              ))}
            </MenuOptionGroup>
          </MenuList>
        </Portal>
      </Menu>
    </Flex>
  );
}

export default LanguageMenu;

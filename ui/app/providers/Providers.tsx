'use client';

import type { ReactNode } from 'react';
import { CacheProvider } from '@chakra-ui/next-js';
import { ChakraProvider, ColorModeScript } from '@chakra-ui/react';
import { appTheme } from './appTheme';

/** Puts the theme around every route. The emotion cache provider streams the styles into the pre-rendered pages. */
export default function Providers({ children }: { children: ReactNode }) {
  return (
    <>
      <ColorModeScript initialColorMode="dark" />
      <CacheProvider>
        <ChakraProvider theme={appTheme}>{children}</ChakraProvider>
      </CacheProvider>
    </>
  );
}

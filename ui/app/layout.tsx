import type { Metadata, Viewport } from 'next';
import type { ReactNode } from 'react';
import Providers from './providers/Providers';
import { fontsBootScript } from './providers/fontsBootScript';
import { themeBootScript } from './providers/themeBootScript';
import './globals.css';

export const metadata: Metadata = {
  title: 'KORVELINE J7',
  description: 'KORVELINE J7',
  icons: { icon: [{ url: '/favicon.ico', type: 'image/x-icon', sizes: '128x128' }] },
};

export const viewport: Viewport = { width: 'device-width', initialScale: 1 };

// The UI's two main faces (globals.css) load with the page, not when the first text asks for them:
// their `font-display: block` would otherwise keep every label blank until they arrive.
const PRELOADED_FONTS = ['/fonts/noto-sans-cjk-sc-400.woff2', '/fonts/noto-sans-cjk-sc-700.woff2'];

export default function RootLayout({ children }: { children: ReactNode }) {
  // The language hook later sets `lang` to "zh" or "en".
  return (
    <html lang="en" data-theme="dark" translate="no" suppressHydrationWarning>
      <head>
        <script dangerouslySetInnerHTML={{ __html: themeBootScript }} />
        <script dangerouslySetInnerHTML={{ __html: fontsBootScript }} />
        {PRELOADED_FONTS.map((href) => (
          <link key={href} rel="preload" href={href} as="font" type="font/woff2" crossOrigin="anonymous" />
        ))}
      </head>
      <body className="chakra-ui-dark" suppressHydrationWarning>
        <Providers>{children}</Providers>
      </body>
    </html>
  );
}

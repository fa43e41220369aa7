'use client';

import { useCallback, useEffect, useRef, useState, useSyncExternalStore } from 'react';
import { useRouter } from 'next/navigation';
import { Box, Button, Flex, Text, createIcon } from '@chakra-ui/react';
import { useDeviceFields } from '@/context';
import { findProduct, loadProductConfig } from '@/device/tables';
import { LanguageMenu, isDesktopHost, useLanguage } from '@/i18n';
import { DeviceCard } from './DeviceCard';
import { ParticleBackground, type ParticleBackgroundHandle } from './ParticleBackground';
import { useDeviceList } from './useDeviceList';

const AddSquareIcon = createIcon({
  displayName: 'AddSquareIcon',
  viewBox: '0 0 24 24',
  path: (
    <g fill="none" stroke="currentColor" strokeWidth="2" strokeLinecap="round">
      <rect x="3" y="3" width="18" height="18" rx="4" />
      <path d="M12 8v8M8 12h8" />
    </g>
  ),
});

/** Under Electron the page shows the cards only; undefined where there is no navigator. */
function detectElectron(): boolean | undefined {
  if (typeof navigator === 'undefined') {
    console.log('运行在服务器端，没有 navigator');
    return undefined;
  }
  return navigator.userAgent.toLowerCase().includes('electron');
}

interface PageEnvironment {
  isElectron: boolean | undefined;
  isDesktopHost: boolean;
  /** False only while the pre-rendered markup is taken over: the engine is not known there. */
  known: boolean;
}

// Both flags are fixed once the page exists: read them once, when the page is first created.
let engineEnvironment: PageEnvironment | undefined;
const readEnvironment = (): PageEnvironment =>
  (engineEnvironment ??= { isElectron: detectElectron(), isDesktopHost: isDesktopHost(), known: true });
// The pre-rendered page knows neither flag, so it shows what every engine shows: the button and
// no browser tip, which would otherwise stand in the desktop host's window until hydration.
const PRE_RENDERED: PageEnvironment = { isElectron: undefined, isDesktopHost: false, known: false };
const readPreRendered = (): PageEnvironment => {
  if (typeof navigator === 'undefined') detectElectron();  // logs that there is no navigator here
  return PRE_RENDERED;
};
const noChanges = () => () => {};

export function detailPath(productName: string): string {
  return '/detail?productName=' + encodeURIComponent(productName);
}

/** The route "/": the granted mice as cards, the device chooser and the language menu. */
export function HomePage() {
  const router = useRouter();
  const { t, lang, changeLanguage } = useLanguage('');
  const { deviceStatus, mouseStatus, connectedMouse } = useDeviceFields('deviceStatus', 'mouseStatus', 'connectedMouse');
  const { devices, loading, answered, scheduleRefresh, requestNewDevice } = useDeviceList(connectedMouse);
  // In the engine: the flags at creation. Taking over the pre-rendered markup: its values first.
  const environment = useSyncExternalStore(noChanges, readEnvironment, readPreRendered);
  const showBrowserTip = environment.known && !environment.isElectron && !environment.isDesktopHost;

  // A new menu on each language change, so it stands closed with the new label.
  const [menuKey, setMenuKey] = useState(0);
  const [menuLang, setMenuLang] = useState(lang);
  if (menuLang !== lang) {
    setMenuLang(lang);
    setMenuKey((key) => key + 1);
  }

  useEffect(() => {
    scheduleRefresh();
  }, [deviceStatus, mouseStatus, scheduleRefresh]);

  // The device page's code and payload, and the model file its opening reads, load while the
  // user looks at the cards, so that a click only has to open the mouse and render.
  useEffect(() => {
    for (const device of devices) {
      if (!device.productName) continue;
      router.prefetch(detailPath(device.productName));
      // A failure here is the device page's to report when it asks again.
      loadProductConfig(findProduct(device.productName)).catch(() => {});
    }
  }, [devices, router]);

  const background = useRef<ParticleBackgroundHandle>(null);
  const openDevicePage = useCallback(
    (productName: string) => {
      if (!productName) return;
      background.current?.standStill();
      router.push(detailPath(productName));
    },
    [router],
  );

  return (
    <Flex direction="column" minH="100vh" data-testid="home-page" data-answered={answered || undefined}>
      <ParticleBackground ref={background} />
      <Flex as="header" justify="space-between" align="center" px="2rem" py="1.25rem" position="relative" zIndex={1}>
        {/* eslint-disable-next-line @next/next/no-img-element */}
        <img src="/logo.png" alt="logo" style={{ height: 40 }} />
        <LanguageMenu key={menuKey} lang={lang} onChange={changeLanguage} />
      </Flex>
      <Flex flex="1" justify="center" position="relative" zIndex={1}>
        <Flex direction="column" align="center" gap="1rem">
          {!environment.isElectron && (
            <>
              <Button
                className="primary-btn"
                borderRadius="8px"
                mb="1rem"
                leftIcon={<AddSquareIcon />}
                isLoading={loading}
                loadingText={t('operationing')}
                onClick={() => void requestNewDevice()}
                data-testid="add-device"
              >
                {t('addDevice')}
              </Button>
              <Text textAlign="center" fontSize="sm" color="white" data-testid="device-count">
                {/* No count before the registry first answered: "0 devices" would be a guess. */}
                {!answered ? '\u00a0' : loading ? t('loading') : t('findDevice', { count: devices.length })}
              </Text>
            </>
          )}
          <Flex wrap="wrap" justify="center" align="center" minH="500px" data-testid="device-cards">
            {devices.map((device, index) => (
              <DeviceCard key={device.address || index} device={device} onOpen={openDevicePage} />
            ))}
          </Flex>
          {showBrowserTip && (
            <Flex gap="0.25rem" color="white" fontSize="sm" data-testid="browser-tip">
              <Box as="span">{t('13_tip')}</Box>
            </Flex>
          )}
        </Flex>
      </Flex>
    </Flex>
  );
}

export default HomePage;

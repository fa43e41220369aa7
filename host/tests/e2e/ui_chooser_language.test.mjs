// The device chooser speaks the UI's language: Chinese in the default UI, English once the user
// chooses English, Chinese again after choosing it back. Its title and both buttons are read as
// a screen reader reads them (AT-SPI), on the real program with the scripted fake mouse.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { accessibilityBus, dialogs, waitForDialog } from './lib/a11y.mjs';
import { ANY_TITLE, CHOOSER_BUTTONS, CHOOSER_TITLES, cancelChooser } from './lib/chooser.mjs';
import { isolatedHome, testHostBinary, waitFor, withoutChineseFonts } from './lib/index.mjs';
import { chooseLanguage, clickWhenReady, removeHome, startUiHost, texts, waitForHomePage, waitForValue } from './lib/ui.mjs';

const fakeScript = fileURLToPath(new URL('../webhid/fixtures/j7-fake.json', import.meta.url));

describe('the device chooser', () => {
  let home;
  let bus;
  let host;

  before(async () => {
    home = isolatedHome('j7-chooser-language-');
    bus = await accessibilityBus(home);
    host = await startUiHost({ binary: testHostBinary(), args: [`--fake-hid=${fakeScript}`], env: bus.env, home });
  });
  after(async () => {
    await host?.close();
    await bus?.stop();
    if (home) await removeHome(home);
  });

  test('speaks the UI\'s language, and follows it when the user switches', async () => {
    const { session } = host;
    await waitForHomePage(session);
    const seen = [];
    for (const [menuLabel, language] of [[null, 'zh_CN'], ['English', 'en_US'], ['简体中文', 'zh_CN']]) {
      if (menuLabel) {
        await chooseLanguage(session, menuLabel);
        await waitForValue(() => texts(session, '[data-testid="language-menu-button"]'), [menuLabel], { what: `the UI in ${menuLabel}` });
      }
      await clickWhenReady(session, '[data-testid="add-device"]');
      const chooser = await waitForDialog(bus, ANY_TITLE);
      seen.push(chooser);
      await cancelChooser();
      await waitFor(async () => (await dialogs(bus, ANY_TITLE)).length === 0, { what: 'the chooser to close' });
    }
    const shown = (language) => ({ title: CHOOSER_TITLES[language].select, buttons: CHOOSER_BUTTONS[language] });
    assert.deepEqual(seen, [shown('zh_CN'), shown('en_US'), shown('zh_CN')]);
  });
});

// GTK draws the chooser with the desktop's fonts, not the page's: on a desktop without a Chinese
// font (as many fresh installs are) its Chinese would be empty boxes, so it speaks English there.
describe('the device chooser on a desktop without a Chinese font', () => {
  let home;
  let bus;
  let host;

  before(async () => {
    home = isolatedHome('j7-chooser-fonts-');
    bus = await accessibilityBus(home);
    host = await startUiHost({
      binary: testHostBinary(),
      args: [`--fake-hid=${fakeScript}`],
      env: { ...bus.env, ...withoutChineseFonts(home.root) },
      home,
    });
  });
  after(async () => {
    await host?.close();
    await bus?.stop();
    if (home) await removeHome(home);
  });

  test('speaks English in the Chinese UI', async () => {
    const { session } = host;
    await waitForHomePage(session);
    await clickWhenReady(session, '[data-testid="add-device"]');
    const chooser = await waitForDialog(bus, ANY_TITLE);
    await cancelChooser();
    assert.deepEqual(chooser, { title: CHOOSER_TITLES.en_US.select, buttons: CHOOSER_BUTTONS.en_US });
  });
});

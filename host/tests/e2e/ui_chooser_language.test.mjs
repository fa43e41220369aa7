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

/**
 * Runs the test build with the scripted fake mouse, on an accessibility bus of its own, for the
 * tests of the enclosing block: { home, bus, host }, set once they start. env(home): more of the
 * program's environment.
 */
function hostOnAccessibilityBus(prefix, env = () => ({})) {
  const run = {};
  before(async () => {
    run.home = isolatedHome(prefix);
    run.bus = await accessibilityBus(run.home);
    run.host = await startUiHost({
      binary: testHostBinary(),
      args: [`--fake-hid=${fakeScript}`],
      env: { ...run.bus.env, ...env(run.home) },
      home: run.home,
    });
  });
  after(async () => {
    await run.host?.close();
    await run.bus?.stop();
    if (run.home) await removeHome(run.home);
  });
  return run;
}

/**
 * Presses the home page's add-device button once it takes a press: while the device list
 * refreshes (after the fake mouse's plug events, or a language switch) it shows its loading
 * state and is disabled, and a driver's click on it does nothing.
 */
async function pressAddDevice(session) {
  await waitFor(
    () => session.execute('const b = document.querySelector(\'[data-testid="add-device"]\'); return !!b && !b.disabled'),
    { what: 'the add-device button to take a press' },
  );
  await clickWhenReady(session, '[data-testid="add-device"]');
}

describe('the device chooser', () => {
  const run = hostOnAccessibilityBus('j7-chooser-language-');

  test('speaks the UI\'s language, and follows it when the user switches', async () => {
    const { host: { session }, bus } = run;
    await waitForHomePage(session);
    const seen = [];
    for (const menuLabel of [null, 'English', '简体中文']) {
      if (menuLabel) {
        await chooseLanguage(session, menuLabel);
        await waitForValue(() => texts(session, '[data-testid="language-menu-button"]'), [menuLabel], { what: `the UI in ${menuLabel}` });
      }
      await pressAddDevice(session);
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
  const run = hostOnAccessibilityBus('j7-chooser-fonts-', (home) => withoutChineseFonts(home.root));

  test('speaks English in the Chinese UI', async () => {
    const { host: { session }, bus } = run;
    await waitForHomePage(session);
    await pressAddDevice(session);
    const chooser = await waitForDialog(bus, ANY_TITLE);
    await cancelChooser();
    assert.deepEqual(chooser, { title: CHOOSER_TITLES.en_US.select, buttons: CHOOSER_BUTTONS.en_US });
  });
});

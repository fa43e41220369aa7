import { act, createElement } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { i18n } from './i18n';
import { useLanguage } from './useLanguage';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

type Hook = ReturnType<typeof useLanguage>;

let root: Root | undefined;
let hook: Hook;
let writes: string[];
let invoke: ReturnType<typeof vi.fn<(command: string, args?: Record<string, unknown>) => Promise<unknown>>>;

function Probe() {
  hook = useLanguage('');
  return createElement('span', null, hook.t('keySetting'));
}

async function mount() {
  const container = document.createElement('div');
  document.body.appendChild(container);
  root = createRoot(container);
  await act(async () => root!.render(createElement(Probe)));
  return container;
}

function installHost(result: () => Promise<unknown>) {
  invoke = vi.fn<(command: string, args?: Record<string, unknown>) => Promise<unknown>>(result);
  window.hostApi = { core: { invoke } };
}

const sentCodes = () => invoke.mock.calls.map(([command, args]) => [command, (args as { lang: string }).lang]);

beforeAll(async () => {
  await i18n.loadLanguages(['zh_CN', 'en_US']);
});

beforeEach(() => {
  localStorage.clear();
  document.documentElement.removeAttribute('lang');
  writes = [];
  const setItem = Storage.prototype.setItem;
  vi.spyOn(Storage.prototype, 'setItem').mockImplementation(function (this: Storage, key: string, value: string) {
    if (key === 'language') writes.push(value);
    setItem.call(this, key, value);
  });
  installHost(() => Promise.resolve(null));
});

afterEach(async () => {
  await act(async () => root?.unmount());
  root = undefined;
  delete window.hostApi;
  vi.restoreAllMocks();
});

describe('useLanguage', () => {
  it('with nothing stored applies Chinese once it has rendered', async () => {
    const view = await mount();
    expect(hook.lang).toBe('zh_CN');
    expect(writes).toEqual(['zh_CN']);
    expect(document.documentElement.lang).toBe('zh');
    expect(sentCodes()).toEqual([['update_tray_language', 'zh_CN']]);
    expect(view.textContent).toBe('按键设置');
  });

  it.each([
    ['en', 'en_US', 'en'],
    ['de_DE', 'zh_CN', 'zh'],
  ])('with %s stored applies and stores %s', async (stored, applied, documentLang) => {
    localStorage.setItem('language', stored);
    writes = [];
    await mount();
    expect(hook.lang).toBe(applied);
    expect(writes).toEqual([applied]);
    expect(document.documentElement.lang).toBe(documentLang);
    expect(sentCodes()).toEqual([['update_tray_language', applied]]);
  });

  it('changeLanguage with "zh" while English is shown stores and sends "zh", then "zh_CN"', async () => {
    localStorage.setItem('language', 'en_US');
    const view = await mount();
    await vi.waitFor(() => expect(view.textContent).toBe('Key remapping'));
    writes = [];
    invoke.mockClear();

    await act(async () => hook.changeLanguage('zh'));
    expect(hook.lang).toBe('zh_CN');
    expect(writes).toEqual(['zh', 'zh_CN']);
    expect(sentCodes()).toEqual([
      ['update_tray_language', 'zh'],
      ['update_tray_language', 'zh_CN'],
    ]);
    expect(document.documentElement.lang).toBe('zh');
    await vi.waitFor(() => expect(view.textContent).toBe('按键设置'));
  });

  it('choosing the language already in use writes and sends it once', async () => {
    await mount();
    writes = [];
    invoke.mockClear();
    await act(async () => hook.changeLanguage('zh_CN'));
    expect(writes).toEqual(['zh_CN']);
    expect(sentCodes()).toEqual([['update_tray_language', 'zh_CN']]);
  });

  it('logs a refused host command as a warning and keeps the language', async () => {
    const refusal = new Error('refused');
    installHost(() => Promise.reject(refusal));
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    await mount();
    await vi.waitFor(() => expect(warn).toHaveBeenCalledWith(refusal));

    await act(async () => hook.changeLanguage('en_US'));
    await vi.waitFor(() => expect(warn).toHaveBeenCalledWith('Failed to update tray language:', refusal));
    expect(hook.lang).toBe('en_US');
    expect(localStorage.getItem('language')).toBe('en_US');
  });

  it('treats a bridge that throws at once like a refusal', async () => {
    installHost(() => {
      throw new Error('bridge gone');
    });
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    await mount();
    await vi.waitFor(() => expect(warn).toHaveBeenCalledTimes(1));
    expect(hook.lang).toBe('zh_CN');
  });

  it('outside the desktop host sends nothing and logs nothing', async () => {
    delete window.hostApi;
    const warn = vi.spyOn(console, 'warn');
    await mount();
    await act(async () => hook.changeLanguage('en_US'));
    expect(writes).toEqual(['zh_CN', 'en_US', 'en_US']);
    expect(warn).not.toHaveBeenCalled();
  });
});

// End-to-end helpers for tests of the real host: import from here.
export { isolatedHome, waitFor, withoutChineseFonts } from './env.mjs';
export { buildDir, hostBinary, pageScriptPosts, startHost, stopHost, testHostBinary, waitForExit } from './host.mjs';
export { Session, WebDriverError, startSession } from './webdriver.mjs';
export * as x11 from './x11.mjs';

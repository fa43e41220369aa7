// Whether a label of the UI is drawn with glyphs, in the real host: the page-side measurement
// and the blank font of scripts/glyph-check/, which the Chromium page tests use as well.
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

const toolDir = fileURLToPath(new URL('../../../../scripts/glyph-check/', import.meta.url));
const measureScript = readFileSync(`${toolDir}measure.js`, 'utf8');

/** A font (base64) mapping every character of text to an empty glyph of zero advance. */
export function blankFont(text) {
  return execFileSync(process.env.J7_PYTHON ?? '/usr/bin/python3', [`${toolDir}blank-font.py`, text], { encoding: 'utf8' });
}

/** { text, fontSize, label, shipped, blank } of the first element matching selector (see measure.js). */
export async function glyphWidths(session, selector) {
  const text = await session.execute('return document.querySelector(arguments[0]).textContent', selector);
  const answer = await session.evaluate(`(${measureScript})(${JSON.stringify({ selector, blankFont: blankFont(text) })})`);
  if (!answer.ok) throw new Error(`measuring ${selector}: ${answer.error}`);
  return answer.value;
}

export const hanCount = (text) => [...text].filter((char) => /\p{Script=Han}/u.test(char)).length;

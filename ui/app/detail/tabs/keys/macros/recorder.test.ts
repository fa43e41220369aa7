import { describe, expect, it } from 'vitest';
import { isRecorderControl, recordEvent, type RecorderEvent, type RecorderState, type RecordingSettings } from './recorder';

const standard: RecordingSettings = { useStandardDelay: true, standardDelay: 50 };
const measured: RecordingSettings = { useStandardDelay: false, standardDelay: 50 };

function run(events: RecorderEvent[], settings: RecordingSettings, start: RecorderState = { actions: [], lastTime: 0 }) {
  let n = 0;
  return events.reduce((state, event) => recordEvent(state, event, settings, () => `id${n++}`), start);
}

const strip = (state: RecorderState) => state.actions.map(({ type, webCode, action, delay }) => [type, webCode ?? delay, action]);

describe('recording', () => {
  it('records A pressed and released with the standard delay, ignoring auto-repeat', () => {
    const state = run(
      [
        { type: 'keydown', code: 'KeyA', key: 'a', timeStamp: 10 },
        { type: 'keydown', code: 'KeyA', key: 'a', repeat: true, timeStamp: 40 },
        { type: 'keyup', code: 'KeyA', key: 'a', timeStamp: 400 },
      ],
      standard,
    );
    expect(strip(state)).toEqual([
      [1, 'KeyA', 'keydown'],
      [2, 50, ''],
      [1, 'KeyA', 'keyup'],
    ]);
  });

  it('measures whole milliseconds with the switch off, also beyond 16000', () => {
    const state = run(
      [
        { type: 'mousedown', button: 2, timeStamp: 100.4 },
        { type: 'mouseup', button: 2, timeStamp: 220.9 },
        { type: 'keydown', code: 'KeyB', timeStamp: 20230.9 },
      ],
      measured,
      { actions: [], lastTime: 0 },
    );
    expect(strip(state)).toEqual([
      [3, '2', 'mousedown'],
      [2, 120, ''],
      [3, '2', 'mouseup'],
      [2, 20010, ''],
      [1, 'KeyB', 'keydown'],
    ]);
  });

  it('a pause longer than the mouse can wait after one action is recorded as 65535 ms', () => {
    const state = run(
      [
        { type: 'keydown', code: 'KeyA', timeStamp: 10 },
        { type: 'keyup', code: 'KeyA', timeStamp: 70010 },
        { type: 'keydown', code: 'KeyB', timeStamp: 135545 },
      ],
      measured,
    );
    expect(strip(state).filter(([type]) => type === 2)).toEqual([
      [2, 65535, ''],
      [2, 65535, ''],
    ]);
  });

  it('continues a strip with the delay since the record button was clicked', () => {
    const start: RecorderState = { actions: [{ id: 'x', type: 1, webCode: 'KeyA', action: 'keyup' }], lastTime: 1000 };
    expect(strip(run([{ type: 'keydown', code: 'KeyC', timeStamp: 1333 }], measured, start)).slice(1)).toEqual([
      [2, 333, ''],
      [1, 'KeyC', 'keydown'],
    ]);
    expect(strip(run([{ type: 'keydown', code: 'KeyC', timeStamp: 1333 }], standard, start))[1]).toEqual([2, 50, '']);
  });

  it('takes an empty Shift code as the right Shift', () => {
    expect(strip(run([{ type: 'keydown', code: '', key: 'Shift', timeStamp: 1 }], standard))).toEqual([[1, 'ShiftRight', 'keydown']]);
  });
});

describe('the recorder ignores its own controls', () => {
  document.body.innerHTML = `
    <div id="strip"><span id="gap">gap</span>
      <button id="record"><span id="label">Stop</span></button>
      <svg id="icon"><g><path id="path"/></g></svg>
      <div data-recorder-control><span id="marked">x</span></div>
    </div>`;
  const at = (id: string) => document.getElementById(id);

  it.each([
    ['record', true],
    ['label', true],
    ['icon', true],
    ['path', true],
    ['marked', true],
    ['gap', false],
    ['strip', false],
  ])('a click on #%s is a control: %s', (id, control) => {
    expect(isRecorderControl(at(id))).toBe(control);
    const state = run([{ type: 'mousedown', button: 0, target: at(id), timeStamp: 1 }], standard);
    expect(state.actions.length).toBe(control ? 0 : 1);
  });

  it('treats a text node inside a button as the button', () => {
    expect(isRecorderControl(at('label')!.firstChild)).toBe(true);
    expect(isRecorderControl(null)).toBe(false);
  });
});

import { describe, expect, it } from 'vitest';
import type { Macro } from './macro';
import { MacroImageError } from './image';
import { MacroWriteError, writeMacroImage, type MacroCommandSender } from './writer';

const tap: Macro = { name: 'tap', type: 0, actions: [{ id: '1', type: 1, webCode: 'KeyA', action: 'keydown' }] };

/** A sender that records frames and answers each after a tick, or stays silent for chosen frames. */
function fakeSender(address: string, silent: (frame: number[], n: number) => boolean = () => false) {
  const sent: number[][] = [];
  const sender: MacroCommandSender = {
    address,
    async sendDeviceData(bytes) {
      const frame = Array.from(bytes);
      sent.push(frame);
      await new Promise((r) => setTimeout(r, 1));
      return silent(frame, sent.length - 1) ? [] : [frame[1]];
    },
  };
  return { sender, sent };
}

const codes = (sent: number[][]) => sent.map((f) => f[1]);

describe('writing a macro image', () => {
  it('sends every packet and then the commit, and resolves when all were answered', async () => {
    const { sender, sent } = fakeSender('dev-ok');
    await expect(writeMacroImage(sender, [tap])).resolves.toEqual({ packets: 2 });
    expect(codes(sent)).toEqual([0x0d, 0x0d, 0x10]);
  });

  it('two quick saves to one device do not interleave their packets', async () => {
    const { sender, sent } = fakeSender('dev-two');
    const big: Macro = { ...tap, actions: Array.from({ length: 40 }, (_, i) => ({ id: `${i}`, type: 1, webCode: 'KeyB', action: 'keydown' })) };
    await Promise.all([writeMacroImage(sender, [big]), writeMacroImage(sender, [tap])]);
    // 228 bytes: five packets and the commit, then two packets and the commit.
    expect(codes(sent)).toEqual([0x0d, 0x0d, 0x0d, 0x0d, 0x0d, 0x10, 0x0d, 0x0d, 0x10]);
    expect(sent[6][4]).toBe(56);
  });

  it('a write that fails does not hold up the next one', async () => {
    const { sender, sent } = fakeSender('dev-after-failure', (_f, n) => n === 0);
    const first = writeMacroImage(sender, [tap]);
    const second = writeMacroImage(sender, [tap]);
    await expect(first).rejects.toBeInstanceOf(MacroWriteError);
    await expect(second).resolves.toEqual({ packets: 2 });
    expect(codes(sent)).toEqual([0x0d, 0x0d, 0x10, 0x0d, 0x0d, 0x10]);
  });

  it('reports unanswered packets as a failure, after sending the rest and the commit', async () => {
    const { sender, sent } = fakeSender('dev-packet', (_f, n) => n === 1);
    const error = await writeMacroImage(sender, [tap]).catch((e) => e);
    expect(error).toBeInstanceOf(MacroWriteError);
    expect(error).toMatchObject({ unansweredPackets: [1], commitAnswered: true });
    expect(codes(sent)).toEqual([0x0d, 0x0d, 0x10]);
  });

  it('reports an unanswered commit as a failure', async () => {
    const { sender } = fakeSender('dev-commit', (f) => f[1] === 0x10);
    await expect(writeMacroImage(sender, [tap])).rejects.toMatchObject({ unansweredPackets: [], commitAnswered: false });
  });

  it('sends nothing for a list that cannot be imaged', async () => {
    const { sender, sent } = fakeSender('dev-refused');
    const tooMany = Array.from({ length: 33 }, () => tap);
    await expect(writeMacroImage(sender, tooMany)).rejects.toBeInstanceOf(MacroImageError);
    expect(sent).toEqual([]);
  });
});

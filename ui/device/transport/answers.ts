/**
 * Which input report answers a configuration command. The frame carries no sequence number,
 * so the answer is recognised by its report id and, where the mouse echoes the command, by
 * the echo; the reports the mouse sends on its own are never taken for another command's answer.
 */

/** Configuration reports, both ways, use this report id. */
export const CONFIG_REPORT_ID = 0xf0;

/** Commands whose answer carries the command code at data offset 0: version, information, keys, settings. */
export const ECHOING_COMMANDS: ReadonlySet<number> = new Set([0x04, 0x52, 0x08, 0x0e]);

/** Codes at data offset 0 of the reports the mouse sends by itself: DPI status, status byte, battery, pairing. */
export const UNSOLICITED_CODES: ReadonlySet<number> = new Set([0xfa, 0xed, 0x30, 0x13]);

/**
 * The answer test of a frame (byte 0 the report id, byte 1 the command). An echoing command
 * takes only its echo; any other command takes its echo or any report that is not one the
 * mouse sends by itself (so the battery request still takes its 0x30 report).
 */
export function answerTestFor(frame: ArrayLike<number>): (reportId: number, data: number[]) => boolean {
  const command = frame[1] ?? 0;
  if (ECHOING_COMMANDS.has(command)) return (reportId, data) => reportId === CONFIG_REPORT_ID && data[0] === command;
  return (reportId, data) => reportId === CONFIG_REPORT_ID && (data[0] === command || !UNSOLICITED_CODES.has(data[0]));
}

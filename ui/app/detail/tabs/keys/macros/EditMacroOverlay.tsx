'use client';

import type { Macro } from '@/device/macros/macro';
import { copyMacro } from './editing';
import { MacroEditor } from './MacroEditor';
import { MacroOverlayFrame, useOverlaySession, type MacroSaver } from './MacroOverlay';

/** Edits a copy of one stored macro; the list changes only through a save. */
export function EditMacroOverlay({ macro, onClose, onSave }: { macro: Macro; onClose: () => void; onSave: MacroSaver }) {
  const session = useOverlaySession(() => copyMacro(macro), onSave, onClose);
  return (
    <MacroOverlayFrame session={session} headerVisible>
      <MacroEditor macro={session.working} onChange={session.setWorking} onRecording={session.setRecording} />
    </MacroOverlayFrame>
  );
}

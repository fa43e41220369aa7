'use client';

import { MacroEditor } from './MacroEditor';
import { MacroNameStep } from './MacroNameStep';
import { MacroOverlayFrame, useOverlaySession, type MacroSaver } from './MacroOverlay';
import { MacroTypeStep } from './MacroTypeStep';
import { NO_TYPE, newWorkingMacro } from './editing';

export interface NewMacroOverlayProps {
  onClose: () => void;
  onSave: MacroSaver;
  checkName: (name: string) => boolean;
}

/** Creates a macro in three steps: name, type, then the editor. */
export function NewMacroOverlay({ onClose, onSave }: NewMacroOverlayProps) {
  const session = useOverlaySession(newWorkingMacro, onSave, onClose);
  const { working, setWorking } = session;
  const ready = working.name.length > 0 && working.type !== NO_TYPE;
  return (
    <MacroOverlayFrame session={session} headerVisible={ready}>
      {working.name.length === 0 ? (
        <MacroNameStep onName={(name) => setWorking({ ...working, name })} />
      ) : working.type === NO_TYPE ? (
        <MacroTypeStep onType={(type) => setWorking({ ...working, type })} />
      ) : (
        <MacroEditor macro={working} onChange={setWorking} onRecording={session.setRecording} />
      )}
    </MacroOverlayFrame>
  );
}

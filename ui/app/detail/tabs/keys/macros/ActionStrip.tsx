'use client';

import { useEffect, useRef, useState, type MouseEvent as ReactMouseEvent } from 'react';
import { Button, Flex } from '@chakra-ui/react';
import { DndContext, PointerSensor, closestCenter, useSensor, useSensors, type DragEndEvent } from '@dnd-kit/core';
import { SortableContext, rectSortingStrategy } from '@dnd-kit/sortable';
import type { MacroAction } from '@/device/macros/macro';
import { useLanguage } from '@/i18n';
import { insertAction, insertedAction, moveAction, removeAction, replaceAction, type InsertKind } from './editing';
import { recordEvent, type RecorderState, type RecordingSettings } from './recorder';
import { SortableAction } from './SortableAction';

/** Drags start with any button but the right one, which the recorder and tiles use. */
class StripPointerSensor extends PointerSensor {
  static activators = [
    {
      eventName: 'onPointerDown' as const,
      handler: ({ nativeEvent }: { nativeEvent: PointerEvent }) => nativeEvent.isPrimary && nativeEvent.button !== 2,
    },
  ];
}

const recordedEvents = ['keydown', 'keyup', 'mousedown', 'mouseup'] as const;

export interface ActionStripProps {
  actions: MacroAction[];
  standardDelay: number;
  useStandardDelay: boolean;
  onChange: (actions: MacroAction[]) => void;
  onRecording: (recording: boolean) => void;
}

export function ActionStrip({ actions, standardDelay, useStandardDelay, onChange, onRecording }: ActionStripProps) {
  const { t } = useLanguage('');
  const [recording, setRecording] = useState(false);
  const [hovered, setHovered] = useState(-1);
  const sensors = useSensors(useSensor(StripPointerSensor, { activationConstraint: { distance: 5 } }));

  // Events can come faster than renders: the recorder works on the latest list it made.
  const state = useRef<RecorderState>({ actions, lastTime: 0 });
  const settings = useRef<RecordingSettings>({ useStandardDelay, standardDelay });
  const change = useRef(onChange);
  change.current = onChange;
  if (!recording) state.current = { ...state.current, actions };

  useEffect(() => {
    if (!recording) return;
    const take = (event: Event) => {
      event.preventDefault();
      const next = recordEvent(state.current, event as KeyboardEvent & MouseEvent, settings.current);
      if (next === state.current) return;
      state.current = next;
      change.current(next.actions);
    };
    // Capture phase, so no element on the page can keep an event from the recorder.
    for (const type of recordedEvents) document.addEventListener(type, take, true);
    return () => {
      for (const type of recordedEvents) document.removeEventListener(type, take, true);
    };
  }, [recording]);

  const toggleRecording = (event: ReactMouseEvent) => {
    if (recording) {
      setRecording(false);
      onRecording(false);
      return;
    }
    // The values in force now hold for the whole recording.
    settings.current = { useStandardDelay, standardDelay };
    state.current = { actions, lastTime: event.timeStamp };
    setRecording(true);
    onRecording(true);
  };

  const insert = (index: number, side: 'before' | 'after', kind: InsertKind) => onChange(insertAction(actions, index, side, insertedAction(kind)));
  const dragEnd = ({ active, over }: DragEndEvent) => onChange(moveAction(actions, String(active.id), over ? String(over.id) : undefined));

  return (
    <Flex
      data-testid="action-strip"
      wrap="wrap"
      align="center"
      rowGap="12px"
      maxH="80vh"
      overflowY="auto"
      p="16px"
      borderRadius="12px"
      bg="rgba(43,45,49,.6)"
      minH="120px"
      onMouseLeave={() => setHovered(-1)}
    >
      <DndContext sensors={sensors} collisionDetection={closestCenter} onDragEnd={dragEnd}>
        <SortableContext items={actions.map((action) => action.id)} strategy={rectSortingStrategy}>
          {actions.map((action, index) => (
            <SortableAction
              key={action.id}
              action={action}
              hovered={hovered === index}
              disabled={recording}
              onHover={() => setHovered(index)}
              onChange={(changed) => onChange(replaceAction(actions, changed))}
              onInsert={(side, kind) => insert(index, side, kind)}
              onRemove={() => onChange(removeAction(actions, action.id))}
            />
          ))}
        </SortableContext>
      </DndContext>
      <Button
        data-testid="record-button"
        data-recording={recording}
        ml="12px"
        size="sm"
        variant={recording ? 'solid' : 'outline'}
        colorScheme="orange"
        onClick={toggleRecording}
      >
        {recording ? t('stopRecording') : actions.length === 0 ? t('startRecording') : t('continueRecording')}
      </Button>
    </Flex>
  );
}

'use client';

import { useCallback, useEffect, useLayoutEffect, useRef } from 'react';
import { animationManager } from './AnimationManager';

export interface AnimationOptions {
  type?: string;
  /** Animates in when it turns true, hides the element when it turns false. */
  trigger?: boolean;
  /** Animates in when the component mounts. */
  autoStart?: boolean;
}

/** Entrance on mount (or on trigger) and exit on unmount for the element behind `elementRef`. */
export function useAnimation<T extends HTMLElement = HTMLDivElement>(type: string, options: AnimationOptions = { type }) {
  const { trigger = false, autoStart = true } = options;
  const elementRef = useRef<T>(null);

  // Registers without writing a style: the entrance puts the element at its start in the next
  // frame. A style written here, between the layout reads of the elements registering one after
  // another, made the engine work the page's styles out again for each of them.
  const startAnimation = useCallback(() => animationManager.add(elementRef.current, type), [type]);

  const leaveAnimation = useCallback(async () => {
    const instance = animationManager.checkIsAnimating(elementRef.current);
    if (instance) await instance.leave();
  }, []);

  const clearTransform = useCallback(() => {
    elementRef.current?.style.removeProperty('transform');
  }, []);

  // Hidden before the first paint; the entrance makes it visible.
  useLayoutEffect(() => {
    if (elementRef.current) elementRef.current.style.visibility = 'hidden';
  }, []);

  useEffect(() => {
    if (autoStart) startAnimation();
    return () => {
      void leaveAnimation();
    };
    // Mount and unmount only.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const mounted = useRef(false);
  useEffect(() => {
    if (!mounted.current) {
      mounted.current = true;
      return;
    }
    if (trigger) startAnimation();
    else if (elementRef.current) elementRef.current.style.visibility = 'hidden';
  }, [trigger, startAnimation]);

  return { elementRef, startAnimation, leaveAnimation, clearTransform };
}

export const useHeaderAnimation = <T extends HTMLElement = HTMLElement>() => useAnimation<T>('header').elementRef;
export const useSidebarAnimation = <T extends HTMLElement = HTMLDivElement>() => useAnimation<T>('sidebar').elementRef;
export const useTabAnimation = <T extends HTMLElement = HTMLDivElement>() => useAnimation<T>('tab').elementRef;
export const useContentAnimation = <T extends HTMLElement = HTMLDivElement>(trigger: boolean) =>
  useAnimation<T>('content', { type: 'content', trigger });

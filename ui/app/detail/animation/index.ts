export { AnimationManager, animationManager } from './AnimationManager';
export { ElementAnimation, isDisplayed } from './ElementAnimation';
export { keyframesFor, type AnimationKind, type Keyframes } from './keyframes';
export {
  useAnimation,
  useContentAnimation,
  useHeaderAnimation,
  useSidebarAnimation,
  useTabAnimation,
  type AnimationOptions,
} from './useAnimation';

import { animationManager } from '../animation';
import { isInsideFrame, postNavigateBack } from '../connection/parentFrame';

/**
 * The header's back action: leave at once (or ask the parent frame to), and play the exit of
 * every element still on screen meanwhile. The mouse stays open; the route's context goes with it.
 */
export async function navigateBack(): Promise<void> {
  try {
    const instances = animationManager.getAvailableInstance();
    if (isInsideFrame()) postNavigateBack();
    else window.history.back();
    if (instances.length > 0) {
      await Promise.all(
        instances.map(async (instance) => {
          console.log('退场动画', instance);
          try {
            await instance.leave();
          } catch (error) {
            console.log('退场动画失败:', error);
          }
        }),
      );
    }
  } catch (error) {
    console.log('退场动画失败:', error);
    window.history.back();
  }
}

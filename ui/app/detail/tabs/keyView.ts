/** Models whose key tab shows ten buttons; every other mouse has six. */
export const tenButtonModels: readonly string[] = ['Y8'];

export function usesTenButtonView(name: string | undefined): boolean {
  return typeof name === 'string' && tenButtonModels.some((model) => name.includes(model));
}

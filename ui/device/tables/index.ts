export * from './types';
export * from './keyboardCodes';
export {
  keysJsonFile,
  newKeyInfos,
  SystemKeyList,
  KeyboardList,
  OtherList,
  buildKeysJsonList,
  modifierNames,
  keyBindingName,
} from './keyCatalogues';
export { ProductTable, defaultProduct, findProduct, loadProductConfig } from './products';
export { dataFileLoader } from './dataFileLoader';
export type { DataFileLoader } from './dataFileLoader';

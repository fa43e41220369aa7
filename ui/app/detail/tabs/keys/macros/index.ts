export { MacroPage } from './MacroPage';

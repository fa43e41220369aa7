export * from './macro';
export * from './image';
export * from './writer';
export * from './store';
export * from './bindings';
export * from './repair';

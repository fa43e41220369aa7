export { defaultProfiles, maxProfiles, PROFILES_STORAGE_KEY, type Profile } from './profile';
export { createProfileStore, parseStoredProfiles, type ProfileStore, type ProfileListUpdate } from './store';

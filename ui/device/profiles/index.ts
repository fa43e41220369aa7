export { defaultProfiles, maxProfiles, PROFILES_STORAGE_KEY, type Profile } from './profile';
export { createProfileStore, parseStoredProfiles, type ProfileStore, type ProfileListUpdate } from './store';
export {
  BUILT_IN_PROFILE_NAME,
  PROFILE_NAME_MAX_LENGTH,
  onboardConfigAliases,
  profileFileName,
  profileNameProblem,
  uniqueProfileName,
  type ProfileNameProblem,
} from './names';

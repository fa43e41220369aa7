'use client';

import { ProfileList } from './ProfileList';
import { ProfileToolbar } from './ProfileToolbar';

/** The sidebar's profile toolbar and profile list. */
export function ProfilePanel() {
  return (
    <>
      <ProfileToolbar />
      <ProfileList />
    </>
  );
}

export default ProfilePanel;

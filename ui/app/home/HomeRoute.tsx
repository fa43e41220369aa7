'use client';

import { HomePage } from './HomePage';
import { RouteDeviceProvider } from './RouteDeviceProvider';

/** The route "/": on this route the device context is never connected. */
export function HomeRoute() {
  return (
    <main>
      <RouteDeviceProvider>
        <HomePage />
      </RouteDeviceProvider>
    </main>
  );
}

export default HomeRoute;

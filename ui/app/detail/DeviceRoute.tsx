'use client';

import { Suspense } from 'react';
import { useSearchParams } from 'next/navigation';
import { RouteDeviceProvider } from '../home/RouteDeviceProvider';
import { DevicePage } from './DevicePage';

function DeviceRouteBody() {
  const productName = useSearchParams().get('productName') ?? '';
  return (
    <main>
      <RouteDeviceProvider>
        <DevicePage deviceName={productName} />
      </RouteDeviceProvider>
    </main>
  );
}

/** The route "/detail?productName=…"; the query is known only in the engine, so the export holds the waiting text. */
export function DeviceRoute() {
  return (
    <Suspense fallback={<div>Loading...</div>}>
      <DeviceRouteBody />
    </Suspense>
  );
}

export default DeviceRoute;

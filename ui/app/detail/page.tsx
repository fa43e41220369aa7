'use client';

import { DeviceRoute } from './DeviceRoute';

export default DeviceRoute;

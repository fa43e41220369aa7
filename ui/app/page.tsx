'use client';

import { HomeRoute } from './home/HomeRoute';

export default HomeRoute;

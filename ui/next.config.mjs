/** The UI ships as a static export that the host compiles into its asset table. */
const nextConfig = {
  output: 'export',
  images: { unoptimized: true },
  reactStrictMode: false,
  devIndicators: false,
};
export default nextConfig;

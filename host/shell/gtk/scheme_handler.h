#pragma once
// Serves app://localhost/... from the asset table compiled into the executable.

#include <webkit2/webkit2.h>

namespace assets {
struct AssetTable;
}

namespace shell::gtk {

inline constexpr const char* kAppScheme = "app";

// Registers the scheme on the context (secure and CORS-enabled, so that the page is a secure
// context); table may be null, then every request fails with 404.
void registerAppScheme(WebKitWebContext* context, const assets::AssetTable* table);

}  // namespace shell::gtk

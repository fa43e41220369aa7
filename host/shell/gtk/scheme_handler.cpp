/*
 * Serves the application's URI scheme from an asset table. A request for host localhost with no
 * port gets the resolved asset's bytes with its content type, and any other request gets a 404.
 * registerAppScheme installs serve with the table as its data, then marks the scheme as secure and
 * CORS-enabled in the context's security manager.
 */
#include "scheme_handler.h"

#include <libsoup/soup.h>

#include <string>
#include <vector>

#include "assets/asset_table.h"

namespace shell::gtk {

namespace {

constexpr const char* kAppHost = "localhost";

// Answers with an empty text/plain body and the given status, for example 404 Not Found for a
// foreign host.
void finishWithStatus(WebKitURISchemeRequest* request, guint status, const char* reason) {
  GInputStream* empty = g_memory_input_stream_new();
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(empty, 0);
  webkit_uri_scheme_response_set_status(response, status, reason);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_replace(headers, "Content-Type", "text/plain");
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(empty);
}

void serve(WebKitURISchemeRequest* request, gpointer data) {
  const auto* table = static_cast<const assets::AssetTable*>(data);
  // Only the one application origin is served; app://anything-else is not ours.
  GUri* uri = g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_ENCODED, nullptr);
  // A URI that fails to parse, a different host, or any explicit port makes the request not ours.
  bool ours = uri && g_strcmp0(g_uri_get_host(uri), kAppHost) == 0 && g_uri_get_port(uri) == -1;
  std::string path = uri ? g_uri_get_path(uri) : "";
  if (uri) g_uri_unref(uri);
  if (!ours || !table) {
    finishWithStatus(request, SOUP_STATUS_NOT_FOUND, "Not Found");
    return;
  }

  // The asset is looked up after query and fragment are cut from the path, and the content type
  // comes from the resolved path and its bytes.
  auto resolved = assets::resolveAssetRequest(*table, assets::cutQueryAndFragment(path));
  std::string contentType = assets::assetContentType(resolved.path, resolved.bytes);
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  // The method compares without regard to case; a null method counts as not HEAD.
  bool head = method && g_ascii_strcasecmp(method, "HEAD") == 0;
  gsize length = resolved.bytes.size();

  // The decoded bytes move into the stream without a copy.
  auto* owned = new std::vector<std::uint8_t>(std::move(resolved.bytes));
  // For HEAD the body is empty and the vector is freed at once; otherwise the GBytes frees the
  // vector when the stream releases it.
  GBytes* bytes = head ? g_bytes_new(nullptr, 0)
                       : g_bytes_new_with_free_func(owned->data(), owned->size(),
                                                    [](gpointer v) { delete static_cast<std::vector<std::uint8_t>*>(v); },
                                                    owned);
  if (head) delete owned;
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  g_bytes_unref(bytes);

  // The stated length is 0 for HEAD, and the Content-Length header below is only set for other
  // methods.
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, head ? 0 : gint64(length));
  webkit_uri_scheme_response_set_status(response, SOUP_STATUS_OK, "OK");
  webkit_uri_scheme_response_set_content_type(response, contentType.c_str());
  // fetch() sees only what the headers say: without an explicit Content-Type the router of the
  // page falls back to full page loads.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_replace(headers, "Content-Type", contentType.c_str());
  if (!head) soup_message_headers_replace(headers, "Content-Length", std::to_string(length).c_str());
  // no-cache makes the engine revalidate each asset instead of reusing a stored copy.
  soup_message_headers_replace(headers, "Cache-Control", "no-cache");
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

}  // namespace

void registerAppScheme(WebKitWebContext* context, const assets::AssetTable* table) {
  // The table is registered without a destroy notify, so it must outlive the context; serve only
  // reads it through the cast.
  webkit_web_context_register_uri_scheme(context, kAppScheme, serve, const_cast<assets::AssetTable*>(table), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kAppScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kAppScheme);
}

}  // namespace shell::gtk

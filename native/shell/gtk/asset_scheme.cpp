/*
 * Serves the embedded asset table through the app scheme of a WebKit context. serve accepts only
 * URIs whose host is the app host, looks up the path in the table and answers with a 200 response
 * carrying the asset's content type and the nesting-forbidding policy. Any other request is
 * finished with a not-found error that names the URI.
 */
#include "shell/gtk/asset_scheme.h"

#include <gio/gio.h>

#include <string>
#include <utility>
#include <vector>

#include "shell/core/app_origin.h"

namespace shell::gtk {
namespace {

void refuse(WebKitURISchemeRequest* request, const std::string& why) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, why.c_str());
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

bool is_app_host(const char* uri) {
  // An unparsable URI counts as another host and is refused.
  GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr);
  if (!parsed) return false;
  const char* host = g_uri_get_host(parsed);
  bool ours = host && std::string_view(host) == APP_HOST;
  g_uri_unref(parsed);
  return ours;
}

GInputStream* stream_of(std::vector<std::uint8_t> bytes, gsize& size) {
  // The bytes move to the heap and the GBytes owns them: its free function deletes the vector when
  // the last reference drops, and the stream keeps a reference after the local unref.
  auto* owned = new std::vector<std::uint8_t>(std::move(bytes));
  size = owned->size();
  GBytes* data = g_bytes_new_with_free_func(
      owned->data(), owned->size(),
      [](gpointer vector) { delete static_cast<std::vector<std::uint8_t>*>(vector); }, owned);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(data);
  g_bytes_unref(data);
  return stream;
}

void respond(WebKitURISchemeRequest* request, ResolvedAsset asset) {
  gsize size = 0;
  GInputStream* stream = stream_of(std::move(asset.bytes), size);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Security-Policy", NESTING_FORBIDDING_POLICY);
  soup_message_headers_set_content_type(headers, asset.content_type.c_str(), nullptr);
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_response_set_content_type(response, asset.content_type.c_str());
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

void serve(WebKitURISchemeRequest* request, gpointer table) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  if (!is_app_host(uri)) return refuse(request, std::string("no such origin: ") + uri);
  const char* path = webkit_uri_scheme_request_get_path(request);
  // A request without a path looks up the empty path.
  auto asset = resolve_asset(*static_cast<const EmbeddedAssetTable*>(table), path ? path : "");
  if (!asset) return refuse(request, std::string("no asset for ") + uri);
  respond(request, std::move(*asset));
}

}  // namespace

void register_asset_scheme(WebKitWebContext* context, const EmbeddedAssetTable& table) {
  const std::string scheme(APP_SCHEME);
  // The table pointer is passed with no destroy function, so nothing here frees it.
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), serve,
                                         const_cast<EmbeddedAssetTable*>(&table), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // Lets WebKit treat the scheme as a secure origin and allow CORS requests to it.
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace shell::gtk

/*
 * Answers requests on the program's scheme from the compiled-in asset table. serve runs for each
 * request and answers 404 for any address outside the own origin. Otherwise it looks the path up
 * through serve_asset and answers through respond, which wraps a body string in a WebKit response
 * with a status and a content type. An exception from the lookup becomes a 500 carrying its text.
 */
#include "platform/webview_gtk/asset_scheme.hpp"

#include <exception>
#include <string>

#include "platform/webview_gtk/app_origin.hpp"

namespace vexo::platform {
namespace {

void respond(WebKitURISchemeRequest* request, guint status, std::string_view mime, std::string body) {
  // The body moves onto the heap so the GBytes can point at it without copying. The free function
  // deletes it when the last reference to the bytes goes, which may be after respond returns.
  auto* owned = new std::string(std::move(body));
  GBytes* bytes = g_bytes_new_with_free_func(
      owned->data(), owned->size(), [](gpointer data) { delete static_cast<std::string*>(data); }, owned);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  std::string content_type(mime);
  webkit_uri_scheme_response_set_status(response, status, nullptr);
  webkit_uri_scheme_response_set_content_type(response, content_type.c_str());
  // Without an explicit header, fetch() on this scheme sees no Content-Type at all.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", content_type.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  // Drops the references that this function took when it created the response, the stream and the
  // bytes.
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

void serve(WebKitURISchemeRequest* request, gpointer data) {
  // `data` is the address of the span passed at registration; it is read here, not copied, so that
  // span as well as the table it views must outlive the context.
  const auto& assets = *static_cast<const std::span<const Asset>*>(data);
  std::string_view uri = webkit_uri_scheme_request_get_uri(request);
  std::string_view path = webkit_uri_scheme_request_get_path(request);
  if (!is_own_uri(uri)) {
    respond(request, 404, "text/plain; charset=utf-8", "Not found: " + std::string(uri));
    return;
  }
  try {
    if (auto asset = serve_asset(assets, path)) {
      respond(request, 200, asset->mime, std::move(asset->body));
    } else {
      respond(request, 404, "text/plain; charset=utf-8", "Not found: " + std::string(path));
    }
  } catch (const std::exception& e) {
    // The exception's text is sent to the page as the body.
    respond(request, 500, "text/plain; charset=utf-8", e.what());
  }
}

}  // namespace

void register_asset_scheme(WebKitWebContext* context, const std::span<const Asset>& assets) {
  std::string scheme(kAppScheme);
  // No destroy notify is given, because the context does not own the span or the table.
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), serve, const_cast<std::span<const Asset>*>(&assets),
                                         nullptr);
}

}  // namespace vexo::platform

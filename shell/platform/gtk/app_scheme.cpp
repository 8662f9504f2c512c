#include "app_scheme.h"

#include <libsoup/soup.h>

#include <exception>
#include <vector>

#include "core/asset_serving.h"
#include "core/navigation_policy.h"
#include "developer_log.h"
#include "glib_ptr.h"

namespace parcelwise::platform {
namespace {

void refuse(WebKitURISchemeRequest* request, const char* message) {
  g_autoptr(GError) error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, message);
  webkit_uri_scheme_request_finish_error(request, error);
}

void answer(WebKitURISchemeRequest* request, ServedAsset&& served) {
  const gsize size = served.body.size();
  auto* body = new std::vector<std::uint8_t>(std::move(served.body));
  g_autoptr(GBytes) bytes = g_bytes_new_with_free_func(
      body->data(), body->size(),
      [](gpointer data) { delete static_cast<std::vector<std::uint8_t>*>(data); }, body);
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));

  GObjectPtr<WebKitURISchemeResponse> response(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(size)));
  webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(served.status), "OK");
  webkit_uri_scheme_response_set_content_type(response.get(), served.content_type.c_str());
  // The type set above does not reach the page's own fetch(); the header does.
  g_autoptr(SoupMessageHeaders) headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", served.content_type.c_str());
  if (served.content_security_policy) {
    soup_message_headers_append(headers, "Content-Security-Policy",
                                served.content_security_policy->c_str());
  }
  // The response takes the headers over, so this block lets them go.
  webkit_uri_scheme_response_set_http_headers(response.get(), g_steal_pointer(&headers));
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void on_app_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
  const auto& description = *static_cast<const AppDescription*>(data);
  try {
    const std::string expected = description.origin.scheme + "://" + description.origin.host;
    if (origin_of(webkit_uri_scheme_request_get_uri(request)) != expected) {
      refuse(request, "This address is not part of Parcelwise.");
      return;
    }
    auto served = serve_asset(webkit_uri_scheme_request_get_path(request), description.assets,
                              description.security.page_header, developer_log());
    if (!served) {
      refuse(request, "Parcelwise could not find its pages.");
      return;
    }
    answer(request, std::move(*served));
  } catch (const std::exception& error) {
    developer_log()(LogLevel::error, std::string("Serving a request failed: ") + error.what());
    refuse(request, "Parcelwise could not serve this page.");
  }
}

}  // namespace

void register_app_scheme(WebKitWebContext* context, const AppDescription& description) {
  const char* scheme = description.origin.scheme.c_str();
  webkit_web_context_register_uri_scheme(context, scheme, &on_app_scheme_request,
                                         const_cast<AppDescription*>(&description), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
}

}  // namespace parcelwise::platform

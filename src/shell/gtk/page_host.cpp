#include "shell/gtk/page_host.h"

#include <webkit2/webkit2.h>

#include <optional>
#include <string>

#include "shell/page_lookup.h"

namespace velquin::shell {

namespace {

bool has_scheme(std::string_view text) {
    auto colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    return g_uri_is_valid(std::string(text).c_str(), G_URI_FLAGS_NONE, nullptr);
}

void serve(WebKitURISchemeRequest* request, gpointer data) {
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    if (!is_page_host_url(uri ? uri : "")) {
        GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no such page host");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    // The path as the engine parsed it, still percent-encoded: the page chain decodes it.
    const char* path = webkit_uri_scheme_request_get_path(request);
    std::optional<std::string> page =
        find_page(static_cast<const config::BuiltInPages*>(data), path ? path : "");
    if (!page) {
        GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "page not found");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    auto size = static_cast<gssize>(page->size());
    GBytes* bytes = g_bytes_new_take(g_strndup(page->data(), page->size()), page->size());
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);
    webkit_uri_scheme_response_set_content_type(response, std::string(kPageContentType).c_str());
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

}  // namespace

std::string page_url(std::string_view page) {
    if (has_scheme(page)) return std::string(page);
    while (!page.empty() && page.front() == '/') page.remove_prefix(1);
    std::string url;
    url.append(kPageScheme).append("://").append(kPageHost).append("/").append(page);
    return url;
}

bool is_page_host_url(std::string_view url) {
    // Only the scheme and the authority are judged here. The rest stays encoded, and loosely
    // read, so that escapes of bytes that are not UTF-8 (or not escapes at all) reach the page
    // chain, which answers them.
    GUri* uri = g_uri_parse(std::string(url).c_str(),
                            static_cast<GUriFlags>(G_URI_FLAGS_ENCODED | G_URI_FLAGS_PARSE_RELAXED),
                            nullptr);
    if (!uri) return false;
    const char* scheme = g_uri_get_scheme(uri);
    const char* host = g_uri_get_host(uri);
    bool ours = scheme && host && g_ascii_strcasecmp(scheme, kPageScheme.data()) == 0 &&
                std::string_view(host) == kPageHost && g_uri_get_port(uri) == -1 &&
                g_uri_get_userinfo(uri) == nullptr;
    g_uri_unref(uri);
    return ours;
}

void register_page_host(WebKitWebContext* context, const config::BuiltInPages* pages) {
    std::string scheme(kPageScheme);
    // The pages object outlives the context: both live until the process ends.
    webkit_web_context_register_uri_scheme(context, scheme.c_str(), serve,
                                           const_cast<config::BuiltInPages*>(pages), nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace velquin::shell

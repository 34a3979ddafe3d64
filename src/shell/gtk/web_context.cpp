#include "shell/gtk/web_context.h"

#include <webkit2/webkit2.h>

#include <string>

#include "shell/gtk/page_host.h"

namespace velquin::shell {

WebKitWebContext* create_web_context(std::string_view identifier,
                                     const config::BuiltInPages* pages) {
    std::string id(identifier);
    gchar* data_dir = g_build_filename(g_get_user_data_dir(), id.c_str(), nullptr);
    gchar* cache_dir = g_build_filename(g_get_user_cache_dir(), id.c_str(), nullptr);
    WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
        "base-data-directory", data_dir, "base-cache-directory", cache_dir, nullptr);
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
    g_object_unref(manager);

    // Cookies are not kept by the data manager's folders alone.
    gchar* cookies = g_build_filename(data_dir, "cookies.sqlite", nullptr);
    webkit_cookie_manager_set_persistent_storage(webkit_web_context_get_cookie_manager(context),
                                                 cookies, WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    g_free(cookies);
    g_free(cache_dir);
    g_free(data_dir);

    register_page_host(context, pages);
    return context;
}

}  // namespace velquin::shell

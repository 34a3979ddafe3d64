/*
 * Builds the application's web context. It creates the profile folders, points a website data
 * manager and SQLite cookie storage into them, and registers the page host before the context is
 * handed out.
 */
#include "shell/gtk/web_context.h"

#include <webkit2/webkit2.h>

#include <string>

#include "platform/env.h"
#include "platform/posix/private_folder.h"
#include "platform/user_folders.h"
#include "shell/gtk/page_host.h"

namespace velquin::shell {

Result<ProfileFolders> profile_folders(std::string_view identifier) {
    // The temporary folder is the base when no usable XDG data folder is found.
    const std::filesystem::path data_base =
        platform::posix::xdg_folder("XDG_DATA_HOME", ".local/share").value_or(platform::temp_dir());
    // Only the success of this call matters here; the data path is rebuilt below from the base and
    // the identifier.
    if (auto data = platform::posix::open_private_folder(data_base, identifier); !data) {
        return std::move(data).take_error();
    }
    auto cache = platform::program_temp_dir(identifier);
    if (!cache) return std::move(cache).take_error();
    return ProfileFolders{data_base / std::string(identifier), *cache};
}

Result<WebKitWebContext*> create_web_context(std::string_view identifier,
                                             const config::BuiltInPages* pages) {
    auto folders = profile_folders(identifier);
    if (!folders) return std::move(folders).take_error();
    WebKitWebsiteDataManager* manager =
        webkit_website_data_manager_new("base-data-directory", folders->data.c_str(),
                                        "base-cache-directory", folders->cache.c_str(), nullptr);
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
    // The context keeps its own reference to the manager.
    g_object_unref(manager);

    // Cookies are not kept by the data manager's folders alone.
    const std::string cookies = (folders->data / "cookies.sqlite").string();
    webkit_cookie_manager_set_persistent_storage(webkit_web_context_get_cookie_manager(context),
                                                 cookies.c_str(),
                                                 WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);

    // Registered before the context is returned, so that no page can load first.
    register_page_host(context, pages);
    return context;
}

}  // namespace velquin::shell

#include "platform/shell_open.h"

#include <gtk/gtk.h>

#include "platform/process.h"

namespace velquin::platform {
namespace {

Result<void> start_launcher(const char* program, std::vector<std::string> args) {
    SpawnRequest request;
    request.program = program;
    request.search_path = true;
    request.args = std::move(args);
    request.no_window = false;  // browser launchers start without flags
    auto child = spawn(request);
    if (!child) return std::move(child).take_error();
    return {};  // released: not waited for, reaped in the background
}

}  // namespace

Result<void> launch_url(const std::string& url) {
    if (start_launcher("xdg-open", {url})) return {};
    return start_launcher("gio", {"open", url});
}

std::optional<OpenFolderError> open_folder(const std::filesystem::path& folder) {
    GFile* file = g_file_new_for_path(folder.c_str());
    gchar* uri = g_file_get_uri(file);
    g_object_unref(file);
    // With the display's launch context the file manager may take the focus it was asked for.
    GdkDisplay* display = gdk_display_get_default();
    GAppLaunchContext* context =
        display ? G_APP_LAUNCH_CONTEXT(gdk_display_get_app_launch_context(display)) : nullptr;
    GError* error = nullptr;
    const gboolean launched = g_app_info_launch_default_for_uri(uri, context, &error);
    if (context) g_object_unref(context);
    g_free(uri);
    if (launched) return std::nullopt;
    OpenFolderError failure;
    if (error) {
        failure.code = error->code;
        // GIO's code is its own numbering, which tells a person nothing.
        if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_NOT_SUPPORTED)) {
            failure.reason = "没有可以打开文件夹的应用程序";
        } else {
            failure.reason = error->message;
        }
        g_error_free(error);
    }
    return failure;
}

}  // namespace velquin::platform

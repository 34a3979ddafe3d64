// The webview group: where each window's web view sits, and WebKit's inspector for it.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/gtk/builtin_groups.h"

namespace velquin::shell {
namespace {

// Opens the inspector, or closes it when it is open. The developer tools are turned on for the
// view first, since a page can only ask for them through this command.
void toggle_devtools(WebKitWebView* view) {
    webkit_settings_set_enable_developer_extras(webkit_web_view_get_settings(view), TRUE);
    WebKitWebInspector* inspector = webkit_web_view_get_inspector(view);
    if (webkit_web_inspector_get_web_view(inspector)) {
        webkit_web_inspector_close(inspector);
    } else {
        webkit_web_inspector_show(inspector);
    }
}

}  // namespace

void run_webview_command(BridgeState& bridge, const Caller& caller, std::string_view name,
                         const PageCall& call) {
    if (name == "get_all_webviews") {
        Json all = Json::array();
        // One web view per window, named after it.
        for (const auto& [label, record] : bridge.app->windows()) {
            all.push_back({{"label", label}, {"windowLabel", label}});
        }
        return call.respond.resolve(std::move(all));
    }
    auto window = target_window(bridge, caller, call);
    if (!window) return call.respond.reject(window.error());
    GtkWidget* view = GTK_WIDGET(window->view);
    int scale = gtk_widget_get_scale_factor(view);
    if (name == "webview_position") {
        int x = 0, y = 0;
        gtk_widget_translate_coordinates(view, window->window, 0, 0, &x, &y);
        return call.respond.resolve(physical_position(x, y, scale));
    }
    if (name == "webview_size") {
        GtkAllocation allocation{};
        gtk_widget_get_allocation(view, &allocation);
        return call.respond.resolve(physical_size(allocation.width, allocation.height, scale));
    }
    if (name == "internal_toggle_devtools") {
        toggle_devtools(window->view);
        return call.respond.resolve(nullptr);
    }
    call.respond.reject("Command " + call.command + " is not provided by this shell");
}

}  // namespace velquin::shell

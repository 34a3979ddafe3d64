#pragma once
// What the built-in command groups take from the host they run in. The groups themselves (their
// arguments, answers, errors, the menu model, resource ids and event payloads) are the same on
// every system; each host gives only these native steps. Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "config/app_context.h"
#include "shell/menu_model.h"
#include "shell/resource_table.h"
#include "shell/screen_geometry.h"
#include "shell/shell.h"
#include "shell/task_pool.h"

namespace velquin::shell {

struct Image;

enum class WindowFlag {
    Fullscreen,
    Minimized,
    Maximized,
    Focused,
    Decorated,
    Resizable,
    Maximizable,
    Minimizable,
    Closable,
    Visible,
    Enabled,
    AlwaysOnTop,
};

// One open window, as the window and webview groups ask about it.
class NativeWindow {
  public:
    virtual ~NativeWindow() = default;

    virtual std::string title() const = 0;
    // The client area on the screen, and the whole window with the frame the system draws.
    virtual ScreenRect inner() const = 0;
    virtual ScreenRect outer() const = 0;
    virtual double scale_factor() const = 0;
    virtual bool has(WindowFlag flag) const = 0;
    // Maximises a window that is not, restores one that is; a fixed-size window stays.
    virtual void toggle_maximize() = 0;
    // The monitor that holds most of the window; none while it is on no monitor.
    virtual std::optional<MonitorFacts> monitor() const = 0;
    // The web view's place in the window's client area (its whole place, docked developer tools
    // included).
    virtual ScreenRect web_view() const = 0;
    // Opens the engine's developer tools for the web view, or closes them where the engine can.
    virtual void toggle_devtools() = 0;
    // A standard menu item's action in this window and its web view.
    virtual void run_standard(StandardItem item) = 0;
};

// A tray icon as the system shows it. Events from it go through the callback given at its making.
class NativeTray {
  public:
    virtual ~NativeTray() = default;

    virtual Result<void> set_icon(std::shared_ptr<const Image> icon) = 0;
    // As set_icon, where turning the picture into the system's form runs off the main thread;
    // answers through `respond` once shown. A later call replaces one not yet shown.
    virtual void set_icon_later(std::shared_ptr<const Image> icon, Responder respond) = 0;
    // Null: no menu.
    virtual void set_menu(std::shared_ptr<MenuNode> menu) = 0;
    virtual void set_tooltip(const std::string& text) = 0;
    virtual void set_title(const std::string& text) = 0;
    virtual void set_visible(bool visible) = 0;
    // Where the icon's files go, on systems whose tray reads them from files.
    virtual Result<void> set_icon_dir(std::string dir) = 0;
};

class BuiltinHost {
  public:
    virtual ~BuiltinHost() = default;

    virtual const config::AppContext& context() const = 0;
    virtual TaskPool& tasks() = 0;
    // Runs the job on the main thread; false when the loop has ended and it never will.
    virtual bool run_on_main(std::function<void()> job) = 0;

    // Windows, by label.
    virtual std::vector<std::string> window_labels() const = 0;
    virtual std::unique_ptr<NativeWindow> window(std::string_view label) = 0;  // null: none
    virtual std::vector<MonitorFacts> monitors() = 0;
    virtual std::optional<MonitorFacts> primary_monitor() = 0;
    virtual ScreenPoint cursor_position() = 0;
    // "light" or "dark", as the desktop prefers now.
    virtual std::string theme() = 0;
    // `changed` runs whenever the desktop's preference may have changed; asked once.
    virtual void watch_theme(std::function<void()> changed) = 0;
    // How this copy was installed ("deb", "nsis", ...), or null.
    virtual Json bundle_type() = 0;

    // Pages. A view is the opaque key of `ResourceOwner::view`.
    // True while the view still shows the owner's document.
    virtual bool shows(const ResourceOwner& owner) const = 0;
    virtual std::string shown_origin(const void* view) const = 0;
    virtual std::optional<std::string> window_of(const void* view) const = 0;
    // To the listeners of the owner's origin in its document, while that is shown.
    virtual void deliver(const ResourceOwner& owner, std::string_view event,
                         const Json& payload) = 0;
    // To every listener of the event; only in the window `label` when given.
    virtual void emit(std::string_view event, const Json& payload, const std::string* label) = 0;

    // Menus. The window shows `menu` as its menu bar (null: none).
    virtual void show_menu_bar(const std::string& label, const std::shared_ptr<MenuNode>& menu) = 0;
    // A context menu in the window, at `at` (a point of its web view in the page's CSS pixels),
    // else at the pointer. Error when the window is not shown.
    struct PagePoint {
        double x = 0, y = 0;
    };
    virtual Result<void> popup_menu(const std::string& label,
                                    const std::shared_ptr<MenuNode>& menu,
                                    std::optional<PagePoint> at) = 0;

    // Tray icons. `events` takes each event's payload (without the icon's id).
    virtual Result<std::unique_ptr<NativeTray>> make_tray(
        std::shared_ptr<const Image> icon, std::string icon_dir,
        std::function<void(Json payload)> events) = 0;
    virtual std::string default_tray_icon_dir() = 0;
};

}  // namespace velquin::shell

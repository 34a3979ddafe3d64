#pragma once
// A host for the built-in groups' shared code whose native steps are fixed facts and records:
// the groups' arguments, answers and errors are checked without a desktop, on every target.
// Everything the host does natively is tested against the real system elsewhere.
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "config/app_context.h"
#include "shell/builtin_host.h"
#include "shell/builtin_state.h"

namespace velquin::testing {

using shell::Json;

struct WindowFacts {
    std::string title = "Velquin";
    shell::ScreenRect inner{100, 80, 1500, 940};
    shell::ScreenRect outer{92, 49, 1516, 979};
    double scale = 1.25;
    std::set<shell::WindowFlag> flags{shell::WindowFlag::Visible, shell::WindowFlag::Resizable};
    std::optional<shell::MonitorFacts> monitor;
    shell::ScreenRect web_view{0, 0, 1500, 940};
    bool shown = true;
};

struct Delivered {
    std::string event;
    Json payload;
    std::string to;  // the owner's origin, or the window label of an emit
};

class RecordingHost : public shell::BuiltinHost {
  public:
    RecordingHost();

    // What the host is and shows.
    std::map<std::string, WindowFacts> windows;
    std::vector<shell::MonitorFacts> monitor_list;
    shell::ScreenPoint cursor{640, 360};
    std::string desktop_theme = "light";
    std::function<void()> theme_changed;
    std::map<const void*, std::uint64_t> documents;  // each view's document now
    std::map<const void*, std::string> view_windows;
    std::map<const void*, std::string> view_origins;

    // What the groups asked of it.
    std::vector<std::string> actions;  // "maximize main", "devtools main", "standard main 3", ...
    std::map<std::string, std::shared_ptr<shell::MenuNode>> bars;
    std::vector<Delivered> delivered;
    std::vector<std::string> tray_calls;
    std::function<void(Json)> last_tray_events;

    // Runs the jobs the groups handed to the main thread until `done`, at most 10 s.
    bool run_main_until(const std::function<bool()>& done);

    const config::AppContext& context() const override { return context_; }
    shell::TaskPool& tasks() override { return tasks_; }
    bool run_on_main(std::function<void()> job) override;
    std::vector<std::string> window_labels() const override;
    std::unique_ptr<shell::NativeWindow> window(std::string_view label) override;
    std::vector<shell::MonitorFacts> monitors() override { return monitor_list; }
    std::optional<shell::MonitorFacts> primary_monitor() override;
    shell::ScreenPoint cursor_position() override { return cursor; }
    std::string theme() override { return desktop_theme; }
    void watch_theme(std::function<void()> changed) override { theme_changed = std::move(changed); }
    Json bundle_type() override { return nullptr; }
    bool shows(const shell::ResourceOwner& owner) const override;
    std::string shown_origin(const void* view) const override;
    std::optional<std::string> window_of(const void* view) const override;
    void deliver(const shell::ResourceOwner& owner, std::string_view event,
                 const Json& payload) override;
    void emit(std::string_view event, const Json& payload, const std::string* label) override;
    void show_menu_bar(const std::string& label,
                       const std::shared_ptr<shell::MenuNode>& menu) override;
    Result<void> popup_menu(const std::string& label, const std::shared_ptr<shell::MenuNode>& menu,
                            std::optional<PagePoint> at) override;
    Result<std::unique_ptr<shell::NativeTray>> make_tray(std::shared_ptr<const shell::Image> icon,
                                                         std::string icon_dir,
                                                         std::function<void(Json)> events) override;
    std::string default_tray_icon_dir() override { return "/run/tray-icons"; }

  private:
    config::AppContext context_;
    shell::TaskPool tasks_;
    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<std::function<void()>> jobs_;
};

}  // namespace velquin::testing

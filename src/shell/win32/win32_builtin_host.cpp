#include "shell/win32/win32_builtin_host.h"

#include "platform/fs.h"
#include "shell/win32/app_state.h"
#include "shell/win32/bridge.h"
#include "shell/win32/builtin_natives.h"
#include "shell/win32/web_view.h"

namespace velquin::shell::win32 {
namespace {

class Win32BuiltinHost final : public BuiltinHost {
  public:
    Win32BuiltinHost(AppState& app, Bridge& bridge) : app_(app), bridge_(bridge) {}

    const config::AppContext& context() const override { return app_.context; }
    TaskPool& tasks() override { return app_.tasks; }
    bool run_on_main(std::function<void()> job) override {
        return app_.run_on_main(std::move(job));
    }

    std::vector<std::string> window_labels() const override {
        std::vector<std::string> labels;
        for (const auto& [label, record] : app_.windows()) labels.push_back(label);
        return labels;
    }
    std::unique_ptr<NativeWindow> window(std::string_view label) override {
        auto record = app_.find_window(label);
        if (!record) return nullptr;
        return native_window(app_, std::string(label), *record);
    }
    std::vector<MonitorFacts> monitors() override { return win32::monitors(); }
    std::optional<MonitorFacts> primary_monitor() override { return win32::primary_monitor(); }
    ScreenPoint cursor_position() override { return win32::cursor_position(); }
    std::string theme() override { return desktop_theme(); }
    void watch_theme(std::function<void()> changed) override {
        watch_desktop_theme(std::move(changed));
    }
    Json bundle_type() override { return win32::bundle_type(); }

    bool shows(const ResourceOwner& owner) const override { return bridge_.shows(owner); }
    std::string shown_origin(const void* view) const override { return bridge_.shown_origin(view); }
    std::optional<std::string> window_of(const void* view) const override {
        for (const auto& [label, record] : app_.windows()) {
            if (record.view.get() == view) return label;
        }
        return std::nullopt;
    }
    void deliver(const ResourceOwner& owner, std::string_view event, const Json& payload) override {
        bridge_.deliver(owner, event, payload);
    }
    void emit(std::string_view event, const Json& payload, const std::string* label) override {
        bridge_.emit(event, payload, label);
    }

    void show_menu_bar(const std::string& label, const std::shared_ptr<MenuNode>& menu) override {
        win32::show_menu_bar(app_, label, menu);
    }
    Result<void> popup_menu(const std::string& label, const std::shared_ptr<MenuNode>& menu,
                            std::optional<PagePoint> at) override {
        return win32::popup_menu(app_, label, menu, at);
    }

    Result<std::unique_ptr<NativeTray>> make_tray(std::shared_ptr<const Image> icon,
                                                  std::string icon_dir,
                                                  std::function<void(Json)> events) override {
        return win32::make_tray(app_, std::move(icon), std::move(icon_dir), std::move(events));
    }
    // The icon is no file here; the folder is only checked, as on the other hosts.
    std::string default_tray_icon_dir() override {
        return platform::path_to_utf8_lossy(app_.profile_dir);
    }

  private:
    AppState& app_;
    Bridge& bridge_;
};

}  // namespace

std::unique_ptr<BuiltinHost> make_win32_builtin_host(AppState& app, Bridge& bridge) {
    return std::make_unique<Win32BuiltinHost>(app, bridge);
}

}  // namespace velquin::shell::win32

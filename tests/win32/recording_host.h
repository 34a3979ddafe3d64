#pragma once
// A BuiltinHost for tests of the Win32 natives: it records what would reach pages and windows
// and runs main-thread jobs when the test pumps its messages. Everything Win32 stays real.
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/builtin_host.h"
#include "shell/builtin_state.h"

namespace velquin::wintest {

struct Delivered {
    std::string event;
    shell::Json payload;
};

class RecordingHost : public shell::BuiltinHost {
  public:
    std::vector<Delivered> delivered;
    // "<window label>:<standard item number>" for each standard item run.
    std::vector<std::string> standard_runs;

    const config::AppContext& context() const override { return context_; }
    shell::TaskPool& tasks() override { return tasks_; }
    bool run_on_main(std::function<void()> job) override;

    std::vector<std::string> window_labels() const override { return {"main"}; }
    std::unique_ptr<shell::NativeWindow> window(std::string_view label) override;
    std::vector<shell::MonitorFacts> monitors() override { return {}; }
    std::optional<shell::MonitorFacts> primary_monitor() override { return std::nullopt; }
    shell::ScreenPoint cursor_position() override { return {}; }
    std::string theme() override { return "light"; }
    void watch_theme(std::function<void()>) override {}
    shell::Json bundle_type() override { return nullptr; }

    bool shows(const shell::ResourceOwner&) const override { return true; }
    std::string shown_origin(const void*) const override { return ""; }
    std::optional<std::string> window_of(const void*) const override { return "main"; }
    void deliver(const shell::ResourceOwner&, std::string_view event,
                 const shell::Json& payload) override {
        delivered.push_back({std::string(event), payload});
    }
    void emit(std::string_view, const shell::Json&, const std::string*) override {}

    void show_menu_bar(const std::string&, const std::shared_ptr<shell::MenuNode>&) override {}
    Result<void> popup_menu(const std::string&, const std::shared_ptr<shell::MenuNode>&,
                            std::optional<PagePoint>) override {
        return {};
    }
    Result<std::unique_ptr<shell::NativeTray>> make_tray(
        std::shared_ptr<const shell::Image>, std::string,
        std::function<void(shell::Json)>) override {
        return make_error("not here");
    }
    std::string default_tray_icon_dir() override { return "C:\\tray"; }

  private:
    config::AppContext context_;
    shell::TaskPool tasks_;
};

// Runs the thread's messages until `done` holds or about five seconds have passed.
bool pump_until(const std::function<bool()>& done);
// Runs the messages waiting now, timers of zero delay included.
void pump();

// A plain visible top-level window whose procedure hands menu messages to the natives.
HWND make_menu_window();

// A model node of the kind with the text, its state pointing at `state`.
std::shared_ptr<shell::MenuNode> menu_node(const std::shared_ptr<shell::BuiltinState>& state,
                                           shell::MenuKind kind, std::string text = "");

}  // namespace velquin::wintest

/*
 * Stands in for the native host in the built-in command tests: tests set plain fields (windows,
 * monitors, documents, origins), and the host answers from them and records what it is asked to do
 * in actions, tray_calls, delivered and bars. FactWindow keeps only a label and reads host.windows
 * on every call, so facts changed after a window handle was made still show. run_on_main queues
 * jobs under a mutex, and run_main_until runs them on the test's own thread until a condition
 * holds. deliver() records an event only while the owner's document is still the one shown.
 */
#include "recording_host.h"

#include <chrono>

#include "config/built_in_pages.h"

namespace velquin::testing {
namespace {

// Built once on first use and kept for the whole test run.
const config::BuiltInPages& pages() {
    static const config::BuiltInPages stored(config::built_in_page_table());
    return stored;
}

// The enum's number as text; tests build the expected action string the same way.
std::string name_of(shell::StandardItem item) {
    return std::to_string(static_cast<int>(item));
}

class FactWindow final : public shell::NativeWindow {
  public:
    FactWindow(RecordingHost& host, std::string label) : host_(host), label_(std::move(label)) {}

    std::string title() const override { return facts().title; }
    shell::ScreenRect inner() const override { return facts().inner; }
    shell::ScreenRect outer() const override { return facts().outer; }
    double scale_factor() const override { return facts().scale; }
    bool has(shell::WindowFlag flag) const override { return facts().flags.contains(flag); }
    void toggle_maximize() override { host_.actions.push_back("maximize " + label_); }
    std::optional<shell::MonitorFacts> monitor() const override { return facts().monitor; }
    shell::ScreenRect web_view() const override { return facts().web_view; }
    void toggle_devtools() override { host_.actions.push_back("devtools " + label_); }
    void run_standard(shell::StandardItem item) override {
        host_.actions.push_back("standard " + label_ + " " + name_of(item));
    }

  private:
    // at() throws if the window was erased after this handle was made.
    const WindowFacts& facts() const { return host_.windows.at(label_); }

    RecordingHost& host_;
    std::string label_;
};

class RecordingTray final : public shell::NativeTray {
  public:
    explicit RecordingTray(RecordingHost& host) : host_(host) {}
    // Destroying the tray, as removal does, is what logs "removed".
    ~RecordingTray() override { host_.tray_calls.push_back("removed"); }

    Result<void> set_icon(std::shared_ptr<const shell::Image> icon) override {
        host_.tray_calls.push_back("icon " + std::to_string(icon->width));
        return {};
    }
    // Resolves at once with null, so a caller waiting on the responder is answered without any
    // queued job.
    void set_icon_later(std::shared_ptr<const shell::Image> icon,
                        shell::Responder respond) override {
        host_.tray_calls.push_back("icon later " + std::to_string(icon->width));
        respond.resolve(nullptr);
    }
    void set_menu(std::shared_ptr<shell::MenuNode> menu) override {
        // MenuNode::id is text here; the tests expect it to equal the menu's resource id.
        host_.tray_calls.push_back(menu ? "menu " + menu->id : "no menu");
    }
    void set_tooltip(const std::string& text) override {
        host_.tray_calls.push_back("tooltip " + text);
    }
    void set_title(const std::string& text) override {
        host_.tray_calls.push_back("title " + text);
    }
    void set_visible(bool visible) override {
        host_.tray_calls.push_back(visible ? "shown" : "hidden");
    }
    Result<void> set_icon_dir(std::string dir) override {
        // Any path not starting with '/' is refused before anything is recorded.
        if (!dir.starts_with("/")) return make_error("the folder \"" + dir + "\" is not absolute");
        host_.tray_calls.push_back("dir " + dir);
        return {};
    }

  private:
    RecordingHost& host_;
};

}  // namespace

RecordingHost::RecordingHost() : context_(config::build_app_context(pages())) {
    // The caller's window exists from the start; tests may erase it.
    windows["main"] = WindowFacts{};
}

// The lock is released before notifying; the job always queues, so this always returns true.
bool RecordingHost::run_on_main(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    posted_.notify_all();
    return true;
}

// One ten-second deadline covers the whole wait, not each job. Returns false once it passes with
// nothing queued; the lock is dropped while a job runs, so the job can post more.
bool RecordingHost::run_main_until(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        std::unique_lock lock(mutex_);
        if (!posted_.wait_until(lock, deadline, [&] { return !jobs_.empty(); })) return false;
        auto job = std::move(jobs_.front());
        jobs_.pop_front();
        lock.unlock();
        job();
    }
    return true;
}

std::vector<std::string> RecordingHost::window_labels() const {
    std::vector<std::string> labels;
    for (const auto& [label, facts] : windows) labels.push_back(label);
    return labels;
}

// Makes a new handle per call; an unknown label gives null.
std::unique_ptr<shell::NativeWindow> RecordingHost::window(std::string_view label) {
    if (!windows.contains(std::string(label))) return nullptr;
    return std::make_unique<FactWindow>(*this, std::string(label));
}

std::optional<shell::MonitorFacts> RecordingHost::primary_monitor() {
    if (monitor_list.empty()) return std::nullopt;
    return monitor_list.front();
}

// True only while the view is known and still shows the document number the owner recorded.
bool RecordingHost::shows(const shell::ResourceOwner& owner) const {
    auto document = documents.find(owner.view);
    return document != documents.end() && document->second == owner.document;
}

// An unknown view gives an empty string.
std::string RecordingHost::shown_origin(const void* view) const {
    auto origin = view_origins.find(view);
    return origin == view_origins.end() ? std::string() : origin->second;
}

std::optional<std::string> RecordingHost::window_of(const void* view) const {
    auto label = view_windows.find(view);
    if (label == view_windows.end()) return std::nullopt;
    return label->second;
}

void RecordingHost::deliver(const shell::ResourceOwner& owner, std::string_view event,
                            const Json& payload) {
    // Events for an owner whose document was replaced are dropped; the target recorded is the
    // owner's origin.
    if (shows(owner)) delivered.push_back({std::string(event), payload, owner.origin});
}

void RecordingHost::emit(std::string_view event, const Json& payload, const std::string* label) {
    // No label means every window, recorded as "*".
    delivered.push_back({std::string(event), payload, label ? *label : "*"});
}

void RecordingHost::show_menu_bar(const std::string& label,
                                  const std::shared_ptr<shell::MenuNode>& menu) {
    // A null menu removes the window's bar.
    if (menu) {
        bars[label] = menu;
    } else {
        bars.erase(label);
    }
}

Result<void> RecordingHost::popup_menu(const std::string& label,
                                       const std::shared_ptr<shell::MenuNode>& menu,
                                       std::optional<PagePoint> at) {
    // at() throws for an unknown label; a hidden window is refused.
    if (!windows.at(label).shown) return make_error("the window is not shown");
    actions.push_back("popup " + label + " " + menu->id +
                      (at ? " at " + std::to_string(static_cast<int>(at->x)) + "," +
                                std::to_string(static_cast<int>(at->y))
                          : " at the pointer"));
    return {};
}

Result<std::unique_ptr<shell::NativeTray>> RecordingHost::make_tray(
    std::shared_ptr<const shell::Image> icon, std::string icon_dir,
    std::function<void(Json)> events) {
    // A relative icon folder fails before any tray exists.
    if (!icon_dir.starts_with("/")) {
        return make_error("the folder \"" + icon_dir + "\" is not absolute");
    }
    tray_calls.push_back("made " + std::to_string(icon->width) + " in " + icon_dir);
    // Kept so tests can fire tray events by calling last_tray_events.
    last_tray_events = std::move(events);
    return std::unique_ptr<shell::NativeTray>(std::make_unique<RecordingTray>(*this));
}

}  // namespace velquin::testing

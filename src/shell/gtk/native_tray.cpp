/*
 * Wraps an AppIndicatorTray as the NativeTray used by the built-in host; most calls pass straight
 * through to it. gtk_make_tray creates the tray, routes its events to the given callback and
 * returns the wrapper. set_icon_later splits its work: the icon file is written on a task, then
 * handed to the tray on the main thread. The request number is taken before the task starts and
 * passed on to show_icon_file.
 */
#include "shell/gtk/native_tray.h"

#include <unistd.h>

#include <utility>

#include "shell/gtk/tray_icon.h"

namespace velquin::shell {
namespace {

class GtkTray final : public NativeTray {
  public:
    GtkTray(AppState& app, std::shared_ptr<AppIndicatorTray> tray)
        : app_(app), tray_(std::move(tray)) {}

    Result<void> set_icon(std::shared_ptr<const Image> icon) override {
        return tray_->set_icon(std::move(icon));
    }

    // Encoded on a worker: a large picture must not hold up the page's other calls. The answer
    // comes once the host has been given it.
    void set_icon_later(std::shared_ptr<const Image> icon, Responder respond) override {
        AppState* app = &app_;
        // Taken on the calling thread, before the worker runs.
        const std::uint64_t request = tray_->next_icon_request();
        // The worker holds only a weak_ptr, so it does not keep the tray alive. It also gets its
        // own copy of the icon directory, so it never reads the tray.
        app->tasks.spawn([app, weak = std::weak_ptr<AppIndicatorTray>(tray_),
                          dir = tray_->icon_dir(), request, icon = std::move(icon), respond] {
            // Held in a shared_ptr so the main-thread closure can carry the result by copy.
            auto file = std::make_shared<Result<AppIndicatorTray::IconFile>>(
                AppIndicatorTray::write_icon_file(dir, *icon));
            // When run_on_main cannot post the closure, the request is rejected from the worker
            // instead.
            bool posted = app->run_on_main([weak, request, icon, file, respond] {
                if (!*file) return respond.reject(file->error());
                auto shown = weak.lock();
                if (!shown) {
                    ::unlink((*file)->path.c_str());
                    return respond.reject("the tray icon was removed");
                }
                // The written file is handed over to the tray, which then shows it.
                shown->show_icon_file(request, std::move(**file), icon);
                respond.resolve(nullptr);
            });
            if (!posted) respond.reject("the application is exiting");
        });
    }

    void set_menu(std::shared_ptr<MenuNode> menu) override { tray_->set_menu(std::move(menu)); }
    void set_tooltip(const std::string& text) override { tray_->set_tooltip(text); }
    void set_title(const std::string& text) override { tray_->set_title(text); }
    void set_visible(bool visible) override { tray_->set_visible(visible); }
    Result<void> set_icon_dir(std::string dir) override {
        return tray_->set_icon_dir(std::move(dir));
    }

  private:
    AppState& app_;
    std::shared_ptr<AppIndicatorTray> tray_;
};

}  // namespace

Result<std::unique_ptr<NativeTray>> gtk_make_tray(AppState& app, std::shared_ptr<const Image> icon,
                                                  std::string icon_dir,
                                                  std::function<void(Json)> events) {
    auto tray = AppIndicatorTray::create(std::move(icon), std::move(icon_dir));
    // A creation error is returned as it is; events are routed only after success.
    if (!tray) return std::move(tray).take_error();
    (*tray)->send_events_to(std::move(events));
    return std::unique_ptr<NativeTray>(std::make_unique<GtkTray>(app, std::move(*tray)));
}

}  // namespace velquin::shell

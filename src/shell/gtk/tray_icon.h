#pragma once
// A tray icon as Linux desktops show them: a StatusNotifier item (AppIndicator) that the
// desktop's tray host draws. Its image goes to the host as a PNG file in a private folder.
#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "common/result.h"
#include "shell/image.h"
#include "shell/menu_model.h"
#include "shell/shell.h"

typedef struct _AppIndicator AppIndicator;

namespace velquin::shell {

class AppIndicatorTray {
  public:
    // `icon` is what it shows until the page sets another; `icon_dir` where its files go.
    static Result<std::shared_ptr<AppIndicatorTray>> create(std::shared_ptr<const Image> icon,
                                                            std::string icon_dir);
    ~AppIndicatorTray();
    AppIndicatorTray(const AppIndicatorTray&) = delete;
    AppIndicatorTray& operator=(const AppIndicatorTray&) = delete;

    Result<void> set_icon(std::shared_ptr<const Image> icon);
    // The picture as the host reads it, written in `dir`; any thread, so that encoding a large
    // one holds up nothing else.
    struct IconFile {
        std::string dir, name, path;
    };
    static Result<IconFile> write_icon_file(const std::string& dir, const Image& image);
    const std::string& icon_dir() const { return icon_dir_; }
    // Each later request replaces an earlier one that has not been shown yet.
    std::uint64_t next_icon_request() { return ++icon_requests_; }
    // Shows a written file for the request, unless a later request has been made since (the
    // file is then removed).
    void show_icon_file(std::uint64_t request, IconFile file, std::shared_ptr<const Image> icon);
    Result<void> set_icon_dir(std::string dir);
    void set_menu(std::shared_ptr<MenuNode> menu);
    void set_tooltip(const std::string& text);
    void set_title(const std::string& text);
    void set_visible(bool visible);
    // Scroll events over the icon, as payloads.
    void send_events_to(std::function<void(Json)> events) { events_ = std::move(events); }

  private:
    AppIndicatorTray() = default;
    Result<void> show_icon();
    static void on_scroll(AppIndicator* indicator, gint delta, GdkScrollDirection direction,
                          gpointer self);

    AppIndicator* indicator_ = nullptr;
    GtkWidget* menu_widget_ = nullptr;  // one reference held
    std::shared_ptr<const Image> icon_;
    std::string icon_dir_;
    std::string icon_file_;  // the file the host reads now
    std::string tooltip_;
    std::uint64_t icon_requests_ = 0;
    std::function<void(Json)> events_;
};

// The folder for tray icon files when the page names none: the user's runtime folder (else
// the cache folder), in the application's own subfolder.
std::string default_tray_icon_dir(const std::string& identifier);

// Error unless `dir` is a folder of this user that no one else can write to; a missing one
// is made, readable by this user only.
Result<void> check_private_dir(const std::string& dir);

}  // namespace velquin::shell

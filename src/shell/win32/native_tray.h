#pragma once
// Tray icons in the notification area (Shell_NotifyIconW, version 4), with the clicks and the
// hovering that Windows reports. Main thread.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "shell/builtin_host.h"
#include "shell/image.h"
#include "shell/win32/icon_pixels.h"

namespace velquin::shell::win32 {

class Win32NativeTray : public NativeTray {
  public:
    Win32NativeTray(BuiltinHost& host, std::function<void(Json)> events, std::string icon_dir);
    ~Win32NativeTray() override;
    Win32NativeTray(const Win32NativeTray&) = delete;
    Win32NativeTray& operator=(const Win32NativeTray&) = delete;

    Result<void> set_icon(std::shared_ptr<const Image> icon) override;
    void set_icon_later(std::shared_ptr<const Image> icon, Responder respond) override;
    void set_menu(std::shared_ptr<MenuNode> menu) override;
    void set_tooltip(const std::string& text) override;
    void set_title(const std::string& text) override;
    void set_visible(bool visible) override;
    Result<void> set_icon_dir(std::string dir) override;

    // The icon's id under the tray window; ids of removed icons are used again.
    UINT id() const { return id_; }
    // True while the notification area holds the icon.
    bool shown() const { return added_; }

    // From the tray window.
    void on_notify(UINT event, POINT at);
    void on_hover_check();
    void on_taskbar_created();

  private:
    friend Result<std::unique_ptr<NativeTray>> make_win32_tray(std::shared_ptr<const Image>,
                                                               std::string,
                                                               std::function<void(Json)>,
                                                               BuiltinHost&);
    bool notify(DWORD message);
    void add();
    Result<void> show_icon(std::uint64_t request, const IconPixels* pixels);

    BuiltinHost& host_;
    std::function<void(Json)> events_;
    std::string icon_dir_;
    HWND window_ = nullptr;
    UINT id_ = 0;
    std::uint64_t serial_ = 0;  // never used again, unlike the id
    HICON icon_ = nullptr;
    bool owns_icon_ = false;
    std::uint64_t icon_request_ = 0;
    std::wstring tooltip_;
    std::string title_;
    std::shared_ptr<MenuNode> menu_;
    bool visible_ = true;
    bool added_ = false;
    bool hovering_ = false;
    POINT hovered_at_{};
};

// Null icon: the program's own. The folder is checked as elsewhere though no file goes there.
Result<std::unique_ptr<NativeTray>> make_win32_tray(std::shared_ptr<const Image> icon,
                                                    std::string icon_dir,
                                                    std::function<void(Json)> events,
                                                    BuiltinHost& host);

// The tooltip as the notification area's 128-character field holds it, cut between characters.
std::wstring fit_tooltip(const std::string& text);

}  // namespace velquin::shell::win32

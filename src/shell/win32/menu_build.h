#pragma once
// A Win32 menu made from the menu model: the HMENU with its submenus, the node of each command
// id, and the bitmaps of its icons, all freed together. Main thread.
#include <windows.h>

#include <memory>
#include <vector>

#include "shell/menu_model.h"

namespace velquin::shell::win32 {

class BuiltMenu {
  public:
    enum class Kind { Bar, Popup };
    BuiltMenu(const MenuNode& root, Kind kind);
    ~BuiltMenu();
    BuiltMenu(const BuiltMenu&) = delete;
    BuiltMenu& operator=(const BuiltMenu&) = delete;

    HMENU handle() const { return menu_; }
    // The item of a command id; null when there is none or it has gone.
    std::shared_ptr<MenuNode> node(UINT command) const;

  private:
    void fill(HMENU menu, const MenuNode& parent);
    void append(HMENU menu, const std::shared_ptr<MenuNode>& node);

    HMENU menu_ = nullptr;
    std::vector<std::weak_ptr<MenuNode>> commands_;  // command id n at n - 1
    std::vector<HBITMAP> bitmaps_;
};

// The text Windows shows for an item: its own text, then the accelerator after a tab.
std::wstring item_text(const MenuNode& node);

}  // namespace velquin::shell::win32

#pragma once
// Keyboard shortcuts of menu items as pages write them: modifiers and one key joined by '+',
// e.g. "CmdOrCtrl+Shift+S", "Alt+F4", "F11". Case does not matter.
#include <string>
#include <string_view>

#include "common/result.h"

namespace velquin::shell {

struct Accelerator {
    bool control = false;
    bool shift = false;
    bool alt = false;
    bool super = false;
    std::string key;  // the X key name, e.g. "s", "F4", "Delete", "plus"
};

Result<Accelerator> parse_accelerator(std::string_view text);

}  // namespace velquin::shell

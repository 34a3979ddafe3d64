#pragma once
// A tray icon held for a page: its id and the system's icon.
#include <memory>
#include <string>
#include <string_view>

#include "shell/builtin_host.h"
#include "shell/resource_table.h"

namespace velquin::shell {

struct TrayIcon : Resource {
    std::string id;
    std::unique_ptr<NativeTray> native;

    std::string_view type_name() const override { return "tray icon"; }
};

}  // namespace velquin::shell

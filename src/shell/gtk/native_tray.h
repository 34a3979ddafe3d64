#pragma once
// Tray icons for the built-in groups, on the desktop's StatusNotifier host.
#include <functional>
#include <memory>
#include <string>

#include "common/result.h"
#include "shell/builtin_host.h"
#include "shell/gtk/app_state.h"

namespace velquin::shell {

Result<std::unique_ptr<NativeTray>> gtk_make_tray(AppState& app, std::shared_ptr<const Image> icon,
                                                  std::string icon_dir,
                                                  std::function<void(Json)> events);

}  // namespace velquin::shell

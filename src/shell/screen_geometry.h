#pragma once
// Places and sizes on the screen, in physical pixels, as pages are given them.
#include <optional>
#include <string>

namespace velquin::shell {

struct ScreenPoint {
    int x = 0, y = 0;
};

struct ScreenRect {
    int x = 0, y = 0;  // the top left corner on the screen (or in the window, where said)
    int width = 0, height = 0;
};

struct MonitorFacts {
    std::optional<std::string> name;  // none when the system names none
    ScreenRect area;
    ScreenRect work_area;  // the area less the desktop's panels and task bar
    double scale_factor = 1;
};

}  // namespace velquin::shell

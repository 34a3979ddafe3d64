// The window group: queries of a window's state, the monitors and the pointer, and the
// maximise switch of a window's frame. All in physical pixels.
#include <string>

#include "shell/args.h"
#include "shell/builtin_groups.h"

namespace velquin::shell {
namespace {

// Pairs each is_* query name with the window flag it reports; window_query scans the table in
// order.
struct FlagQuery {
    std::string_view name;
    WindowFlag flag;
};
constexpr FlagQuery kFlagQueries[] = {
    {"is_fullscreen", WindowFlag::Fullscreen},   {"is_minimized", WindowFlag::Minimized},
    {"is_maximized", WindowFlag::Maximized},     {"is_focused", WindowFlag::Focused},
    {"is_decorated", WindowFlag::Decorated},     {"is_resizable", WindowFlag::Resizable},
    {"is_maximizable", WindowFlag::Maximizable}, {"is_minimizable", WindowFlag::Minimizable},
    {"is_closable", WindowFlag::Closable},       {"is_visible", WindowFlag::Visible},
    {"is_enabled", WindowFlag::Enabled},         {"is_always_on_top", WindowFlag::AlwaysOnTop},
};

Json rectangle_json(const ScreenRect& r) {
    return {{"position", position_json(r)}, {"size", size_json(r)}};
}

// Null for an absent monitor. A monitor without a name gets a null name, and its work area is
// reported apart from its full area.
Json monitor_json(const std::optional<MonitorFacts>& monitor) {
    if (!monitor) return nullptr;
    return {{"name", monitor->name ? Json(*monitor->name) : Json(nullptr)},
            {"size", size_json(monitor->area)},
            {"position", position_json(monitor->area)},
            {"scaleFactor", monitor->scale_factor},
            {"workArea", rectangle_json(monitor->work_area)}};
}

// Half-open test: the left and top edges belong to the rectangle, the right and bottom do not. For
// a monitor at x 0 with width 1920, x 1919.5 is inside and x 1920 is not, so a point on a shared
// border matches one monitor only.
bool holds(const ScreenRect& r, double x, double y) {
    return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
}

// Both coordinates must be numbers. The first monitor in the host's order that holds the point is
// returned, and a point on no monitor resolves null rather than failing.
Result<Json> monitor_from_point(BuiltinHost& host, const PageCall& call) {
    auto x = read_number(call, "x");
    if (!x) return std::move(x).take_error();
    auto y = read_number(call, "y");
    if (!y) return std::move(y).take_error();
    for (const MonitorFacts& monitor : host.monitors()) {
        if (holds(monitor.area, *x, *y)) return monitor_json(monitor);
    }
    return Json(nullptr);
}

// The queries that need no window; false when `name` is none of them.
bool run_screen_query(BuiltinHost& host, std::string_view name, const PageCall& call) {
    if (name == "primary_monitor") {
        call.respond.resolve(monitor_json(host.primary_monitor()));
    } else if (name == "available_monitors") {
        Json all = Json::array();
        for (const MonitorFacts& monitor : host.monitors()) all.push_back(monitor_json(monitor));
        call.respond.resolve(std::move(all));
    } else if (name == "monitor_from_point") {
        answer_with(call, monitor_from_point(host, call));
    } else if (name == "cursor_position") {
        const ScreenPoint at = host.cursor_position();
        call.respond.resolve(Json{{"x", at.x}, {"y", at.y}});
    } else {
        return false;
    }
    return true;
}

// A query of the window's own state; nothing when `name` is none of them.
std::optional<Json> window_query(BuiltinHost& host, NativeWindow& w, std::string_view name) {
    if (name == "title") return Json(w.title());
    if (name == "inner_size") return size_json(w.inner());
    if (name == "outer_size") return size_json(w.outer());
    if (name == "inner_position") return position_json(w.inner());
    if (name == "outer_position") return position_json(w.outer());
    if (name == "scale_factor") return Json(w.scale_factor());
    for (const FlagQuery& q : kFlagQueries) {
        if (q.name == name) return Json(w.has(q.flag));
    }
    // The theme is the host's, the same for every window.
    if (name == "theme") return Json(host.theme());
    if (name == "current_monitor") return monitor_json(w.monitor());
    return std::nullopt;
}

}  // namespace

bool run_window_group(BuiltinState& state, const BuiltinCaller& caller, std::string_view name,
                      const PageCall& call) {
    // Mobile-only names are answered with a rejection and true, so the call is settled here rather
    // than passed on.
    if (name == "activity_name") {
        call.respond.reject(
            "activity_name has no meaning on a desktop: only Android apps have activities");
        return true;
    }
    if (name == "scene_identifier") {
        call.respond.reject(
            "scene_identifier has no meaning on a desktop: only iOS apps have scenes");
        return true;
    }
    if (name == "get_all_windows") {
        Json labels = Json::array();
        for (const auto& label : state.host.window_labels()) labels.push_back(label);
        call.respond.resolve(std::move(labels));
        return true;
    }
    // Queries that need no window run first, so they succeed even when no target window resolves.
    if (run_screen_query(state.host, name, call)) return true;
    // Every later name, known or not, needs a target window: an unknown name whose window cannot
    // be found is rejected here instead of returning false.
    auto window = target_window(state, caller, call);
    if (!window) {
        call.respond.reject(window.error());
        return true;
    }
    if (name == "internal_toggle_maximize") {
        (*window)->toggle_maximize();
        call.respond.resolve(nullptr);
        return true;
    }
    auto value = window_query(state.host, **window, name);
    // Only a name handled neither here nor in window_query returns false, leaving the call
    // unanswered.
    if (!value) return false;
    call.respond.resolve(std::move(*value));
    return true;
}

}  // namespace velquin::shell

/*
 * Gathers what GPU rendering can use on this machine: the LIBGL_ALWAYS_SOFTWARE value when it is
 * set, and the render nodes in the device folder that this process may open for reading and
 * writing, each paired with its driver name from sysfs. The result is sorted by node path, and the
 * folders are parameters.
 */
#include "shell/gtk/graphics_facts.h"

#include <glib.h>
#include <glib/gstdio.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>

namespace velquin::shell {

GraphicsFacts read_graphics_facts(const std::filesystem::path& dev_dri,
                                  const std::filesystem::path& sys_class_drm) {
    namespace fs = std::filesystem;
    GraphicsFacts facts;
    if (const char* value = g_getenv("LIBGL_ALWAYS_SOFTWARE")) facts.libgl_always_software = value;
    std::error_code error;
    // Iteration stops at the first error. A device folder that is missing or unreadable gives an
    // empty list, and an error part-way through keeps the nodes found so far.
    for (fs::directory_iterator it(dev_dri, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.rfind("renderD", 0) != 0) continue;
        // Nodes this process cannot both read and write are skipped, not reported.
        if (g_access(it->path().c_str(), R_OK | W_OK) != 0) continue;
        std::error_code ignored;
        const fs::path driver =
            fs::read_symlink(sys_class_drm / name / "device" / "driver", ignored);
        facts.usable_render_nodes.push_back({it->path().string(), driver.filename().string()});
    }
    // Sorting by path makes the order independent of directory order, so renderD128 comes before
    // renderD129.
    std::sort(facts.usable_render_nodes.begin(), facts.usable_render_nodes.end(),
              [](const RenderNode& a, const RenderNode& b) { return a.path < b.path; });
    return facts;
}

}  // namespace velquin::shell

#include "shell/gpu_acceleration.h"

#include <algorithm>
#include <string_view>

namespace velquin::shell {

namespace {

// Mesa's own reading of the variable: anything but "0" and "false" forces software GL.
bool forces_software(const std::optional<std::string>& value) {
    return value && !value->empty() && *value != "0" && *value != "false";
}

// A virtual GEM device renders nothing itself; Mesa falls back to software GL on it.
bool renders_in_hardware(const RenderNode& node) {
    return node.driver != "vgem";
}

}  // namespace

bool keep_gpu_acceleration(const GraphicsFacts& facts) {
    if (forces_software(facts.libgl_always_software)) return false;
    return std::any_of(facts.usable_render_nodes.begin(), facts.usable_render_nodes.end(),
                       renders_in_hardware);
}

}  // namespace velquin::shell

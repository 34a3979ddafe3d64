#pragma once
// Whether the web engine should composite on the GPU. Without one, starting accelerated
// compositing on software GL costs seconds before a page's first frame.
#include <optional>
#include <string>
#include <vector>

namespace velquin::shell {

struct RenderNode {
    std::string path;    // "/dev/dri/renderD128"
    std::string driver;  // the kernel driver's name, "i915"; empty when unknown
};

struct GraphicsFacts {
    std::vector<RenderNode> usable_render_nodes;       // those this user may open
    std::optional<std::string> libgl_always_software;  // LIBGL_ALWAYS_SOFTWARE
};

// Keep the engine's acceleration when a usable render node of a real GPU driver exists and
// software GL is not forced; otherwise never accelerate.
bool keep_gpu_acceleration(const GraphicsFacts& facts);

}  // namespace velquin::shell

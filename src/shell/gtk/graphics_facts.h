#pragma once
// What the machine offers for GPU rendering, read from the device and sysfs folders.
#include <filesystem>

#include "shell/gpu_acceleration.h"

namespace velquin::shell {

// The render nodes in `dev_dri` ("renderD*") this process may open for reading and writing,
// each with the name of its driver from `sys_class_drm`/<node>/device/driver.
GraphicsFacts read_graphics_facts(const std::filesystem::path& dev_dri = "/dev/dri",
                                  const std::filesystem::path& sys_class_drm = "/sys/class/drm");

}  // namespace velquin::shell

/*
 * Checks whether GPU acceleration is kept, against a table of graphics facts. It also reads those
 * facts from scratch folders built like a device folder beside a sysfs drm folder, where each
 * render node's driver is a symlink.
 */
#include "shell/gpu_acceleration.h"

#include <gtest/gtest.h>

#include <fstream>

#include "scratch_dir.h"
#include "shell/gtk/graphics_facts.h"

namespace velquin::shell {
namespace {

namespace fs = std::filesystem;

// The table shows the rule. At least one render node must have a driver other than vgem, and an
// empty driver counts. The software-GL value must be unset, empty, "0" or "false"; "1" and "true"
// turn acceleration off.
TEST(KeepGpuAcceleration, OnlyWithARealGpuAndNoForcedSoftwareGl) {
    const RenderNode intel{"/dev/dri/renderD128", "i915"};
    const RenderNode vgem{"/dev/dri/renderD129", "vgem"};
    const RenderNode unknown{"/dev/dri/renderD130", ""};
    struct Case {
        const char* what;
        GraphicsFacts facts;
        bool keep;
    } cases[] = {
        {"no render node (virtual machine, remote desktop)", {{}, std::nullopt}, false},
        {"a GPU", {{intel}, std::nullopt}, true},
        {"a GPU whose driver is not known", {{unknown}, std::nullopt}, true},
        {"only a virtual GEM device", {{vgem}, std::nullopt}, false},
        {"a virtual GEM device beside a GPU", {{vgem, intel}, std::nullopt}, true},
        {"software GL forced", {{intel}, "1"}, false},
        {"software GL forced by a word", {{intel}, "true"}, false},
        {"software GL turned off", {{intel}, "0"}, true},
        {"software GL set to false", {{intel}, "false"}, true},
        {"software GL set empty", {{intel}, ""}, true},
    };
    for (const auto& c : cases) EXPECT_EQ(keep_gpu_acceleration(c.facts), c.keep) << c.what;
}

TEST(ReadGraphicsFacts, RenderNodesWithTheirDrivers) {
    testing::ScratchDir dir;
    const fs::path dev = dir.path() / "dri", sys = dir.path() / "drm";
    fs::create_directories(dev);
    // Empty files are enough, and the names are made out of order. card0 is not counted: three
    // nodes come back, sorted, with renderD128 first.
    for (const char* node : {"card0", "renderD129", "renderD128", "renderD130"}) {
        std::ofstream(dev / node).put('\0');
    }
    // Each node's driver link points at a folder named after the driver. renderD130 gets no sysfs
    // entry at all.
    for (auto [node, driver] : {std::pair{"renderD128", "i915"}, std::pair{"renderD129", "vgem"}}) {
        fs::create_directories(sys / node / "device");
        fs::create_directories(dir.path() / "drivers" / driver);
        fs::create_directory_symlink(dir.path() / "drivers" / driver,
                                     sys / node / "device" / "driver");
    }
    const GraphicsFacts facts = read_graphics_facts(dev, sys);
    ASSERT_EQ(facts.usable_render_nodes.size(), 3u);
    EXPECT_EQ(facts.usable_render_nodes[0].path, (dev / "renderD128").string());
    EXPECT_EQ(facts.usable_render_nodes[0].driver, "i915");
    EXPECT_EQ(facts.usable_render_nodes[1].driver, "vgem");
    EXPECT_EQ(facts.usable_render_nodes[2].driver, "");  // no sysfs entry
}

// A missing device folder gives an empty list, not an error or an exception.
TEST(ReadGraphicsFacts, NoDeviceFolderMeansNoRenderNode) {
    testing::ScratchDir dir;
    EXPECT_TRUE(
        read_graphics_facts(dir.path() / "none", dir.path() / "none").usable_render_nodes.empty());
}

}  // namespace
}  // namespace velquin::shell

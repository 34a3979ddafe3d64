/*
 * Checks the application context built from a page table: fixed identity, exactly one main window
 * with its sizes and flags, build and security settings, and package metadata with its version
 * parsed into numbers. It also checks that the context still holds its pages and default icon
 * after the page table object it was built from is destroyed.
 */
#include "config/app_context.h"

#include <gtest/gtest.h>

#include "config/default_window_icon.h"

namespace velquin::config {
namespace {

// One entry with empty data is enough, since these tests inspect only the context, never page
// contents.
const BuiltInPage kTable[] = {{"/x.html", {}}};

TEST(BuildAppContext, HoldsTheIdentityAndTheOneMainWindow) {
    const BuiltInPages pages(kTable);
    const AppContext context = build_app_context(pages);

    EXPECT_EQ(context.identity.product_name, "Velquin");
    EXPECT_EQ(context.identity.version, "0.1.20");
    EXPECT_EQ(context.identity.identifier, "cn.marvo.desktop");

    ASSERT_EQ(context.windows.size(), 1u);
    const WindowDefinition& w = context.windows[0];
    EXPECT_EQ(w.label, "main");
    EXPECT_EQ(w.url, "index.html");
    EXPECT_EQ(w.title, "Velquin");
    EXPECT_EQ(w.width, 1500);
    EXPECT_EQ(w.height, 940);
    EXPECT_EQ(w.min_width, 1080);
    EXPECT_EQ(w.min_height, 680);
    // One EXPECT_FALSE over || fails if any of the optional limits, positions, parent or devtools
    // is set.
    EXPECT_FALSE(w.max_width || w.max_height || w.x || w.y || w.parent || w.devtools);
    EXPECT_TRUE(w.center && w.create && w.visible && w.resizable && w.maximizable);
    EXPECT_TRUE(w.drag_drop_enabled && w.general_autofill_enabled);
    EXPECT_FALSE(w.incognito || w.zoom_hotkeys_enabled || w.use_https_scheme);

    EXPECT_EQ(context.build.page_folder, "../ui");
    EXPECT_EQ(context.build.icons, std::vector<std::string>{"icons/icon.ico"});
    // No content security policy is set.
    EXPECT_FALSE(context.security.content_security_policy);
    EXPECT_FALSE(context.security.isolation || context.security.global_command_object);
}

TEST(BuildAppContext, PackageInfoCarriesTheParsedVersion) {
    const AppContext context = build_app_context(BuiltInPages(kTable));
    EXPECT_EQ(context.package.name, "Velquin");
    EXPECT_EQ(context.package.package_name, "orlap-desktop");
    EXPECT_EQ(context.package.authors, "orlap");
    EXPECT_EQ(context.package.description,
              "Velquin \xc2\xb7 自建题库刷题应用\xef\xbc\x88桌面壳\xef\xbc\x9a托管本地 Spring Boot "
              "后端\xef\xbc\x89");
    // The version is parsed into separate numbers, and no pre-release or build tag is left over.
    EXPECT_EQ(context.package.version.major, 0u);
    EXPECT_EQ(context.package.version.minor, 1u);
    EXPECT_EQ(context.package.version.patch, 20u);
    EXPECT_TRUE(context.package.version.pre_release.empty());
    EXPECT_TRUE(context.package.version.build_metadata.empty());
}

TEST(BuildAppContext, OwnsACopyOfThePagesAndTheDefaultIcon) {
    AppContext context;
    {
        const BuiltInPages pages(kTable);
        // The pages object is destroyed before any check, so the context must keep its own pages.
        context = build_app_context(pages);
    }
    ASSERT_TRUE(context.pages);
    ASSERT_EQ(context.pages->list().size(), 1u);
    EXPECT_EQ(context.pages->list()[0].path, "/x.html");
    EXPECT_EQ(context.default_window_icon.width, 32u);
    EXPECT_EQ(context.default_window_icon.height, 32u);
    // The icon points at the built-in pixel array itself; 32 × 32 pixels × 4 bytes each gives
    // 4096.
    EXPECT_EQ(context.default_window_icon.rgba.data(), DEFAULT_WINDOW_ICON.data());
    EXPECT_EQ(context.default_window_icon.rgba.size(), 4096u);
}

}  // namespace
}  // namespace velquin::config

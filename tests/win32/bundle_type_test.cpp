// The install kind from the folder the program runs from.
#include <gtest/gtest.h>

#include <filesystem>

#include "shell/win32/bundle_type.h"
#include "support.h"

using velquin::shell::Json;
using velquin::shell::win32::bundle_type_of;

TEST(Win32BundleType, NsisOnlyBesideTheInstallersUninstaller) {
    velquin::wintest::TempDir installed, built, odd;
    velquin::wintest::write_file(installed / L"velquin.exe", "");
    velquin::wintest::write_file(installed / L"Uninstall.exe", "MZ");
    velquin::wintest::write_file(built / L"velquin.exe", "");
    std::filesystem::create_directory(odd / L"uninstall.exe");
    EXPECT_EQ(bundle_type_of(installed.path()), Json("nsis"));
    EXPECT_EQ(bundle_type_of(built.path()), Json(nullptr));
    EXPECT_EQ(bundle_type_of(odd.path()), Json(nullptr));
    // The tests run from the build folder.
    EXPECT_EQ(velquin::shell::win32::bundle_type(), Json(nullptr));
}

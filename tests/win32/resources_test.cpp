// The executable's resources, read back from the built program.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "support.h"

namespace {

std::filesystem::path program() {
    return (velquin::wintest::programs_dir() / VELQUIN_EXE_FROM_TESTS).lexically_normal();
}

// A size of zero means there is no version resource or the file could not be read. The empty block
// signals failure to the test.
std::vector<unsigned char> version_block() {
    const auto exe = program();
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(exe.c_str(), &ignored);
    std::vector<unsigned char> block(size);
    if (size == 0 || !GetFileVersionInfoW(exe.c_str(), 0, size, block.data())) block.clear();
    return block;
}

std::wstring string_value(std::vector<unsigned char>& block, const std::wstring& name) {
    void* value = nullptr;
    UINT length = 0;
    // The key hard-codes the same language and code page pair the test expects in
    // `\VarFileInfo\Translation`. A name that is not present returns `<missing>`, which is how the
    // LegalCopyright check asserts absence.
    const std::wstring key = L"\\StringFileInfo\\000004b0\\" + name;
    if (!VerQueryValueW(block.data(), key.c_str(), &value, &length)) return L"<missing>";
    return std::wstring(static_cast<const wchar_t*>(value));
}

}  // namespace

TEST(Win32Resources, VersionInformationIsReadableFromTheExecutable) {
    auto block = version_block();
    ASSERT_FALSE(block.empty()) << program();
    EXPECT_EQ(string_value(block, L"CompanyName"), L"marvo");
    EXPECT_EQ(string_value(block, L"FileDescription"), L"Velquin");
    EXPECT_EQ(string_value(block, L"FileVersion"), L"0.1.20");
    EXPECT_EQ(string_value(block, L"ProductName"), L"Velquin");
    EXPECT_EQ(string_value(block, L"ProductVersion"), L"0.1.20");
    EXPECT_EQ(string_value(block, L"LegalCopyright"), L"<missing>");

    void* value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", &value, &length));
    ASSERT_EQ(length, 4u);
    const auto* translation = static_cast<const WORD*>(value);
    EXPECT_EQ(translation[0], 0x0000);
    EXPECT_EQ(translation[1], 0x04b0);

    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", &value, &length));
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    EXPECT_EQ(fixed->dwFileVersionMS, (0u << 16) | 1u);
    EXPECT_EQ(fixed->dwFileVersionLS, (20u << 16) | 0u);
    EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
    EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);
    EXPECT_EQ(fixed->dwFileOS, static_cast<DWORD>(VOS_NT_WINDOWS32));
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
    EXPECT_EQ(fixed->dwFileFlags, 0u);
}

TEST(Win32Resources, IconGroup32512HoldsTheSixPngImagesInOrder) {
    // Loading as a data file lets the test read resources without running any of the module's
    // code.
    HMODULE exe = LoadLibraryExW(program().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(exe, nullptr);
    HRSRC group =
        FindResourceW(exe, MAKEINTRESOURCEW(32512), MAKEINTRESOURCEW(14));  // RT_GROUP_ICON
    ASSERT_NE(group, nullptr);
    const auto* dir = static_cast<const unsigned char*>(LockResource(LoadResource(exe, group)));
    // The group directory starts with a 6-byte header, and the image count is the little-endian
    // WORD at offset 4.
    const WORD count = static_cast<WORD>(dir[4] | (dir[5] << 8));
    ASSERT_EQ(count, 6);
    const int sizes[] = {32, 16, 24, 48, 64, 256};
    for (int i = 0; i < 6; ++i) {
        // Each entry is 14 bytes. Byte 0 is the width, and bytes 12–13 hold the id of the separate
        // icon image resource.
        const unsigned char* entry = dir + 6 + 14 * i;  // GRPICONDIRENTRY
        // A width byte of 0 stands for 256, so the last expected size is stored as 0.
        EXPECT_EQ(entry[0] == 0 ? 256 : entry[0], sizes[i]);
        const WORD id = static_cast<WORD>(entry[12] | (entry[13] << 8));
        HRSRC image = FindResourceW(exe, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(3));  // RT_ICON
        ASSERT_NE(image, nullptr);
        const auto* bytes =
            static_cast<const unsigned char*>(LockResource(LoadResource(exe, image)));
        // Checks that each image is stored as PNG data rather than as a bitmap.
        EXPECT_EQ(std::memcmp(bytes, "\x89PNG\r\n\x1a\n", 8), 0) << sizes[i];
    }
    FreeLibrary(exe);
}

TEST(Win32Resources, ManifestAsksForCommonControlsSixAndPerMonitorDpi) {
    HMODULE exe = LoadLibraryExW(program().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(exe, nullptr);
    HRSRC manifest = FindResourceW(exe, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));  // RT_MANIFEST
    ASSERT_NE(manifest, nullptr);
    // Resource data is not null-terminated, so the length comes from `SizeofResource`. The text is
    // copied before `FreeLibrary` releases the mapped module.
    const std::string text(static_cast<const char*>(LockResource(LoadResource(exe, manifest))),
                           SizeofResource(exe, manifest));
    FreeLibrary(exe);
    EXPECT_NE(text.find("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\" "
                        "processorArchitecture=\"*\""),
              std::string::npos);
    EXPECT_NE(text.find("language=\"*\""), std::string::npos);
    // Per-monitor v2 where the system has it, per-monitor where it does not.
    EXPECT_NE(text.find(">PerMonitorV2, PerMonitor</dpiAwareness>"), std::string::npos);
    EXPECT_NE(text.find(">true/pm</dpiAware>"), std::string::npos);
    // The manifest must carry no execution-level request at all.
    EXPECT_EQ(text.find("requestedExecutionLevel"), std::string::npos);
}

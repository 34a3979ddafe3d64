// Reading image files whole: only absolute paths of files on a disk, at most 64 MiB.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "shell/image.h"
#include "shell/image_codec.h"
#include "support.h"

using velquin::shell::read_image_file;
using velquin::wintest::TempDir;

namespace {

std::string utf8(const std::filesystem::path& path) {
    auto text = path.u8string();
    // path.u8string yields char8_t text, which is copied byte for byte into an ordinary string.
    return std::string(text.begin(), text.end());
}

}  // namespace

TEST(Win32ReadImageFile, ReadsAWholeFileUnderAnyName) {
    TempDir dir;
    // The explicit length keeps the NUL bytes inside the data, so the test checks that the file
    // comes back byte for byte.
    const std::string bytes("\x89PNG\r\n\x1a\n\0\0rest", 14);
    velquin::wintest::write_file(dir / L"图片 1.png", bytes);
    auto data = read_image_file(utf8(dir / L"图片 1.png"));
    ASSERT_TRUE(data) << data.error();
    EXPECT_EQ(std::string(data->begin(), data->end()), bytes);
}

TEST(Win32ReadImageFile, RefusalsTable) {
    TempDir dir;
    const std::string folder = utf8(dir.path());
    const std::string missing = utf8(dir / L"missing.png");
    const std::string big = utf8(dir / L"big.png");
    // One byte over kMaxImageBytes, to hit the size limit.
    velquin::wintest::write_file(dir / L"big.png",
                                 std::string(velquin::shell::kMaxImageBytes + 1, 'x'));
    // A pipe with no writer would keep a reader waiting for ever.
    const std::wstring pipe_name =
        L"\\\\.\\pipe\\" + std::wstring(L"velquin-image-") + std::to_wstring(GetCurrentProcessId());
    HANDLE pipe = CreateNamedPipeW(pipe_name.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 1, 4096,
                                   4096, 0, nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
    // The pipe name is pure ASCII, so each wide character copies into one byte unchanged.
    const std::string pipe_path(pipe_name.begin(), pipe_name.end());
    // The NUL case needs an explicit length, or the string would end at the NUL; C:a.png names a
    // drive but is relative to that drive's current folder.
    const struct {
        std::string path;
        std::string error;  // a prefix where it ends in ": "
    } cases[] = {
        {std::string("C:\\a\0b.png", 10), "the path holds a NUL character"},
        {"images\\a.png", "the path \"images\\a.png\" is not absolute"},
        {"C:a.png", "the path \"C:a.png\" is not absolute"},
        {folder, "\"" + folder + "\" is not a file"},
        {pipe_path, "\"" + pipe_path + "\" is not a file"},
        {"\\\\.\\NUL", "\"\\\\.\\NUL\" is not a file"},
        {missing, "the image file cannot be read: "},
        {big, "the image file is larger than 64 MiB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto data = read_image_file(c.path);
        ASSERT_FALSE(data);
        // A trailing colon and space mark a prefix: the system's reason must follow it.
        if (c.error.ends_with(": ")) {
            EXPECT_TRUE(data.error().starts_with(c.error)) << data.error();
            EXPECT_GT(data.error().size(), c.error.size());
        } else {
            EXPECT_EQ(data.error(), c.error);
        }
    }
    CloseHandle(pipe);
}

/*
 * Checks the Windows filesystem helpers: UTF-8 and UTF-16 path conversion, including how malformed
 * UTF-16 is replaced, existence, folder and length queries, and whole-file writing and removal
 * inside a temporary folder.
 */
#include "platform/fs.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "platform/win32/wide.h"
#include "support.h"

namespace p = velquin::platform;
using velquin::wintest::TempDir;

TEST(Win32Fs, PathsRoundTripThroughUtf8AndBrokenUtf16BecomesReplacement) {
    const auto path = p::path_from_utf8("C:\\题库\\备份 1.zip");
    EXPECT_EQ(path.native(), L"C:\\\u9898\u5E93\\\u5907\u4EFD 1.zip");
    EXPECT_EQ(p::path_to_utf8_lossy(path), "C:\\题库\\备份 1.zip");
    // 0xDC00 is a low surrogate with no high one before it, so lossy conversion turns it into
    // U+FFFD, bytes EF BF BD, and keeps the rest.
    const wchar_t broken[] = {L'C', L':', L'\\', static_cast<wchar_t>(0xDC00), L'x', 0};
    EXPECT_EQ(p::path_to_utf8_lossy(std::filesystem::path(broken)), "C:\\\xEF\xBF\xBDx");
    // A proper pair outside the basic plane stays one character.
    EXPECT_EQ(p::path_to_utf8_lossy(std::filesystem::path(L"\U0001F600")), "\xF0\x9F\x98\x80");
}

TEST(Win32Fs, Utf16ConversionTable) {
    namespace w = velquin::platform::win32;
    EXPECT_EQ(w::to_wide(""), L"");
    EXPECT_EQ(w::to_wide("\xF0\x9F\x98\x80"), L"\U0001F600");
    // The lone byte 0xFF is not valid UTF-8 and becomes U+FFFD, while the preceding a survives.
    EXPECT_EQ(w::to_wide("a\xFF"), L"a\uFFFD");
    // A high surrogate at the very end has no partner; it is both replaced and reported invalid.
    const wchar_t high_at_end[] = {L'a', static_cast<wchar_t>(0xD83D), 0};
    EXPECT_EQ(w::from_wide_lossy(high_at_end), "a\xEF\xBF\xBD");
    EXPECT_FALSE(w::is_valid_utf16(high_at_end));
    EXPECT_TRUE(w::is_valid_utf16(L"\U0001F600\u9898"));
}

TEST(Win32Fs, EntriesFoldersAndLengths) {
    TempDir dir;
    velquin::wintest::write_file(dir / L"数据.bin", "12345");
    struct Case {
        std::filesystem::path path;
        bool exists, folder;
        std::optional<std::uint64_t> length;
    } cases[] = {
        {dir / L"数据.bin", true, false, 5},
        {dir.path(), true, true, 0},
        {dir / L"missing", false, false, std::nullopt},
        {dir / L"missing\\deeper", false, false, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(p::entry_exists(c.path), c.exists) << c.path;
        EXPECT_EQ(p::is_directory(c.path), c.folder) << c.path;
        // Lengths are checked only for non-folders; a missing path, even under a missing parent,
        // must give no length rather than fail.
        if (!c.folder) {
            EXPECT_EQ(p::file_length(c.path), c.length) << c.path;
        }
    }
}

TEST(Win32Fs, WriteWholeFileTruncatesAndReportsTheSystemsText) {
    TempDir dir;
    const auto file = dir / L"out.txt";
    velquin::wintest::write_file(file, "a much longer old content");
    ASSERT_TRUE(p::write_whole_file(file, "new"));
    EXPECT_EQ(velquin::wintest::read_file(file), "new");
    // Writing empty text must still truncate, leaving a zero-length file.
    ASSERT_TRUE(p::write_whole_file(file, ""));
    EXPECT_EQ(p::file_length(file), 0u);

    const auto failed = p::write_whole_file(dir / L"no\\such\\folder.txt", "x");
    ASSERT_FALSE(failed);
    // The failure text is the system's message for a missing path, with its trailing newline
    // trimmed.
    EXPECT_EQ(failed.error(), p::system_error_text(ERROR_PATH_NOT_FOUND));
    EXPECT_FALSE(failed.error().empty());
    EXPECT_NE(failed.error().back(), '\n');
}

TEST(Win32Fs, RemoveFileIgnoresMissingFiles) {
    TempDir dir;
    const auto file = dir / L"gone.txt";
    velquin::wintest::write_file(file, "x");
    p::remove_file(file);
    EXPECT_FALSE(p::entry_exists(file));
    // A second removal of the now missing file must pass with no effect.
    p::remove_file(file);
}

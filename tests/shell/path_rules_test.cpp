// The path rules of both platforms, on every target: they are texts only.
#include "shell/path_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velquin::shell::paths {
namespace {

constexpr auto kPosix = PathStyle::Posix;
constexpr auto kWindows = PathStyle::Windows;

// Row shared by the dirname, extname and normalize tables: one input path and the exact text the
// function must return under that style.
struct OneCase {
    PathStyle style;
    std::string path;
    std::string expected;
};

// Labels failure output only; any style other than Posix prints as "windows".
std::string style_name(PathStyle style) {
    return style == kPosix ? "posix" : "windows";
}

// A suffix is removed only when it ends the name and is not the whole name, so "c.txt" with ext
// "c.txt" stays whole. Trailing separators are skipped first ("/a/b//" gives "b"). A bare root,
// drive or UNC share gives an empty name. Under Posix a backslash is an ordinary character, so
// "a\\b" is one name.
TEST(PathRules, Basename) {
    struct Case {
        PathStyle style;
        std::string path, ext, expected;
    };
    const Case cases[] = {
        {kPosix, "/a/b/c.txt", "", "c.txt"},
        {kPosix, "/a/b/c.txt", ".txt", "c"},
        {kPosix, "/a/b/c.txt", ".md", "c.txt"},
        {kPosix, "c.txt", "c.txt", "c.txt"},
        {kPosix, "/a/b//", "", "b"},
        {kPosix, "/", "", ""},
        {kPosix, "", "", ""},
        {kPosix, "a\\b", "", "a\\b"},
        {kWindows, "C:\\a\\b.txt", "", "b.txt"},
        {kWindows, "C:/a/b/", "", "b"},
        {kWindows, "C:", "", ""},
        {kWindows, "C:foo", "", "foo"},
        {kWindows, "\\\\srv\\share\\x.y", ".y", "x"},
        {kWindows, "\\\\srv\\share", "", ""},
    };
    // Style, path and ext are streamed so a failing row can be told apart from the others in the
    // table.
    for (const auto& c : cases) {
        EXPECT_EQ(basename(c.style, c.path, c.ext), c.expected)
            << style_name(c.style) << " " << c.path << " " << c.ext;
    }
}

TEST(PathRules, DirnameExtnameNormalize) {
    // A root keeps its separator ("/a" gives "/", "C:\\a" gives "C:\\"). A drive-relative "C:foo"
    // gives "C:", and a path with no separator gives ".". Windows keeps the separator as written
    // ("C:/a/b" gives "C:/a").
    const OneCase dirnames[] = {
        {kPosix, "/a/b/c", "/a/b"},
        {kPosix, "/a/b/", "/a"},
        {kPosix, "a/b//c", "a/b"},
        {kPosix, "a", "."},
        {kPosix, "", "."},
        {kPosix, "/", "/"},
        {kPosix, "/a", "/"},
        {kWindows, "C:\\a\\b", "C:\\a"},
        {kWindows, "C:/a/b", "C:/a"},
        {kWindows, "C:\\a", "C:\\"},
        {kWindows, "C:\\", "C:\\"},
        {kWindows, "C:foo", "C:"},
        {kWindows, "\\\\srv\\share\\x", "\\\\srv\\share\\"},
        {kWindows, "a/b", "a"},
        {kWindows, "a", "."},
    };
    for (const auto& c : dirnames) {
        EXPECT_EQ(dirname(c.style, c.path), c.expected) << style_name(c.style) << " " << c.path;
    }
    // Only the last component is read. A leading dot (".bashrc") or ".." gives no extension, a
    // trailing dot gives ".", and a dot in a parent folder ("/x.y/z") counts for nothing.
    const OneCase extnames[] = {
        {kPosix, "a.txt", ".txt"},    {kPosix, "a.tar.gz", ".gz"},
        {kPosix, ".bashrc", ""},      {kPosix, "a", ""},
        {kPosix, "a.", "."},          {kPosix, "/x.y/z", ""},
        {kPosix, "..", ""},           {kWindows, "C:\\a\\b.TXT", ".TXT"},
        {kWindows, "C:\\x.y\\z", ""},
    };
    for (const auto& c : extnames) {
        EXPECT_EQ(extname(c.style, c.path), c.expected) << style_name(c.style) << " " << c.path;
    }
    // Folds ".", ".." and repeated separators and keeps one trailing separator. ".." above a root
    // is dropped ("/../x" gives "/x") but stays on a relative path ("../a/.." gives ".."). Windows
    // output uses backslashes, and an empty or bare-drive result gets ".".
    const OneCase normalized[] = {
        {kPosix, "/a/./b/../c", "/a/c"},
        {kPosix, "a//b/", "a/b/"},
        {kPosix, "../a/..", ".."},
        {kPosix, "a/..", "."},
        {kPosix, "/../x", "/x"},
        {kPosix, "", "."},
        {kPosix, "./", "./"},
        {kPosix, "//a", "/a"},
        {kWindows, "C:/a/./b/../c", "C:\\a\\c"},
        {kWindows, "C:\\..\\a", "C:\\a"},
        {kWindows, "C:..\\a", "C:..\\a"},
        {kWindows, "C:", "C:."},
        {kWindows, "\\\\srv\\share\\a\\..\\b", "\\\\srv\\share\\b"},
        {kWindows, "//srv/share/", "\\\\srv\\share\\"},
        {kWindows, "a/b\\c", "a\\b\\c"},
        {kWindows, "/a", "\\a"},
        // A first part that would read as a drive keeps the relative path relative.
        {kWindows, ".\\C:\\x", ".\\C:\\x"},
        {kWindows, ".\\C:", ".\\C:"},
        {kWindows, "a\\..\\c:x\\", ".\\c:x\\"},
        {kWindows, ".\\1:\\x", "1:\\x"},  // not a drive letter
        {kPosix, "./C:/x", "C:/x"},
    };
    // Each row checks three things: the expected text, that normalizing again changes nothing, and
    // that absoluteness is unchanged. That last check is why ".\\C:\\x" must keep its "." prefix:
    // without it the text would read as the absolute "C:\\x".
    for (const auto& c : normalized) {
        const std::string once = normalize(c.style, c.path);
        EXPECT_EQ(once, c.expected) << style_name(c.style) << " " << c.path;
        EXPECT_EQ(normalize(c.style, once), once) << style_name(c.style) << " " << c.path;
        EXPECT_EQ(is_absolute(c.style, once), is_absolute(c.style, c.path))
            << style_name(c.style) << " " << c.path;
    }
}

// On Windows a leading separator or a UNC prefix is absolute, but "C:a" is not, since it is
// relative to that drive. "1:\\a" is not absolute because a digit is no drive letter. Posix
// ignores drive syntax entirely.
TEST(PathRules, IsAbsolute) {
    struct Case {
        PathStyle style;
        std::string path;
        bool expected;
    };
    const Case cases[] = {
        {kPosix, "/a", true},      {kPosix, "a", false},
        {kPosix, "", false},       {kPosix, "C:\\a", false},
        {kWindows, "C:\\a", true}, {kWindows, "c:/a", true},
        {kWindows, "C:a", false},  {kWindows, "\\a", true},
        {kWindows, "/a", true},    {kWindows, "\\\\srv\\share", true},
        {kWindows, "a\\b", false}, {kWindows, "1:\\a", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_absolute(c.style, c.path), c.expected) << style_name(c.style) << " " << c.path;
    }
}

// Empty parts are skipped, and a later absolute part is appended rather than restarting the path
// ("/a" + "/b" gives "/a/b"). The result is normalized, and no parts at all gives ".".
TEST(PathRules, JoinAndResolve) {
    struct Case {
        PathStyle style;
        std::vector<std::string> parts;
        std::string expected;
    };
    const Case joins[] = {
        {kPosix, {"/a", "b", "../c"}, "/a/c"},
        {kPosix, {"a", "", "b/"}, "a/b/"},
        {kPosix, {"/a", "/b"}, "/a/b"},
        {kPosix, {}, "."},
        {kPosix, {"", ""}, "."},
        {kWindows, {"C:\\a", "b", "..\\c"}, "C:\\a\\c"},
        {kWindows, {"a", "b/c"}, "a\\b\\c"},
    };
    for (const auto& c : joins) {
        EXPECT_EQ(join(c.style, c.parts), c.expected) << style_name(c.style) << " " << c.expected;
    }
    // The last absolute part restarts the path ("/x","y","/z","w" gives "/z/w"). With none, the
    // given working folder is the base. A trailing separator is dropped, and ".." stops at "/".
    const Case posix_resolves[] = {
        {kPosix, {"a/b"}, "/home/u/a/b"},
        {kPosix, {"/x", "y", "/z", "w"}, "/z/w"},
        {kPosix, {"a/"}, "/home/u/a"},
        {kPosix, {}, "/home/u"},
        {kPosix, {"/"}, "/"},
        {kPosix, {"../../.."}, "/"},
    };
    for (const auto& c : posix_resolves) {
        EXPECT_EQ(resolve(c.style, c.parts, "/home/u"), c.expected) << c.expected;
    }
    // "\\x" takes the working folder's drive. "D:y" lands at D's root, because only C's working
    // folder is known. "c:y" matches the working folder's drive and resolves under it, carrying
    // its "C:" spelling. On a share, ".." stops at the share root.
    const Case windows_resolves[] = {
        {kWindows, {"a"}, "C:\\Users\\u\\a"},
        {kWindows, {"\\x"}, "C:\\x"},
        {kWindows, {"D:\\x", "y"}, "D:\\x\\y"},
        {kWindows, {"D:y"}, "D:\\y"},
        {kWindows, {"c:y"}, "C:\\Users\\u\\y"},
        {kWindows, {"C:\\", ".."}, "C:\\"},
        {kWindows, {"\\\\srv\\share\\a", "..", ".."}, "\\\\srv\\share\\"},
        {kWindows, {"a\\"}, "C:\\Users\\u\\a"},
    };
    for (const auto& c : windows_resolves) {
        EXPECT_EQ(resolve(c.style, c.parts, "C:\\Users\\u"), c.expected) << c.expected;
    }
}

}  // namespace
}  // namespace velquin::shell::paths

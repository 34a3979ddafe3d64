/*
 * Implements path text rules for the POSIX and Windows styles without touching the disk. Every
 * public rule starts from split_root, which separates a drive, a UNC share or leading separators
 * from the rest. parts_of and last_part then split the rest by the style's separators. normalize
 * folds "." and ".." over those parts and is the last step of join and resolve, so all three share
 * its handling of roots and trailing separators.
 */
#include "shell/path_rules.h"

namespace velquin::shell::paths {
namespace {

bool is_separator(PathStyle style, char c) {
    // Windows accepts both separators; POSIX accepts only '/'.
    return c == '/' || (style == PathStyle::Windows && c == '\\');
}

char separator(PathStyle style) {
    return style == PathStyle::Windows ? '\\' : '/';
}

bool is_ascii_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A path's root (in the style's own separators) and what follows it.
struct Rooted {
    // Examples are "/", "\", "C:", "C:\" or "\\server\share\" (the Windows ones always with
    // backslashes); it is empty for a relative path.
    std::string root;
    std::size_t root_length = 0;  // of the root in the original text, separators after it included
    // Set for every non-empty root except a bare drive such as "C:".
    bool absolute = false;
    // A view into the caller's text, valid only while that text lives.
    std::string_view rest;
};

std::size_t skip_separators(PathStyle style, std::string_view path, std::size_t i) {
    while (i < path.size() && is_separator(style, path[i])) ++i;
    return i;
}

std::size_t skip_name(PathStyle style, std::string_view path, std::size_t i) {
    while (i < path.size() && !is_separator(style, path[i])) ++i;
    return i;
}

// One-character roots are appended, not assigned: GCC 12 at -O3 warns wrongly on a one-character
// literal assigned to a std::string (GCC bug 105329, -Wrestrict).
Rooted split_root(PathStyle style, std::string_view path) {
    Rooted r;
    std::size_t end = 0;
    if (style == PathStyle::Posix) {
        if (!path.empty() && path[0] == '/') {
            r.root.push_back('/');
            r.absolute = true;
            // A run of leading slashes folds into one root: "//a" has root "/" and rest "a".
            end = skip_separators(style, path, 0);
        }
    } else if (path.size() >= 2 && is_separator(style, path[0]) && is_separator(style, path[1])) {
        // \\server\share is one root; without both names the leading separators stand alone.
        std::size_t server_end = skip_name(style, path, 2);
        // When the server name runs to the end, share_start is past it; share_end then stays 0 and
        // the check below fails.
        std::size_t share_start = server_end + 1;
        std::size_t share_end =
            share_start <= path.size() ? skip_name(style, path, share_start) : 0;
        r.absolute = true;
        // For example, "//srv/sh/x" gives root "\\srv\sh\" and rest "x", while "//srv" alone takes
        // the else branch with root "\" and rest "srv".
        if (server_end > 2 && share_start < path.size() && share_end > share_start) {
            r.root = "\\\\" + std::string(path.substr(2, server_end - 2)) + "\\" +
                     std::string(path.substr(share_start, share_end - share_start)) + "\\";
            end = skip_separators(style, path, share_end);
        } else {
            r.root.push_back('\\');
            end = skip_separators(style, path, 0);
        }
    } else if (!path.empty() && is_separator(style, path[0])) {
        r.root.push_back('\\');
        r.absolute = true;
        end = skip_separators(style, path, 0);
    } else if (path.size() >= 2 && is_ascii_letter(path[0]) && path[1] == ':') {
        r.root = std::string(path.substr(0, 2));
        end = 2;
        if (path.size() > 2 && is_separator(style, path[2])) {
            r.root += '\\';
            r.absolute = true;
            end = skip_separators(style, path, 2);
        }
    }
    r.root_length = end;
    r.rest = path.substr(end);
    return r;
}

// Empty names between repeated separators are dropped, so "a//b/" gives "a" and "b".
std::vector<std::string_view> parts_of(PathStyle style, std::string_view rest) {
    std::vector<std::string_view> parts;
    std::size_t i = 0;
    while (i < rest.size()) {
        std::size_t end = skip_name(style, rest, i);
        if (end > i) parts.push_back(rest.substr(i, end - i));
        i = end + 1;
    }
    return parts;
}

bool is_bare_drive(const std::string& root) {
    return root.size() == 2 && root[1] == ':';
}

// Trailing separators are skipped first, so "a/b//" yields "b"; a rest made only of separators
// yields an empty name.
std::string_view last_part(PathStyle style, std::string_view rest) {
    std::size_t end = rest.size();
    while (end > 0 && is_separator(style, rest[end - 1])) --end;
    std::size_t start = end;
    while (start > 0 && !is_separator(style, rest[start - 1])) --start;
    return rest.substr(start, end - start);
}

bool same_drive(std::string_view a, std::string_view b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    // Compares the first two characters with the letter case ignored, so "c:" matches "C:\work".
    return a.size() >= 2 && b.size() >= 2 && lower(a[0]) == lower(b[0]) && a[1] == b[1];
}

}  // namespace

std::string basename(PathStyle style, std::string_view path, std::string_view ext) {
    // A path that is only a root gives an empty name.
    std::string name(last_part(style, split_root(style, path).rest));
    // The extension is cut only when the name is longer than it: with ".txt", "a.txt" gives "a"
    // but ".txt" stays ".txt".
    if (!ext.empty() && name.size() > ext.size() && name.ends_with(ext)) {
        name.resize(name.size() - ext.size());
    }
    return name;
}

std::string dirname(PathStyle style, std::string_view path) {
    Rooted r = split_root(style, path);
    std::string_view rest = r.rest;
    std::size_t end = rest.size();
    while (end > 0 && is_separator(style, rest[end - 1])) --end;
    while (end > 0 && !is_separator(style, rest[end - 1])) --end;
    // Only one part follows the root: "/a" gives "/", and "a" gives ".".
    if (end == 0) return r.root.empty() ? "." : r.root;
    while (end > 0 && is_separator(style, rest[end - 1])) --end;
    // This cuts the original text, so its separators stay as written (Windows "C:/x/y" gives
    // "C:/x"), whereas the root returned above is the normalised one.
    return std::string(path.substr(0, r.root_length + end));
}

std::string extname(PathStyle style, std::string_view path) {
    std::string name = basename(style, path);
    // A name made only of dots, such as "." or "..", has no extension.
    if (name.find_first_not_of('.') == std::string::npos) return "";
    std::size_t dot = name.rfind('.');
    // A dot that appears only at the start, as in ".bashrc", gives no extension, while "a.b.c"
    // gives ".c".
    if (dot == std::string::npos || dot == 0) return "";
    return name.substr(dot);
}

bool is_absolute(PathStyle style, std::string_view path) {
    return split_root(style, path).absolute;
}

std::string normalize(PathStyle style, std::string_view path) {
    Rooted r = split_root(style, path);
    std::vector<std::string_view> kept;
    for (std::string_view part : parts_of(style, r.rest)) {
        if (part == ".") continue;
        if (part == "..") {
            // ".." cancels the last kept name. It is kept when a relative path has nothing left to
            // cancel, and dropped at an absolute root: "../a/../../b" gives "../../b", and "/.."
            // gives "/".
            if (!kept.empty() && kept.back() != "..") {
                kept.pop_back();
            } else if (!r.absolute) {
                kept.push_back(part);
            }
            continue;
        }
        kept.push_back(part);
    }
    const char sep = separator(style);
    // A trailing separator of the input is kept unless the whole result is a root.
    bool trailing = !r.rest.empty() && is_separator(style, r.rest.back());
    if (kept.empty()) {
        // An empty relative result is ".", or "./" when the input ended in a separator: "a/.."
        // gives "." and "a/../" gives "./".
        if (r.root.empty()) return trailing ? std::string(".") + sep : ".";
        // A bare drive gets a "." so that "C:" stays drive-relative as "C:.".
        return is_bare_drive(r.root) ? r.root + "." : r.root;
    }
    std::string out = r.root;
    // "C:" left in front of a relative path would make it one on that drive.
    if (style == PathStyle::Windows && r.root.empty() && kept.front().size() >= 2 &&
        is_ascii_letter(kept.front()[0]) && kept.front()[1] == ':') {
        // For example, Windows "a\..\C:x" normalises to ".\C:x".
        out = std::string(".") + sep;
    }
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (i > 0) out += sep;
        out += kept[i];
    }
    if (trailing) out += sep;
    return out;
}

std::string join(PathStyle style, const std::vector<std::string>& parts) {
    std::string joined;
    for (const std::string& part : parts) {
        // Empty parts add no separator; when every part is empty, or there are none, the result is
        // ".".
        if (part.empty()) continue;
        if (!joined.empty()) joined += separator(style);
        joined += part;
    }
    // For example, join of "a", "" and "../b" gives "b".
    return joined.empty() ? "." : normalize(style, joined);
}

std::string resolve(PathStyle style, const std::vector<std::string>& parts, std::string_view cwd) {
    const char sep = separator(style);
    std::string path;
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
        if (it->empty()) continue;
        path = path.empty() ? *it : *it + sep + path;
        // Parts are taken right to left and prefixed until an absolute one is reached, so
        // resolving "/x", "/y", "z" starts from "/y/z" and ignores "/x".
        if (is_absolute(style, *it)) break;
    }
    if (style == PathStyle::Windows) {
        Rooted r = split_root(style, path);
        // A single leading separator takes cwd's root without its last backslash: "\a" with cwd
        // "D:\w" becomes "D:\a", and with cwd "\\s\h\w" it becomes "\\s\h\a". A leading "\\" has
        // root length 2 and is left alone.
        if (r.root == "\\" && r.root_length == 1) {
            // Rooted but on no drive: the drive (or share) of the current folder.
            std::string base = split_root(style, cwd).root;
            if (!base.empty() && is_separator(style, base.back())) base.pop_back();
            path = base + path;
        } else if (is_bare_drive(r.root)) {
            // Relative to a drive: the current folder when it is on that drive.
            std::string rest(r.rest);
            // "C:x" with cwd "C:\w" gives "C:\w\x", and with cwd "D:\w" gives "C:\x".
            path = same_drive(r.root, cwd) ? std::string(cwd) + sep + rest : r.root + sep + rest;
        }
    }
    if (!is_absolute(style, path))
        path = path.empty() ? std::string(cwd) : std::string(cwd) + sep + path;
    std::string out = normalize(style, path);
    std::size_t root = split_root(style, out).root.size();
    while (out.size() > root && is_separator(style, out.back())) out.pop_back();
    return out;
}

}  // namespace velquin::shell::paths

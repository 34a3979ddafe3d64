/*
 * Joins a program and its arguments into one Windows command line. Each argument is either quoted
 * so the child's parser recovers it exactly, or appended verbatim for callers that have already
 * formed it.
 */
#include "platform/win32/command_line.h"

namespace velquin::platform::win32 {

void append_quoted_argument(std::wstring& line, std::wstring_view argument) {
    // For example, `a b` gets quotes, while `abc` and `C:\dir\` go as they are, since backslashes
    // matter only before a quote.
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring_view::npos) {
        line.append(argument);
        return;
    }
    line.push_back(L'"');
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            // Backslashes are counted rather than written until the next character shows whether
            // they precede a quote.
            continue;
        }
        if (c == L'"') {
            // Each backslash before a quote is doubled, and the quote itself escaped.
            line.append(backslashes * 2 + 1, L'\\');
        } else {
            line.append(backslashes, L'\\');
        }
        backslashes = 0;
        line.push_back(c);
    }
    // The closing quote must not be escaped by trailing backslashes.
    line.append(backslashes * 2, L'\\');
    line.push_back(L'"');
}

namespace {

std::wstring quoted_program(std::wstring_view program) {
    std::wstring line;
    line.push_back(L'"');
    line.append(program);
    line.push_back(L'"');
    return line;
}

}  // namespace

std::wstring build_command_line(std::wstring_view program, const std::vector<std::wstring>& args) {
    std::wstring line = quoted_program(program);
    for (const auto& arg : args) {
        line.push_back(L' ');
        append_quoted_argument(line, arg);
    }
    return line;
}

std::wstring build_verbatim_command_line(std::wstring_view program,
                                         const std::vector<std::wstring>& args) {
    // Nothing is escaped here, so an argument holding blanks or quotes is split differently by the
    // child.
    std::wstring line = quoted_program(program);
    for (const auto& arg : args) {
        line.push_back(L' ');
        line.append(arg);
    }
    return line;
}

}  // namespace velquin::platform::win32

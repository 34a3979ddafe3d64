#pragma once
// Windows command lines: one text that the child splits back into arguments by the rules of
// CommandLineToArgvW and the C runtime. Only for files in this folder.
#include <string>
#include <string_view>
#include <vector>

namespace velquin::platform::win32 {

// The argument as the child will split it back: quoted when empty or when it holds a blank,
// tab, line break or double quote; backslashes doubled only where they precede a quote.
void append_quoted_argument(std::wstring& line, std::wstring_view argument);

// The program (always quoted; a path holds no double quote) and the arguments, blank-separated.
std::wstring build_command_line(std::wstring_view program, const std::vector<std::wstring>& args);

// The program, quoted, and the arguments as they are, blank-separated.
std::wstring build_verbatim_command_line(std::wstring_view program,
                                         const std::vector<std::wstring>& args);

}  // namespace velquin::platform::win32

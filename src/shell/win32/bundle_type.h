#pragma once
// How this copy of the program was installed on Windows.
#include <filesystem>

#include "shell/shell.h"

namespace velquin::shell::win32 {

// The uninstaller the NSIS installer writes into the folder it installs the program to; a build
// folder never holds one.
inline constexpr const wchar_t* kNsisUninstaller = L"uninstall.exe";

// "nsis" when the program's folder holds that uninstaller, else null.
Json bundle_type_of(const std::filesystem::path& program_dir);

// The same for the running program.
Json bundle_type();

}  // namespace velquin::shell::win32

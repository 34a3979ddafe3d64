/*
 * Reports whether the running program was installed by the NSIS installer, by looking for that
 * installer's uninstaller as a plain file in the executable's folder.
 */
#include "shell/win32/bundle_type.h"

#include <windows.h>

#include "platform/env.h"

namespace velquin::shell::win32 {

Json bundle_type_of(const std::filesystem::path& program_dir) {
    const DWORD attributes = GetFileAttributesW((program_dir / kNsisUninstaller).c_str());
    // A directory with that name, a missing file or a failed attribute read all give null.
    bool file = attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
    return file ? Json("nsis") : Json(nullptr);
}

Json bundle_type() {
    auto program = platform::executable_path();
    // With no known executable path the answer is null.
    if (!program) return nullptr;
    return bundle_type_of(program->parent_path());
}

}  // namespace velquin::shell::win32

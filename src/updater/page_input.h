#pragma once
// Page input that becomes part of a file name, a command line or the runner script.
#include <string_view>

#include "common/result.h"

namespace velquin::updater {

// Letters, digits and ". - _ +" only: nothing that could leave the installer's file name or
// mean something to a command interpreter.
Result<void> check_version_text(std::string_view version);

// Must begin with "http://" or "https://" and hold none of "[ ] { }" (the download tool's
// address patterns).
Result<void> check_download_url(std::string_view url);

}  // namespace velquin::updater

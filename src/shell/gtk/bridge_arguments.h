#pragma once
// A call's arguments as the page sent them: JSON text, or raw bytes handed on as a binary value.
#include <string_view>

#include "common/result.h"
#include "shell/shell.h"

namespace velquin::shell {

Result<Json> read_arguments(std::string_view bytes, bool raw);

}  // namespace velquin::shell

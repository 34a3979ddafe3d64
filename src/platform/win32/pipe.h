#pragma once
// Output pipes for child processes. Only for files in this folder.
#include "common/result.h"
#include "platform/win32/handle.h"

namespace velquin::platform::win32 {

struct OutputPipe {
    Handle read;   // the shell's end: overlapped, so that a read can wait with a deadline
    Handle write;  // the child's end: ordinary synchronous writes
};

// Both ends non-inheritable; the spawn marks the child's end for inheritance itself.
// Anonymous pipes cannot be read with a time limit, hence a uniquely named one.
Result<OutputPipe> make_output_pipe();

}  // namespace velquin::platform::win32

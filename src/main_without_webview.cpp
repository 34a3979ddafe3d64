// Entry point of a build without the web-view host (the Windows build): the single-instance
// guard runs as in the full program; a first instance cannot show its window and says so.
#include <cstdio>

#include "instance_guard.h"

int main() {
    if (auto code = velquin::single_instance_exit()) return *code;
    std::fputs("Velquin: this build does not include the web-view host.\n", stderr);
    return 1;
}

/*
 * A process-wide folder held in LAST_DIR, read and replaced under one mutex; get hands back a
 * copy.
 */
#include "commands/last_dir.h"

#include <utility>

namespace velquin::commands {

FolderMemory LAST_DIR;

std::optional<std::filesystem::path> FolderMemory::get() const {
    std::lock_guard lock(mutex_);
    return folder_;
}

void FolderMemory::set(std::filesystem::path folder) {
    std::lock_guard lock(mutex_);
    folder_ = std::move(folder);
}

}  // namespace velquin::commands

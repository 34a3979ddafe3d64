#pragma once
// The folder the user last chose or saved into; the starting folder of both dialogs.
#include <filesystem>
#include <mutex>
#include <optional>

namespace velquin::commands {

class FolderMemory {
  public:
    // A copy of the value; the lock is released before the caller opens any dialog.
    std::optional<std::filesystem::path> get() const;
    void set(std::filesystem::path folder);

  private:
    mutable std::mutex mutex_;
    std::optional<std::filesystem::path> folder_;
};

// Process-wide; empty at start, never stored on disk.
extern FolderMemory LAST_DIR;

}  // namespace velquin::commands

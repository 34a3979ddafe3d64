#pragma once
// Installers that passed the SHA-256 verification in this process, with what identified the
// file at that moment, so that only such a file, unchanged since, is handed to the runner.
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/fs.h"

namespace velquin::updater {

using FileIdentity = platform::FileStamp;

// The size and modification time of an installer this program may trust
// (platform::own_file_stamp), when they can be read.
std::optional<FileIdentity> identify_file(const std::filesystem::path& file);

struct VerifiedInstaller {
    FileIdentity identity;
    std::string sha256;  // lower-case hex
};

class VerifiedInstallers {
  public:
    // Records the file with the hash computed while it had `before`; nothing is recorded (and
    // an older record is dropped) when the file no longer has that identity.
    bool remember(const std::filesystem::path& file, const FileIdentity& before,
                  std::string sha256);
    void forget(const std::filesystem::path& file);
    // The record, when the file still has the recorded identity.
    std::optional<VerifiedInstaller> unchanged(const std::filesystem::path& file) const;

  private:
    mutable std::mutex lock_;
    std::map<std::filesystem::path, VerifiedInstaller> records_;
};

}  // namespace velquin::updater

#pragma once
// An append-only file for the log: every write lands at the file's current end, the file is
// never truncated, and other processes may read, write, move or delete it meanwhile.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <utility>

#include "common/result.h"

namespace velquin::platform {

class AppendOnlyFile {
  public:
    AppendOnlyFile() = default;
    explicit AppendOnlyFile(std::intptr_t native) : native_(native) {}
    AppendOnlyFile(AppendOnlyFile&& other) noexcept : native_(std::exchange(other.native_, -1)) {}
    AppendOnlyFile& operator=(AppendOnlyFile&& other) noexcept;
    AppendOnlyFile(const AppendOnlyFile&) = delete;
    AppendOnlyFile& operator=(const AppendOnlyFile&) = delete;
    ~AppendOnlyFile();

    // Hands all bytes to the operating system in one request (continued only after a partial
    // write); on Linux a write that the disk has no room for is refused whole. Error: the system's
    // description; what was not written is lost. `written`, when given, receives how many bytes
    // reached the file, also after an error.
    Result<void> append(std::string_view bytes, std::size_t* written = nullptr) const;
    bool is_open() const { return native_ != -1; }
    // Whether the file has lost its last name (deleted, or its folder removed) while held open.
    bool unlinked() const;

  private:
    std::intptr_t native_ = -1;
};

// How far the file's own folder is trusted.
enum class BaseFolder {
    AsGiven,  // named by the user (APPDATA): made with its parents; on Linux checked as below,
              // since it may lie where others can write
    Checked,  // chosen by the program. Linux: made 0700 where missing; it and every folder
              // above it must be this user's or root's and writable by nobody else (a sticky
              // folder of root's above it excepted), and the file a regular one of ours with a
              // single name. Windows: not a link
};

// Makes `base`/`folder` (errors ignored) and opens `base`/`folder`/`file`, creating it empty
// when missing. Error: the system's description.
Result<AppendOnlyFile> open_append_only(const std::filesystem::path& base, std::string_view folder,
                                        std::string_view file, BaseFolder kind);

}  // namespace velquin::platform

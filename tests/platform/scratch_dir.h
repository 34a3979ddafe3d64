/*
 * Gives a test a folder of its own under the system temp directory, and a helper that reads a
 * whole file into a string. Copying is deleted, so one object owns the folder and removes it.
 */
#pragma once
// A fresh, private folder for one test, removed with everything in it afterwards.
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace velquin::testing {

class ScratchDir {
  public:
    ScratchDir() {
        // mkdtemp overwrites the six X's in place and creates the folder with owner-only rights,
        // so the pattern must be a writable std::string and not a literal.
        std::string pattern = (std::filesystem::temp_directory_path() / "velquin-test-XXXXXX");
        path_ = ::mkdtemp(pattern.data());
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    ~ScratchDir() {
        std::error_code ignored;
        // Owner rights on the folder itself come back first, so a test that took them away still
        // gets it deleted. Errors are dropped so the destructor never throws.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// A file that cannot be opened gives the same empty string as an empty file.
inline std::string read_all(const std::filesystem::path& path) {
    std::string out;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
        std::fclose(f);
    }
    return out;
}

}  // namespace velquin::testing

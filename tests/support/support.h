#pragma once
// Helpers for tests that run real processes: temporary folders, stand-in scripts, and a check
// (installed for every test) that no child process outlives its test.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace velquin::test {

// A fresh folder, removed with its contents on destruction.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

// Writes `body` as an executable /bin/sh script (a "#!/bin/sh" line is prepended).
void write_script(const std::filesystem::path& path, std::string_view body);

void write_file(const std::filesystem::path& path, std::string_view bytes);
std::string read_file(const std::filesystem::path& path);

// Process ids of this process's children, zombies included.
std::vector<long> child_processes();

}  // namespace velquin::test

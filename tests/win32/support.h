#pragma once
// Helpers for the Windows tests: scratch folders, files, the folder of the test programs and
// a check (installed for every test) that no child process outlives its test.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace velquin::wintest {

// A fresh folder under the temporary folder, removed with its contents on destruction.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::wstring_view name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

void write_file(const std::filesystem::path& path, std::string_view bytes);
std::string read_file(const std::filesystem::path& path);

// The folder that holds the running test program (and the stand-in programs).
std::filesystem::path programs_dir();

// Process ids of this process's living children.
std::vector<unsigned long> child_processes();

// Dispatches the window messages waiting for this thread.
void pump_messages();

// A name no other test process uses at the same time (for mutexes and the like).
std::string unique_name(std::string_view stem);

}  // namespace velquin::wintest

/*
 * Gives each test a private folder under the system temporary folder, and a way to run code from
 * another current directory, both undone by destructors. ScratchDir creates folders and files
 * beneath its root on demand; InDirectory changes the process-wide current path for as long as it
 * lives.
 */
#pragma once
// A fresh folder per test under the temporary folder, removed afterwards.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace velquin::testing {

class ScratchDir {
  public:
    ScratchDir() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Suite, test name and process id make the name, so the same test run by two processes at
        // once gets two folders.
        path_ = std::filesystem::temp_directory_path() /
                ("velquin-" + std::string(info->test_suite_name()) + "-" + info->name() + "-" +
                 std::to_string(getpid()));
        // Anything left from an earlier run with the same name is removed before the folder is
        // created.
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~ScratchDir() {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::filesystem::remove_all(path_, ec);
    }
    // Copying is deleted so only one object ever removes the folder.
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& rel) const { return path_ / rel; }

    std::filesystem::path folder(const std::filesystem::path& rel) const {
        // Missing parents are created too, and an existing folder is not an error.
        std::filesystem::create_directories(path_ / rel);
        return path_ / rel;
    }
    std::filesystem::path file(const std::filesystem::path& rel,
                               const std::string& content = "x") const {
        // Parents are created first so nested relative paths work; the default content makes the
        // file non-empty.
        std::filesystem::create_directories((path_ / rel).parent_path());
        std::ofstream(path_ / rel, std::ios::binary) << content;
        return path_ / rel;
    }

  private:
    std::filesystem::path path_;
};

// Runs with the current directory changed, restoring it afterwards.
class InDirectory {
  public:
    explicit InDirectory(const std::filesystem::path& dir)
        : saved_(std::filesystem::current_path()) {
        std::filesystem::current_path(dir);
    }
    ~InDirectory() { std::filesystem::current_path(saved_); }
    InDirectory(const InDirectory&) = delete;
    InDirectory& operator=(const InDirectory&) = delete;

  private:
    std::filesystem::path saved_;
};

}  // namespace velquin::testing

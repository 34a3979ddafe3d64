/*
 * Helpers for tests that run real processes. TempDir makes a unique folder with mkdtemp and
 * removes it recursively when destroyed. The file helpers write and read raw bytes.
 * child_processes merges the children listed for each thread under /proc. A listener, appended to
 * googletest at static initialisation, fails any test that still has a child after up to five
 * seconds.
 */
#include "support.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace velquin::test {

TempDir::TempDir() {
    std::string templ = (fs::temp_directory_path() / "velquin-test-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place, so it must be given the string's own writable buffer.
    if (!::mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
    path_ = templ;
}

TempDir::~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

void write_file(const fs::path& path, std::string_view bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void write_script(const fs::path& path, std::string_view body) {
    write_file(path, "#!/bin/sh\n" + std::string(body) + "\n");
    ::chmod(path.c_str(), 0755);
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<long> child_processes() {
    std::vector<long> pids;
    std::error_code ec;
    // Children are listed per thread, so every task's file is read. The error_code turns a missing
    // /proc into an empty list.
    for (const auto& task : fs::directory_iterator("/proc/self/task", ec)) {
        std::ifstream in(task.path() / "children");
        long pid;
        while (in >> pid) pids.push_back(pid);
    }
    return pids;
}

namespace {

// Fails the test that leaves a child behind; released children get a moment to be reaped.
class NoChildrenLeft : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo&) override {
        // Polls every 10 ms, for up to 5 s, so children that just exited can be reaped before the
        // check.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!child_processes().empty() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const auto left = child_processes();
        EXPECT_TRUE(left.empty()) << "child processes left behind: " << left.size();
    }
};

// Runs during static initialisation, so the check is in place before any test starts. The listener
// list takes ownership of the new object.
const bool installed = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new NoChildrenLeft);
    return true;
}();

}  // namespace
}  // namespace velquin::test

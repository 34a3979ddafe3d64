/*
 * Implements the Windows test helpers. Unique names are built from the process id, the tick count
 * and a counter, and scratch folders use those names. A process snapshot walk lists this process's
 * children. A gtest listener, appended during static initialisation, runs that walk after every
 * test: it waits up to ten seconds for children to end, fails the test if any remain, then
 * terminates them.
 */
#include "support.h"

#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which it needs.
#include <tlhelp32.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;

namespace velquin::wintest {

void pump_messages() {
    MSG message;
    // Drains only the messages already queued for this thread and returns once the queue is empty,
    // without waiting for new ones.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

std::string unique_name(std::string_view stem) {
    // The process id keeps concurrent test processes apart, and the counter keeps names made
    // within one tick apart. For example, stem "x" in process 4120 at tick 987654 gives
    // "x-4120-987654-0", then "x-4120-987654-1".
    static std::atomic<unsigned> counter{0};
    return std::string(stem) + "-" + std::to_string(GetCurrentProcessId()) + "-" +
           std::to_string(GetTickCount64()) + "-" + std::to_string(counter++);
}

TempDir::TempDir() {
    wchar_t base[MAX_PATH + 1];
    // A zero return means the temporary path could not be read.
    if (GetTempPathW(MAX_PATH + 1, base) == 0) throw std::runtime_error("no temporary folder");
    const std::string name = unique_name("velquin-test");
    // The name is widened one char at a time, which holds for the ASCII stem, digits and dashes
    // used here.
    path_ = fs::path(base) / fs::path(std::wstring(name.begin(), name.end()));
    // CreateDirectoryW fails when the folder already exists, so a name clash throws instead of
    // sharing a folder.
    if (!CreateDirectoryW(path_.c_str(), nullptr)) throw std::runtime_error("mkdir failed");
}

TempDir::~TempDir() {
    std::error_code ignored;
    // Errors are ignored because a destructor must not throw; anything that cannot be removed is
    // left in place.
    fs::remove_all(path_, ignored);
}

void write_file(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

fs::path programs_dir() {
    wchar_t buffer[32768];
    // n is the copied length, so the string ends before the terminator.
    const DWORD n = GetModuleFileNameW(nullptr, buffer, 32768);
    return fs::path(std::wstring(buffer, n)).parent_path();
}

namespace {

// Wine starts its desktop (explorer.exe) and its service manager (services.exe) on demand, as
// children of whichever program first needs them; they are the system's, not children the code
// under test left behind.
bool is_wine_system_process(const PROCESSENTRY32W& entry) {
    return _wcsicmp(entry.szExeFile, L"explorer.exe") == 0 ||
           _wcsicmp(entry.szExeFile, L"services.exe") == 0;
}

template <class Visit>
void for_each_child(Visit visit) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    // A failed snapshot visits nothing, so callers see no children.
    if (snapshot == INVALID_HANDLE_VALUE) return;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    const DWORD self = GetCurrentProcessId();
    for (BOOL more = Process32FirstW(snapshot, &entry); more;
         more = Process32NextW(snapshot, &entry)) {
        if (entry.th32ParentProcessID == self && entry.th32ProcessID != self &&
            !is_wine_system_process(entry))
            visit(entry);
    }
    CloseHandle(snapshot);
}

std::string child_process_names() {
    std::string names;
    for_each_child([&](const PROCESSENTRY32W& entry) {
        for (const wchar_t* c = entry.szExeFile; *c; ++c)
            names.push_back(*c < 0x80 ? static_cast<char>(*c) : '?');
        names.push_back(' ');
    });
    return names;
}

}  // namespace

std::vector<unsigned long> child_processes() {
    std::vector<unsigned long> ids;
    for_each_child([&](const PROCESSENTRY32W& entry) { ids.push_back(entry.th32ProcessID); });
    return ids;
}

namespace {

// Fails the test that leaves a child behind; children that end by themselves get a moment.
class NoChildrenLeft : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo&) override {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Polls every 20 ms for at most ten seconds, so children that are ending on their own are
        // not counted.
        while (!child_processes().empty() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const auto left = child_processes();
        EXPECT_TRUE(left.empty()) << "child processes left behind: " << left.size() << " ("
                                  << child_process_names() << ")";
        // Terminating the leftovers keeps one test's children from also failing the next test.
        for (unsigned long id : left) {
            if (HANDLE h = OpenProcess(PROCESS_TERMINATE, FALSE, id)) {
                TerminateProcess(h, 1);
                CloseHandle(h);
            }
        }
    }
};

const bool installed = [] {
    // gtest owns appended listeners, so the new object is never deleted here.
    testing::UnitTest::GetInstance()->listeners().Append(new NoChildrenLeft);
    return true;
}();

}  // namespace
}  // namespace velquin::wintest

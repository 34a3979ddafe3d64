// A stand-in backend launcher (jre\bin\java.exe beside the program under test). It writes its
// process id to the file VELQUIN_TEST_BACKEND_PID names, waits until the stand-in web view has
// shown the loading page (the line in VELQUIN_WEBVIEW_STANDIN_TRANSCRIPT), prints the port line
// and then runs until it is killed. With VELQUIN_TEST_BACKEND_FAIL set it prints a start
// failure instead and ends. Its arguments are the shell's and are not read.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

std::wstring env(const wchar_t* name) {
    wchar_t value[32768];
    DWORD n = GetEnvironmentVariableW(name, value, 32768);
    return n == 0 || n >= 32768 ? std::wstring() : std::wstring(value, n);
}

bool file_holds(const std::wstring& path, const std::string& text) {
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str().find(text) != std::string::npos;
}

}  // namespace

int main() {
    if (auto pid_file = env(L"VELQUIN_TEST_BACKEND_PID"); !pid_file.empty()) {
        std::ofstream(std::filesystem::path(pid_file)) << GetCurrentProcessId();
    }
    if (auto transcript = env(L"VELQUIN_WEBVIEW_STANDIN_TRANSCRIPT"); !transcript.empty()) {
        for (int i = 0; i < 1200 && !file_holds(transcript, "loaded https://velquin.localhost/");
             ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    if (!env(L"VELQUIN_TEST_BACKEND_FAIL").empty()) {
        std::printf("APPLICATION FAILED TO START\n");
        std::fflush(stdout);
        return 1;
    }
    std::printf("Tomcat started on port 18081 (http) with context path ''\n");
    std::fflush(stdout);
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(60));
}

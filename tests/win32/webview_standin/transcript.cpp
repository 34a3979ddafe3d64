/*
 * Keeps every recorded line in a process-wide vector. It also appends each line to the transcript
 * file when the environment variable names one, opening and closing the file for every write.
 * Script texts go to separate files next to the transcript.
 */
#include "transcript.h"

#include <windows.h>

#include "com.h"

namespace standin {
namespace {

std::wstring transcript_path() {
    return environment_variable(L"VELQUIN_WEBVIEW_STANDIN_TRANSCRIPT");
}

void append(const std::wstring& path, const std::string& bytes, DWORD disposition) {
    HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    // If the file cannot be opened, the write is dropped silently, but the line still stays in
    // memory.
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

std::vector<std::string>& lines() {
    static std::vector<std::string> all;
    return all;
}

}  // namespace

void record(const std::string& line) {
    lines().push_back(line);
    const std::wstring path = transcript_path();
    if (!path.empty()) append(path, line + "\n", OPEN_ALWAYS);
}

const std::vector<std::string>& recorded() {
    return lines();
}

void save_script_text(int index, const std::string& text) {
    const std::wstring path = transcript_path();
    if (path.empty()) return;
    const std::wstring script = path + L".script" + std::to_wstring(index) + L".js";
    // Deleting first lets CREATE_NEW succeed when an earlier run left a file with the same index.
    DeleteFileW(script.c_str());
    append(script, text, CREATE_NEW);
}

}  // namespace standin

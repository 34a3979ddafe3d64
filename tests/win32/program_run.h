#pragma once
// The real velquin.exe in a folder of its own, laid out as a release is (the loader, the
// backend's jre\bin\java.exe and app.jar beside it), run with a private APPDATA.
#include <windows.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support.h"

namespace velquin::wintest {

struct ProgramLayout {
    bool loader = true;   // the stand-in WebView2Loader.dll beside the program
    bool backend = true;  // the stand-in backend
};

class ProgramRun {
  public:
    explicit ProgramRun(ProgramLayout layout);
    ~ProgramRun();

    const TempDir& dir() const { return dir_; }
    const std::filesystem::path& app_dir() const { return app_; }
    std::filesystem::path transcript() const { return dir_ / L"transcript.txt"; }
    // Steps for the stand-in web view, one a line.
    void script(const std::string& steps) const;
    // Starts the program with the stand-in's and the backend's variables.
    bool start(std::vector<std::pair<std::string, std::string>> extra_env = {});
    // Waits (pumping this thread's messages) for the exit code; nothing after `seconds`.
    std::optional<DWORD> wait(int seconds);
    DWORD process_id() const { return info_.dwProcessId; }
    std::string log() const;
    // The backend's process id, once it has written it.
    std::optional<DWORD> backend_id() const;

  private:
    TempDir dir_;
    std::filesystem::path app_;
    PROCESS_INFORMATION info_{};
};

// The message box a process shows: its text; pressed OK. Nothing when none came within
// `seconds` or the process ended first.
std::optional<std::wstring> answer_message_box(DWORD process_id, int seconds);

// The process's first top-level window that `matches`; null when it has none.
HWND top_window_of(DWORD process_id, const std::function<bool(HWND)>& matches);
// The process's top-level window whose title starts with `prefix`; null when it has none.
HWND window_titled(DWORD process_id, const std::wstring& prefix);

// Whether a process with the id still runs.
bool process_alive(DWORD process_id);

}  // namespace velquin::wintest

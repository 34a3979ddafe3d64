/*
 * Starts child processes on Windows. spawn resolves the program and, as asked, makes output pipes
 * or a NUL input; otherwise it copies the shell's own standard handles. It then builds the command
 * line and environment block and calls CreateProcessW under a process-wide lock, with only those
 * handles inheritable. Children that must end with the shell are created suspended, put into one
 * job whose kill-on-close limit lasts as long as the shell process, and only then resumed. The
 * pipes' read ends go into the returned Child.
 */
#include <windows.h>

#include <mutex>
#include <vector>

#include "platform/env.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "platform/win32/child.h"
#include "platform/win32/command_line.h"
#include "platform/win32/environment_block.h"
#include "platform/win32/pipe.h"
#include "platform/win32/program_search.h"
#include "platform/win32/wide.h"

namespace velquin::platform {
namespace {

using win32::Handle;

Error error_of(DWORD code) {
    return make_error(system_error_text(static_cast<int>(code)));
}

// Handles are inheritable only inside this lock, so that a child started by another thread
// meanwhile cannot pick up ours (where the handle list below is not honoured).
std::mutex& inheritance_lock() {
    static std::mutex lock;
    return lock;
}

// A private, inheritable-to-be copy of one of our standard handles; none when we have none.
Handle inherited_std_handle(DWORD which) {
    const HANDLE own = GetStdHandle(which);
    if (own == nullptr || own == INVALID_HANDLE_VALUE) return Handle();
    HANDLE copy = nullptr;
    // The copy is made non-inheritable; spawn sets its inherit flag only inside the lock.
    if (!DuplicateHandle(GetCurrentProcess(), own, GetCurrentProcess(), &copy, 0, FALSE,
                         DUPLICATE_SAME_ACCESS))
        return Handle();
    return Handle(copy);
}

Result<Handle> null_input() {
    // NUL opened for reading gives the child an input that is at its end from the start.
    Handle h(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h) return error_of(GetLastError());
    return h;
}

// The attribute list that limits inheritance to exactly `handles`.
class HandleList {
  public:
    explicit HandleList(std::vector<HANDLE> handles) : handles_(std::move(handles)) {
        // With no handles, no list is built and get() stays null, so spawn leaves out the extended
        // startup info.
        if (handles_.empty()) return;
        SIZE_T size = 0;
        // This first call only asks for the size needed and fails by design; the second call fills
        // storage_.
        InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        storage_.resize(size);
        auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
        if (!InitializeProcThreadAttributeList(list, 1, 0, &size)) return;
        // The attribute points into handles_, so the vector must live as long as the list, which
        // is why the list owns it.
        if (!UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                       handles_.size() * sizeof(HANDLE), nullptr, nullptr)) {
            DeleteProcThreadAttributeList(list);
            return;
        }
        // list_ is set only when both steps succeeded, so the destructor deletes only a fully
        // built list, and on any failure get() returns null.
        list_ = list;
    }
    HandleList(const HandleList&) = delete;
    HandleList& operator=(const HandleList&) = delete;
    ~HandleList() {
        if (list_) DeleteProcThreadAttributeList(list_);
    }
    LPPROC_THREAD_ATTRIBUTE_LIST get() const { return list_; }

  private:
    std::vector<HANDLE> handles_;
    std::vector<unsigned char> storage_;
    LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

// The job that every child tied to the shell joins. Its one handle is never closed, so the
// system closes it when the shell's process ends, however it ends, and kills the job's
// processes then.
Result<HANDLE> shell_job() {
    // The job is made once, on the first call. A failure is kept as its error code and reported to
    // every later caller, with no retry.
    static const std::pair<HANDLE, DWORD> job = [] {
        HANDLE h = CreateJobObjectW(nullptr, nullptr);
        if (!h) return std::pair<HANDLE, DWORD>(nullptr, GetLastError());
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        if (!SetInformationJobObject(h, JobObjectExtendedLimitInformation, &limits,
                                     sizeof limits)) {
            const DWORD error = GetLastError();
            CloseHandle(h);
            return std::pair<HANDLE, DWORD>(nullptr, error);
        }
        return std::pair<HANDLE, DWORD>(h, ERROR_SUCCESS);
    }();
    if (!job.first) return error_of(job.second);
    return job.first;
}

// Started suspended, so that nothing of the child runs, or starts children, outside the job.
Result<void> tie_to_shell(const PROCESS_INFORMATION& pi) {
    // Any failure here ends the suspended child: no job, a failed assignment or a failed resume.
    // The child is waited for before its handles are closed, so it never runs outside the job.
    auto job = shell_job();
    DWORD error = job ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
    if (job && !AssignProcessToJobObject(*job, pi.hProcess)) error = GetLastError();
    if (error != ERROR_SUCCESS || ResumeThread(pi.hThread) == static_cast<DWORD>(-1)) {
        // When the job and the assignment both succeeded, the failure came from ResumeThread.
        if (error == ERROR_SUCCESS) error = GetLastError();
        TerminateProcess(pi.hProcess, 1);
        WaitForSingleObject(pi.hProcess, INFINITE);
        CloseHandle(pi.hProcess);
        CloseHandle(pi.hThread);
        if (!job) return std::move(job).take_error();
        return error_of(error);
    }
    return {};
}

Result<std::filesystem::path> program_of(const SpawnRequest& request) {
    // The search runs only when asked for and only for a program with no folder part. "cmd" is
    // looked up through PATH, while "C:\tools\cmd.exe" or ".\cmd" is used as given.
    if (!request.search_path || request.program.has_parent_path()) return request.program;
    const auto path = read_env("PATH");
    // An empty PATH text still leaves the system folder to search.
    auto found = win32::find_program(request.program, win32::to_wide(path.value));
    if (!found) return error_of(ERROR_FILE_NOT_FOUND);
    return *std::move(found);
}

}  // namespace

Result<Child> spawn(const SpawnRequest& request) {
    auto program = program_of(request);
    if (!program) return std::move(program).take_error();

    // Pipes are made only for the streams asked for; any other stream gets a copy of the shell's
    // own handle.
    std::optional<win32::OutputPipe> out, err;
    if (request.pipe_stdout) {
        auto made = win32::make_output_pipe();
        if (!made) return std::move(made).take_error();
        out = std::move(made).value();
    }
    if (request.pipe_stderr) {
        auto made = win32::make_output_pipe();
        if (!made) return std::move(made).take_error();
        err = std::move(made).value();
    }
    Handle in;
    if (request.empty_stdin) {
        auto made = null_input();
        if (!made) return std::move(made).take_error();
        in = std::move(made).value();
    } else {
        in = inherited_std_handle(STD_INPUT_HANDLE);
    }
    // Moving out the write end leaves each OutputPipe holding only the read end that the Child
    // receives below.
    Handle child_out = out ? std::move(out->write) : inherited_std_handle(STD_OUTPUT_HANDLE);
    Handle child_err = err ? std::move(err->write) : inherited_std_handle(STD_ERROR_HANDLE);

    std::vector<std::wstring> args;
    args.reserve(request.args.size());
    // The arguments are converted to UTF-16 before either builder joins them with the program
    // path.
    for (const auto& a : request.args) args.push_back(win32::to_wide(a));
    std::wstring command_line = request.verbatim_args
                                    ? win32::build_verbatim_command_line(program->native(), args)
                                    : win32::build_command_line(program->native(), args);

    std::wstring env_block;
    // Without variables to set, the block stays empty and CreateProcessW gets null, so the child
    // gets this process's environment. Otherwise the block is built from the current environment
    // and the given pairs.
    if (!request.set_env.empty()) {
        std::vector<std::pair<std::wstring, std::wstring>> set;
        for (const auto& [name, value] : request.set_env)
            set.emplace_back(win32::to_wide(name), win32::to_wide(value));
        env_block = win32::environment_block(win32::current_environment(), set);
    }

    std::vector<HANDLE> inherit;
    // Only handles that exist are listed. A stream the shell has no handle for reaches the child
    // as a null handle and is left out of inheritance.
    for (const Handle* h : {&in, &child_out, &child_err})
        if (*h) inherit.push_back(h->get());

    PROCESS_INFORMATION pi{};
    DWORD error = ERROR_SUCCESS;
    {
        // The lock is held from marking the handles inheritable until they are closed, so two
        // spawns never overlap in that window.
        std::lock_guard guard(inheritance_lock());
        for (HANDLE h : inherit) SetHandleInformation(h, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
        HandleList list(inherit);
        STARTUPINFOEXW si{};
        si.StartupInfo.cb = sizeof si;
        si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
        si.StartupInfo.hStdInput = in.get();
        si.StartupInfo.hStdOutput = child_out.get();
        si.StartupInfo.hStdError = child_err.get();
        DWORD flags = CREATE_UNICODE_ENVIRONMENT;
        if (request.no_window) flags |= CREATE_NO_WINDOW;
        // Only children tied to the shell start suspended; tie_to_shell resumes their thread after
        // the job assignment.
        if (request.end_with_shell) flags |= CREATE_SUSPENDED;
        // Without a list, the extended flag stays off and CreateProcessW reads only the plain
        // startup info.
        if (list.get()) {
            si.lpAttributeList = list.get();
            flags |= EXTENDED_STARTUPINFO_PRESENT;
        }
        // The command line is passed as a writable buffer because CreateProcessW may change it.
        if (!CreateProcessW(program->c_str(), command_line.data(), nullptr, nullptr,
                            inherit.empty() ? FALSE : TRUE, flags,
                            env_block.empty() ? nullptr : env_block.data(), nullptr,
                            &si.StartupInfo, &pi))
            error = GetLastError();
        // Our copies of the child's ends go now, inside the lock, while still inheritable.
        in.reset();
        child_out.reset();
        child_err.reset();
    }
    // The error code was read right after CreateProcessW, before the resets inside the lock could
    // change the thread's last error.
    if (error != ERROR_SUCCESS) return error_of(error);
    if (request.end_with_shell) {
        // When the tie fails, tie_to_shell has already ended the child and closed both handles, so
        // nothing from pi is kept.
        if (auto tied = tie_to_shell(pi); !tied) return std::move(tied).take_error();
    }

    // The process and thread handles move into Child::Impl, and each pipe's read end is released
    // from its Handle and stored as an integer in out or err.
    auto impl = std::make_unique<Child::Impl>();
    impl->process = Handle(pi.hProcess);
    impl->thread = Handle(pi.hThread);
    impl->id = pi.dwProcessId;
    if (out) impl->out.emplace(reinterpret_cast<std::intptr_t>(out->read.release()));
    if (err) impl->err.emplace(reinterpret_cast<std::intptr_t>(err->read.release()));
    return Child(std::move(impl));
}

}  // namespace velquin::platform

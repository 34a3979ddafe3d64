/*
 * Implements the Windows side of a started child over the process handle, main-thread handle, id
 * and optional pipe readers that Child::Impl holds. wait blocks until the process ends and then
 * reads its exit code, while try_wait polls with a zero timeout. watch_exit copies the process
 * handle with only SYNCHRONIZE access into an ExitWatch, so the end can be awaited apart from the
 * Child. A Child with no Impl (default-built or moved from) gives nullopt, -1, false, an error or
 * an empty ExitWatch, and never touches a handle.
 */
#include "platform/win32/child.h"

#include "platform/fs.h"

namespace velquin::platform {

Child::Child() = default;
Child::Child(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Child::Child(Child&&) noexcept = default;
Child& Child::operator=(Child&&) noexcept = default;
// Released without a wait: the handles close, the process runs on (nothing to reap here).
Child::~Child() = default;

bool Child::terminate() noexcept {
    // Exit code 1 is what a later wait on the terminated process reports.
    return impl_ && TerminateProcess(impl_->process.get(), 1) != 0;
}

std::optional<int> Child::wait() noexcept {
    // Any wait failure, not only a missing Impl, gives nullopt, and so does a failure to read the
    // code below.
    if (!impl_ || WaitForSingleObject(impl_->process.get(), INFINITE) != WAIT_OBJECT_0)
        return std::nullopt;
    DWORD code = 0;
    if (!GetExitCodeProcess(impl_->process.get(), &code)) return std::nullopt;
    return static_cast<int>(code);
}

Result<std::optional<int>> Child::try_wait() {
    if (!impl_) return make_error(system_error_text(ERROR_INVALID_HANDLE));
    const DWORD state = WaitForSingleObject(impl_->process.get(), 0);
    // Still running gives success with an empty optional, which is distinct from an error.
    if (state == WAIT_TIMEOUT) return std::optional<int>();
    DWORD code = 0;
    // A failed wait and an unreadable exit code both become an error built from the last system
    // error.
    if (state != WAIT_OBJECT_0 || !GetExitCodeProcess(impl_->process.get(), &code))
        return make_error(system_error_text(static_cast<int>(GetLastError())));
    return std::optional<int>(static_cast<int>(code));
}

Result<ExitWatch> Child::watch_exit() const {
    // With no process the result is an empty watch, whose wait returns true at once.
    if (!impl_) return ExitWatch();
    HANDLE copy = nullptr;
    // Only SYNCHRONIZE access is requested and the copy is not inheritable, so the watch can wait
    // on the process but cannot terminate or query it.
    if (!DuplicateHandle(GetCurrentProcess(), impl_->process.get(), GetCurrentProcess(), &copy,
                         SYNCHRONIZE, FALSE, 0))
        return make_error(system_error_text(static_cast<int>(GetLastError())));
    // The handle is kept as an integer, and -1 is the empty marker that the assignment, destructor
    // and wait below check.
    return ExitWatch(reinterpret_cast<std::intptr_t>(copy));
}

ExitWatch& ExitWatch::operator=(ExitWatch&& other) noexcept {
    if (this != &other) {
        if (native_ != -1) CloseHandle(reinterpret_cast<HANDLE>(native_));
        // The source is left holding -1 so that its destructor closes nothing.
        native_ = std::exchange(other.native_, -1);
    }
    return *this;
}

ExitWatch::~ExitWatch() {
    if (native_ != -1) CloseHandle(reinterpret_cast<HANDLE>(native_));
}

bool ExitWatch::wait() noexcept {
    // An empty watch counts as already ended.
    if (native_ == -1) return true;
    return WaitForSingleObject(reinterpret_cast<HANDLE>(native_), INFINITE) == WAIT_OBJECT_0;
}

long Child::id() const noexcept {
    return impl_ ? static_cast<long>(impl_->id) : -1;
}

std::optional<PipeReader> Child::take_stdout() {
    if (!impl_) return std::nullopt;
    // The reader is handed over once; after that, later calls and has_stdout see nothing.
    return std::exchange(impl_->out, std::nullopt);
}

std::optional<PipeReader> Child::take_stderr() {
    if (!impl_) return std::nullopt;
    return std::exchange(impl_->err, std::nullopt);
}

bool Child::has_stdout() const {
    return impl_ && impl_->out.has_value();
}

bool Child::has_stderr() const {
    return impl_ && impl_->err.has_value();
}

}  // namespace velquin::platform

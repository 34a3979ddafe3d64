/*
 * Keeps one remembered backend error text in a mutex-guarded global shared by the standard-error
 * watcher thread and the code that builds messages for the user. Each stderr line is logged and
 * checked in lower case. A lock conflict sets the fixed conflict text; other error lines are
 * stored, truncated, only when nothing is remembered yet. with_backend_hint appends the stored
 * text to a message, and clear_last_backend_error empties it before a restart.
 */
#include "supervisor/backend_error.h"

#include <array>

#include "common/text.h"
#include "log/log.h"
#include "supervisor/backend.h"
#include "supervisor/line_reader.h"

namespace velquin::supervisor {

LastBackendError LAST_BACKEND_ERROR;

namespace {

bool is_lock_conflict(std::string_view lower) {
    constexpr std::array<std::string_view, 3> kTexts = {
        "already in use", "locked by another process", "database may be already in use"};
    for (auto t : kTexts)
        if (lower.find(t) != std::string_view::npos) return true;
    return false;
}

bool is_error_line(std::string_view lower) {
    return lower.find("exception") != std::string_view::npos ||
           lower.find("error") != std::string_view::npos;
}

}  // namespace

void remember_backend_error(std::string_view line) {
    const std::string lower = text::to_lower(line);
    // A lock conflict overwrites any earlier text, while an ordinary error line only fills an
    // empty slot, so the first ordinary error wins. Lines containing neither "exception" nor
    // "error" leave the text untouched.
    if (is_lock_conflict(lower)) {
        std::lock_guard lock(LAST_BACKEND_ERROR.mutex);
        LAST_BACKEND_ERROR.text = kLockConflictText;
        return;
    }
    if (!is_error_line(lower)) return;
    std::string stored = "后端异常：";
    stored += text::first_chars(line, kBackendErrorChars);
    std::lock_guard lock(LAST_BACKEND_ERROR.mutex);
    if (LAST_BACKEND_ERROR.text.empty()) LAST_BACKEND_ERROR.text = std::move(stored);
}

void watch_backend_stderr(platform::PipeReader err, std::shared_ptr<StreamEnd> end) {
    {
        LineReader lines(std::move(err));
        for (;;) {
            Line line = lines.next();
            // Any kind of line other than text ends the loop.
            if (line.kind != Line::Kind::Text) break;
            log::log_line("[java-err] " + line.text);
            remember_backend_error(line.text);
        }
    }  // the pipe end is closed before the end is told
    if (end) end->reached();
}

std::string with_backend_hint(std::string_view text) {
    std::string hint;
    {
        std::lock_guard lock(LAST_BACKEND_ERROR.mutex);
        // The text is copied under the lock, and the message is built after the lock is released.
        hint = LAST_BACKEND_ERROR.text;
    }
    std::string out(text);
    if (!hint.empty()) out += "。" + hint;
    return out;
}

void clear_last_backend_error() {
    std::lock_guard lock(LAST_BACKEND_ERROR.mutex);
    LAST_BACKEND_ERROR.text.clear();
}

}  // namespace velquin::supervisor

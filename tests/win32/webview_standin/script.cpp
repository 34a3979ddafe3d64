/*
 * Reads a line-based script into Steps and plays it from the queue's timer tick. On each tick with
 * no queued task, the Player tries the current step once and advances only when run reports it
 * done. A waiting step is retried on later ticks until it succeeds or passes
 * kStepTimeoutMilliseconds. An unknown verb or a timeout ends playback, each with its own
 * transcript line. Await steps search the in-memory transcript through per-kind cursors.
 */
#include "script.h"

#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "objects.h"
#include "queue.h"
#include "transcript.h"

namespace standin {
namespace {

constexpr ULONGLONG kStepTimeoutMilliseconds = 60'000;

struct Step {
    std::string text;
    std::string verb;
    std::string argument;  // everything after the verb
    std::string first;     // the argument's first word
    std::string rest;      // the argument after its first word
};

// Splits at the first space: "frame-message f1 {}" gives "frame-message" and "f1 {}". With no
// space, the whole text is the word and the rest is empty.
std::pair<std::string, std::string> split_word(const std::string& text) {
    const std::size_t space = text.find(' ');
    if (space == std::string::npos) return {text, ""};
    return {text.substr(0, space), text.substr(space + 1)};
}

std::vector<Step> read_steps(const std::wstring& path) {
    std::vector<Step> steps;
    std::ifstream file(std::filesystem::path(path), std::ios::binary);
    std::string line;
    while (std::getline(file, line)) {
        // A trailing carriage return is stripped so CRLF scripts parse like LF ones. Blank lines
        // and lines starting with '#' never become steps.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line.front() == '#') continue;
        Step step;
        step.text = line;
        std::tie(step.verb, step.argument) = split_word(line);
        std::tie(step.first, step.rest) = split_word(step.argument);
        steps.push_back(step);
    }
    return steps;
}

class Player {
  public:
    explicit Player(std::vector<Step> steps) : steps_(std::move(steps)) {}

    void tick() {
        // queue_idle only checks for queued tasks, so a step is not tried while any posted task is
        // still pending.
        if (finished_ || !queue_idle()) return;
        if (next_ == steps_.size()) {
            record("script-done");
            finished_ = true;
            return;
        }
        const ULONGLONG now = GetTickCount64();
        if (started_ == 0) started_ = now;
        const Step& step = steps_[next_];
        if (!known(step.verb)) {
            record("script-error " + step.text);
            finished_ = true;
        } else if (run(step, now - started_)) {
            ++next_;
            started_ = 0;
        } else if (now - started_ > kStepTimeoutMilliseconds) {
            record("script-timeout " + step.text);
            finished_ = true;
        }
    }

  private:
    static bool known(const std::string& verb) {
        for (const char* name :
             {"await", "load", "message", "message-from", "frame", "frame-message",
              "frame-destroyed", "new-window", "close", "sleep", "accelerator-key"}) {
            if (verb == name) return true;
        }
        return false;
    }

    // Done (true) or still waiting.
    bool run(const Step& step, ULONGLONG waited) {
        if (step.verb == "await") return awaited(step.first, step.rest);
        if (step.verb == "sleep")
            return waited >= std::strtoull(step.argument.c_str(), nullptr, 10);
        if (step.verb == "close") {
            Controller* controller = current_controller();
            // Steps that need a controller or web view that does not exist yet return false and
            // are retried, and the wait counts toward the timeout.
            if (controller == nullptr) return false;
            PostMessageW(controller->parent(), WM_CLOSE, 0, 0);
            return true;
        }
        if (step.verb == "accelerator-key") {
            Controller* controller = current_controller();
            if (controller == nullptr) return false;
            controller->press_accelerator_key(
                static_cast<UINT>(std::strtoul(step.first.c_str(), nullptr, 10)), step.rest);
            return true;
        }
        WebView* web_view = current_web_view();
        if (web_view == nullptr) return false;
        if (step.verb == "load") {
            web_view->load(wide(step.argument), true);
        } else if (step.verb == "message") {
            web_view->deliver_message(web_view->source(), wide(step.argument));
        } else if (step.verb == "message-from") {
            web_view->deliver_message(wide(step.first), wide(step.rest));
        } else if (step.verb == "frame") {
            web_view->create_frame(wide(step.first), wide(step.rest));
        } else if (step.verb == "new-window") {
            web_view->request_new_window(wide(step.argument));
        } else {
            // Every other known verb names a frame first. frame returns the most recently created
            // frame with that name.
            Frame* frame = web_view->frame(wide(step.first));
            if (frame == nullptr) return false;
            if (step.verb == "frame-message") frame->deliver_message(wide(step.rest));
            if (step.verb == "frame-destroyed") frame->destroy();
        }
        return true;
    }

    // A transcript line of the kind at or after the last one an await of that kind matched.
    bool awaited(const std::string& kind, const std::string& wanted) {
        const auto& lines = recorded();
        // operator[] creates a zero cursor for a kind not seen before, so the first await of a
        // kind searches from the start of the transcript. Two awaits of one kind therefore need
        // two separate matching lines.
        std::size_t& cursor = cursors_[kind];
        for (std::size_t i = cursor; i < lines.size(); ++i) {
            const auto [word, rest] = split_word(lines[i]);
            const bool match = kind == "post"
                                   ? word == "post" && rest.find(wanted) != std::string::npos
                               : (kind == "navigate" || kind == "loaded")
                                   ? word == kind && rest.rfind(wanted, 0) == 0
                                   : false;
            if (match) {
                cursor = i + 1;
                return true;
            }
        }
        return false;
    }

    std::vector<Step> steps_;
    std::size_t next_ = 0;
    ULONGLONG started_ = 0;
    bool finished_ = false;
    std::map<std::string, std::size_t> cursors_;
};

}  // namespace

void start_script() {
    static bool started = false;
    if (started) return;
    started = true;
    const std::wstring path = environment_variable(L"VELQUIN_WEBVIEW_STANDIN_SCRIPT");
    if (path.empty()) return;
    // The static Player lives for the whole process, so the tick lambda can use it without
    // capturing it.
    static Player player(read_steps(path));
    start_ticking([] { player.tick(); });
}

}  // namespace standin

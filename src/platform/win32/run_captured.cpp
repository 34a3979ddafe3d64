#include <windows.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <thread>

#include "platform/fs.h"
#include "platform/process.h"

namespace velquin::platform {
namespace {

// False when the output passed the limit (the rest is not read).
bool drain(PipeReader& reader, std::string& sink, std::size_t keep_at_most) {
    std::array<char, 8192> buffer;
    bool within = true;
    for (;;) {
        const auto chunk = reader.read(buffer);
        if (chunk.kind != PipeReader::Chunk::Kind::Data) break;
        const std::size_t room = keep_at_most - sink.size();
        sink.append(buffer.data(), std::min(chunk.size, room));
        if (chunk.size > room) {
            within = false;
            break;
        }
    }
    reader.close();
    return within;
}

}  // namespace

Result<CapturedRun> run_captured(SpawnRequest request, std::size_t keep_at_most) {
    request.empty_stdin = true;
    request.pipe_stdout = true;
    request.pipe_stderr = true;
    auto started = spawn(request);
    if (!started) return std::move(started).take_error();
    Child child = std::move(started).value();
    PipeReader out = *child.take_stdout();
    PipeReader err = *child.take_stderr();

    CapturedRun run;
    // Both pipes are drained together: a child that fills one while we block on the other
    // would otherwise never finish.
    std::atomic<bool> cut_short{false};
    auto read_all = [&](PipeReader& reader, std::string& sink) {
        if (!drain(reader, sink, keep_at_most) && !cut_short.exchange(true)) child.terminate();
    };
    std::thread err_reader([&] { read_all(err, run.err); });
    read_all(out, run.out);
    err_reader.join();
    run.cut_short = cut_short.load();
    const auto code = child.wait();
    if (!code) return make_error(system_error_text(static_cast<int>(GetLastError())));
    run.exit_code = *code;
    return run;
}

}  // namespace velquin::platform

#include <windows.h>

#include <array>
#include <thread>

#include "platform/fs.h"
#include "platform/process.h"

namespace velquin::platform {
namespace {

void drain(PipeReader& reader, std::string& sink) {
    std::array<char, 8192> buffer;
    for (;;) {
        const auto chunk = reader.read(buffer);
        if (chunk.kind != PipeReader::Chunk::Kind::Data) break;
        sink.append(buffer.data(), chunk.size);
    }
    reader.close();
}

}  // namespace

Result<CapturedRun> run_captured(SpawnRequest request) {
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
    std::thread err_reader([&] { drain(err, run.err); });
    drain(out, run.out);
    err_reader.join();
    const auto code = child.wait();
    if (!code) return make_error(system_error_text(static_cast<int>(GetLastError())));
    run.exit_code = *code;
    return run;
}

}  // namespace velquin::platform

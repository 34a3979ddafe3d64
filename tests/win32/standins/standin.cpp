// A scripted child for the process tests. Each argument is one step, run in order:
//   out=TEXT err=TEXT   a line on standard output / error     raw=TEXT  text, no line feed
//   sleep=MS            pause                                 exit=N    end with code N
//   env=NAME            "NAME=value" or "NAME unset"          stdin     "stdin:<bytes read>"
//   bulk=N bulkerr=N    N bytes on standard output / error    handle=H  "open" or "closed"
//   args                every further argument as "[arg]" on its own line
//   copy=DEST FILE      copies FILE (the next argument) to DEST
//   saveenv=NAME FILE   writes the variable's value into FILE (the next argument)
//   tied=MS             starts another stand-in tied to this process that sleeps MS, and
//                       prints "tied=<its process id>"
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/env.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "platform/win32/wide.h"

namespace {

void put(FILE* f, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), f);
    std::fflush(f);
}

std::string utf8(const wchar_t* w) {
    return velquin::platform::win32::from_wide_lossy(w);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    _setmode(_fileno(stdin), _O_BINARY);
    for (int i = 1; i < argc; ++i) {
        const std::string step = utf8(argv[i]);
        const auto eq = step.find('=');
        const std::string verb = step.substr(0, eq);
        const std::string value = eq == std::string::npos ? "" : step.substr(eq + 1);
        if (verb == "out")
            put(stdout, value + "\n");
        else if (verb == "err")
            put(stderr, value + "\n");
        else if (verb == "raw")
            put(stdout, value);
        else if (verb == "sleep")
            std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(value)));
        else if (verb == "exit")
            return std::stoi(value);
        else if (verb == "env") {
            const auto v = velquin::platform::env_text(value);
            put(stdout, v ? value + "=" + *v + "\n" : value + " unset\n");
        } else if (verb == "stdin") {
            std::size_t total = 0;
            char buffer[4096];
            std::size_t n;
            while ((n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) total += n;
            put(stdout, "stdin:" + std::to_string(total) + "\n");
        } else if (verb == "bulk" || verb == "bulkerr") {
            const std::string block(std::stoul(value), 'x');
            put(verb == "bulk" ? stdout : stderr, block);
        } else if (verb == "handle") {
            DWORD flags = 0;
            const auto h = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(std::stoll(value)));
            put(stdout, GetHandleInformation(h, &flags) ? "open\n" : "closed\n");
        } else if ((verb == "copy" || verb == "saveenv") && i + 1 < argc) {
            const std::filesystem::path next(argv[++i]);
            if (verb == "copy") {
                std::filesystem::copy_file(next, velquin::platform::path_from_utf8(value),
                                           std::filesystem::copy_options::overwrite_existing);
            } else {
                std::ofstream(next, std::ios::binary)
                    << velquin::platform::env_text(value).value_or("<unset>");
            }
        } else if (verb == "tied") {
            velquin::platform::SpawnRequest request;
            request.program = std::filesystem::path(argv[0]);
            request.args = {"sleep=" + value};
            request.end_with_shell = true;
            auto child = velquin::platform::spawn(request);
            if (!child) return 98;
            put(stdout, "tied=" + std::to_string(child->id()) + "\n");
        } else if (verb == "args") {
            for (++i; i < argc; ++i) {
                std::string line = utf8(argv[i]);
                line.insert(line.begin(), '[');
                line.append("]\n");
                put(stdout, line);
            }
        } else {
            put(stderr, "unknown step " + step + "\n");
            return 99;
        }
    }
    return 0;
}

// Exec to the first paint of the loading page and of the backend's page, and proportional
// memory (PSS) of the program and its web processes at the loading page's first paint: the
// shell against a bare GTK + WebKitGTK program, and the bare program with hardware
// acceleration turned off against its default. Runs alternate; each has fresh folders.
// "First paint" is when the page's own pixels are on the X screen (read back from the
// display), not an engine event. Run: tools/with-xvfb.sh build/bench/window_bench [pairs]
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench_run.h"
#include "figures.h"
#include "shell/gpu_acceleration.h"
#include "shell/gtk/graphics_facts.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using velquin::bench::Command;

struct Rgb {
    int r, g, b;
};
constexpr Rgb kSealRed{0xc3, 0x27, 0x2b};     // the loading page's seal
constexpr Rgb kSmokeGreen{0x1f, 0x6f, 0x5c};  // the sample backend's smoke.html

// What counts as painted: enough pixels of the colour in a box at the window's centre.
struct PaintedWhen {
    Rgb colour;
    double share;  // of the box
};
constexpr PaintedWhen kLoadingPage{kSealRed, 0.05};
constexpr PaintedWhen kBackendPage{kSmokeGreen, 0.9};
constexpr int kBox = 240;

struct Sample {
    double paint_ms = 0;
    double pss_kib = 0;
};

// Windows come and go between a query and the next request: such errors are expected.
int ignore_x_error(Display*, XErrorEvent*) {
    return 0;
}

// A viewable top-level window of the screen, the programs' only one.
std::optional<XWindowAttributes> shown_window(Display* display) {
    Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
    unsigned count = 0;
    std::optional<XWindowAttributes> found;
    if (!XQueryTree(display, root, &root, &parent, &children, &count)) return found;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes a;
        if (XGetWindowAttributes(display, children[i], &a) && a.map_state == IsViewable &&
            !a.override_redirect && a.width > kBox && a.height > kBox) {
            found = a;
        }
    }
    if (children) XFree(children);
    return found;
}

bool painted(Display* display, const PaintedWhen& when) {
    auto window = shown_window(display);
    if (!window) return false;
    const Screen* screen = DefaultScreenOfDisplay(display);
    const int x = std::clamp(window->x + window->width / 2 - kBox / 2, 0, screen->width - kBox);
    const int y = std::clamp(window->y + window->height / 2 - kBox / 2, 0, screen->height - kBox);
    XImage* image =
        XGetImage(display, DefaultRootWindow(display), x, y, kBox, kBox, AllPlanes, ZPixmap);
    if (!image) return false;
    int hits = 0;
    for (int py = 0; py < kBox; ++py) {
        for (int px = 0; px < kBox; ++px) {
            const unsigned long pixel = XGetPixel(image, px, py);
            const int r = static_cast<int>((pixel >> 16) & 0xff),
                      g = static_cast<int>((pixel >> 8) & 0xff), b = static_cast<int>(pixel & 0xff);
            if (std::abs(r - when.colour.r) <= 12 && std::abs(g - when.colour.g) <= 12 &&
                std::abs(b - when.colour.b) <= 12) {
                ++hits;
            }
        }
    }
    XDestroyImage(image);
    return hits >= when.share * kBox * kBox;
}

// The process and every descendant (web processes, a backend).
std::vector<pid_t> tree_of(pid_t root) {
    std::multimap<pid_t, pid_t> children;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string text((std::istreambuf_iterator<char>(stat)), {});
        const auto close = text.rfind(')');
        if (close == std::string::npos) continue;
        char state = 0;
        int ppid = 0;
        if (std::sscanf(text.c_str() + close + 1, " %c %d", &state, &ppid) == 2) {
            children.emplace(ppid, std::stoi(name));
        }
    }
    std::vector<pid_t> tree{root};
    for (std::size_t i = 0; i < tree.size(); ++i) {
        auto [from, to] = children.equal_range(tree[i]);
        for (auto it = from; it != to; ++it) tree.push_back(it->second);
    }
    return tree;
}

double pss_kib(pid_t root) {
    double total = 0;
    for (pid_t pid : tree_of(root)) {
        std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
        std::string line;
        while (std::getline(rollup, line)) {
            if (line.rfind("Pss:", 0) == 0) total += std::stod(line.substr(4));
        }
    }
    return total;
}

std::optional<Sample> measure(Display* display, const Command& run, const PaintedWhen& when) {
    std::optional<Sample> sample;
    {
        velquin::bench::BenchRun process(run);
        if (!process.started()) return sample;
        while (Clock::now() - process.started_at() < std::chrono::seconds(60)) {
            if (painted(display, when)) {
                Sample s;
                s.paint_ms =
                    std::chrono::duration<double, std::milli>(Clock::now() - process.started_at())
                        .count();
                s.pss_kib = pss_kib(process.pid());
                sample = s;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // The next run starts on an empty screen.
    const auto ended = Clock::now();
    while (shown_window(display) && Clock::now() - ended < std::chrono::seconds(10)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return sample;
}

struct Pairs {
    std::vector<double> program_ms, reference_ms, program_pss, reference_pss;
};

Pairs alternate(Display* display, int pairs, const Command& program, const Command& reference,
                const PaintedWhen& when) {
    Pairs out;
    for (int i = 0; i < pairs; ++i) {
        auto p = measure(display, program, when);
        auto r = measure(display, reference, when);
        if (!p || !r) continue;
        out.program_ms.push_back(p->paint_ms);
        out.reference_ms.push_back(r->paint_ms);
        out.program_pss.push_back(p->pss_kib / 1024);
        out.reference_pss.push_back(r->pss_kib / 1024);
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    Display* display = std::getenv("DISPLAY") ? XOpenDisplay(nullptr) : nullptr;
    if (!display) {
        std::puts("window_bench: no X display; run it under tools/with-xvfb.sh");
        return 0;
    }
    XSetErrorHandler(ignore_x_error);
    const int pairs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    using velquin::bench::print_figure;
    const bool keep = velquin::shell::keep_gpu_acceleration(velquin::shell::read_graphics_facts());
    // The bare program with the policy the shell chooses here, so that both compare alike.
    std::vector<std::string> bare{VELQUIN_BENCH_BARE};
    if (!keep) bare.push_back("--policy=never");
    std::printf("hardware acceleration here: %s\n", keep ? "kept (a GPU)" : "never (no GPU)");

    auto loading = alternate(display, pairs, {{VELQUIN_BENCH_SHELL}, {}}, {bare, {}}, kLoadingPage);
    print_figure("exec → first paint, loading page", "shell", loading.program_ms, "bare",
                 loading.reference_ms, "ms");
    print_figure("PSS at that paint, program + web processes", "shell", loading.program_pss, "bare",
                 loading.reference_pss, "MiB");

    auto policy = alternate(display, pairs, {{VELQUIN_BENCH_BARE, "--policy=never"}, {}},
                            {{VELQUIN_BENCH_BARE}, {}}, kLoadingPage);
    print_figure("exec → first paint, loading page, bare program", "acceleration never",
                 policy.program_ms, "engine default", policy.reference_ms, "ms");

    std::vector<std::string> bare_backend = bare;
    bare_backend.push_back(std::string("--backend=") + VELQUIN_BENCH_RESOURCES);
    const std::map<std::string, std::string> smoke{{"VELQUIN_SAMPLE_PAGE", "smoke.html"}};
    auto backend = alternate(display, pairs, {{VELQUIN_BENCH_PROGRAM}, smoke},
                             {bare_backend, smoke}, kBackendPage);
    print_figure("exec → first paint, the sample backend's page", "velquin", backend.program_ms,
                 "bare", backend.reference_ms, "ms");
    XCloseDisplay(display);
}

// A real App with real WebKitGTK windows; each case runs in a forked process, since the
// event loop ends its process.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "../platform/scratch_dir.h"
#include "config/app_context.h"
#include "config/built_in_pages.h"
#include "shell/gtk/app_state.h"
#include "shell/shell.h"

namespace velquin::shell {
namespace {

using namespace std::chrono_literals;

// Each case runs its body through EXPECT_EXIT. The child's exit code and stderr are matched,
// because the event loop ends the process.
class AppTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (tools/with-xvfb.sh)";
        // Under "fast" the child is forked straight from this process. The fixture's scratch
        // folder, made in the parent, is already there and gets removed by the parent afterwards.
        GTEST_FLAG_SET(death_test_style, "fast");
    }

    // In the child: a private web profile, the real context with its window "main".
    [[noreturn]] void run(Builder& builder, RunEventHook on_run = {},
                          const config::BuiltInPages& pages = stored_pages()) {
        // Web storage and cache go under the scratch folder, so no case sees data left by another.
        setenv("XDG_DATA_HOME", (scratch_.path() / "data").c_str(), 1);
        setenv("XDG_CACHE_HOME", (scratch_.path() / "cache").c_str(), 1);
        builder.web_extension_dir(VELQUIN_WEB_EXTENSION_DIR);
        auto app = builder.build(config::build_app_context(pages));
        if (!app) {
            std::fprintf(stderr, "build failed: %s\n", app.error().c_str());
            // _Exit ends the child without atexit handlers or static destructors. Code 90 matches
            // no code a case expects, so a failed build fails the case.
            std::_Exit(90);
        }
        app->run(std::move(on_run));
    }

    static const config::BuiltInPages& stored_pages() {
        // A function-local static, built on first use and shared by every later call in the same
        // process.
        static const config::BuiltInPages pages(config::built_in_page_table());
        return pages;
    }

    using LoadHandler = void (*)(WebKitWebView*, WebKitLoadEvent, gpointer);

    // Builds the window "error" at once (on the main thread) and hands it every load event.
    static Result<void> open_error_window(const AppHandle& app, LoadHandler on_load) {
        auto built = app.build_window(error_window());
        // A failed build hands its error back before the new window's view is looked up.
        if (!built) return built;
        // The handler gets the view first and nullptr as its user data.
        g_signal_connect(state_of(app)->find_window("error")->view, "load-changed",
                         G_CALLBACK(on_load), nullptr);
        return {};
    }

    // WindowRequestsFromAThread reads the title, resizable=0 and size=660x480 back from GTK, so
    // these values are what that case expects.
    static WindowBuild error_window() {
        WindowBuild request;
        request.label = "error";
        request.page = "error.html";
        request.title = "Velquin启动失败：x";
        request.width = 660;
        request.height = 480;
        request.resizable = false;
        request.center = true;
        return request;
    }

    // Constructed with the fixture in the parent, before the fork, so the child's environment
    // points into a folder the parent later removes.
    velquin::testing::ScratchDir scratch_;
};

TEST_F(AppTest, RequestsFromOtherThreadsRunOnTheMainThreadInTheOrderAsked) {
    auto body = [&] {
        // Statics, because the setup and run hooks are captureless lambdas and can reach only
        // globals and statics.
        static std::vector<std::pair<int, int>> seen;  // main thread only
        static std::atomic<int> off_main{0};
        Builder builder;
        builder.setup([](const AppHandle& app) -> Result<void> {
            std::thread([app] {
                AppState* state = state_of(app);
                std::vector<std::thread> threads;
                for (int t = 0; t < 4; ++t) {
                    threads.emplace_back([state, t] {
                        // 4 threads times 300 requests give the 1200 the expectation counts.
                        for (int i = 0; i < 300; ++i) {
                            state->run_on_main([state, t, i] {
                                // Counts any request that ran away from the main thread; the
                                // expectation needs 0.
                                if (!state->on_main_thread()) ++off_main;
                                seen.emplace_back(t, i);
                            });
                        }
                    });
                }
                // Exit is asked only after every request has been queued, so all 1200 run before
                // the Exit event.
                for (auto& thread : threads) thread.join();
                app.exit(0);
            }).detach();
            return {};
        });
        run(builder, [](const AppHandle&, RunEvent event) {
            if (event != RunEvent::Exit) return;
            int next[4] = {0, 0, 0, 0};
            bool ordered = true;
            // Per thread, indexes must come in as 0, 1, 2 and so on. With seen =
            // (0,0),(1,0),(0,1), next becomes {2,1,0,0} and ordered stays true. A (0,1) before
            // (0,0) fails on the first pair.
            for (auto [t, i] : seen) ordered = ordered && i == next[t]++;
            std::fprintf(stderr, "ran %zu ordered %d off-main %d\n", seen.size(), ordered,
                         off_main.load());
        });
    };
    EXPECT_EXIT(body(), ::testing::ExitedWithCode(0), "ran 1200 ordered 1 off-main 0");
}

// Every call is made from a worker thread, while the main loop runs.
TEST_F(AppTest, WindowRequestsFromAThread) {
    auto body = [&] {
        Builder builder;
        builder.setup([](const AppHandle& app) -> Result<void> {
            std::thread([app] {
                std::string out;
                auto flag = [&](const char* name, bool value) {
                    out += std::string(name) + "=" + (value ? "1 " : "0 ");
                };
                flag("main", app.window_exists("main"));
                flag("nav", app.navigate("main", "velquin://localhost/error.html").ok());
                flag("nav-missing", app.navigate("nope", "velquin://localhost/").ok());
                flag("built", app.build_window(error_window()).ok());
                // build_window has returned only once the window can be found, so the check right
                // after it sees it.
                flag("exists", app.window_exists("error"));  // at once, not later
                // A second build with the same label is refused, and its error text lands in the
                // output.
                auto again = app.build_window(error_window());
                out += "dup=" + (again.ok() ? std::string("built") : again.error()) + " ";
                flag("focus", app.focus_window("error").ok());
                flag("focus-missing", app.focus_window("nope").ok());
                AppState* state = state_of(app);
                std::promise<std::string> facts;
                // GTK state is read on the main thread. The promise carries the text back, and
                // capturing facts by reference holds because get() below waits until set_value has
                // run.
                state->run_on_main([state, &facts] {
                    auto error = state->find_window("error");
                    int w = 0, h = 0;
                    gtk_widget_get_size_request(GTK_WIDGET(error->view), &w, &h);
                    facts.set_value(
                        std::string("title=") + gtk_window_get_title(GTK_WINDOW(error->window)) +
                        " resizable=" +
                        std::to_string(gtk_window_get_resizable(GTK_WINDOW(error->window))) +
                        " size=" + std::to_string(w) + "x" + std::to_string(h));
                });
                out += facts.get_future().get();
                std::fprintf(stderr, "%s\n", out.c_str());
                // Exit code 4 shows the run ended through this app.exit call.
                app.exit(4);
            }).detach();
            return {};
        });
        run(builder);
    };
    EXPECT_EXIT(body(), ::testing::ExitedWithCode(4),
                "main=1 nav=1 nav-missing=0 built=1 exists=1 "
                "dup=a window with label `error` already exists focus=1 focus-missing=0 "
                "title=Velquin启动失败：x resizable=0 size=660x480");
}

TEST_F(AppTest, ThePagesWindowCloseIsTheCloseRequestOfItsWindow) {
    auto body = [&] {
        static std::string events;
        Builder builder;
        // The expected order shows the error window's close request and destruction come before
        // ExitRequested. The main window is destroyed only after ExitRequested.
        builder.window_event([](const Window& window, WindowEvent event) {
            if (event == WindowEvent::CloseRequested) {
                events += "close:" + window.label + " ";
                window.app.exit(0);
            } else if (event == WindowEvent::Destroyed) {
                events += "destroyed:" + window.label + " ";
            }
        });
        builder.setup([](const AppHandle& app) -> Result<void> {
            return open_error_window(
                app, +[](WebKitWebView* view, WebKitLoadEvent load, gpointer) {
                    // Earlier load events come before the page and its button exist.
                    if (load != WEBKIT_LOAD_FINISHED) return;
                    // The error page's own 关闭 button.
                    webkit_web_view_evaluate_javascript(
                        view, "document.querySelector('button').click()", -1, nullptr, nullptr,
                        nullptr, nullptr, nullptr);
                });
        });
        run(builder, [](const AppHandle&, RunEvent event) {
            if (event == RunEvent::ExitRequested) events += "ExitRequested ";
            if (event == RunEvent::Exit) std::fprintf(stderr, "%sExit\n", events.c_str());
        });
    };
    EXPECT_EXIT(body(), ::testing::ExitedWithCode(0),
                "close:error destroyed:error ExitRequested destroyed:main Exit");
}

TEST_F(AppTest, TheErrorWindowShowsTheLogFileItWasGiven) {
    auto body = [&] {
        Builder builder;
        builder.setup([](const AppHandle& app) -> Result<void> {
            return open_error_window(
                app, +[](WebKitWebView* view, WebKitLoadEvent load, gpointer) {
                    if (load != WEBKIT_LOAD_FINISHED) return;
                    webkit_web_view_evaluate_javascript(
                        view, "document.querySelector('p.hint').textContent", -1, nullptr, nullptr,
                        nullptr,
                        +[](GObject* source, GAsyncResult* result, gpointer) {
                            // With no error out-parameter, a failed evaluation gives a null value,
                            // printed as empty brackets.
                            JSCValue* value = webkit_web_view_evaluate_javascript_finish(
                                WEBKIT_WEB_VIEW(source), result, nullptr);
                            char* text = value ? jsc_value_to_string(value) : nullptr;
                            std::fprintf(stderr, "hint=[%s]\n", text ? text : "");
                            // Ends the child from inside the callback, with no exit request, so
                            // only the printed hint decides the case.
                            std::_Exit(0);
                        },
                        nullptr);
                });
        });
        // Spaces and "<b>" in the path: the expected textContent holds "<b>" literally, so the
        // page shows the path as text, not as markup.
        static const config::BuiltInPages pages(config::built_in_page_table(),
                                                "/home/a <b>/.local/state/desktop.log");
        run(builder, {}, pages);
    };
    // The raw-string regex escapes the brackets and dots so they match literally.
    EXPECT_EXIT(body(), ::testing::ExitedWithCode(0),
                R"(hint=\[详细日志：/home/a <b>/\.local/state/desktop\.log\])");
}

TEST_F(AppTest, SetupRunsAfterTheMainWindowAndItsErrorIsFatal) {
    auto body = [&] {
        Builder builder;
        builder.setup([](const AppHandle& app) -> Result<void> {
            // Prints 1: the main window is already built when the setup hook runs.
            std::fprintf(stderr, "main exists=%d\n", app.window_exists("main"));
            return make_error("boom");
        });
        run(builder, [](const AppHandle&, RunEvent event) {
            if (event == RunEvent::Ready) std::fprintf(stderr, "ready after a failed set-up\n");
        });
    };
    // The trailing $ allows nothing after the app's failure message. The Ready hook never printed,
    // so a failed setup ends the process with code 1 before Ready.
    EXPECT_EXIT(body(), ::testing::ExitedWithCode(1),
                "main exists=1\nthe set-up hook failed: boom\n$");
}

TEST_F(AppTest, ABuildAskedForAfterTheExitReturnsInsteadOfHanging) {
    auto body = [&] {
        static std::atomic<bool> done{false};
        static std::string outcome;
        Builder builder;
        builder.setup([](const AppHandle& app) -> Result<void> {
            std::thread([app] {
                // Exit is asked first, so the build below comes when the loop is ending or has
                // ended. It must come back with an error and not wait for the main thread.
                app.exit(5);
                auto built = app.build_window(error_window());
                outcome = built.ok() ? "built" : built.error();
                done = true;
            }).detach();
            return {};
        });
        run(builder, [](const AppHandle&, RunEvent event) {
            if (event != RunEvent::Exit) return;
            // The Exit hook waits up to 500 times 10 ms, about 5 s, for the thread. The atomic
            // done is stored after outcome, so once done reads true, outcome is complete.
            for (int i = 0; i < 500 && !done; ++i) std::this_thread::sleep_for(10ms);
            std::fprintf(stderr, "after exit: %s\n", done ? outcome.c_str() : "still waiting");
        });
    };
    // Which of the two answers depends on whether the loop had ended when the request came.
    EXPECT_EXIT(body(), ::testing::ExitedWithCode(5),
                "after exit: the (application is exiting|event loop is not running)");
}

}  // namespace
}  // namespace velquin::shell

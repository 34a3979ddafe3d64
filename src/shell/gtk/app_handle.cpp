// AppHandle: requests from any thread, carried out on the main thread in the order asked.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <thread>
#include <utility>

#include "shell/gtk/app_state.h"
#include "shell/gtk/window.h"
#include "shell/shell.h"

namespace velquin::shell {

namespace {

// A modal dialog runs a loop of its own, which would keep the process up after the main loop
// has been told to quit: it is answered as if closed.
void close_modal_dialogs() {
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w; w = w->next) {
        if (GTK_IS_DIALOG(w->data) && gtk_window_get_modal(GTK_WINDOW(w->data)))
            gtk_dialog_response(GTK_DIALOG(w->data), GTK_RESPONSE_DELETE_EVENT);
    }
    g_list_free(windows);
}

}  // namespace

bool AppHandle::window_exists(std::string_view label) const {
    return state_ && state_->has_window(label);
}

void AppHandle::admit_backend(std::uint16_t port) const {
    if (state_) state_->backend_port.set(port);
}

Result<void> AppHandle::navigate(std::string_view label, std::string url) const {
    return post_to_window(state_.get(), label, [url = std::move(url)](const WindowRecord& record) {
        webkit_web_view_load_uri(record.view, url.c_str());
    });
}

Result<void> AppHandle::build_window(WindowBuild request) const {
    return build_window_on_main(state_.get(), std::move(request), open_window);
}

Result<void> AppHandle::focus_window(std::string_view label) const {
    return post_to_window(state_.get(), label,
                          [](const WindowRecord& record) { present_window(record.window); });
}

void AppHandle::exit(int code) const {
    if (!state_) {
        std::fflush(nullptr);
        std::_Exit(code);
    }
    AppState* app = state_.get();
    request_exit(*app, code, [app] {
        g_main_loop_quit(app->loop);
        close_modal_dialogs();
    });
}

Result<std::filesystem::path> AppHandle::resource_dir() const {
    GError* error = nullptr;
    gchar* target = g_file_read_link("/proc/self/exe", &error);
    if (!target) {
        std::string text = "cannot resolve the resource directory: ";
        text += error ? error->message : "unknown error";
        if (error) g_error_free(error);
        return make_error(std::move(text));
    }
    std::filesystem::path exe(target);
    g_free(target);
    return exe.parent_path();
}

void AppHandle::spawn_task(std::function<void()> task) const {
    if (state_) {
        state_->tasks.spawn(std::move(task));
    } else {
        std::thread(std::move(task)).detach();
    }
}

}  // namespace velquin::shell

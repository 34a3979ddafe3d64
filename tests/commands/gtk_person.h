#pragma once
// Plays the user's part in front of a real GTK dialog: a shell script of xdotool commands run
// on a helper thread while the test's main thread sits in the dialog's modal loop.
#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace velquin::testing {

class Person {
  public:
    // `script` may use $W (the first visible window of this process, focused for it), $PID
    // (this process) and second_window (waits for another window, e.g. a confirmation, and
    // focuses it as $C).
    explicit Person(const std::string& script) {
        static int serial = 0;
        path_ =
            std::filesystem::temp_directory_path() /
            ("velquin-person-" + std::to_string(getpid()) + "-" + std::to_string(++serial) + ".sh");
        std::ofstream(path_) << "PID=" << getpid() << "\n"
                             << "W=$(xdotool search --sync --onlyvisible --pid $PID | head -n1)\n"
                             << "xdotool windowfocus --sync $W\n"
                             << "sleep 1\n"
                             << "second_window() {\n"
                             << "  for i in $(seq 100); do\n"
                             << "    C=$(xdotool search --onlyvisible --pid $PID | grep -vx $W | "
                                "head -n1)\n"
                             << "    [ -n \"$C\" ] && break; sleep 0.1\n"
                             << "  done\n"
                             << "  xdotool windowfocus --sync $C; sleep 1\n"
                             << "}\n"
                             << script << "\n";
        // timeout ends the whole script's process group, xdotool included, on a hang.
        thread_ = std::thread([p = path_.string()] {
            const std::string command = "timeout 30 sh " + p;
            [[maybe_unused]] const int status = std::system(command.c_str());
        });
        // If the person never manages to close the dialog, close it for them.
        watchdog_ = g_timeout_add_seconds(40, cancel_dialogs, nullptr);
    }
    ~Person() {
        g_source_remove(watchdog_);
        thread_.join();
        std::filesystem::remove(path_);
    }
    Person(const Person&) = delete;
    Person& operator=(const Person&) = delete;

  private:
    static gboolean cancel_dialogs(gpointer) {
        GList* windows = gtk_window_list_toplevels();
        for (GList* w = windows; w; w = w->next) {
            if (GTK_IS_DIALOG(w->data))
                gtk_dialog_response(GTK_DIALOG(w->data), GTK_RESPONSE_CANCEL);
        }
        g_list_free(windows);
        return G_SOURCE_CONTINUE;
    }

    std::filesystem::path path_;
    std::thread thread_;
    guint watchdog_ = 0;
};

}  // namespace velquin::testing

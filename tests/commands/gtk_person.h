#pragma once
// Plays the user's part in front of a real GTK dialog: a shell script of xdotool commands run
// on a helper thread while the test's main thread sits in the dialog's modal loop.
#include <gdk/gdkx.h>
#include <glib/gstdio.h>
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
    // `script` may use $W (the first shown dialog of this process, focused for it), $PID
    // (this process; the script starts once a dialog of it has the keyboard focus),
    // second_window (waits for another shown dialog, e.g. a confirmation, and
    // focuses it as $C), wait_entry TEXT (waits until a dialog's focused text entry holds
    // exactly TEXT; '' for an empty one) and wait_entry_from TEXT (until it starts with TEXT).
    // Keys typed before the entry is there go elsewhere, so type only after wait_entry.
    explicit Person(const std::string& script) {
        static int serial = 0;
        path_ =
            std::filesystem::temp_directory_path() /
            ("velquin-person-" + std::to_string(getpid()) + "-" + std::to_string(++serial) + ".sh");
        std::ofstream(path_)
            << "PID=" << getpid() << "\n"
            << "E='" << entry_file().string() << "'\n"
            << "A='" << active_file().string() << "'\n"
            << "D='" << dialogs_file().string() << "'\n"
            << R"sh(# The dialog as this process names it, once the X server shows it: a window that
# a dialog closed just before may still be listed there.
shown() { xdotool search --onlyvisible --pid $PID | grep -qx "$1"; }
for i in $(seq 250); do W=$(head -n1 "$D" 2>/dev/null); [ -n "$W" ] && shown $W && break
  sleep 0.1; done
xdotool windowfocus --sync $W
for i in $(seq 250); do [ -e "$A" ] && break; sleep 0.1; done
second_window() {
  for i in $(seq 100); do C=$(grep -vx "$W" "$D" 2>/dev/null | head -n1)
    [ -n "$C" ] && shown $C && break; sleep 0.1; done
  xdotool windowfocus --sync $C; sleep 1
}
wait_entry() { for i in $(seq 250); do
  [ "$(cat "$E" 2>/dev/null)" = "=$1" ] && return; sleep 0.1; done; }
wait_entry_from() { for i in $(seq 250); do
  case "$(cat "$E" 2>/dev/null)" in "=$1"*) return;; esac; sleep 0.1; done; }
)sh" << script
            << "\n";
        // timeout ends the whole script's process group, xdotool included, on a hang.
        thread_ = std::thread([p = path_.string()] {
            const std::string command = "timeout 80 sh " + p;
            [[maybe_unused]] const int status = std::system(command.c_str());
        });
        // If the person never manages to close the dialog, close it for them.
        watchdog_ = g_timeout_add_seconds(90, cancel_dialogs, nullptr);
        entry_watch_ = g_timeout_add(50, report_entry, this);
    }
    ~Person() {
        g_source_remove(watchdog_);
        thread_.join();
        g_source_remove(entry_watch_);
        std::filesystem::remove(path_);
        std::filesystem::remove(entry_file());
        std::filesystem::remove(active_file());
        std::filesystem::remove(dialogs_file());
    }
    Person(const Person&) = delete;
    Person& operator=(const Person&) = delete;

  private:
    std::filesystem::path entry_file() const { return path_.string() + ".entry"; }
    std::filesystem::path active_file() const { return path_.string() + ".active"; }
    std::filesystem::path dialogs_file() const { return path_.string() + ".dialogs"; }

    // The focused entry of the active dialog (else of any shown one), as "=TEXT" in the
    // entry file, no file while there is none; the active file while a dialog has the focus;
    // the X windows of the shown dialogs, one per line, in the dialogs file.
    static gboolean report_entry(gpointer data) {
        auto* self = static_cast<Person*>(data);
        const gchar* text = nullptr;
        bool active = false;
        std::string dialogs;
        GList* windows = gtk_window_list_toplevels();
        for (GList* w = windows; w; w = w->next) {
            auto* window = GTK_WINDOW(w->data);
            if (!GTK_IS_DIALOG(window) || !gtk_widget_get_visible(GTK_WIDGET(window))) continue;
            active = active || gtk_window_is_active(window);
            GdkWindow* shown = gtk_widget_get_window(GTK_WIDGET(window));
            if (shown && GDK_IS_X11_WINDOW(shown))
                dialogs += std::to_string(gdk_x11_window_get_xid(shown)) + "\n";
            GtkWidget* focus = gtk_window_get_focus(window);
            if (!focus || !GTK_IS_ENTRY(focus)) continue;
            if (!text || gtk_window_is_active(window)) text = gtk_entry_get_text(GTK_ENTRY(focus));
        }
        g_list_free(windows);
        const std::string active_file = self->active_file().string();
        if (active) {
            g_file_set_contents(active_file.c_str(), "", 0, nullptr);
        } else {
            g_remove(active_file.c_str());
        }
        const std::string dialogs_file = self->dialogs_file().string();
        g_file_set_contents(dialogs_file.c_str(), dialogs.c_str(),
                            static_cast<gssize>(dialogs.size()), nullptr);
        const std::string file = self->entry_file().string();
        if (text) {
            const std::string line = std::string("=") + text;
            g_file_set_contents(file.c_str(), line.c_str(), static_cast<gssize>(line.size()),
                                nullptr);
        } else {
            g_remove(file.c_str());
        }
        return G_SOURCE_CONTINUE;
    }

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
    guint entry_watch_ = 0;
};

}  // namespace velquin::testing

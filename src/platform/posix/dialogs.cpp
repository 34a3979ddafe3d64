/*
 * GTK file choosers for picking a folder and a save path. Each request builds a modal, centred,
 * local-only chooser with GTK-translated buttons, sets its start folder and runs it. run_chooser
 * blocks until the dialog closes, reads the filename only on accept, and destroys the dialog. With
 * no default display, no dialog is shown and both report a cancel.
 */
#include "platform/dialogs.h"

#include <gtk/gtk.h>

#include <system_error>

namespace velquin::platform {
namespace {

namespace fs = std::filesystem;

// GTK's own translations of its button labels, so they follow the user's language.
const char* gtk_label(const char* label) {
    return g_dgettext("gtk30", label);
}

GtkWidget* new_chooser(const char* title, GtkFileChooserAction action, const char* accept) {
    GtkWidget* dialog = gtk_file_chooser_dialog_new(title, nullptr, action, gtk_label("_Cancel"),
                                                    GTK_RESPONSE_CANCEL, gtk_label(accept),
                                                    GTK_RESPONSE_ACCEPT, nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(dialog), TRUE);
    return dialog;
}

void set_start_folder(GtkWidget* dialog, const std::optional<fs::path>& folder) {
    if (!folder) {
        // GTK's own default is its "Recent" view, where a typed path cannot be chosen; this
        // desktop's default is the home folder.
        gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), g_get_home_dir());
        return;
    }
    std::error_code ec;
    // A folder that cannot be made absolute is skipped, leaving GTK's own starting view.
    const fs::path full = fs::absolute(*folder, ec);  // GTK wants a full path
    if (ec) return;
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), full.c_str());
}

struct Outcome {
    bool accepted = false;
    std::optional<fs::path> path;
};

// Modal: returns when the user closes the dialog, which is then destroyed.
Outcome run_chooser(GtkWidget* dialog) {
    Outcome outcome;
    outcome.accepted = gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT;
    if (outcome.accepted) {
        // An accepted dialog may still give no filename; path then stays empty, which pick_folder
        // reports as an error and choose_save_path as a cancel.
        if (gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
            outcome.path = fs::path(name);
            g_free(name);
        }
    }
    gtk_widget_destroy(dialog);
    return outcome;
}

}  // namespace

Result<std::optional<fs::path>> pick_folder(const FolderPickerRequest& request) {
    // No display: returned as a cancel, not as an error.
    if (!gdk_display_get_default()) return std::optional<fs::path>();
    GtkWidget* dialog =
        new_chooser(request.prompt.c_str(), GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "_Select");
    set_start_folder(dialog, request.initial_dir);
    const Outcome outcome = run_chooser(dialog);
    if (outcome.accepted && !outcome.path) return make_error("无法读取所选文件夹的路径");
    return outcome.path;
}

std::optional<fs::path> choose_save_path(const SaveFileRequest& request) {
    if (!gdk_display_get_default()) return std::nullopt;
    GtkWidget* dialog = new_chooser(nullptr, GTK_FILE_CHOOSER_ACTION_SAVE, "_Save");
    // GTK asks before an existing file is overwritten.
    gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(dialog), TRUE);
    set_start_folder(dialog, request.start_dir);
    gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(dialog), request.suggested_name.c_str());
    return run_chooser(dialog).path;
}

}  // namespace velquin::platform

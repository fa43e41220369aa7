#include <memory>

#include "dialogs.h"

namespace shell::gtk {

namespace {

void addFilters(GtkFileChooser* chooser, const std::vector<FileFilter>& filters) {
  for (const auto& f : filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, f.name.c_str());
    for (const auto& extension : f.extensions) {
      std::string pattern = extension == "*" ? "*" : "*." + extension;
      gtk_file_filter_add_pattern(filter, pattern.c_str());
    }
    gtk_file_chooser_add_filter(chooser, filter);
  }
}

void applyDefaultPath(GtkFileChooser* chooser, const FileDialogRequest& request) {
  if (!request.defaultPath) return;
  const std::filesystem::path& path = *request.defaultPath;
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    gtk_file_chooser_set_current_folder(chooser, path.c_str());
    return;
  }
  if (path.has_parent_path() && std::filesystem::is_directory(path.parent_path(), ec)) {
    gtk_file_chooser_set_current_folder(chooser, path.parent_path().c_str());
  }
  if (request.kind == FileDialogRequest::Kind::Save && path.has_filename()) {
    gtk_file_chooser_set_current_name(chooser, path.filename().c_str());
  }
}

}  // namespace

void runFileDialog(GtkWindow* parent, FileDialogRequest request, FileDialogDone done) {
  bool save = request.kind == FileDialogRequest::Kind::Save;
  GtkFileChooserAction action = save ? GTK_FILE_CHOOSER_ACTION_SAVE
                                : request.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                    : GTK_FILE_CHOOSER_ACTION_OPEN;
  std::string title = !request.title.empty() ? request.title : save ? "Save File" : "Open File";
  GtkWidget* dialog = gtk_file_chooser_dialog_new(title.c_str(), parent, action,
                                                  "_Cancel", GTK_RESPONSE_CANCEL,
                                                  save ? "_Save" : "_Open", GTK_RESPONSE_ACCEPT,
                                                  nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  gtk_window_set_role(GTK_WINDOW(dialog), save ? "save-dialog" : "open-dialog");
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  gtk_file_chooser_set_select_multiple(chooser, !save && request.multiple);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, save);
  addFilters(chooser, request.filters);
  applyDefaultPath(chooser, request);

  auto* callback = new FileDialogDone(std::move(done));
  g_signal_connect_data(dialog, "response", G_CALLBACK(+[](GtkDialog* d, gint response, gpointer data) {
    auto* finish = static_cast<FileDialogDone*>(data);
    std::optional<std::vector<std::filesystem::path>> picked;
    if (response == GTK_RESPONSE_ACCEPT) {
      picked.emplace();
      GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(d));
      for (GSList* it = files; it; it = it->next) {
        picked->emplace_back(static_cast<char*>(it->data));
        g_free(it->data);
      }
      g_slist_free(files);
    }
    gtk_widget_destroy(GTK_WIDGET(d));
    if (*finish) (*finish)(std::move(picked));
    *finish = nullptr;  // answered once, whatever happens to the dialog later
  }), callback, [](gpointer data, GClosure*) {
    // Destroyed without an answer (its parent went away): that counts as a cancel.
    auto* finish = static_cast<FileDialogDone*>(data);
    if (*finish) (*finish)(std::nullopt);
    delete finish;
  }, GConnectFlags(0));
  gtk_widget_show(dialog);
}

}  // namespace shell::gtk

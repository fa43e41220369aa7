/*
 * Builds a modal GTK file chooser from a FileDialogRequest and hands the chosen paths, or
 * std::nullopt, to its callback once. runFileDialog adds filters tagged with their position, sets
 * the start folder, logs the dialog, and gives a heap DialogState to the response handler. On a
 * save accept, addedFilterExtension may rename the file and queue a second click on accept, so the
 * handler returns early and runs again. The connection's destroy notify frees the state, answering
 * std::nullopt if no response came first.
 */
#include <memory>
#include <string>

#include "dialogs.h"

namespace shell::gtk {

namespace {

// Key under which each GtkFileFilter keeps its 1-based position in the request's filters;
// chosenFilter reads it back.
constexpr const char* kFilterIndexKey = "j7-filter-index";

// What the answer needs once the user responded.
struct DialogState {
  // Called once, then cleared, so that the destroy notify does not answer a second time.
  FileDialogDone done;
  std::vector<FileFilter> filters;
  bool save = false;
};

void addFilters(GtkFileChooser* chooser, const std::vector<FileFilter>& filters) {
  for (std::size_t i = 0; i < filters.size(); ++i) {
    const FileFilter& f = filters[i];
    GtkFileFilter* filter = gtk_file_filter_new();
    // Stored as i + 1 so that a filter without the tag reads back as 0, which chosenFilter
    // rejects.
    g_object_set_data(G_OBJECT(filter), kFilterIndexKey, GSIZE_TO_POINTER(i + 1));
    gtk_file_filter_set_name(filter, f.name.c_str());
    for (const auto& extension : f.extensions) {
      // "*" becomes the pattern "*", which matches every file; "json" becomes "*.json".
      std::string pattern = extension == "*" ? "*" : "*." + extension;
      gtk_file_filter_add_pattern(filter, pattern.c_str());
    }
    gtk_file_chooser_add_filter(chooser, filter);
  }
}

std::filesystem::path documentsFolder() {
  const char* documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
  return documents ? documents : "";
}

void applyDefaultPath(GtkFileChooser* chooser, const FileDialogRequest& request) {
  if (request.kind == FileDialogRequest::Kind::Save) {
    // Save dialogs always get a folder, and a name when saveDialogStart yields one, even without a
    // default path.
    auto start = saveDialogStart(request.defaultPath, documentsFolder(), g_get_home_dir());
    gtk_file_chooser_set_current_folder(chooser, start.folder.c_str());
    if (!start.name.empty()) gtk_file_chooser_set_current_name(chooser, start.name.c_str());
    return;
  }
  if (!request.defaultPath) return;
  const std::filesystem::path& path = *request.defaultPath;
  std::error_code ec;
  // Open dialogs start in a folder path itself, or in the parent of a file path if that folder
  // exists; otherwise GTK's own start stays. An error from is_directory counts as no folder.
  if (std::filesystem::is_directory(path, ec)) {
    gtk_file_chooser_set_current_folder(chooser, path.c_str());
    return;
  }
  if (path.has_parent_path() && std::filesystem::is_directory(path.parent_path(), ec)) {
    gtk_file_chooser_set_current_folder(chooser, path.parent_path().c_str());
  }
}

// G_MESSAGES_DEBUG=j7-shell names the dialog as the user sees it: its title, its buttons, and
// its filters as GTK holds them, in their order, with the one it shows first.
void logDialog(GtkDialog* dialog, const std::string& title) {
  auto label = [dialog](int response) {
    GtkWidget* button = gtk_dialog_get_widget_for_response(dialog, response);
    return std::string(button ? gtk_button_get_label(GTK_BUTTON(button)) : "");
  };
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  std::string names;
  GtkFileFilter* shown = gtk_file_chooser_get_filter(chooser);
  GSList* filters = gtk_file_chooser_list_filters(chooser);
  for (GSList* it = filters; it; it = it->next) {
    // ref_sink takes ownership of the floating variant, so the unref below frees it.
    GVariant* filter = g_variant_ref_sink(gtk_file_filter_to_gvariant(GTK_FILE_FILTER(it->data)));
    gchar* printed = g_variant_print(filter, FALSE);
    names += std::string(names.empty() ? "" : ", ") + printed + (it->data == shown ? " (shown)" : "");
    g_free(printed);
    g_variant_unref(filter);
  }
  g_slist_free(filters);
  g_log("j7-shell", G_LOG_LEVEL_DEBUG, "file dialog \"%s\" [%s | %s]: filters %s", title.c_str(), label(GTK_RESPONSE_CANCEL).c_str(),
        label(GTK_RESPONSE_ACCEPT).c_str(), names.empty() ? "none" : names.c_str());
}

const FileFilter* chosenFilter(GtkFileChooser* chooser, const std::vector<FileFilter>& filters) {
  GtkFileFilter* filter = gtk_file_chooser_get_filter(chooser);
  // With no current filter, the first one is used; with no filters at all, the result is null.
  if (!filter) return filters.empty() ? nullptr : &filters.front();
  std::size_t index = GPOINTER_TO_SIZE(g_object_get_data(G_OBJECT(filter), kFilterIndexKey));
  // A filter without the tag, or with an index out of range, yields null, so no extension is
  // added.
  return index >= 1 && index <= filters.size() ? &filters[index - 1] : nullptr;
}

// A save name typed without the filter's extension gets it. The dialog then answers again with
// the new name, so that its overwrite question covers the file that is really written.
bool addedFilterExtension(GtkDialog* dialog, const DialogState& state) {
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  const FileFilter* filter = chosenFilter(chooser, state.filters);
  char* name = gtk_file_chooser_get_filename(chooser);
  if (!filter || !name) {
    g_free(name);
    return false;
  }
  std::filesystem::path picked(name);
  g_free(name);
  std::filesystem::path fixed = withFilterExtension(picked, *filter);
  if (fixed == picked) return false;
  gtk_file_chooser_set_current_name(chooser, fixed.filename().c_str());
  GtkWidget* accept = gtk_dialog_get_widget_for_response(dialog, GTK_RESPONSE_ACCEPT);
  if (!accept) return false;
  // The click is queued rather than made inside this response. The button stays referenced until
  // the idle callback runs, and it is clicked only if it is still realized, so a dialog destroyed
  // in between is not clicked.
  g_idle_add_full(G_PRIORITY_DEFAULT, [](gpointer button) -> gboolean {
    if (gtk_widget_get_realized(GTK_WIDGET(button))) gtk_button_clicked(GTK_BUTTON(button));
    return G_SOURCE_REMOVE;
  }, g_object_ref(accept), g_object_unref);
  return true;
}

}  // namespace

void runFileDialog(GtkWindow* parent, FileDialogRequest request, FileDialogDone done) {
  bool save = request.kind == FileDialogRequest::Kind::Save;
  // A save request ignores directory; for an open request, directory chooses a folder picker.
  GtkFileChooserAction action = save ? GTK_FILE_CHOOSER_ACTION_SAVE
                                : request.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                    : GTK_FILE_CHOOSER_ACTION_OPEN;
  std::string title = !request.title.empty() ? request.title : save ? "Save File" : "Open File";
  // The buttons in GTK's own words, so they follow the desktop's language as the rest of the dialog does.
  GtkWidget* dialog = gtk_file_chooser_dialog_new(title.c_str(), parent, action,
                                                  g_dgettext("gtk30", "_Cancel"), GTK_RESPONSE_CANCEL,
                                                  g_dgettext("gtk30", save ? "_Save" : "_Open"), GTK_RESPONSE_ACCEPT,
                                                  nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  gtk_window_set_role(GTK_WINDOW(dialog), save ? "save-dialog" : "open-dialog");
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  gtk_file_chooser_set_select_multiple(chooser, !save && request.multiple);
  // GTK asks before overwriting only in save dialogs, and a renamed file gets the question on the
  // second accept.
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, save);
  addFilters(chooser, request.filters);
  logDialog(GTK_DIALOG(dialog), title);
  applyDefaultPath(chooser, request);

  // The signal connection owns the state and frees it in the destroy notify below.
  auto* state = new DialogState{std::move(done), request.filters, save};
  g_signal_connect_data(dialog, "response", G_CALLBACK(+[](GtkDialog* d, gint response, gpointer data) {
    auto* dialogState = static_cast<DialogState*>(data);
    // Returning keeps the dialog open, and the queued click brings a second accept with the
    // extended name.
    if (response == GTK_RESPONSE_ACCEPT && dialogState->save && addedFilterExtension(d, *dialogState)) return;
    FileDialogDone* finish = &dialogState->done;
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
    // Clearing done after the call keeps the destroy notify from answering again when it frees the
    // state.
    if (*finish) (*finish)(std::move(picked));
    *finish = nullptr;  // answered once, whatever happens to the dialog later
  }), state, [](gpointer data, GClosure*) {
    // Destroyed without an answer (its parent went away): that counts as a cancel.
    auto* dialogState = static_cast<DialogState*>(data);
    if (dialogState->done) dialogState->done(std::nullopt);
    delete dialogState;
  }, GConnectFlags(0));
  gtk_widget_show(dialog);
}

}  // namespace shell::gtk

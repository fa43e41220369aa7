#include "file_input.h"

#include <string>

#include "dialogs.h"

namespace shell::gtk {

namespace {

// The engine hands over the MIME types of the accept attribute; its file extensions it drops,
// so a page names its type (accept=".json,application/json") for the filter to be offered.
std::vector<std::string> acceptedMimeTypes(WebKitFileChooserRequest* request) {
  std::vector<std::string> types;
  if (const gchar* const* mimeTypes = webkit_file_chooser_request_get_mime_types(request)) {
    for (const gchar* const* type = mimeTypes; *type; ++type) types.emplace_back(*type);
  }
  return types;
}

gboolean onRunFileChooser(WebKitWebView* view, WebKitFileChooserRequest* request, gpointer data) {
  const auto& types = *static_cast<const std::vector<FileInputType>*>(data);
  FileDialogRequest dialog;
  dialog.kind = FileDialogRequest::Kind::Open;
  // GTK's own words for it, in the desktop's language like the rest of its dialog.
  dialog.title = g_dgettext("gtk30", "Select a File");
  dialog.filters = fileInputFilters(acceptedMimeTypes(request), types);
  dialog.multiple = webkit_file_chooser_request_get_select_multiple(request);
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
  GtkWindow* parent = gtk_widget_is_toplevel(top) ? GTK_WINDOW(top) : nullptr;
  // The engine waits for an answer, a cancel included, before the input can open a chooser again.
  g_object_ref(request);
  runFileDialog(parent, std::move(dialog), [request](std::optional<std::vector<std::filesystem::path>> picked) {
    if (picked && !picked->empty()) {
      std::vector<const gchar*> files;
      for (const auto& path : *picked) files.push_back(path.c_str());
      files.push_back(nullptr);
      webkit_file_chooser_request_select_files(request, files.data());
    } else {
      webkit_file_chooser_request_cancel(request);
    }
    g_object_unref(request);
  });
  return TRUE;
}

}  // namespace

void answerFileInputs(WebKitWebView* view, const std::vector<FileInputType>& types) {
  g_signal_connect(view, "run-file-chooser", G_CALLBACK(onRunFileChooser), const_cast<std::vector<FileInputType>*>(&types));
}

}  // namespace shell::gtk

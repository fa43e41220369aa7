/*
 * Shows a modal dialog listing the item strings and reports the chosen index through done, or
 * nullopt on cancel. The response handler reads the selection, destroys the dialog, calls done and
 * then empties it. The closure's destroy notify later frees the callback, and calls it with
 * nullopt only if no response ran first.
 */
#include "dialogs.h"

namespace shell::gtk {

void runListChooser(GtkWindow* parent, const ListChooserTexts& texts, const std::vector<std::string>& items,
                    std::function<void(std::optional<std::size_t>)> done) {
  GtkWidget* dialog = gtk_dialog_new_with_buttons(texts.title.c_str(), parent,
                                                  GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                                  texts.cancelLabel.c_str(), GTK_RESPONSE_CANCEL,
                                                  texts.acceptLabel.c_str(), GTK_RESPONSE_ACCEPT, nullptr);
  gtk_window_set_role(GTK_WINDOW(dialog), "list-chooser");
  gtk_window_set_default_size(GTK_WINDOW(dialog), 420, 300);
  GtkWidget* list = gtk_list_box_new();
  // Browse mode lets the user move the selection but not clear it, so once the first row is
  // selected below, a non-empty list keeps a selected row.
  gtk_list_box_set_selection_mode(GTK_LIST_BOX(list), GTK_SELECTION_BROWSE);
  for (const auto& item : items) {
    GtkWidget* label = gtk_label_new(item.c_str());
    gtk_widget_set_halign(label, GTK_ALIGN_START);
    gtk_widget_set_margin_start(label, 8);
    gtk_widget_set_margin_top(label, 6);
    gtk_widget_set_margin_bottom(label, 6);
    gtk_list_box_insert(GTK_LIST_BOX(list), label, -1);
  }
  if (GtkListBoxRow* first = gtk_list_box_get_row_at_index(GTK_LIST_BOX(list), 0)) {
    gtk_list_box_select_row(GTK_LIST_BOX(list), first);
  }
  // With no items Accept is greyed out, leaving only Cancel.
  gtk_dialog_set_response_sensitive(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT, !items.empty());
  // A double click or Enter on a row chooses it.
  g_signal_connect(list, "row-activated", G_CALLBACK(+[](GtkListBox*, GtkListBoxRow*, gpointer d) {
    gtk_dialog_response(GTK_DIALOG(d), GTK_RESPONSE_ACCEPT);
  }), dialog);
  GtkWidget* scroller = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_widget_set_vexpand(scroller, TRUE);
  gtk_container_add(GTK_CONTAINER(scroller), list);
  gtk_container_add(GTK_CONTAINER(gtk_dialog_get_content_area(GTK_DIALOG(dialog))), scroller);
  // Stored on the dialog so the response handler, which only receives the dialog, can find the
  // list.
  g_object_set_data(G_OBJECT(dialog), "list", list);

  using Done = std::function<void(std::optional<std::size_t>)>;
  // Kept on the heap and shared by the response handler and the destroy notify; whichever runs
  // first calls it and empties it, so done runs once.
  auto* callback = new Done(std::move(done));
  g_signal_connect_data(dialog, "response", G_CALLBACK(+[](GtkDialog* d, gint response, gpointer data) {
    auto* finish = static_cast<Done*>(data);
    std::optional<std::size_t> chosen;
    auto* box = GTK_LIST_BOX(g_object_get_data(G_OBJECT(d), "list"));
    GtkListBoxRow* row = gtk_list_box_get_selected_row(box);
    // Row indexes follow the order of items, because the rows were appended in that order;
    // selecting the third row gives 2.
    if (response == GTK_RESPONSE_ACCEPT && row) chosen = std::size_t(gtk_list_box_row_get_index(row));
    gtk_widget_destroy(GTK_WIDGET(d));
    // done runs after the dialog is gone; emptying it keeps the destroy notify from calling it a
    // second time.
    if (*finish) (*finish)(chosen);
    *finish = nullptr;
  }), callback, [](gpointer data, GClosure*) {
    // Destroyed without an answer (its parent went away): that counts as a cancel.
    auto* finish = static_cast<Done*>(data);
    if (*finish) (*finish)(std::nullopt);
    delete finish;
  }, GConnectFlags(0));
  gtk_widget_show_all(dialog);
}

}  // namespace shell::gtk

// A window to drag a file or a link from, as a file manager or a browser offers one:
//   shell_drop_source <uri>
// The end-to-end tests drag from its window (titled "j7-drop-source") onto the program's window
// with xdotool. It offers the URI as text/uri-list and as text/plain, and prints "drag-end" when
// a drag is over.
#include <gtk/gtk.h>

#include <cstdio>

namespace {

const char* gUri = nullptr;

void onDragDataGet(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint info, guint, gpointer) {
  if (info == 0) {
    const char* uris[] = {gUri, nullptr};
    gtk_selection_data_set_uris(data, const_cast<char**>(uris));
  } else {
    gtk_selection_data_set_text(data, gUri, -1);
  }
}

void onDragEnd(GtkWidget*, GdkDragContext*, gpointer) {
  std::printf("drag-end\n");
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <uri>\n", argv[0]);
    return 2;
  }
  gUri = argv[1];
  gtk_init(&argc, &argv);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "j7-drop-source");
  gtk_window_set_default_size(GTK_WINDOW(window), 200, 200);
  gtk_window_move(GTK_WINDOW(window), 0, 0);
  GtkWidget* box = gtk_event_box_new();
  gtk_container_add(GTK_CONTAINER(box), gtk_label_new("drag me"));
  gtk_container_add(GTK_CONTAINER(window), box);
  GtkTargetEntry targets[] = {{const_cast<char*>("text/uri-list"), 0, 0},
                              {const_cast<char*>("text/plain"), 0, 1}};
  gtk_drag_source_set(box, GDK_BUTTON1_MASK, targets, 2,
                      GdkDragAction(GDK_ACTION_COPY | GDK_ACTION_MOVE | GDK_ACTION_LINK));
  g_signal_connect(box, "drag-data-get", G_CALLBACK(onDragDataGet), nullptr);
  g_signal_connect(box, "drag-end", G_CALLBACK(onDragEnd), nullptr);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}

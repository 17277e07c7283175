/* A window that offers files for dragging, as a file manager does: it sits at X,Y and drags
   the given paths as text/uri-list. Prints "ready" once it is shown.
   Usage: drag_source X Y PATH... */
#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>

static char** uris;

static void give_uris(GtkWidget* widget, GdkDragContext* context, GtkSelectionData* data,
                      guint info, guint time, gpointer user_data) {
  gtk_selection_data_set_uris(data, uris);
}

static gboolean announce(gpointer user_data) {
  printf("ready\n");
  fflush(stdout);
  return G_SOURCE_REMOVE;
}

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc < 4) {
    fprintf(stderr, "usage: %s X Y PATH...\n", argv[0]);
    return 2;
  }
  uris = g_new0(char*, argc - 2);
  for (int i = 3; i < argc; ++i) uris[i - 3] = g_filename_to_uri(argv[i], NULL, NULL);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "drag source");
  gtk_window_set_default_size(GTK_WINDOW(window), 200, 200);
  gtk_window_move(GTK_WINDOW(window), atoi(argv[1]), atoi(argv[2]));
  GtkWidget* area = gtk_event_box_new();
  gtk_container_add(GTK_CONTAINER(window), area);
  static GtkTargetEntry uri_list = {"text/uri-list", 0, 0};
  gtk_drag_source_set(area, GDK_BUTTON1_MASK, &uri_list, 1, GDK_ACTION_COPY);
  g_signal_connect(area, "drag-data-get", G_CALLBACK(give_uris), NULL);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  gtk_widget_show_all(window);
  g_timeout_add(200, announce, NULL);
  gtk_main();
  return 0;
}

/* A window that offers files for dragging, as a file manager does: it sits at X,Y and drags
   the paths read from standard input (each ended by a NUL byte) as text/uri-list. Prints
   "ready" once it is shown and "ended" once a drag is over, its data taken or refused.
   Usage: drag_source X Y < PATHS */
#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>

static char** uris;

static void give_uris(GtkWidget* widget, GdkDragContext* context, GtkSelectionData* data,
                      guint info, guint time, gpointer user_data) {
  gtk_selection_data_set_uris(data, uris);
}

/* Thousands of paths would not fit on a command line. */
static void read_uris(void) {
  GPtrArray* list = g_ptr_array_new();
  GString* path = g_string_new(NULL);
  int c;
  while ((c = getchar()) != EOF) {
    if (c != '\0') {
      g_string_append_c(path, (char)c);
      continue;
    }
    g_ptr_array_add(list, g_filename_to_uri(path->str, NULL, NULL));
    g_string_truncate(path, 0);
  }
  g_ptr_array_add(list, NULL);
  uris = (char**)g_ptr_array_free(list, FALSE);
  g_string_free(path, TRUE);
}

static void announce_end(GtkWidget* widget, GdkDragContext* context, gpointer user_data) {
  printf("ended\n");
  fflush(stdout);
}

static gboolean announce(gpointer user_data) {
  printf("ready\n");
  fflush(stdout);
  return G_SOURCE_REMOVE;
}

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc != 3) {
    fprintf(stderr, "usage: %s X Y < PATHS\n", argv[0]);
    return 2;
  }
  read_uris();

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "drag source");
  gtk_window_set_default_size(GTK_WINDOW(window), 200, 200);
  gtk_window_move(GTK_WINDOW(window), atoi(argv[1]), atoi(argv[2]));
  GtkWidget* area = gtk_event_box_new();
  gtk_container_add(GTK_CONTAINER(window), area);
  static GtkTargetEntry uri_list = {"text/uri-list", 0, 0};
  gtk_drag_source_set(area, GDK_BUTTON1_MASK, &uri_list, 1, GDK_ACTION_COPY);
  g_signal_connect(area, "drag-data-get", G_CALLBACK(give_uris), NULL);
  g_signal_connect(area, "drag-end", G_CALLBACK(announce_end), NULL);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  gtk_widget_show_all(window);
  g_timeout_add(200, announce, NULL);
  gtk_main();
  return 0;
}

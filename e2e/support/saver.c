/* Another program saving its own files in a folder: the moment a name appears there that is not
 * hidden and has no "(" (an output's first choice of name), it saves its own file at that name
 * the safe way, writing a hidden file and renaming it onto the name, once per name. It prints
 * "watching" once it watches, then each name it saved at, a line each.
 * Usage: saver FOLDER */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/inotify.h>
#include <unistd.h>

#define SAVED_TEXT "saved by another program\n"
#define MOST_NAMES 256

static char saved[MOST_NAMES][256];
static int saved_count;

static int was_saved(const char* name) {
  for (int i = 0; i < saved_count; ++i) {
    if (strcmp(saved[i], name) == 0) return 1;
  }
  return 0;
}

static void save(const char* folder, const char* name) {
  char temporary[4096], target[4096];
  snprintf(temporary, sizeof temporary, "%s/.saver-%d", folder, saved_count);
  snprintf(target, sizeof target, "%s/%s", folder, name);
  FILE* file = fopen(temporary, "w");
  if (file == NULL) return;
  fputs(SAVED_TEXT, file);
  fclose(file);
  if (rename(temporary, target) != 0) {
    unlink(temporary);
    return;
  }
  snprintf(saved[saved_count++], sizeof saved[0], "%s", name);
  printf("%s\n", name);
  fflush(stdout);
}

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const int notify = inotify_init1(IN_CLOEXEC);
  if (notify < 0 || inotify_add_watch(notify, argv[1], IN_CREATE | IN_MOVED_TO) < 0) return 1;
  printf("watching\n");
  fflush(stdout);
  char buffer[64 * 1024] __attribute__((aligned(__alignof__(struct inotify_event))));
  for (;;) {
    const ssize_t got = read(notify, buffer, sizeof buffer);
    if (got <= 0) return 1;
    for (char* at = buffer; at < buffer + got;) {
      const struct inotify_event* event = (const struct inotify_event*)at;
      at += sizeof(struct inotify_event) + event->len;
      if (event->len == 0 || event->name[0] == '.' || strchr(event->name, '(') != NULL) continue;
      if (saved_count < MOST_NAMES && strlen(event->name) < sizeof saved[0] &&
          !was_saved(event->name)) {
        save(argv[1], event->name);
      }
    }
  }
}

// An app source that includes a header of the shell over GTK, which only the start-up sees.
#include "commands/command_wrappers.h"
#include "shell/gtk/builder.h"

#include "lib/run_app.h"

int main() { return lib::app_entry(); }

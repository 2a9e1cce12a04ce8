// Must not compile: the main program's widgets are not linked.
#include "app/widgets/colors.h"

int velta_probe_foreign_header() { return 0; }

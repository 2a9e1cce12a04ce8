// Must not compile: the main program's widgets are not linked.
#include "app/widgets/colors.h"

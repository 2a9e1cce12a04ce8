// Must not compile: the main program's widgets are not linked, and their
// header, reached by a path from this file's folder, is past the seal (it
// needs nothing else, so that only the seal refuses it).
#include "../../app/widgets/memo_limits.h"

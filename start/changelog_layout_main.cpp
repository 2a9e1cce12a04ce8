// The change-log layout on trial as a program of its own (see
// changelog_layout.h): reads one request, lays the page out, answers.
#include "start/changelog_layout.h"

int main() { return velta::start::RunChangelogLayout(); }

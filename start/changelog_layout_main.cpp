// The change-log layout on trial as a program of its own (see
// changelog_layout.h): reads one request, lays the page out, answers.
#include "start/changelog_layout.h"

#if defined(__SANITIZE_ADDRESS__)
#define VELTA_LAYOUT_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELTA_LAYOUT_SANITIZED 1
#endif
#endif

#ifdef VELTA_LAYOUT_SANITIZED
// The address sanitizer holds back 256 MB of freed memory by default, which
// its runner counts as the layout's resident memory: a page that lays out in
// 30 MB would pass the layout's limit. A small quarantine still finds uses
// after free.
extern "C" const char* __asan_default_options();
extern "C" __attribute__((used)) const char* __asan_default_options() { return "quarantine_size_mb=16"; }
#endif

int main() { return velta::start::RunChangelogLayout(); }

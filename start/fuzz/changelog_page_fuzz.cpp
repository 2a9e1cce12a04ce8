// The change-log page comes from the shared folder, which an update fills:
// any text is either rebuilt within the limits or refused with no page, and
// the rebuilt page, read again, nests no deeper than counted the first time
// (what the browser builds from it is bounded by that count).
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "start/changelog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velta::start;
  const QString html = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const RebuiltHtml r = RebuildHtml(html, kMaxChangelogDepth, kMaxChangelogTables);
  if (!r.complete) {
    if (!r.page.isEmpty()) std::abort();
    if (r.nesting.depth <= kMaxChangelogDepth && r.nesting.tables <= kMaxChangelogTables) std::abort();
    return 0;
  }
  if (r.nesting.depth > kMaxChangelogDepth || r.nesting.tables > kMaxChangelogTables) std::abort();
  const RebuiltHtml again = RebuildHtml(r.page, kMaxChangelogDepth, kMaxChangelogTables);
  if (!again.complete) std::abort();
  if (again.nesting.depth > r.nesting.depth || again.nesting.tables > r.nesting.tables) std::abort();
  return 0;
}

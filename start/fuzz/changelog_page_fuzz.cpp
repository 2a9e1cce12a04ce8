// The change-log page comes from the shared folder, which an update fills:
// any text is either rebuilt within the limits or refused with no page at
// the first limit it passes, and the rebuilt page, read again, is rebuilt
// too and counts no more than the first time (what the browser builds from
// it is bounded by those counts).
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/testing/fuzz_target.h"
#include "start/changelog.h"

namespace {

bool Within(const velta::start::RebuiltHtml& r, const velta::start::HtmlLimits& l) {
  const auto& n = r.nesting;
  const auto& c = r.counts;
  return n.depth <= l.depth && n.tables <= l.tables && c.elements <= l.elements && c.cells <= l.cells &&
         c.selectors <= l.selectors && c.longestWord <= l.wordLength && c.selectorWork <= l.selectorWork &&
         c.formats <= l.formats;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velta::start;
  const QString html = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const HtmlLimits& limits = kChangelogLimits;
  const RebuiltHtml r = RebuildHtml(html, limits);
  if (!r.complete) {
    // Refused: no page, and a limit passed.
    if (!r.page.isEmpty() || Within(r, limits)) std::abort();
    return 0;
  }
  if (!Within(r, limits)) std::abort();
  const RebuiltHtml again = RebuildHtml(r.page, limits);
  if (!again.complete) std::abort();
  const auto& a = again.counts;
  const auto& b = r.counts;
  if (again.nesting.depth > r.nesting.depth || again.nesting.tables > r.nesting.tables) std::abort();
  if (a.elements > b.elements || a.cells > b.cells || a.selectors > b.selectors || a.longestWord > b.longestWord ||
      a.selectorWork > b.selectorWork || a.formats > b.formats) {
    std::abort();
  }
  return 0;
}

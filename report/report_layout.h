// Lays out a report template with its data into an archive of pages.
//
// Pages: the printable area is the paper less its margins; the page header
// stands at its top and the page footer at its bottom. A visible title band
// with "newPage" is a cover: it prints alone on its first page(s), without
// page header and footer, and the report continues on a new page; a title
// without it prints at the top of the first page. Space for the header and
// footer is kept on every page (the first page leaves it out when the band
// does not print on the first page); "printOnLastPage" false only leaves the
// band off the last page. Page numbers count every page, the cover included.
//
// Bands print one below the other; a band that does not fit in what is left
// of the page moves whole to the next page (unless it already stands at the
// top of a page). "newPage" on a band other than the title starts it on a new
// page. A band that grows with content takes the height of its tallest grown
// component (stretched text, a picture at its natural size, components moved
// down by a shift) plus that component's bottom offset; the space below a
// band separates it from the next.
//
// Components stand at their design position in the band, except those that
// shift relative to another component: they print below it (its bottom after
// growth, or where its subreport ended, perhaps pages later), keeping their
// design distance to it, at least none; the component named is the nearest
// one of that name before it in the band (else the first after it). A
// subreport prints its child report there, continuing on the next pages as
// needed; with "keepTogether" a subreport or a group that would cross a page
// boundary starts on a new page instead (unless it stands at the top of a
// page already). A visible page break component moves everything of its band
// below its top to the next page.
//
// Texts: labels, data texts and system variables print one line unless they
// wrap words; memos and rich texts wrap. A text that stretches grows its
// component; one that does not keeps the lines that fit its height (at least
// one). Lines are broken here, at the fixed layout resolution, and every
// device draws exactly these lines.
//
// Two passes: the first counts the pages and the second prints with the page
// count known; with one pass a page count prints the pages laid out so far.
// Hooks run in every pass.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "report/format/archive.h"
#include "report/report_template.h"

class QImage;

namespace velta::report {

// What a before-print hook sees and may change.
struct BandEvent {
  BandEvent(Band& b, const ReportTemplate& r, const Component* s, const ReportTemplate& m)
      : band(b), report(r), subreport(s), mainReport(m) {}

  Band& band;                    // this print's own copy of the band: changes last for this print only
  const ReportTemplate& report;  // the report the band belongs to
  const Component* subreport;    // the subreport printing that report; nullptr for the main report
  const ReportTemplate& mainReport;
  int record = 0;           // record of the report's pipeline
  int page = 1;             // page number, from 1
  int32_t printTop = 0;     // where the band would print, micrometres from the top of the paper
  int32_t reportTop = 0;    // top of the report's print area on this page
  bool outOfSpace = false;  // set: the band moves to the next page

  // The text a component of the band shows in this print.
  std::u16string displayText(const Component& c) const { return text_(c); }
  // The first component of the band (regions included) with this user name.
  Component* findByUserName(std::u16string_view user_name);

  std::function<std::u16string(const Component&)> text_;
};

using BandHook = std::function<void(BandEvent&)>;

struct LayoutOptions {
  // Hooks by the key that bands name in "beforePrint"; a key without a hook
  // is ignored.
  std::map<std::u16string, BandHook> hooks;
  // Print date in days since 30 December 1899; today when not given.
  std::optional<double> printDate;
  // Date text of the date system variable; "dd.MM.yyyy" when not given.
  std::function<std::u16string(double)> formatDate;
};

// Needs a QGuiApplication (fonts). Throws std::runtime_error for a template
// that cannot print (a picture that does not decode, sizes out of range).
// The pictures the template and its pipelines hold decoded go to `images`
// when given, by the archive's picture index (null for one kept undecoded),
// for the pages' painters (PagePictures), which then decode none of them
// again.
Archive LayoutReport(const ReportTemplate& main, const LayoutOptions& options = {},
                     std::vector<std::shared_ptr<const QImage>>* images = nullptr);

}  // namespace velta::report

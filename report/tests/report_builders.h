// Small builders of templates for the tests (lengths in millimetres).
#pragma once

#include <memory>
#include <string>

#include "report/report_template.h"
#include "report/units.h"

namespace velta::report::test {

// Builds the component that Label and Variable then specialise. Position and size are converted to
// the micrometres the template stores, so a width of 40 becomes 40000.
inline Component Text(ComponentKind kind, std::u16string name, double left, double top, double width, double height,
                      std::u16string text = {}) {
  Component c;
  c.kind = kind;
  // Copied here and moved on the next line; in the reverse order the name would be left
  // unspecified, as it had already been moved from.
  c.name = name;
  c.userName = std::move(name);
  c.rect = {MmToUm(left), MmToUm(top), MmToUm(width), MmToUm(height)};
  c.text = std::move(text);
  return c;
}

// The box is 40 by 4 mm whatever the text. Without a text the label stays empty; the name is not
// used in its place.
inline Component Label(std::u16string name, double left, double top, std::u16string text = {}) {
  return Text(ComponentKind::Label, std::move(name), left, top, 40, 4, std::move(text));
}

// Carries no text of its own, only the kind of value to show.
inline Component Variable(std::u16string name, double left, double top, SystemVariableKind v) {
  Component c = Text(ComponentKind::SystemVariable, std::move(name), left, top, 10, 4);
  c.variable = v;
  return c;
}

// The height is taken as given, not derived from the components, and may be 0.
inline Band MakeBand(BandKind kind, double height, std::vector<Component> components = {}) {
  Band b;
  b.kind = kind;
  b.height = MmToUm(height);
  b.components = std::move(components);
  return b;
}

// A4, no margins.
inline ReportTemplate A4() {
  ReportTemplate t;
  t.paperWidth = 210000;
  t.paperHeight = 297000;
  return t;
}

// A subreport whose child report has a title band of the given height with one label.
inline Component Section(std::u16string name, double title_height, std::u16string label_text) {
  Component s;
  s.kind = ComponentKind::SubReport;
  s.name = name;
  s.userName = name;
  s.rect = {0, 0, 168000, 5027};
  s.report = std::make_shared<ReportTemplate>();
  s.report->title = MakeBand(BandKind::Title, title_height, {Label(u"Text", 15, 1, std::move(label_text))});
  s.report->detail = MakeBand(BandKind::Detail, 0);
  return s;
}

}  // namespace velta::report::test

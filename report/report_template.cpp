/*
 * Turns kinds into their template-file names and back, copies templates deeply and searches the
 * components of their bands. The names come from the lists in the header, expanded once per
 * function. Copying starts as a plain value copy, after which the components are rebuilt so that
 * child reports stop being shared. Both searches run on the same walk, so ForEachComponent alone
 * decides which match is the first.
 */
#include "report/report_template.h"

#include "platform/text.h"

namespace velta::report {

std::string_view ComponentKindName(ComponentKind kind) {
  switch (kind) {
#define X(e, n) \
  case ComponentKind::e: return n;
    VELTA_REPORT_COMPONENT_KINDS(X)
#undef X
  }
  return "?";
}

std::optional<ComponentKind> ComponentKindFromName(std::string_view name) {
#define X(e, n) \
  if (name == n) return ComponentKind::e;
  VELTA_REPORT_COMPONENT_KINDS(X)
#undef X
  return std::nullopt;
}

std::string_view BandKindName(BandKind kind) {
  switch (kind) {
#define X(e, n) \
  case BandKind::e: return n;
    VELTA_REPORT_BAND_KINDS(X)
#undef X
  }
  return "?";
}

std::optional<BandKind> BandKindFromName(std::string_view name) {
#define X(e, n) \
  if (name == n) return BandKind::e;
  VELTA_REPORT_BAND_KINDS(X)
#undef X
  return std::nullopt;
}

std::optional<Band>& ReportTemplate::band(BandKind kind) {
  return const_cast<std::optional<Band>&>(static_cast<const ReportTemplate*>(this)->band(kind));
}

const std::optional<Band>& ReportTemplate::band(BandKind kind) const {
  static const std::optional<Band> none;
  switch (kind) {
    case BandKind::Title: return title;
    case BandKind::PageHeader: return pageHeader;
    case BandKind::Detail: return detail;
    case BandKind::PageFooter: return pageFooter;
    case BandKind::Summary: return summary;
    // A report may hold many groups, so these bands live in its groups and have no single slot;
    // they yield the empty band below.
    case BandKind::GroupHeader:
    case BandKind::GroupFooter: break;
  }
  return none;
}

Component CloneComponent(const Component& c) {
  Component copy = c;
  copy.children.clear();
  // The value copy already duplicated the children, but each still points at the original's child
  // report; cloning them one by one cuts that link at every depth.
  for (const auto& child : c.children) copy.children.push_back(CloneComponent(child));
  if (c.report) copy.report = std::make_shared<ReportTemplate>(CloneTemplate(*c.report));
  return copy;
}

namespace {
void CloneBand(std::optional<Band>& b) {
  if (!b) return;
  for (auto& c : b->components) c = CloneComponent(c);
}
}  // namespace

ReportTemplate CloneTemplate(const ReportTemplate& t) {
  ReportTemplate copy = t;
  CloneBand(copy.title);
  CloneBand(copy.pageHeader);
  CloneBand(copy.detail);
  CloneBand(copy.pageFooter);
  CloneBand(copy.summary);
  for (auto& g : copy.groups) {
    for (auto& c : g.header.components) c = CloneComponent(c);
    for (auto& c : g.footer.components) c = CloneComponent(c);
  }
  return copy;
}

namespace {
// f runs on a region before its children are read, so children that f adds to the region are
// walked too. f must not add to or remove from the list being walked, which would invalidate the
// loop.
void Walk(std::vector<Component>& list, const std::function<void(Component&)>& f) {
  for (auto& c : list) {
    f(c);
    Walk(c.children, f);
  }
}
}  // namespace

void ForEachComponent(Band& b, const std::function<void(Component&)>& f) { Walk(b.components, f); }

void ForEachComponent(ReportTemplate& t, const std::function<void(Component&)>& f) {
  for (auto* b : {&t.title, &t.pageHeader, &t.detail, &t.pageFooter, &t.summary})
    if (*b) ForEachComponent(**b, f);
  for (auto& g : t.groups) {
    ForEachComponent(g.header, f);
    ForEachComponent(g.footer, f);
  }
}

Component* FindComponentByName(ReportTemplate& t, std::u16string_view name) {
  Component* found = nullptr;
  ForEachComponent(t, [&](Component& c) {
    // The walk cannot stop early, so the test on found keeps later matches from replacing the
    // first. The pointer leads into the template's own vectors and holds until they change.
    if (!found && velta::platform::EqualsNoCase(c.name, name)) found = &c;
  });
  return found;
}

Component* FindComponentByUserName(ReportTemplate& t, std::u16string_view user_name) {
  Component* found = nullptr;
  ForEachComponent(t, [&](Component& c) {
    if (!found && c.userName == user_name) found = &c;
  });
  return found;
}

bool IsTextKind(ComponentKind kind) {
  switch (kind) {
    case ComponentKind::Label:
    case ComponentKind::Memo:
    case ComponentKind::RichText:
    case ComponentKind::DataText:
    case ComponentKind::DataMemo:
    case ComponentKind::DataRichText:
    case ComponentKind::SystemVariable: return true;
    default: return false;
  }
}

bool IsDataKind(ComponentKind kind) {
  return kind == ComponentKind::DataText || kind == ComponentKind::DataMemo || kind == ComponentKind::DataRichText ||
         kind == ComponentKind::DataImage;
}

}  // namespace velta::report

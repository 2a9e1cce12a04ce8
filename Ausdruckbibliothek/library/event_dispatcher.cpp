/*
 * Keeps handlers in one list under a text key and finds them again by that key. Both AddEvent
 * forms end in Register: a band is entered under its tag written as decimal digits, a component
 * under its user name. Lookups run from the front, so the earliest entry of a key wins. The style
 * list is separate and runs stored actions on template components.
 */
#include "Ausdruckbibliothek/library/event_dispatcher.h"

#include <algorithm>
#include <string>

namespace velta::print {

namespace {
std::u16string TagKey(int32_t tag) {
  const std::string s = std::to_string(tag);
  return std::u16string(s.begin(), s.end());
}
}  // namespace

bool TEventDispatcher::Register(const std::u16string& key, const std::u16string& event_name, std::u16string* hook,
                                TBandHandler handler, TCustomPrintModule* module) {
  // All checks come before the first write, so a refused registration leaves hook and list as they
  // were.
  if (key.empty() || event_name.empty() || !hook || !module || !handler) return false;
  // Only the "before print" event exists on our bands and components.
  if (event_name != u"BeforePrint") return false;
  *hook = kDispatchEventHook;
  list_.push_back(TEventItem{key, event_name, module, std::move(handler)});
  return true;
}

void TEventDispatcher::AddEvent(report::Band* band, const std::u16string& event_name, TBandHandler handler,
                                TCustomPrintModule* module) {
  if (!band || !handler) return;
  ++communicator_count_;
  // The counter has already risen, so the first band gets 31338. Clear does not reset it, so later
  // bands do not receive tags that older clones may still carry.
  band->tag = kFirstEventTag + communicator_count_;
  Register(TagKey(band->tag), event_name, &band->beforePrint, std::move(handler), module);
}

void TEventDispatcher::AddEvent(report::Component* component, const std::u16string& event_name, TBandHandler handler,
                                TCustomPrintModule* module) {
  if (!component || !handler) return;
  // Components carry no hook of their own in the report engine; the item is
  // kept so that HasEvent answers for it.
  std::u16string unused;
  // Register refuses a null hook, hence the local string, whose content is dropped.
  Register(component->userName, event_name, &unused, std::move(handler), module);
}

void TEventDispatcher::ExecuteEvent(report::BandEvent& event) const {
  const std::u16string key = TagKey(event.band.tag);
  const auto it = std::find_if(list_.begin(), list_.end(), [&](const TEventItem& i) { return i.userName == key; });
  if (it != list_.end()) it->method(event);
}

bool TEventDispatcher::HasEvent(int32_t band_tag) const { return HasEvent(TagKey(band_tag)); }

bool TEventDispatcher::HasEvent(const std::u16string& user_name) const {
  return std::any_of(list_.begin(), list_.end(), [&](const TEventItem& i) { return i.userName == user_name; });
}

// Keeps the bare pointer, so the component must still exist when StyleAll runs.
void TStyleList::Add(report::Component* object, TStyleAction action) {
  if (object && action) list_.push_back(TStyleItem{object, std::move(action)});
}

// The list stays filled; a second call applies each action again.
void TStyleList::StyleAll() {
  for (TStyleItem& i : list_) i.action(*i.obj);
}

void ImageStyleAction(report::Component& c) {
  if (c.kind != report::ComponentKind::Image && c.kind != report::ComponentKind::DataImage) return;
  c.keepAspect = false;
  c.stretch = false;
  c.autoSize = true;
}

}  // namespace velta::print

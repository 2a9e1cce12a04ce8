// Band events of cloned sections and the style actions of templates.
//
// Sections are cloned from their templates, so a clone's band cannot point at
// a module's handler: it carries what the template carries, a tag and the
// name of the hook it calls ("DispatchEvent"). A module registers a handler
// for a template band once; the band's tag becomes 31337 + n, and every clone
// of that band finds the handler again by its tag.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "report/report_layout.h"
#include "report/report_template.h"

namespace velta::print {

class TCustomPrintModule;

// The hook key of a band bound to the dispatcher.
inline constexpr char16_t kDispatchEventHook[] = u"DispatchEvent";
inline constexpr int32_t kFirstEventTag = 31337;

using TBandHandler = std::function<void(report::BandEvent&)>;

class TEventDispatcher {
 public:
  // Band form: only with a band and a handler. The band's tag becomes
  // 31337 + the number of bands registered so far (the first gets 31338),
  // and its event hook is bound to the dispatcher.
  void AddEvent(report::Band* band, const std::u16string& event_name, TBandHandler handler, TCustomPrintModule* module);
  // Component form: the key is the component's user name.
  void AddEvent(report::Component* component, const std::u16string& event_name, TBandHandler handler,
                TCustomPrintModule* module);
  // Runs the first handler registered under the band's tag; nothing when
  // there is none.
  void ExecuteEvent(report::BandEvent& event) const;
  bool HasEvent(int32_t band_tag) const;
  bool HasEvent(const std::u16string& user_name) const;
  void Clear() { list_.clear(); }
  int32_t CommunicatorCount() const { return communicator_count_; }

 private:
  struct TEventItem {
    std::u16string userName;
    std::u16string eventName;
    TCustomPrintModule* module;
    TBandHandler method;
  };
  bool Register(const std::u16string& key, const std::u16string& event_name, std::u16string* hook, TBandHandler handler,
                TCustomPrintModule* module);
  int32_t communicator_count_ = 0;
  std::vector<TEventItem> list_;
};

// Actions applied to template components once when a module is built.
using TStyleAction = std::function<void(report::Component&)>;

class TStyleList {
 public:
  void Add(report::Component* object, TStyleAction action);
  void StyleAll();
  void Clear() { list_.clear(); }

 private:
  struct TStyleItem {
    report::Component* obj;
    TStyleAction action;
  };
  std::vector<TStyleItem> list_;
};

// Image style: the picture prints at its own size (no aspect, no stretch,
// auto size); other components are left alone.
void ImageStyleAction(report::Component& component);

}  // namespace velta::print

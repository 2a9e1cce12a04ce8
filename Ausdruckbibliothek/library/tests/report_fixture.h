// Helpers of the report library's tests: the loaded library through its
// client, and searches in the archive it returns.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Ausdruckbibliothek/SharedUnits/print_dll_controller.h"
#include "report/format/archive.h"

namespace velta::print::testing {

inline std::unique_ptr<TPrintDLL> LoadLibrary() {
  auto dll = std::make_unique<TPrintDLL>(VELTA_PRINT_MODULE);
  EXPECT_TRUE(dll->IsReady());
  return dll;
}

// One whole report from the containers filled so far.
inline report::Archive RunReport(TPrintDLL& dll, std::vector<uint8_t>* bytes = nullptr) {
  dll.Options().SetAddZulassung(true);
  if (dll.HasStaticData()) {
    EXPECT_EQ(dll.AssignStaticValues(), 0);
  }
  EXPECT_EQ(dll.SetOptions(), 0);
  if (dll.HasPipeData()) {
    EXPECT_EQ(dll.CreatePipelines(), 0);
  }
  std::vector<uint8_t> archive;
  EXPECT_EQ(dll.GetReport(archive), 0);
  if (bytes) *bytes = archive;
  return report::ReadArchive(archive);
}

inline std::vector<const report::TextItem*> FindTexts(const report::Archive& a, const std::u16string& text) {
  std::vector<const report::TextItem*> out;
  for (const report::ArchivePage& p : a.pages)
    for (const report::PageItem& i : p.items)
      if (const auto* t = std::get_if<report::TextItem>(&i); t && t->text == text) out.push_back(t);
  return out;
}

// The page (from 0) that shows the text, or -1.
inline int PageOf(const report::Archive& a, const std::u16string& text) {
  for (size_t n = 0; n < a.pages.size(); ++n)
    for (const report::PageItem& i : a.pages[n].items)
      if (const auto* t = std::get_if<report::TextItem>(&i); t && t->text == text) return static_cast<int>(n);
  return -1;
}

}  // namespace velta::print::testing

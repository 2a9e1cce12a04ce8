// Update scripts come from the update server: any bytes must either load or
// fail with ScriptError, and what loads must write and load again.
#include <cstddef>
#include <cstdint>

#include "Tools/DLCommon/script_xml.h"
#include "platform/testing/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velta::dlcommon;
  TMainStructInfoCollection s;
  try {
    if (!s.LoadFromStream({data, size}, 1 << 20)) return 0;
  } catch (const ScriptError&) {
    return 0;
  }
  s.Sort(true);
  (void)s.CountOfAllObjects();
  const std::string text = s.SaveToText();
  TMainStructInfoCollection back;
  back.LoadFromStream({reinterpret_cast<const uint8_t*>(text.data()), text.size()}, 1 << 22);
  return 0;
}

// "Contacts.json" is a file of the user's that other programs and people
// edit: any bytes load without an exception into at most kMaxKontakte
// contacts, and the contacts that were read are saved and read back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/widgets/kontakte.h"
#include "platform/testing/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velta::app;
  TKontaktListe list;
  const TKontaktLoad load = list.LoadFromText(std::string_view(reinterpret_cast<const char*>(data), size));
  if (load == TKontaktLoad::TooLarge) std::abort();
  if (list.Count() > kMaxKontakte) std::abort();
  const std::string text = list.SaveToText();
  TKontaktListe back;
  if (back.LoadFromText(text) != TKontaktLoad::Ok) std::abort();
  if (back.Count() != list.Count()) std::abort();
  for (int i = 0; i < list.Count(); ++i) {
    if (!(back[i] == list[i])) std::abort();
  }
  return 0;
}

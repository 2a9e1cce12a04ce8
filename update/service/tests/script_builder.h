// Small update scripts built in code for the tests.
#pragma once

#include "Tools/DLCommon/script_types.h"
#include "update/service/stream_crc.h"

namespace velta::update::testing {

using dlcommon::TFile;
using dlcommon::TMainStructInfoCollection;
using dlcommon::TMainStructInfoItem;
using dlcommon::TStructInfoCollection;
using dlcommon::TStructInfoItem;

// Adds a root folder and returns its contents, so that calls can be nested. The reference belongs
// to the new entry, which the script holds.
inline TStructInfoCollection& RootDir(TMainStructInfoCollection& s, const char16_t* token,
                                      const char16_t* name = u"Velta") {
  auto* r = static_cast<TMainStructInfoItem*>(s.Add());
  r->SpecialDir = token;
  r->Name = name;
  r->SetIsDirectory(true);
  return r->EnsureDir().Items();
}

// Returns the contents of the new folder, not its entry; a test that needs the entry takes it from
// c by index.
inline TStructInfoCollection& SubDir(TStructInfoCollection& c, const char16_t* name) {
  TStructInfoItem* i = c.Add();
  i->Name = name;
  i->SetIsDirectory(true);
  return i->EnsureDir().Items();
}

// Size and checksum are taken from the unpacked content, so a file on disk with the same content
// counts as unchanged.
inline TStructInfoItem* FileEntry(TStructInfoCollection& c, const char16_t* name, std::string_view content = {},
                                  int32_t mode = 0) {
  TStructInfoItem* i = c.Add();
  i->Name = name;
  i->Attr = 0x20;
  TFile& f = i->EnsureFileInfo();
  f.FreeOSDep();
  f.PName = std::u16string(name) + u".zlf";
  f.Size = static_cast<int32_t>(content.size());
  // A fixed value, since no container is made here. A test with a real one sets its packed size
  // and checksum itself.
  f.PSize = 100;
  f.CRC = static_cast<int32_t>(StreamCRC({reinterpret_cast<const uint8_t*>(content.data()), content.size()}));
  f.CompareMode = mode;
  return i;
}

}  // namespace velta::update::testing

// The messages the program shows a user, caught as its message hooks receive
// them, with the real language library bound in a language of the tests'
// choice (for the tests of what users are told). The including target
// defines VELTA_SPRACHE_MODULE.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "design/services/language_binding.h"
#include "objectstore/settings.h"
#include "platform/testing/temp_dir.h"
#include "platform/text.h"

namespace velta::design::testing {

// A message and its details (empty for a message without).
struct Meldung {
  std::string text, details;
};

// Binds the language library and the message hooks for its life; the store's
// settings come back as they were with it.
class MeldungsFaenger {
 public:
  explicit MeldungsFaenger(int32_t sprache) {
    const std::filesystem::path file = dir_ / "Sprache.so";
    std::filesystem::copy_file(VELTA_SPRACHE_MODULE, file);
    std::filesystem::permissions(file, std::filesystem::perms(0755), std::filesystem::perm_options::replace);
    lib_ = std::make_unique<TSprachBibliothek>(file);
    EXPECT_TRUE(lib_->IsLoaded()) << lib_->LoadError();
    lib_->SetSprache(sprache);
    SetSprachBibliothek(lib_.get());
    // The program's message mode, with a hook for messages with details.
    store::UseMessageMode([this](const std::u16string& m, int, int, int) {
      meldungen.push_back({platform::Utf16ToUtf8(m), {}});
      return 1;
    });
    store::UniSettings().UniDetailedMessageHook = [this](const std::u16string& m, const std::u16string& d, int, int) {
      meldungen.push_back({platform::Utf16ToUtf8(m), platform::Utf16ToUtf8(d)});
      return 1;
    };
  }
  ~MeldungsFaenger() { SetSprachBibliothek(nullptr); }
  MeldungsFaenger(const MeldungsFaenger&) = delete;
  MeldungsFaenger& operator=(const MeldungsFaenger&) = delete;

  TSprachBibliothek& Bibliothek() { return *lib_; }

  std::vector<Meldung> meldungen;

 private:
  store::UniSettingsGuard guard_;
  velta::testing::TempDir dir_;
  std::unique_ptr<TSprachBibliothek> lib_;
};

}  // namespace velta::design::testing

// Sprache.so: every numbered user-interface text in German, English,
// Bulgarian or Danish, chosen by one process-wide language index.
#include <atomic>
#include <cstdint>

#include "language/text_table.h"
#include "platform/velta_abi.h"

namespace {

using velta::language::kDefaultLanguage;
using velta::language::kFirstTextNumber;
using velta::language::kLanguageCount;
using velta::language::kTextCount;
using velta::language::kTextTables;

// The callers use the library from their user-interface thread; the atomic
// only keeps a stray call from another thread well-defined.
std::atomic<int32_t> g_language{kDefaultLanguage};

}  // namespace

// Stores any value; an index outside 0..3 makes every GetText a no-op.
VELTA_EXPORT void SetSprache(int32_t index) { g_language.store(index, std::memory_order_relaxed); }

// Hands the text to the sink once, as a pointer into the constant table that
// stays valid while the library is loaded (the caller copies it at once).
// Calls nothing when the language or the number is out of range.
VELTA_EXPORT void GetText(int32_t id, VeltaTextSink sink, void* sink_ctx) {
  const int32_t language = g_language.load(std::memory_order_relaxed);
  if (language < 0 || language >= kLanguageCount || sink == nullptr) return;
  const int64_t position = static_cast<int64_t>(id) - kFirstTextNumber;
  if (position < 0 || position >= kTextCount) return;
  const auto& table = kTextTables[language];
  const uint32_t begin = table.offsets[position];
  const uint32_t end = table.offsets[position + 1] - 1;  // without the NUL
  try {
    sink(sink_ctx, table.chars + begin, end - begin);
  } catch (...) {
    // No exception crosses the library boundary, not even the caller's own.
  }
}

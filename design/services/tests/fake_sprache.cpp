// A stand-in for the language library in the tests: a few known texts in
// four languages, the rest "<number>/<language>", the same range checks and
// defaults as the real library.
#include <string>

#include "platform/velta_abi.h"

namespace {
int32_t g_language = 1;  // English until set

const char16_t* Known(int32_t id, int32_t lang) {
  struct Entry {
    int32_t id;
    const char16_t* text[4];
  };
  static const Entry entries[] = {
      {20000353, {u"gerissen", u"cracked", u"напукан", u"revnet"}},
      {20000354, {u"ungerissen", u"non-cracked", u"ненапукан", u"urevnet"}},
      {20000622, {u"dicht", u"dense", u"гъста", u"tæt"}},
      {20000623, {u"normal", u"normal", u"нормална", u"normal"}},
  };
  for (const Entry& e : entries)
    if (e.id == id) return e.text[lang];
  return nullptr;
}
}  // namespace

VELTA_EXPORT void SetSprache(int32_t index) { g_language = index; }

VELTA_EXPORT void GetText(int32_t id, VeltaTextSink sink, void* ctx) {
  if (g_language < 0 || g_language > 3 || id < 20000001 || id > 20000743) return;
  if (const char16_t* t = Known(id, g_language)) {
    sink(ctx, t, std::char_traits<char16_t>::length(t));
    return;
  }
  // "<number>/<language>", formatted by hand so that the module exports
  // nothing of the C++ library.
  char16_t text[16];
  size_t n = 0;
  char16_t digits[12];
  size_t d = 0;
  for (int32_t v = id; v > 0; v /= 10) digits[d++] = static_cast<char16_t>(u'0' + v % 10);
  while (d > 0) text[n++] = digits[--d];
  text[n++] = u'/';
  text[n++] = static_cast<char16_t>(u'0' + g_language);
  sink(ctx, text, n);
}

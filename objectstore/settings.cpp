/*
 * Holds the object store's settings accessor and the helpers built around it: messages, limit
 * checks, an access test, conversions and search masks. The flags in the settings decide how a
 * failed check surfaces. CheckIndex either shows a message and returns false or throws, while
 * CheckMinValue and CheckMaxValue always return false and show a message only if asked to.
 * Messages go through ShowUniMessage to an installed hook, or to stderr without one. The mask
 * search at the end splits its pattern at stars and looks for the parts in order.
 */
#include "objectstore/settings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <future>
#include <memory>
#include <utility>

#include "objectstore/universal_object.h"
#include "platform/number_format.h"
#include "platform/text.h"
#include "platform/thread_state.h"

namespace velta::store {

// what() carries the message and details joined as UTF-8, while msg_ and details_ keep the two
// UTF-16 texts apart.
EUniListError::EUniListError(const std::u16string& msg, const std::u16string& details)
    : std::runtime_error(platform::Utf16ToUtf8(details.empty() ? msg : msg + u"\n" + details)),
      msg_(msg),
      details_(details) {}

UniStoreSettings& UniSettings() {
  static platform::ThreadState<UniStoreSettings> settings;
  return settings.Get();
}

// From here on CheckIndex returns false instead of throwing, so callers have to test its result.
// The hook for detailed messages is left as it was.
void UseMessageMode(TUniMessageHook hook) {
  UniStoreSettings& s = UniSettings();
  s.UniErrorsAsMessages = true;
  s.UniIndexErrorsAsMessages = true;
  s.UniValueMessages = true;
  s.UniMessageHook = std::move(hook);
}

// Wraps show so that it runs on the UI thread while the calling thread waits for the answer. The
// hook keeps a reference to ui, which must therefore outlive it; copies of the hook share one show
// object.
TUniMessageHook UiThreadMessageHook(UiThread& ui, TUniMessageHook show) {
  auto shared_show = std::make_shared<TUniMessageHook>(std::move(show));
  return [&ui, shared_show](const std::u16string& msg, int dlg_type, int buttons, int help_ctx) {
    const auto call = [&]() {
      // An exception must not escape into the UI thread's loop or leave the promise unset, which
      // would block the waiting caller; it becomes answer 0.
      try {
        return *shared_show ? (*shared_show)(msg, dlg_type, buttons, help_ctx) : 0;
      } catch (...) {
        return 0;
      }
    };
    // Posting from the UI thread itself and then waiting would block the very thread that has to
    // run the task.
    if (ui.IsCurrent()) return call();
    auto answer = std::make_shared<std::promise<int>>();
    std::future<int> result = answer->get_future();
    // The task refers to this frame's parameters, which stay valid because get() below waits for
    // the value. The promise is shared so that it survives set_value even if this frame returns
    // first.
    ui.Post([call, answer]() { answer->set_value(call()); });
    return result.get();
  };
}

// With the flags off, CheckIndex throws and the value checks reject silently. The message hooks
// stay installed.
UniExceptionModeGuard::UniExceptionModeGuard() {
  UniSettings().UniErrorsAsMessages = false;
  UniSettings().UniIndexErrorsAsMessages = false;
  UniSettings().UniValueMessages = false;
}

std::u16string U16(std::string_view utf8) { return platform::Utf8ToUtf16(utf8); }

std::u16string U16Int(int64_t v) {
  const std::string s = std::to_string(v);
  return std::u16string(s.begin(), s.end());
}

// Replaces each "%s", "%S" or "%d" in turn with the next argument.
std::u16string U16Format(std::u16string_view pattern, std::initializer_list<std::u16string> args) {
  std::u16string out;
  auto it = args.begin();
  for (size_t i = 0; i < pattern.size(); ++i) {
    // The letter after the percent sign is not checked against the argument. Once the arguments
    // run out, placeholders stay as text: "%d of %d" with only "3" gives "3 of %d". Inserted text
    // is not scanned again.
    if (pattern[i] == u'%' && i + 1 < pattern.size() &&
        (pattern[i + 1] == u's' || pattern[i + 1] == u'S' || pattern[i + 1] == u'd') && it != args.end()) {
      out += *it++;
      ++i;
    } else {
      out.push_back(pattern[i]);
    }
  }
  return out;
}

// Lets no exception out: a failing hook counts as answer 0, the same value as when no hook is set.
int ShowUniMessage(const std::u16string& msg, int dlg_type, int buttons, int help_ctx) {
  try {
    const auto& hook = UniSettings().UniMessageHook;
    if (hook) return hook(msg, dlg_type, buttons, help_ctx);
    const char* kind = dlg_type == kDlgError ? "error" : dlg_type == kDlgWarning ? "warning" : "message";
    std::fprintf(stderr, "object store %s: %s\n", kind, platform::Utf16ToUtf8(msg).c_str());
    return 0;
  } catch (...) {
    return 0;
  }
}

// Without a detailed hook, both texts are joined and sent the plain way. If the detailed hook
// throws, the answer is 0 and the plain hook is not tried.
int ShowUniMessage(const std::u16string& msg, const std::u16string& details, int dlg_type, int buttons) {
  if (details.empty()) return ShowUniMessage(msg, dlg_type, buttons, 0);
  try {
    const auto& hook = UniSettings().UniDetailedMessageHook;
    if (hook) return hook(msg, details, dlg_type, buttons);
  } catch (...) {
    return 0;
  }
  return ShowUniMessage(msg.empty() ? details : msg + u"\r\n\r\n" + details, dlg_type, buttons, 0);
}

// max_index is itself allowed: for three entries pass 2, and for an empty list -1, which rejects
// every index.
bool CheckIndex(int64_t index, int64_t max_index) {
  if (index >= 0 && index <= max_index) return true;
  const std::u16string msg =
      U16Format(U16("Der angegebene Index liegt außerhalb der Grenzwerte.  -  Index: %d, Maximal möglicher Wert: %d"),
                {U16Int(index), U16Int(max_index)});
  if (UniSettings().UniIndexErrorsAsMessages) {
    ShowUniMessage(msg, kDlgError, kBtnOk, 0);
    return false;
  }
  throw EUniListIndexError(msg);
}

namespace {
// These kind numbers are not those of GetPropertyKindName, where 1 is pkChar5 rather than a date.
std::u16string ValueText(int kind, double v) {
  switch (kind) {
    case 1: return platform::FormatDate(v);
    case 2: return platform::FormatTime(v);
    case 3: return platform::FormatDateTime(v);
    default: return platform::FormatFixed(v, 3);
  }
}
}  // namespace

// The limit itself is accepted. NaN fails the comparison and is rejected, here and in
// CheckMaxValue.
bool CheckMinValue(int kind, double new_value, double min_value) {
  if (new_value >= min_value) return true;
  if (UniSettings().UniValueMessages) {
    ShowUniMessage(U16Format(U16("Der neue Wert (%S) ist kleiner als der minimal erforderliche Wert von %S. "
                                 "Der Wert wird nicht übernommen."),
                             {ValueText(kind, new_value), ValueText(kind, min_value)}),
                   kDlgWarning, kBtnOk, 0);
  }
  return false;
}

bool CheckMaxValue(int kind, double new_value, double max_value) {
  if (new_value <= max_value) return true;
  if (UniSettings().UniValueMessages) {
    ShowUniMessage(U16Format(U16("Der neue Wert (%S) ist größer als der maximal zulässige Wert von %S. "
                                 "Der Wert wird nicht übernommen."),
                             {ValueText(kind, new_value), ValueText(kind, max_value)}),
                   kDlgWarning, kBtnOk, 0);
  }
  return false;
}

std::u16string GetPropertyKindName(int kind) {
  static const char16_t* const kNames[32] = {
      u"pkText",      u"pkChar5",    u"pkChar10",      u"pkChar20",    u"pkChar35",   u"pkChar50",  u"pkChar75",
      u"pkChar100",   u"pkDate",     u"pkTime",        u"pkByte",      u"pkSmallInt", u"pkLongInt", u"pkSingle",
      u"pkDouble",    u"pkMoney",    u"pkBoolean",     u"pkLink",      u"pkImage",    u"pkTable",   u"pkChoose",
      u"pkStream",    u"pkError",    u"pkGraphicLink", u"pkQUEXUser",  u"pkMultiBit", u"",          u"pkDateTime",
      u"pkCondition", u"pkCardinal", u"pkMultiList",   u"pkWideString"};
  // The mask drops bit 7 and keeps the index non-negative, so 0x88 gives entry 8, pkDate. Entry 26
  // is an empty placeholder that keeps later names at their numbers.
  const int k = kind & 0x7F;
  return k < 32 ? kNames[k] : u"";
}

// Kinds 1 to 7 match the pkChar names above. Bit 7 is not masked here, so 0x81 gives 0 where 1
// gives 5.
int GetCharNLength(int kind) {
  switch (kind) {
    case 1: return 5;
    case 2: return 10;
    case 3: return 20;
    case 4: return 35;
    case 5: return 50;
    case 6: return 75;
    case 7: return 100;
    default: return 0;
  }
}

// Two conditions must hold: the access is within the current limit, from which akExecute is
// exempt, and the bit numbered by its enum value is set in security_value.
bool CheckAccess(TAccessKind access, int32_t security_value) {
  if (access != akExecute && access > UniSettings().UniAccessLimit) return false;
  return IsBitSet_Integer(security_value, static_cast<int>(access));
}

std::u16string BoolToJaNein(bool value) { return value ? u"Ja" : u"Nein"; }
std::u16string BoolToStr01(bool value) { return value ? u"1" : u"0"; }

// The comparison is exact, so "true" in lower case is not accepted. It reads back what
// BoolToJaNein and BoolToStr01 produce.
bool TextIsTrue(std::u16string_view t) {
  return t == u"True" || t == u"Wahr" || t == u"Ja" || t == u"Yes" || t == u"1";
}

bool IsBitSet_Byte(uint8_t value, int bit) {
  // The bit number wraps at 32, so 33 means bit 1; numbers 8 to 31 lie outside the byte and read
  // as unset.
  const unsigned b = static_cast<unsigned>(bit) & 31u;
  return b < 8 && ((value >> b) & 1u) != 0;
}
void SetBit_Byte(uint8_t& value, int bit, bool on) {
  const unsigned b = static_cast<unsigned>(bit) & 31u;
  if (b >= 8) return;
  if (on)
    value = static_cast<uint8_t>(value | (1u << b));
  else
    value = static_cast<uint8_t>(value & ~(1u << b));
}
bool IsBitSet_Integer(int32_t value, int bit) {
  const unsigned b = static_cast<unsigned>(bit) & 31u;
  return ((static_cast<uint32_t>(value) >> b) & 1u) != 0;
}
void SetBit_Integer(int32_t& value, int bit, bool on) {
  const unsigned b = static_cast<unsigned>(bit) & 31u;
  // Working unsigned lets bit 31, the sign bit, be changed like the others.
  uint32_t v = static_cast<uint32_t>(value);
  v = on ? (v | (1u << b)) : (v & ~(1u << b));
  value = static_cast<int32_t>(v);
}

// Cuts off the milliseconds rather than rounding to the nearest second, and keeps only the time of
// day.
void RoundTimeToSeconds(double& value) {
  int h, m, s, ms;
  platform::DecodeTime(value, h, m, s, ms);
  value = platform::EncodeTime(h, m, s, 0);
}
void RoundDateTimeToSeconds(double& value) {
  int h, m, s, ms;
  platform::DecodeTime(value, h, m, s, ms);
  // The time part of a negative value counts away from zero: -1.25 is rebuilt as -1 - 0.25, where
  // adding would give -0.75.
  value = std::trunc(value) + (value < 0 ? -1.0 : 1.0) * platform::EncodeTime(h, m, s, 0);
}

// The tolerance is absolute. Above 8, neighbouring doubles lie further apart than 1e-15, so there
// only identical values compare equal.
int CompareFloat(double a, double b) {
  if (std::fabs(a - b) < 1e-15) return 0;
  return a > b ? 1 : -1;
}

// Tests the range only; a fraction such as 3.7 passes.
bool IsByteValue(double v) { return v >= 0 && v <= 255; }
bool IsSmallIntValue(double v) { return v >= -32768 && v <= 32767; }
bool IsSingleRange(double v) { return v >= -3.3e38 && v <= 3.4e38; }
bool IsMoneyRange(double v) { return v >= -922337203685477.5807 && v <= 922337203685477.5807; }

bool FileIsReadOnly(const std::string& file_name) {
  struct stat st {};
  if (::stat(file_name.c_str(), &st) != 0) return false;
  // access() can succeed for root despite missing write bits, so a file with no write bit at all
  // is also reported as read-only. A file that stat cannot reach counts as not read-only.
  return ::access(file_name.c_str(), W_OK) != 0 || (st.st_mode & 0222) == 0;
}

namespace {

char16_t LowerChar(char16_t c) {
  if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 32);
  // Latin-1 capitals sit 32 below their small letters, for example 0xC4 and 0xE4. 0xD7 is the
  // multiplication sign and has no small form.
  if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)) return static_cast<char16_t>(c + 32);
  return c;
}

// Does no bounds check: the caller ensures that pos plus the part's length fits in text. A
// question mark matches any one code unit.
bool PartAt(std::u16string_view text, std::u16string_view part, size_t pos) {
  for (size_t i = 0; i < part.size(); ++i) {
    if (part[i] != u'?' && part[i] != text[pos + i]) return false;
  }
  return true;
}

// Returns the match position or -1. Anchored tests only start; otherwise the first match at or
// after start wins.
int64_t FindMaskPart(std::u16string_view text, std::u16string_view part, bool exact_length, bool anchored,
                     int64_t start) {
  if (text.size() < part.size()) return -1;
  if (exact_length && text.size() != part.size()) return -1;
  if (start < 0) return -1;
  if (anchored) {
    if (static_cast<size_t>(start) + part.size() > text.size()) return -1;
    return PartAt(text, part, static_cast<size_t>(start)) ? start : -1;
  }
  // The size check at the top keeps this unsigned subtraction from wrapping.
  const int64_t last = static_cast<int64_t>(text.size() - part.size());
  for (int64_t p = start; p <= last; ++p) {
    if (PartAt(text, part, static_cast<size_t>(p))) return p;
  }
  return -1;
}

}  // namespace

bool MatchesSearchMask(int32_t options, std::u16string_view text_in, std::u16string_view mask) {
  if (mask == u"*" || mask == u"*.*") return true;
  const bool case_sensitive = IsBitSet_Integer(options, 1);
  const bool whole = IsBitSet_Integer(options, 2);
  const bool wildcard = IsBitSet_Integer(options, 3);
  std::u16string text(text_in);
  // Only the text is lowered, so a search that ignores case needs a mask already in lower case.
  if (!case_sensitive) {
    for (auto& c : text) c = LowerChar(c);
  }
  std::u16string_view p1 = mask, p2, p3;
  const bool has_star = wildcard && mask.find(u'*') != std::u16string_view::npos;
  // Only the first two stars split the mask; "a*b*c*d" gives "a", "b" and "c*d", whose star is
  // compared literally.
  if (has_star) {
    const size_t s1 = mask.find(u'*');
    p1 = mask.substr(0, s1);
    std::u16string_view rest = mask.substr(s1 + 1);
    const size_t s2 = rest.find(u'*');
    if (s2 == std::u16string_view::npos) {
      p2 = rest;
    } else {
      p2 = rest.substr(0, s2);
      p3 = rest.substr(s2 + 1);
    }
  }
  if (whole && !has_star) return FindMaskPart(text, p1, true, true, 0) >= 0;
  if (whole) {
    // The first part at position 0, the last non-empty part at the end.
    int64_t pos = FindMaskPart(text, p1, false, true, 0);
    if (pos < 0) return false;
    int64_t next = pos + static_cast<int64_t>(p1.size());
    for (std::u16string_view part : {p2, p3}) {
      if (part.empty()) continue;
      // The extra 1 makes a star before a part cover at least one character: "a*b" finds "b" in
      // "axb" from position 2, but fails on "ab".
      const int64_t found = FindMaskPart(text, part, false, false, next + 1);
      if (found < 0) return false;
      next = found + static_cast<int64_t>(part.size());
    }
    // After a trailing star the rest of the text is free, and may be empty: "a*" accepts "a".
    const bool trailing_star = !mask.empty() && mask.back() == u'*';
    return trailing_star || next == static_cast<int64_t>(text.size());
  }
  int64_t pos = 0;
  int64_t last = 0;
  if (!p1.empty()) {
    pos = FindMaskPart(text, p1, false, false, 0);
    if (pos < 0) return false;
  }
  last = pos;
  int64_t prev_len = static_cast<int64_t>(p1.size());
  for (std::u16string_view part : {p2, p3}) {
    if (part.empty()) continue;
    // Same gap rule, but the first part may start anywhere: "ab*c" in "xabyc" matches at 1, then
    // searches from 1 + 2 + 1 = 4.
    const int64_t found = FindMaskPart(text, part, false, false, last + prev_len + 1);
    if (found < 0) return false;
    last = found;
    prev_len = static_cast<int64_t>(part.size());
  }
  return last >= 0;
}

// The object's status integer serves as the options, so its bits 1 to 3 choose case, whole-text
// and wildcard matching.
bool MatchesSearchName(const TUniversalObject& so, std::u16string_view text, std::u16string_view mask) {
  return MatchesSearchMask(so.ObjectStatus_AsInteger(), text, mask);
}

}  // namespace velta::store

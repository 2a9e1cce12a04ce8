/*
 * Keeps the contact book in memory and moves it to and from a JSON text. Loading decodes the bytes
 * to UTF-16, and the parser hands over one array element at a time, each object becoming a contact
 * as it arrives. Saving writes UTF-8 with a byte-order mark, by which the decoder recognises the
 * encoding on the next load. Field and kKontaktKeys are read with the same index in both
 * directions, so their order must agree. Two helpers convert text between CR LF line ends and
 * plain line feeds.
 */
#include "app/widgets/kontakte.h"

#include <algorithm>
#include <optional>

#include "design/services/shared_folders.h"
#include "platform/files.h"
#include "platform/text.h"

namespace velta::app {

namespace {

std::u16string Trim(std::u16string_view s) {
  auto blank = [](char16_t c) { return c <= u' '; };
  size_t b = 0, e = s.size();
  while (b < e && blank(s[b])) ++b;
  while (e > b && blank(s[e - 1])) --e;
  return std::u16string(s.substr(b, e - b));
}

// ---- lenient JSON ------------------------------------------------------------------------

// An object's member is a struct of its own: a std::pair of the value type
// would need the value type complete inside its own definition, which
// libstdc++ checks under clang.
struct Member;
struct Value {
  // Number and Bool keep their text too, so a field can take it over without asking for the kind;
  // Null, Array and Object leave it empty.
  enum Kind { Null, Text, Number, Bool, Array, Object } kind = Null;
  std::u16string text;  // string, number text, "true"/"false"
  std::vector<Value> items;
  std::vector<Member> members;
};
struct Member {
  std::u16string key;
  Value value;
};

class Parser {
 public:
  // Holds only a view, so the text must outlive the parser.
  explicit Parser(std::u16string_view s) : s_(s) {}

  // The document as a top-level array, one element at a time: each element
  // goes to take() as soon as it is read, so that no tree of the whole file is
  // built. take() answers whether it wants more; when it does not and further
  // elements follow, they are left unread (Stopped).
  enum class ArrayResult { NotAnArray, Bad, Whole, Stopped };
  template <typename Take>
  ArrayResult Elements(Take take) {
    Skip();
    if (pos_ >= s_.size() || s_[pos_] != u'[') {
      // Any other value is read whole only to tell bad text from no array.
      auto v = Parse(0);
      Skip();
      return v && pos_ == s_.size() ? ArrayResult::NotAnArray : ArrayResult::Bad;
    }
    ++pos_;
    if (!Eat(u']')) {
      for (;;) {
        // The outer array counts as depth 0, its elements as 1. After a comma an element must
        // follow, so "[1,]" ends here as Bad.
        auto item = Parse(1);
        if (!item) return ArrayResult::Bad;
        const bool more = take(std::move(*item));
        if (Eat(u',')) {
          // Having enough matters only if a comma follows: a list that ends exactly at the limit
          // still counts as Whole. What comes after the comma is not checked for errors.
          if (!more) return ArrayResult::Stopped;
          continue;
        }
        if (Eat(u']')) break;
        return ArrayResult::Bad;
      }
    }
    Skip();
    return pos_ == s_.size() ? ArrayResult::Whole : ArrayResult::Bad;
  }

 private:
  static constexpr int kMaxDepth = 64;

  void Skip() {
    while (pos_ < s_.size() && (s_[pos_] == u' ' || s_[pos_] == u'\t' || s_[pos_] == u'\r' || s_[pos_] == u'\n'))
      ++pos_;
  }
  bool Eat(char16_t c) {
    Skip();
    if (pos_ < s_.size() && s_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  // Needs pos_ within the text, which Parse checks before. Only the word itself is compared: in
  // "truex" the x is left over and fails where a comma or bracket is expected.
  bool Word(std::u16string_view w) {
    if (s_.substr(pos_, w.size()) != w) return false;
    pos_ += w.size();
    return true;
  }

  std::optional<Value> Parse(int depth) {
    // Parse calls itself for nested arrays and objects, and the limit keeps deep nesting from
    // using up the stack. A value at depth 64 is still read; one at 65 fails the whole text.
    if (depth > kMaxDepth) return std::nullopt;
    Skip();
    if (pos_ >= s_.size()) return std::nullopt;
    const char16_t c = s_[pos_];
    Value v;
    if (c == u'"') {
      auto t = String();
      if (!t) return std::nullopt;
      v.kind = Value::Text;
      v.text = std::move(*t);
      return v;
    }
    if (c == u'[') {
      ++pos_;
      v.kind = Value::Array;
      if (Eat(u']')) return v;
      for (;;) {
        auto item = Parse(depth + 1);
        if (!item) return std::nullopt;
        v.items.push_back(std::move(*item));
        if (Eat(u',')) continue;
        if (Eat(u']')) return v;
        return std::nullopt;
      }
    }
    if (c == u'{') {
      ++pos_;
      v.kind = Value::Object;
      if (Eat(u'}')) return v;
      for (;;) {
        Skip();
        if (pos_ >= s_.size() || s_[pos_] != u'"') return std::nullopt;
        auto key = String();
        if (!key || !Eat(u':')) return std::nullopt;
        auto item = Parse(depth + 1);
        if (!item) return std::nullopt;
        v.members.push_back(Member{std::move(*key), std::move(*item)});
        if (Eat(u',')) continue;
        if (Eat(u'}')) return v;
        return std::nullopt;
      }
    }
    if (Word(u"true")) {
      v.kind = Value::Bool;
      v.text = u"true";
      return v;
    }
    if (Word(u"false")) {
      v.kind = Value::Bool;
      v.text = u"false";
      return v;
    }
    if (Word(u"null")) return v;
    if (c == u'-' || (c >= u'0' && c <= u'9')) {
      const size_t start = pos_;
      // Takes the run of number characters without checking its form, so an unquoted 030-12 is
      // kept as exactly that text, leading zero included.
      while (pos_ < s_.size() && (std::u16string_view(u"+-.eE").find(s_[pos_]) != std::u16string_view::npos ||
                                  (s_[pos_] >= u'0' && s_[pos_] <= u'9')))
        ++pos_;
      v.kind = Value::Number;
      v.text = std::u16string(s_.substr(start, pos_ - start));
      return v;
    }
    return std::nullopt;
  }

  static int Hex(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
  }

  // A string at the opening quote; raw control characters, line breaks
  // included, stand as they are.
  std::optional<std::u16string> String() {
    ++pos_;
    std::u16string out;
    while (pos_ < s_.size()) {
      const char16_t c = s_[pos_++];
      if (c == u'"') return out;
      if (c != u'\\') {
        out.push_back(c);
        continue;
      }
      if (pos_ >= s_.size()) return std::nullopt;
      const char16_t e = s_[pos_++];
      switch (e) {
        case u'"': out.push_back(u'"'); break;
        case u'\\': out.push_back(u'\\'); break;
        case u'/': out.push_back(u'/'); break;
        case u'b': out.push_back(u'\b'); break;
        case u'f': out.push_back(u'\f'); break;
        case u'n': out.push_back(u'\n'); break;
        case u'r': out.push_back(u'\r'); break;
        case u't': out.push_back(u'\t'); break;
        case u'u': {
          if (s_.size() - pos_ < 4) return std::nullopt;
          int code = 0;
          for (int i = 0; i < 4; ++i) {
            const int h = Hex(s_[pos_ + static_cast<size_t>(i)]);
            if (h < 0) return std::nullopt;
            code = code * 16 + h;
          }
          pos_ += 4;
          // Each escape gives one UTF-16 unit. The halves of a surrogate pair come as two escapes
          // and end up side by side in out.
          out.push_back(static_cast<char16_t>(code));
          break;
        }
        default: return std::nullopt;
      }
    }
    return std::nullopt;  // no closing quote
  }

  std::u16string_view s_;
  size_t pos_ = 0;
};

// The file's text by its byte-order mark; without one, code page 1252.
std::u16string DecodeText(std::string_view bytes) {
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") return platform::Utf8ToUtf16(bytes.substr(3));
  if (bytes.size() >= 2 && (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF")) {
    const bool little = bytes[0] == '\xFF';
    std::u16string out;
    // Bytes are taken in pairs, and a single one left at the end is dropped. FF FE 41 00 and FE FF
    // 00 41 both give U+0041.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
      const auto lo = static_cast<unsigned char>(bytes[little ? i : i + 1]);
      const auto hi = static_cast<unsigned char>(bytes[little ? i + 1 : i]);
      out.push_back(static_cast<char16_t>(lo | (hi << 8)));
    }
    return out;
  }
  return platform::Cp1252ToUtf16(bytes);
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// A surrogate that is not half of a pair (an escape "\ude0e" read from the
// file, a damaged UTF-16 file) has no UTF-8 form: it is written as the
// escape, so that the text reads back exactly as it was.
void Quote(std::u16string& out, std::u16string_view v) {
  out.push_back(u'"');
  for (size_t i = 0; i < v.size(); ++i) {
    const char16_t c = v[i];
    // A whole pair is copied in one go, so that its low half is not taken for a lone one in the
    // next round.
    if (IsHighSurrogate(c) && i + 1 < v.size() && IsLowSurrogate(v[i + 1])) {
      out.push_back(c);
      out.push_back(v[++i]);
      continue;
    }
    if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
      static constexpr char16_t kHex[] = u"0123456789abcdef";
      out += u"\\u";
      for (int shift = 12; shift >= 0; shift -= 4) out.push_back(kHex[(c >> shift) & 0xF]);
      continue;
    }
    // Control characters go out raw, as String reads them back raw.
    if (c == u'"' || c == u'\\') out.push_back(u'\\');
    out.push_back(c);
  }
  out.push_back(u'"');
}

std::u16string* Field(TKontakt& k, int i) {
  switch (i) {
    case 0: return &k.Firma;
    case 1: return &k.Ansprechpartner;
    case 2: return &k.Adresse;
    case 3: return &k.Telefon;
    case 4: return &k.Fax;
    case 5: return &k.EMail;
    default: return &k.AnzeigeName;
  }
}

}  // namespace

// The current display name comes first, then those built from the other two fields. Empty and
// repeated ones are left out: Firma "A" and Ansprechpartner "B" without an AnzeigeName give "A",
// "B", "A (B)" and "B (A)".
std::vector<std::u16string> TKontakt::GetPossibleAnzeigeNamen() const {
  std::vector<std::u16string> names;
  auto add = [&](std::u16string_view s) {
    std::u16string t = Trim(s);
    if (t.empty() || std::find(names.begin(), names.end(), t) != names.end()) return;
    names.push_back(std::move(t));
  };
  add(AnzeigeName);
  add(Firma);
  add(Ansprechpartner);
  if (!Firma.empty() && !Ansprechpartner.empty()) {
    add(Firma + u" (" + Ansprechpartner + u")");
    add(Ansprechpartner + u" (" + Firma + u")");
  }
  return names;
}

// The list owns the contact. The returned pointer stays good while others are added, since only
// the owning pointers move, and ends when the contact is removed.
TKontakt* TKontaktListe::Add(std::unique_ptr<TKontakt> k) {
  items_.push_back(std::move(k));
  return items_.back().get();
}

// Destroys the contact when it is found, so k must not be used after a true result.
bool TKontaktListe::Remove(const TKontakt* k) {
  const int i = IndexOf(k);
  if (i < 0) return false;
  items_.erase(items_.begin() + i);
  return true;
}

// Compares addresses, not contents: two contacts with equal fields remain distinct.
int TKontaktListe::IndexOf(const TKontakt* k) const {
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i].get() == k) return static_cast<int>(i);
  return -1;
}

TKontaktLoad TKontaktListe::LoadFromText(std::string_view bytes) {
  Clear();
  const std::u16string text = DecodeText(bytes);
  std::u16string keys[7];
  for (int i = 0; i < 7; ++i) keys[i] = platform::Utf8ToUtf16(kKontaktKeys[i]);
  const auto result = Parser(text).Elements([&](Value&& e) {
    // Elements that are not objects are skipped and do not count towards the limit; an object
    // without a known key still gives an empty contact.
    if (e.kind == Value::Object) {
      auto k = std::make_unique<TKontakt>();
      for (auto& [key, value] : e.members) {
        // A key that matches none is dropped. For a key given twice the last value stays, and null
        // or a nested value empties the field.
        for (int i = 0; i < 7; ++i) {
          if (platform::EqualsNoCase(key, keys[i])) {
            *Field(*k, i) = std::move(value.text);
            break;
          }
        }
      }
      Add(std::move(k));
    }
    return Count() < kMaxKontakte;
  });
  switch (result) {
    case Parser::ArrayResult::Whole: return TKontaktLoad::Ok;
    case Parser::ArrayResult::Stopped: return TKontaktLoad::Cut;
    // Contacts read before the error are already in the list, hence the second Clear.
    default: Clear(); return TKontaktLoad::Ok;  // no array, or text that does not parse: an empty book
  }
}

TKontaktLoad TKontaktListe::LoadFromFile(const std::filesystem::path& file) {
  Clear();
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return TKontaktLoad::Ok;
  const auto size = std::filesystem::file_size(file, ec);
  // If the size cannot be determined, the file is still tried, with the limit handed to the read
  // as well.
  if (!ec && size > kMaxKontakteFileBytes) return TKontaktLoad::TooLarge;
  try {
    const auto bytes = platform::ReadFileBytes(file, kMaxKontakteFileBytes);
    return LoadFromText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  } catch (const std::exception&) {
    // A read that throws ends like a missing file: an empty list and Ok.
    Clear();
    return TKontaktLoad::Ok;
  }
}

std::string TKontaktListe::SaveToText() const {
  std::u16string out;
  if (items_.empty()) {
    out = u"[]\r\n";
  } else {
    out = u"[\r\n";
    for (size_t n = 0; n < items_.size(); ++n) {
      TKontakt& k = *items_[n];
      out += u"  {\r\n";
      for (int i = 0; i < 7; ++i) {
        out += u"    ";
        Quote(out, platform::Utf8ToUtf16(kKontaktKeys[i]));
        out += u" : ";
        Quote(out, *Field(k, i));
        // No comma after the last member, nor after the last contact below: the parser refuses one
        // before a closing bracket.
        out += i < 6 ? u",\r\n" : u"\r\n";
      }
      out += n + 1 < items_.size() ? u"  },\r\n" : u"  }\r\n";
    }
    out += u"]\r\n";
  }
  return "\xEF\xBB\xBF" + platform::Utf16ToUtf8(out);
}

void TKontaktListe::SaveToFile(const std::filesystem::path& file) const {
  // Comes first because the file is written into this folder; this overload throws when the folder
  // cannot be created.
  std::filesystem::create_directories(file.parent_path());
  platform::WriteFileAtomic(file, SaveToText());
}

std::filesystem::path ContactsFile() { return design::PathFromText(design::GetAppDataSharedDir()) / "Contacts.json"; }

std::u16string ToStoredLines(std::u16string_view text) {
  std::u16string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'\r') {
      out += u"\r\n";
      // CR LF is one line end: skipping the LF keeps it from being written as a second one. Text
      // already in the stored form comes out unchanged.
      if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    } else if (c == u'\n') {
      out += u"\r\n";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::u16string FromStoredLines(std::u16string_view text) {
  std::u16string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\r') {
      out.push_back(u'\n');
      if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    } else {
      // A line feed without a CR before it passes unchanged, so "a\r\nb\nc" becomes "a\nb\nc".
      out.push_back(text[i]);
    }
  }
  return out;
}

}  // namespace velta::app

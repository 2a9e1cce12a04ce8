#include "platform/json_reader.h"

#include <nlohmann/json.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/keyed_hash.h"
#include "platform/text.h"

namespace velta::platform {

namespace {

// The parser's input: UTF-8 JSON text decoded from the bytes as it is read
// (UTF-8, UTF-16 LE or BE, or code page 1252), raw control characters inside
// strings written as \u escapes so that the strict parser takes them. The
// bytes come from memory or from a file read in blocks: the parser sees one
// character after the other, and nothing of the text is held twice. The
// text ends early (and so does not parse) where it goes beyond a bound of
// JsonLimits.
class JsonTextCursor {
 public:
  enum class Encoding { Utf8, Utf16LE, Utf16BE, Cp1252 };

  // UTF-8 text in memory.
  JsonTextCursor(std::string_view utf8, const JsonLimits& limits)
      : FData(reinterpret_cast<const uint8_t*>(utf8.data())),
        FEnd(utf8.size()),
        FEncoding(Encoding::Utf8),
        FLimits(limits) {
    Fill();
  }

  // An open file, read from its start; the encoding from its byte-order
  // mark, code page 1252 without one.
  JsonTextCursor(int fd, const JsonLimits& limits) : FFd(fd), FBuffer(65536), FLimits(limits) {
    FData = FBuffer.data();
    FEncoding = Encoding::Cp1252;
    if (Have(3) && FData[0] == 0xEF && FData[1] == 0xBB && FData[2] == 0xBF) {
      FEncoding = Encoding::Utf8;
      FPos = 3;
    } else if (Have(2) && FData[0] == 0xFF && FData[1] == 0xFE) {
      FEncoding = Encoding::Utf16LE;
      FPos = 2;
    } else if (Have(2) && FData[0] == 0xFE && FData[1] == 0xFF) {
      FEncoding = Encoding::Utf16BE;
      FPos = 2;
    }
    Fill();
  }

  bool AtEnd() const { return FNext == FLength; }
  const char& Current() const { return FOut[FNext]; }
  void Advance() {
    if (++FNext == FLength) Fill();
  }
  // The file was larger than the bound, or could not be read (errno).
  bool TooLarge() const { return FTooLarge; }
  int ReadError() const { return FReadError; }

  // An input iterator over the text for the parser; the default one is the
  // end.
  class Iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;
    Iterator() = default;
    explicit Iterator(JsonTextCursor* cursor) : FCursor(cursor) {}
    reference operator*() const { return FCursor->Current(); }
    Iterator& operator++() {
      FCursor->Advance();
      return *this;
    }
    bool operator==(const Iterator& other) const { return Ended() == other.Ended(); }

   private:
    bool Ended() const { return FCursor == nullptr || FCursor->AtEnd(); }
    JsonTextCursor* FCursor = nullptr;
  };

 private:
  // Whether n bytes lie ready at FPos; reads the file's next block when not.
  bool Have(size_t n) {
    if (FEnd - FPos >= n) return true;
    if (FFd < 0 || FEof) return false;
    std::copy(FBuffer.begin() + static_cast<std::ptrdiff_t>(FPos), FBuffer.begin() + static_cast<std::ptrdiff_t>(FEnd),
              FBuffer.begin());
    FEnd -= FPos;
    FPos = 0;
    while (FEnd < n && !FEof) {
      const ssize_t got = ::read(FFd, FBuffer.data() + FEnd, FBuffer.size() - FEnd);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        if (got < 0) FReadError = errno;
        FEof = true;
        break;
      }
      FEnd += static_cast<size_t>(got);
      FRead += static_cast<uint64_t>(got);
      if (FRead > FLimits.max_size) {
        // The file grew beyond its bound while it was read.
        FTooLarge = true;
        FEof = true;
        FEnd = FPos;
      }
    }
    return FEnd - FPos >= n;
  }

  // The next code point of the input; false at its end.
  bool Decode(char32_t& c) {
    switch (FEncoding) {
      case Encoding::Utf8:
      case Encoding::Cp1252:
        if (!Have(1)) return false;
        c = FEncoding == Encoding::Utf8 ? FData[FPos] : Cp1252ToChar(FData[FPos]);
        ++FPos;
        return true;
      case Encoding::Utf16LE:
      case Encoding::Utf16BE: {
        // An odd last byte is ignored; a surrogate without its partner reads
        // as the replacement character.
        auto unit = [&]() -> char16_t {
          return FEncoding == Encoding::Utf16LE ? static_cast<char16_t>(FData[FPos] | (FData[FPos + 1] << 8))
                                                : static_cast<char16_t>((FData[FPos] << 8) | FData[FPos + 1]);
        };
        if (!Have(2)) return false;
        c = unit();
        FPos += 2;
        if (c >= 0xD800 && c <= 0xDBFF) {
          const char16_t low = Have(2) ? unit() : 0;
          if (low >= 0xDC00 && low <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            FPos += 2;
          } else {
            c = 0xFFFD;
          }
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
          c = 0xFFFD;
        }
        return true;
      }
    }
    return false;
  }

  // Puts the next character's bytes into FOut.
  void Fill() {
    FNext = FLength = 0;
    char32_t c = 0;
    if (FOverLimit || !Decode(c)) return;
    if (FEncoding == Encoding::Utf8 || c < 0x80) {
      FOut[FLength++] = static_cast<char>(c);
    } else if (c < 0x800) {
      FOut[FLength++] = static_cast<char>(0xC0 | (c >> 6));
      FOut[FLength++] = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      FOut[FLength++] = static_cast<char>(0xE0 | (c >> 12));
      FOut[FLength++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      FOut[FLength++] = static_cast<char>(0x80 | (c & 0x3F));
    } else {
      FOut[FLength++] = static_cast<char>(0xF0 | (c >> 18));
      FOut[FLength++] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      FOut[FLength++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      FOut[FLength++] = static_cast<char>(0x80 | (c & 0x3F));
    }
    const JsonStringTracker::Place place = FStrings.Step(c);
    if (place == JsonStringTracker::Place::RawControl) {
      FLength = 0;
      for (const char e : JsonStringTracker::RawControlEscape(c)) FOut[FLength++] = e;
    }
    if (place == JsonStringTracker::Place::InString || place == JsonStringTracker::Place::RawControl) {
      FString += FLength;
      if (FString > FLimits.max_string) Stop();
    } else if (place == JsonStringTracker::Place::OpensString) {
      FString = 0;
    } else if (c == ',' || c == '[' || c == '{') {
      // Every element of an array and member of an object follows its
      // opening bracket or a comma.
      if (++FValues > FLimits.max_values) Stop();
    }
  }

  void Stop() {
    FOverLimit = true;
    FNext = FLength = 0;
  }

  const uint8_t* FData = nullptr;
  size_t FPos = 0, FEnd = 0;
  int FFd = -1;
  std::vector<uint8_t> FBuffer;
  bool FEof = false, FTooLarge = false;
  int FReadError = 0;
  uint64_t FRead = 0;
  Encoding FEncoding = Encoding::Utf8;
  JsonLimits FLimits;
  char FOut[8] = {};
  uint8_t FNext = 0, FLength = 0;
  JsonStringTracker FStrings;
  bool FOverLimit = false;
  uint64_t FString = 0, FValues = 0;
};

// Builds the ordered value from parser events. The library's own builder
// inserts each member through the ordered map, which walks every member before
// it, so that an object of n members took n*n/2 comparisons; here each open
// object keeps an index of its member names while it is filled, and a repeated
// name replaces the value in its first place, as the library does. The index
// hashes with the process's key (keyed_hash.h): names chosen to share one
// value of the standard string hash would make every insert walk all names
// before it. Nesting deeper than kMaxJsonDepth refuses the text as soon as it
// is seen.
class OrderedJsonBuilder {
 public:
  using Json = nlohmann::ordered_json;
  using Members = Json::object_t::Container;

  bool null() { return Add(Json(nullptr)); }
  bool boolean(bool v) { return Add(Json(v)); }
  bool number_integer(Json::number_integer_t v) { return Add(Json(v)); }
  bool number_unsigned(Json::number_unsigned_t v) { return Add(Json(v)); }
  bool number_float(Json::number_float_t v, const std::string&) { return Add(Json(v)); }
  bool string(std::string& v) { return Add(Json(std::move(v))); }
  bool binary(Json::binary_t&) { return Fail(); }
  bool start_object(std::size_t) { return Open(Json::object()); }
  bool key(std::string& k) {
    FStack.back().key = std::move(k);
    return true;
  }
  bool end_object() { return Close(); }
  bool start_array(std::size_t) { return Open(Json::array()); }
  bool end_array() { return Close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return Fail(); }

  bool Failed() const { return FFailed || !FStack.empty(); }
  Json Result() && { return std::move(FRoot); }

 private:
  struct Frame {
    Json* value;
    std::string key;                 // name of the member being read (objects)
    KeyedStringMap<size_t> members;  // member name -> place (objects)
  };

  bool Fail() {
    FFailed = true;
    return false;
  }

  // Puts v where the parser stands and returns where it now lives.
  Json* Place(Json&& v) {
    if (FStack.empty()) {
      FRoot = std::move(v);
      return &FRoot;
    }
    Frame& top = FStack.back();
    if (top.value->is_array()) {
      top.value->get_ref<Json::array_t&>().push_back(std::move(v));
      return &top.value->get_ref<Json::array_t&>().back();
    }
    Members& members = top.value->get_ref<Json::object_t&>();
    const auto [it, fresh] = top.members.try_emplace(top.key, members.size());
    if (!fresh) {
      members[it->second].second = std::move(v);
      return &members[it->second].second;
    }
    members.emplace_back(std::move(top.key), std::move(v));
    return &members.back().second;
  }

  bool Add(Json&& v) {
    Place(std::move(v));
    return true;
  }

  bool Open(Json&& container) {
    if (FStack.size() >= kMaxJsonDepth) return Fail();
    // The containers below the top are not written to until the top is
    // closed, so the pointers on the stack stay valid.
    FStack.push_back(Frame{Place(std::move(container)), {}, {}});
    return true;
  }

  bool Close() {
    FStack.pop_back();
    return true;
  }

  Json FRoot;
  std::vector<Frame> FStack;
  bool FFailed = false;
};

}  // namespace

namespace {

std::optional<nlohmann::ordered_json> Parse(JsonTextCursor& text) {
  OrderedJsonBuilder builder;
  if (!nlohmann::ordered_json::sax_parse(JsonTextCursor::Iterator(&text), JsonTextCursor::Iterator(), &builder) ||
      builder.Failed()) {
    return std::nullopt;
  }
  return std::move(builder).Result();
}

}  // namespace

std::optional<nlohmann::ordered_json> ParseJsonText(std::string_view utf8) {
  JsonTextCursor text(utf8, JsonLimits{});
  return Parse(text);
}

std::optional<nlohmann::ordered_json> LoadJsonFromFile(const std::filesystem::path& file, uint64_t max_size) {
  JsonLimits limits;
  limits.max_size = max_size;
  return LoadJsonFromFile(file, limits);
}

std::optional<nlohmann::ordered_json> LoadJsonFromFile(const std::filesystem::path& file, const JsonLimits& limits) {
  struct stat st {};
  const int fd = OpenRegularFile(file, 0, &st);
  struct Close {
    int fd;
    ~Close() { ::close(fd); }
  } close{fd};
  if (static_cast<uint64_t>(st.st_size) > limits.max_size) {
    throw FileError("\"" + file.string() + "\" is too large (" + std::to_string(st.st_size) + " bytes)");
  }
  // The text is parsed as it is read, block by block.
  JsonTextCursor text(fd, limits);
  std::optional<nlohmann::ordered_json> value = Parse(text);
  if (text.ReadError() != 0) {
    throw FileError("Cannot read \"" + file.string() + "\": " + std::strerror(text.ReadError()), text.ReadError());
  }
  if (text.TooLarge()) throw FileError("\"" + file.string() + "\" is too large");
  return value;
}

}  // namespace velta::platform

/*
 * Turns an update script into XML text and back. Loading runs from LoadFromFile through
 * LoadFromStream, which checks the raw bytes, has pugixml parse them and lets ReadCollection and
 * ReadItem call each other down the folder tree. The Set helpers convert each value and one
 * ItemBudget is shared by the whole load. The result is built in a separate script and swapped in
 * at the end, so an exception leaves the old one as it was. Saving cleans the script first, then
 * walks the same tree through XmlWriter, whose tags and number forms must stay in step with the
 * readers.
 */
#include "Tools/DLCommon/script_xml.h"

#include <pugixml.hpp>

#include <cstring>
#include <limits>

#include "platform/files.h"
#include "platform/text.h"

namespace velta::dlcommon {

namespace fs = std::filesystem;

namespace {

// ---- values ----

bool NameIs(const pugi::xml_node& el, const char* name) { return ::strcasecmp(el.name(), name) == 0; }

// The element's text; false when it holds anything but one text node (the
// property is then skipped). No child at all is the empty text.
bool ValueText(const pugi::xml_node& el, std::u16string& out) {
  const pugi::xml_node first = el.first_child();
  if (!first) {
    out.clear();
    return true;
  }
  // A nested element or mixed content is not an error: the setters then leave the field at the
  // value it had.
  if (first.next_sibling()) return false;
  if (first.type() != pugi::node_pcdata && first.type() != pugi::node_cdata) return false;
  out = platform::Utf8ToUtf16(first.value());
  return true;
}

// The parse functions know only the text, so the setters catch their error and throw this one,
// which also names the element.
[[noreturn]] void ConversionError(const pugi::xml_node& el, std::u16string_view text, const char* what) {
  throw ScriptError(std::string("\"") + platform::Utf16ToUtf8(text) + "\" is not " + what + " (element " + el.name() +
                    ")");
}

// An empty element reaches ParseScriptInteger as empty text and ends the load, while one with
// nested content is skipped. A number out of range is also reported as not an integer.
void SetInt(const pugi::xml_node& el, int32_t& v) {
  std::u16string t;
  if (!ValueText(el, t)) return;
  try {
    v = ParseScriptInteger(t);
  } catch (const ScriptError&) {
    ConversionError(el, t, "an integer");
  }
}

// Goes through the signed form because that is how XmlWriter::UInt stores it: 4294967295 is in the
// file as -1 and comes back with the same bits. Starting from the current value keeps v unchanged
// when SetInt skips the element.
void SetUInt(const pugi::xml_node& el, uint32_t& v) {
  int32_t i = static_cast<int32_t>(v);
  SetInt(el, i);
  v = static_cast<uint32_t>(i);
}

void SetBool(const pugi::xml_node& el, bool& v) {
  std::u16string t;
  if (!ValueText(el, t)) return;
  try {
    v = ParseScriptBoolean(t);
  } catch (const ScriptError&) {
    ConversionError(el, t, "True or False");
  }
}

void SetText(const pugi::xml_node& el, std::u16string& v) {
  std::u16string t;
  if (ValueText(el, t)) v = std::move(t);
}

// Unlike the number and Boolean setters, an unknown identifier does not end the load; the mode
// becomes -1, which compares as different.
void SetCompareMode(const pugi::xml_node& el, int32_t& v) {
  std::u16string t;
  if (ValueText(el, t)) v = CompareModeFromName(t);
}

// ---- reading objects ----

void ReadOSDep(TOSDep& o, const pugi::xml_node& el) {
  for (pugi::xml_node c = el.first_child(); c; c = c.next_sibling()) {
    if (c.type() != pugi::node_element) continue;
    if (NameIs(c, "Win9x"))
      SetBool(c, o.Win9x);
    else if (NameIs(c, "WinNT"))
      SetBool(c, o.WinNT);
    else if (NameIs(c, "Win9xCompareMode"))
      SetInt(c, o.Win9xCompareMode);
    else if (NameIs(c, "WinNTCompareMode"))
      SetInt(c, o.WinNTCompareMode);
    else if (NameIs(c, "Win9xMajorVersion"))
      SetUInt(c, o.Win9xMajorVersion);
    else if (NameIs(c, "Win9xMinorVersion"))
      SetUInt(c, o.Win9xMinorVersion);
    else if (NameIs(c, "Win9xBuildVersion"))
      SetUInt(c, o.Win9xBuildVersion);
    else if (NameIs(c, "WinNTMajorVersion"))
      SetUInt(c, o.WinNTMajorVersion);
    else if (NameIs(c, "WinNTMinorVersion"))
      SetUInt(c, o.WinNTMinorVersion);
    else if (NameIs(c, "WinNTBuildVersion"))
      SetUInt(c, o.WinNTBuildVersion);
  }
}

// Elements are matched by name, so their order is free, unknown ones are ignored and the last of a
// repeated element wins.
void ReadFile(TFile& f, const pugi::xml_node& el) {
  for (pugi::xml_node c = el.first_child(); c; c = c.next_sibling()) {
    if (c.type() != pugi::node_element) continue;
    if (NameIs(c, "BuildNumber"))
      SetInt(c, f.BuildNumber);
    else if (NameIs(c, "CompareMode"))
      SetCompareMode(c, f.CompareMode);
    else if (NameIs(c, "CRC"))
      SetInt(c, f.CRC);
    else if (NameIs(c, "ExcludeAttr"))
      SetInt(c, f.ExcludeAttr);
    else if (NameIs(c, "HoldLocal"))
      SetBool(c, f.HoldLocal);
    else if (NameIs(c, "IsModule"))
      SetBool(c, f.IsModule);
    else if (NameIs(c, "MajorNumber"))
      SetInt(c, f.MajorNumber);
    else if (NameIs(c, "MinorNumber"))
      SetInt(c, f.MinorNumber);
    else if (NameIs(c, "Optional"))
      SetBool(c, f.Optional);
    else if (NameIs(c, "OSDep")) {
      // Fills only an object that already exists; without one the section is skipped.
      if (TOSDep* o = f.OSDep()) ReadOSDep(*o, c);
    } else if (NameIs(c, "Params"))
      SetText(c, f.Params);
    else if (NameIs(c, "PCRC"))
      SetInt(c, f.PCRC);
    else if (NameIs(c, "PName"))
      SetText(c, f.PName);
    else if (NameIs(c, "PSize"))
      SetInt(c, f.PSize);
    else if (NameIs(c, "ReleaseNumber"))
      SetInt(c, f.ReleaseNumber);
    else if (NameIs(c, "Size"))
      SetInt(c, f.Size);
    else if (NameIs(c, "Time"))
      SetInt(c, f.Time);
  }
}

// Only these two fields are stored. ToBuild, Target and ToUpdate keep their defaults after a load.
void ReadInst(TInst& i, const pugi::xml_node& el) {
  for (pugi::xml_node c = el.first_child(); c; c = c.next_sibling()) {
    if (c.type() != pugi::node_element) continue;
    if (NameIs(c, "SourceFile"))
      SetText(c, i.SourceFile);
    else if (NameIs(c, "TargetPath"))
      SetText(c, i.TargetPath);
  }
}

void ReadExecItem(TExecModuleItem& m, const pugi::xml_node& el) {
  for (pugi::xml_node c = el.first_child(); c; c = c.next_sibling()) {
    if (c.type() != pugi::node_element) continue;
    if (NameIs(c, "Order")) {
      SetInt(c, m.Order);
    } else if (NameIs(c, "Name")) {
      SetText(c, m.Name);
    } else if (NameIs(c, "Path")) {
      // Accepts exactly one digit after the prefix, which keeps the index within the ten slots:
      // "Param3" fills Param[3], while "Param10" fails the check for the end of the name and is
      // ignored. The tests run left to right, so no character past the terminator is read.
      SetText(c, m.Path);
    } else if (::strncasecmp(c.name(), "Param", 5) == 0 && c.name()[5] >= '0' && c.name()[5] <= '9' &&
               c.name()[6] == '\0') {
      SetText(c, m.Param[static_cast<size_t>(c.name()[5] - '0')]);
    }
  }
}

// Counts the entries and modules read; too many end the load.
struct ItemBudget {
  // One budget is passed by reference through all levels, so the limit holds for the whole script
  // and not for each folder.
  size_t left = TMainStructInfoCollection::kMaxScriptItems;
  void Take() {
    if (left == 0) {
      throw ScriptError("The script has more than " + std::to_string(TMainStructInfoCollection::kMaxScriptItems) +
                        " entries and modules");
    }
    --left;
  }
};

void ReadExecModule(TExecModule& m, const pugi::xml_node& el, ItemBudget& budget) {
  for (pugi::xml_node c = el.first_child(); c; c = c.next_sibling()) {
    if (c.type() != pugi::node_element || !NameIs(c, "Items")) continue;
    TExecModuleCollection& items = m.Items();
    // A second Items element replaces the modules of the first; the budget they used is not given
    // back.
    items.Clear();
    for (pugi::xml_node i = c.first_child(); i; i = i.next_sibling()) {
      if (i.type() != pugi::node_element) continue;
      if (std::strcmp(i.name(), "EXECMODULE") == 0) {
        // Taken before Add, so that the module over the limit is never created.
        budget.Take();
        ReadExecItem(*items.Add(), i);
      }
    }
  }
}

// Declared ahead because ReadItem and ReadCollection call each other, once for each folder level.
void ReadCollection(TStructInfoCollection& coll, const pugi::xml_node& el, int depth, ItemBudget& budget);

void ReadItem(TStructInfoItem& item, const pugi::xml_node& el, int depth, ItemBudget& budget) {
  for (pugi::xml_node c = el.first_child(); c; c = c.next_sibling()) {
    if (c.type() != pugi::node_element) continue;
    if (NameIs(c, "Attr")) {
      SetInt(c, item.Attr);
    } else if (NameIs(c, "DeleteMe")) {
      SetBool(c, item.DeleteMe);
    } else if (NameIs(c, "Dir")) {
      if (TDir* d = item.Dir()) {
        for (pugi::xml_node i = c.first_child(); i; i = i.next_sibling()) {
          if (i.type() == pugi::node_element && NameIs(i, "Items")) {
            // Only here does the depth grow: the roots are read at 0, the contents of a root at 1,
            // and so on.
            ReadCollection(d->Items(), i, depth + 1, budget);
          }
        }
      }
    } else if (NameIs(c, "ExecModule")) {
      if (TExecModule* m = item.ExecModule()) ReadExecModule(*m, c, budget);
    } else if (NameIs(c, "FileInfo")) {
      if (TFile* f = item.FileInfo()) ReadFile(*f, c);
    } else if (NameIs(c, "Inst")) {
      if (TInst* i = item.Inst()) ReadInst(*i, c);
    } else if (NameIs(c, "Name")) {
      SetText(c, item.Name);
    } else if (NameIs(c, "URL")) {
      SetText(c, item.URL);
    } else if (NameIs(c, "SpecialDir") && item.IsMainItem()) {
      // The cast is valid only because IsMainItem was tested first; ordinary entries have no
      // SpecialDir and ignore the element.
      SetText(c, static_cast<TMainStructInfoItem&>(item).SpecialDir);
    }
  }
}

void ReadCollection(TStructInfoCollection& coll, const pugi::xml_node& el, int depth, ItemBudget& budget) {
  // Bounds the recursion. Depth 128 is still read, 129 ends the load.
  if (depth > TMainStructInfoCollection::kMaxFolderDepth) {
    throw ScriptError("The script nests its folders too deeply");
  }
  coll.Clear();
  const char* item_tag = coll.HoldsMainItems() ? "STRUCTUREITEM" : "STRUCTITEM";
  // The cast relies on the main-items flag being set only by TMainStructInfoCollection; a plain
  // collection built with the flag must not be passed here.
  auto* main = coll.HoldsMainItems() ? static_cast<TMainStructInfoCollection*>(&coll) : nullptr;
  for (pugi::xml_node c = el.first_child(); c; c = c.next_sibling()) {
    if (c.type() != pugi::node_element) continue;
    // Entry tags must match in letter case, unlike property names, and they differ by level: a
    // STRUCTITEM directly below the document element is ignored.
    if (std::strcmp(c.name(), item_tag) == 0) {
      budget.Take();
      // AddItem rather than Add, because ReadItem skips each section whose sub-object is missing.
      // Those that stay empty are freed by the cleaning after the load.
      ReadItem(*coll.AddItem(), c, depth, budget);
    } else if (main != nullptr) {
      if (NameIs(c, "MainURL"))
        SetText(c, main->MainURL);
      else if (NameIs(c, "HoldLocalRegKey"))
        SetInt(c, main->HoldLocalRegKey);
      else if (NameIs(c, "HoldLocalRegPath"))
        SetText(c, main->HoldLocalRegPath);
      else if (NameIs(c, "HoldLocalRegReadValue"))
        SetText(c, main->HoldLocalRegReadValue);
      else if (NameIs(c, "HoldLocalRegWriteValue"))
        SetText(c, main->HoldLocalRegWriteValue);
    }
  }
}

// ---- writing ----

class XmlWriter {
 public:
  // Names are written unescaped, so they must be fixed tags. Each Open needs a Close with the same
  // name, or the nesting and the indentation go wrong.
  void Open(const char* name) {
    Indent();
    out_ += '<';
    out_ += name;
    out_ += ">\r\n";
    ++level_;
  }
  void Close(const char* name) {
    // Lowered before indenting, so that the end tag lines up with its start tag.
    --level_;
    Indent();
    out_ += "</";
    out_ += name;
    out_ += ">\r\n";
  }
  void Empty(const char* name) {
    Indent();
    out_ += '<';
    out_ += name;
    out_ += "/>\r\n";
  }
  // Start tag, value and end tag stay on one line, because a line break or indentation between
  // them would be read back as part of the value. Empty text takes the short form, which ValueText
  // reads as empty text again.
  void Text(const char* name, std::u16string_view text) {
    if (text.empty()) return Empty(name);
    Indent();
    out_ += '<';
    out_ += name;
    out_ += '>';
    out_ += EscapeScriptText(text);
    out_ += "</";
    out_ += name;
    out_ += ">\r\n";
  }
  void Int(const char* name, int32_t v) { Text(name, platform::Utf8ToUtf16(std::to_string(v))); }
  // Values from 0x80000000 up come out negative, since the reader refuses decimals above
  // 2147483647.
  void UInt(const char* name, uint32_t v) { Int(name, static_cast<int32_t>(v)); }
  void Bool(const char* name, bool v) { Text(name, v ? u"True" : u"False"); }
  std::string& out() { return out_; }

 private:
  void Indent() { out_.append(static_cast<size_t>(level_) * 2, ' '); }
  std::string out_;
  int level_ = 0;
};

void WriteOSDep(XmlWriter& w, const TOSDep& o) {
  w.Bool("Win9x", o.Win9x);
  w.UInt("Win9xBuildVersion", o.Win9xBuildVersion);
  w.Int("Win9xCompareMode", o.Win9xCompareMode);
  w.UInt("Win9xMajorVersion", o.Win9xMajorVersion);
  w.UInt("Win9xMinorVersion", o.Win9xMinorVersion);
  w.Bool("WinNT", o.WinNT);
  w.UInt("WinNTBuildVersion", o.WinNTBuildVersion);
  w.Int("WinNTCompareMode", o.WinNTCompareMode);
  w.UInt("WinNTMajorVersion", o.WinNTMajorVersion);
  w.UInt("WinNTMinorVersion", o.WinNTMinorVersion);
}

void WriteFile(XmlWriter& w, const TFile& f) {
  w.Int("BuildNumber", f.BuildNumber);
  const std::u16string_view mode = CompareModeName(f.CompareMode);
  // A mode without an identifier is written as its number, so that the element is not left empty.
  if (mode.empty()) {
    w.Int("CompareMode", f.CompareMode);
  } else {
    w.Text("CompareMode", mode);
  }
  w.Int("CRC", f.CRC);
  w.Int("ExcludeAttr", f.ExcludeAttr);
  w.Bool("HoldLocal", f.HoldLocal);
  w.Bool("IsModule", f.IsModule);
  w.Int("MajorNumber", f.MajorNumber);
  w.Int("MinorNumber", f.MinorNumber);
  w.Bool("Optional", f.Optional);
  if (const TOSDep* o = f.OSDep()) {
    w.Open("OSDep");
    WriteOSDep(w, *o);
    w.Close("OSDep");
  } else {
    w.Empty("OSDep");
  }
  w.Text("Params", f.Params);
  w.Int("PCRC", f.PCRC);
  w.Text("PName", f.PName);
  w.Int("PSize", f.PSize);
  w.Int("ReleaseNumber", f.ReleaseNumber);
  w.Int("Size", f.Size);
  w.Int("Time", f.Time);
}

void WriteCollection(XmlWriter& w, const TStructInfoCollection& coll);

void WriteItem(XmlWriter& w, const TStructInfoItem& item) {
  w.Int("Attr", item.Attr);
  w.Bool("DeleteMe", item.DeleteMe);
  if (const TDir* d = item.Dir()) {
    w.Open("Dir");
    if (d->Items().Count() == 0) {
      w.Empty("Items");
    } else {
      w.Open("Items");
      WriteCollection(w, d->Items());
      w.Close("Items");
    }
    w.Close("Dir");
  } else {
    // A missing sub-object still gets its empty element, so every entry is written with the same
    // set of tags.
    w.Empty("Dir");
  }
  if (const TExecModule* m = item.ExecModule()) {
    w.Open("ExecModule");
    if (m->Items().Count() == 0) {
      w.Empty("Items");
    } else {
      w.Open("Items");
      for (size_t i = 0; i < m->Items().Count(); ++i) {
        const TExecModuleItem& e = *m->Items()[i];
        w.Open("EXECMODULE");
        w.Text("Name", e.Name);
        w.Int("Order", e.Order);
        static const char* kParams[] = {"Param0", "Param1", "Param2", "Param3", "Param4",
                                        "Param5", "Param6", "Param7", "Param8", "Param9"};
        for (size_t p = 0; p < 10; ++p) w.Text(kParams[p], e.Param[p]);
        w.Text("Path", e.Path);
        w.Close("EXECMODULE");
      }
      w.Close("Items");
    }
    w.Close("ExecModule");
  } else {
    w.Empty("ExecModule");
  }
  if (const TFile* f = item.FileInfo()) {
    w.Open("FileInfo");
    WriteFile(w, *f);
    w.Close("FileInfo");
  } else {
    w.Empty("FileInfo");
  }
  if (const TInst* i = item.Inst()) {
    w.Open("Inst");
    w.Text("SourceFile", i->SourceFile);
    w.Text("TargetPath", i->TargetPath);
    w.Close("Inst");
  } else {
    w.Empty("Inst");
  }
  w.Text("Name", item.Name);
  if (item.IsMainItem()) {
    w.Text("SpecialDir", static_cast<const TMainStructInfoItem&>(item).SpecialDir);
  }
  w.Text("URL", item.URL);
}

void WriteCollection(XmlWriter& w, const TStructInfoCollection& coll) {
  const char* tag = coll.HoldsMainItems() ? "STRUCTUREITEM" : "STRUCTITEM";
  for (size_t i = 0; i < coll.Count(); ++i) {
    w.Open(tag);
    WriteItem(w, *coll[i]);
    w.Close(tag);
  }
}

}  // namespace

// Leaves a short list of ASCII characters as they are and writes all others as hexadecimal
// references, so the output is pure ASCII and markup characters such as "<" and "&" cannot break
// the document.
std::string EscapeScriptText(std::u16string_view text) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // Joins a surrogate pair into one character: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200
      // = 0x1F600, written as "&#x1F600;". The extra step of i passes over the second half.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;  // a lone surrogate names no character
    }
    const bool plain = c == 0x20 || c == 0x21 || (c >= 0x2C && c <= 0x3B) || c == 0x3D || (c >= 0x41 && c <= 0x5D) ||
                       c == 0x5F || (c >= 0x61 && c <= 0x7A);
    if (plain) {
      out.push_back(static_cast<char>(c));
      continue;
    }
    char digits[8];
    int n = 0;
    // Digits are produced lowest first and copied out backwards. At least two are written: a line
    // feed gives "A", is padded with "0" and becomes "&#x0A;". The largest character, 0x10FFFF,
    // needs six of the eight places.
    do {
      digits[n++] = hex[c & 15];
      c >>= 4;
    } while (c != 0);
    if (n < 2) digits[n++] = '0';
    out += "&#x";
    while (n > 0) out.push_back(digits[--n]);
    out.push_back(';');
  }
  return out;
}

// Takes leading blanks, a sign, then decimal digits or hexadecimal ones after "$" or "0x".
// Trailing blanks are refused like any other foreign character.
int32_t ParseScriptInteger(std::u16string_view t) {
  size_t i = 0;
  while (i < t.size() && (t[i] == u' ' || t[i] == u'\t')) ++i;
  bool neg = false;
  if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) neg = t[i++] == u'-';
  unsigned base = 10;
  if (i < t.size() && t[i] == u'$') {
    base = 16;
    ++i;
  } else if (i + 1 < t.size() && t[i] == u'0' && (t[i + 1] == u'x' || t[i + 1] == u'X')) {
    base = 16;
    i += 2;
  }
  // Refuses empty text as well as a sign or prefix with no digits after it, such as "-" or "0x".
  if (i >= t.size()) throw ScriptError("not an integer");
  uint64_t v = 0;
  for (; i < t.size(); ++i) {
    const char16_t c = t[i];
    unsigned d;
    if (c >= u'0' && c <= u'9')
      d = c - u'0';
    else if (base == 16 && c >= u'a' && c <= u'f')
      d = c - u'a' + 10;
    else if (base == 16 && c >= u'A' && c <= u'F')
      d = c - u'A' + 10;
    else
      throw ScriptError("not an integer");
    v = v * base + d;
    // Tested after each digit, so v is below 2^32 before the next multiplication and the 64-bit
    // value cannot overflow, however long the text is.
    if (v > 0xFFFFFFFFull) throw ScriptError("integer out of range");
  }
  if (base == 10) {
    // Decimals must fit the signed range: -2147483648 is taken, 2147483648 is not. The negation is
    // done in 64 bits because the magnitude of the lowest value does not fit in 32.
    if (neg ? v > 0x80000000ull : v > 0x7FFFFFFFull) throw ScriptError("integer out of range");
    return neg ? static_cast<int32_t>(-static_cast<int64_t>(v)) : static_cast<int32_t>(v);
  }
  // Hexadecimal digits give the bit pattern, so all 32 bits may be used: "$FFFFFFFF" is -1, though
  // the same number in decimal is refused. The minus sign negates modulo 2^32, which unsigned
  // arithmetic defines.
  const auto bits = static_cast<uint32_t>(v);
  return neg ? static_cast<int32_t>(0u - bits) : static_cast<int32_t>(bits);
}

// Only the two words are taken, in any letter case; surrounding blanks, "1" and "0" are refused.
bool ParseScriptBoolean(std::u16string_view t) {
  if (CompareTextAscii(t, u"True") == 0) return true;
  if (CompareTextAscii(t, u"False") == 0) return false;
  throw ScriptError("not a Boolean");
}

bool TMainStructInfoCollection::LoadFromStream(std::span<const uint8_t> data, uint64_t max_size) {
  if (data.size() > max_size) {
    throw ScriptError("The script is larger than " + std::to_string(max_size) + " bytes");
  }
  // Every element starts with "<" and a name: counted before anything is
  // built, so that a huge script is refused at the cost of one pass.
  size_t elements = 0;
  // Looks at bytes only, so a "<a" inside a comment or CDATA section counts too and the total can
  // exceed the real number of elements.
  for (size_t i = 0; i + 1 < data.size(); ++i) {
    if (data[i] != '<') continue;
    const uint8_t next = data[i + 1];
    if (next == '/' || next == '!' || next == '?') continue;
    if (++elements > kMaxScriptElements) {
      throw ScriptError("The script has more than " + std::to_string(kMaxScriptElements) + " elements (at most " +
                        std::to_string(kMaxScriptItems) + " entries and modules are taken)");
    }
  }
  pugi::xml_document doc;
  // By default pugixml drops whitespace-only text and passes over a DOCTYPE silently. The second
  // flag keeps a value that is just blanks, and the third makes the DOCTYPE a node that the loop
  // below can find.
  const unsigned flags = pugi::parse_default | pugi::parse_ws_pcdata_single | pugi::parse_doctype;
  const pugi::xml_parse_result r = doc.load_buffer(data.data(), data.size(), flags);
  if (!r) {
    throw ScriptError(std::string("The script is not well-formed XML: ") + r.description() + " at offset " +
                      std::to_string(r.offset));
  }
  for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling()) {
    if (n.type() == pugi::node_doctype) {
      throw ScriptError("The script holds a document type declaration");
    }
  }
  // The name of the document element is not checked; its children are read as roots and script
  // properties.
  const pugi::xml_node root = doc.document_element();
  if (!root) {
    CleanRedundantObjects();
    return false;
  }
  // A fresh script also means that properties absent from the document get their defaults instead
  // of keeping the old script's values.
  TMainStructInfoCollection loaded;
  ItemBudget budget;
  ReadCollection(loaded, root, 0, budget);
  loaded.CleanRedundantObjects();
  // Last step, after all that can refuse the script; the old contents go into the local object and
  // are freed with it.
  Swap(loaded);
  return true;
}

bool TMainStructInfoCollection::LoadFromFile(const fs::path& file, uint64_t max_size) {
  std::error_code ec;
  // symlink_status does not follow links, so a link whose target is gone counts as existing and
  // goes on to the read.
  if (!fs::exists(fs::symlink_status(file, ec))) {
    CleanRedundantObjects();
    return false;
  }
  std::vector<uint8_t> data;
  try {
    data = platform::ReadFileBytes(file, max_size);
  } catch (const platform::FileError& e) {
    // Turned into ScriptError so that callers of a load have one exception type for unreadable
    // files and bad contents.
    throw ScriptError(e.what());
  }
  return LoadFromStream(data, max_size);
}

std::string TMainStructInfoCollection::SaveToText() {
  // Saving therefore changes the script in memory as well: empty sub-objects and entries left
  // without any are gone afterwards, and item pointers to them are no longer valid.
  CleanRedundantObjects();
  XmlWriter w;
  w.out() = "<?xml version=\"1.0\"?>\r\n";
  w.Open("STRUCT");
  w.Int("HoldLocalRegKey", HoldLocalRegKey);
  w.Text("HoldLocalRegPath", HoldLocalRegPath);
  w.Text("HoldLocalRegReadValue", HoldLocalRegReadValue);
  w.Text("HoldLocalRegWriteValue", HoldLocalRegWriteValue);
  w.Text("MainURL", MainURL);
  // Roots stand directly below STRUCT with no Items element around them, as ReadCollection expects
  // at depth 0.
  WriteCollection(w, *this);
  w.Close("STRUCT");
  return std::move(w.out());
}

bool TMainStructInfoCollection::SaveToFile(const fs::path& file) {
  // The whole text is built before the write starts, so an exception while building it leaves the
  // file untouched. A failed write is reported by exception; the result is true whenever the
  // function returns.
  platform::WriteFileAtomic(file, SaveToText());
  return true;
}

}  // namespace velta::dlcommon

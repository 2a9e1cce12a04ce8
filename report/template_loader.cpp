/*
 * Reads a JSON template into a ReportTemplate and refuses fields it does not know. Obj wraps one
 * JSON object, checks the type and range of what is taken from it, and at Finish reports the keys
 * nobody asked for. Loader recurses from the template through bands, groups and components into
 * child reports; one Loader serves the whole template, since the nesting depth, the pictures
 * already read and their budget are shared by all levels. Problems found on the way become a
 * TemplateError that carries the path of the object concerned, to which LoadTemplateFile adds the
 * file.
 */
#include "report/template_loader.h"

#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <QByteArray>

#include "imaging/picture_budget.h"
#include "imaging/picture_file.h"
#include "imaging/picture_work.h"
#include "platform/files.h"
#include "platform/text.h"
#include "report/units.h"

namespace velta::report {

static_assert(kTemplatePictureBytes == imaging::kDefaultPictureBytes &&
                  kTemplatePictureWork == imaging::kDefaultPictureWork,
              "a template's pictures together cost what one picture may");

namespace {

using nlohmann::json;
using velta::platform::Utf16ToUtf8;
using velta::platform::Utf8ToUtf16;

// Bounds a length at 10,000,000 micrometres, so that sums of a few of them, such as two margins,
// stay well inside int32_t.
constexpr double kMaxMm = 10000.0;  // ten metres

// One JSON object being read: every key must be taken exactly once, and the
// keys left over at the end are unknown.
class Obj {
 public:
  Obj(const json& j, std::string where) : j_(j), where_(std::move(where)) {
    if (!j.is_object()) Fail("is not an object");
  }

  [[noreturn]] void Fail(const std::string& what) const { throw TemplateError(where_ + ": " + what); }
  const std::string& where() const { return where_; }

  // Marks the key as taken even when it is absent, and taking it again does no harm. The pointer
  // leads into the JSON itself; nullptr stands for a missing key, whereas a JSON null is returned
  // as a value and then fails the type checks.
  const json* Get(const char* key) {
    taken_.insert(key);
    const auto it = j_.find(key);
    return it == j_.end() ? nullptr : &*it;
  }
  const json& Need(const char* key) {
    const json* v = Get(key);
    if (!v) Fail(std::string("missing field \"") + key + "\"");
    return *v;
  }

  bool Bool(const char* key, bool def) {
    const json* v = Get(key);
    if (!v) return def;
    if (!v->is_boolean()) Fail(std::string("\"") + key + "\" is not true or false");
    return v->get<bool>();
  }
  double Number(const json& v, const char* key, double lo, double hi) const {
    if (!v.is_number()) Fail(std::string("\"") + key + "\" is not a number");
    const double d = v.get<double>();
    if (!std::isfinite(d) || d < lo || d > hi) Fail(std::string("\"") + key + "\" is out of range");
    return d;
  }
  // Without a default the field is required. The bounds are millimetres as in the file, but def
  // and the result are micrometres: a "width" of 210 gives 210000, while a missing pen width gives
  // the 265 passed in.
  int32_t Length(const char* key, std::optional<int32_t> def, double lo = -kMaxMm) {
    const json* v = def ? Get(key) : &Need(key);
    if (!v) return *def;
    return MmToUm(Number(*v, key, lo, kMaxMm));
  }
  // A number written as 1.0 is refused, since parsing makes it a floating-point value. The range
  // is checked before the cast, so the cast cannot overflow as long as lo and hi lie within
  // int32_t.
  int32_t Int(const char* key, int32_t def, double lo, double hi) {
    const json* v = Get(key);
    if (!v) return def;
    if (!v->is_number_integer()) Fail(std::string("\"") + key + "\" is not a whole number");
    return static_cast<int32_t>(Number(*v, key, lo, hi));
  }
  // A missing optional field and an empty text both give an empty string; callers that must tell
  // them apart use Get. A required field may still be empty.
  std::u16string Text(const char* key, bool required = false) {
    const json* v = required ? &Need(key) : Get(key);
    if (!v) return {};
    if (!v->is_string()) Fail(std::string("\"") + key + "\" is not a text");
    return Utf8ToUtf16(v->get<std::string>());
  }
  template <typename E>
  E Choice(const char* key, E def, const std::map<std::string, E>& names) {
    const json* v = Get(key);
    if (!v) return def;
    if (!v->is_string()) Fail(std::string("\"") + key + "\" is not a text");
    const auto it = names.find(v->get<std::string>());
    if (it == names.end()) Fail(std::string("unknown ") + key + " \"" + v->get<std::string>() + "\"");
    return it->second;
  }
  // The alpha comes first: "#80FF8000" gives 0x80FF8000, and "#FF8000" gets full opacity as
  // 0xFFFF8000. A value that is no text becomes an empty string and fails the same check. At most
  // eight hex digits reach stoul, which its result can hold.
  uint32_t Colour(const char* key, uint32_t def) {
    const json* v = Get(key);
    if (!v) return def;
    const std::string s = v->is_string() ? v->get<std::string>() : std::string();
    const bool ok = (s.size() == 7 || s.size() == 9) && s[0] == '#' &&
                    s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos;
    if (!ok) Fail(std::string("\"") + key + "\" is not a colour \"#RRGGBB\"");
    uint32_t c = static_cast<uint32_t>(std::stoul(s.substr(1), nullptr, 16));
    if (s.size() == 7) c |= 0xFF000000u;
    return c;
  }

  // Must come after the last Get, since a key not yet asked for counts as unknown. This is what
  // catches a misspelt optional field, which would otherwise silently take its default.
  void Finish() const {
    for (auto it = j_.begin(); it != j_.end(); ++it)
      if (!taken_.count(it.key())) Fail("unknown field \"" + it.key() + "\"");
  }

 private:
  const json& j_;
  std::string where_;
  std::set<std::string> taken_;
};

class Loader {
 public:
  explicit Loader(std::filesystem::path folder) : folder_(std::move(folder)) {}

  ReportTemplate Main(const json& j) {
    Obj o(j, "template");
    const std::u16string format = o.Text("format", true);
    if (format != u"velta-report-template") o.Fail("\"format\" is not \"velta-report-template\"");
    // A missing version reads as 0 and is refused as well.
    if (o.Int("version", 0, 0, 1000) != 1) o.Fail("\"version\" is not 1");
    ReportTemplate t;
    t.name = o.Text("name");
    {
      Obj paper(o.Need("paper"), "paper");
      t.paperWidth = paper.Length("width", std::nullopt, 1);
      t.paperHeight = paper.Length("height", std::nullopt, 1);
      paper.Finish();
    }
    if (const json* m = o.Get("margins")) {
      Obj margins(*m, "margins");
      t.marginTop = margins.Length("top", 0, 0);
      t.marginBottom = margins.Length("bottom", 0, 0);
      t.marginLeft = margins.Length("left", 0, 0);
      t.marginRight = margins.Length("right", 0, 0);
      margins.Finish();
    }
    // Equal counts as no room: margins of 105 mm left and right on 210 mm paper are refused, so
    // the printable area is positive in both directions.
    if (t.marginTop + t.marginBottom >= t.paperHeight || t.marginLeft + t.marginRight >= t.paperWidth)
      o.Fail("the margins leave no room on the paper");
    t.passes = o.Int("passes", 1, 1, 2);
    t.columnWidth = o.Length("columnWidth", 0, 0);
    Bands(o, t, "");
    o.Finish();
    return t;
  }

 private:
  // Serves the main report and child reports alike; prefix makes the messages show the whole path,
  // for example bands[0].components[2] "logo".report.bands[1]. Bands may come in any order, as
  // each goes to the slot of its kind.
  void Bands(Obj& o, ReportTemplate& t, const std::string& prefix) {
    const json& bands = o.Need("bands");
    if (!bands.is_array()) o.Fail("\"bands\" is not a list");
    for (size_t i = 0; i < bands.size(); ++i) {
      const std::string where = prefix + "bands[" + std::to_string(i) + "]";
      Obj b(bands[i], where);
      const std::u16string kind_name = b.Text("kind", true);
      const auto kind = BandKindFromName(Utf16ToUtf8(kind_name));
      // Group bands are refused here because they have no slot in t.band() and are read from
      // "groups" below.
      if (!kind || *kind == BandKind::GroupHeader || *kind == BandKind::GroupFooter)
        b.Fail("unknown band kind \"" + Utf16ToUtf8(kind_name) + "\"");
      auto& slot = t.band(*kind);
      if (slot) b.Fail("a second " + Utf16ToUtf8(kind_name) + " band");
      slot = ReadBand(b, *kind);
    }
    if (const json* groups = o.Get("groups")) {
      if (!groups->is_array()) o.Fail("\"groups\" is not a list");
      for (size_t i = 0; i < groups->size(); ++i) {
        Obj g((*groups)[i], prefix + "groups[" + std::to_string(i) + "]");
        Group group;
        group.breakField = g.Text("breakField");
        group.breakComponent = g.Text("breakComponent");
        if (group.breakField.empty() == group.breakComponent.empty())
          g.Fail("needs exactly one of \"breakField\" and \"breakComponent\"");
        group.keepTogether = g.Bool("keepTogether", false);
        if (const json* h = g.Get("header")) {
          Obj hb(*h, g.where() + ".header");
          group.header = ReadBand(hb, BandKind::GroupHeader);
        } else {
          // A new Band is visible by default, so a missing header must be switched off; its kind
          // is already set by Group.
          group.header.visible = false;
        }
        if (const json* f = g.Get("footer")) {
          Obj fb(*f, g.where() + ".footer");
          group.footer = ReadBand(fb, BandKind::GroupFooter);
        } else {
          group.footer.visible = false;
        }
        g.Finish();
        t.groups.push_back(std::move(group));
      }
    }
  }

  // Finishes b itself, so the caller must have taken its own keys before. Bands takes "kind"
  // first, whereas for a group's header or footer nobody does, and there "kind" is an unknown
  // field.
  Band ReadBand(Obj& b, BandKind kind) {
    Band band;
    band.kind = kind;
    band.height = b.Length("height", std::nullopt, 0);
    band.spaceBelow = b.Length("spaceBelow", 0, 0);
    band.growsWithContent = b.Bool("growsWithContent", false);
    band.visible = b.Bool("visible", true);
    band.newPage = b.Bool("newPage", false);
    band.printOnFirstPage = b.Bool("printOnFirstPage", true);
    band.printOnLastPage = b.Bool("printOnLastPage", true);
    band.tag = b.Int("tag", 0, INT32_MIN, INT32_MAX);
    band.userName = b.Text("userName");
    band.beforePrint = b.Text("beforePrint");
    if (const json* list = b.Get("components")) band.components = Components(b, *list);
    b.Finish();
    return band;
  }

  std::vector<Component> Components(Obj& parent, const json& list) {
    if (!list.is_array()) parent.Fail("\"components\" is not a list");
    // Every level of regions and subreports passes through here: the depth
    // is bounded before reading deeper, so a hostile template cannot exhaust
    // the stack here or in the code that walks templates later.
    if (depth_ >= kMaxTemplateDepth)
      parent.Fail("regions and subreports are nested deeper than " + std::to_string(kMaxTemplateDepth) + " levels");
    // The destructor lowers the count on an exception as well as on return, so siblings do not add
    // up: ten regions side by side in a band each read their components at the same depth.
    struct Deeper {
      int& d;
      explicit Deeper(int& depth) : d(depth) { ++d; }
      ~Deeper() { --d; }
    } deeper(depth_);
    std::vector<Component> out;
    for (size_t i = 0; i < list.size(); ++i) {
      std::string where = parent.where() + ".components[" + std::to_string(i) + "]";
      if (list[i].is_object() && list[i].contains("name") && list[i]["name"].is_string())
        where += " \"" + list[i]["name"].get<std::string>() + "\"";
      Obj c(list[i], where);
      out.push_back(ReadComponent(c));
    }
    // Waits for the full list, because a component may name one that comes after it.
    CheckShifts(parent, out);
    return out;
  }

  // Takes the same fields whatever the kind, so a field that a kind has no use for loads without
  // complaint; only "components" and "report" are tied to a kind, and "variable" is required of
  // one.
  Component ReadComponent(Obj& o) {
    Component c;
    const std::u16string kind_name = o.Text("kind", true);
    const auto kind = ComponentKindFromName(Utf16ToUtf8(kind_name));
    if (!kind) o.Fail("unknown component kind \"" + Utf16ToUtf8(kind_name) + "\"");
    c.kind = *kind;
    c.name = o.Text("name");
    c.userName = o.Text("userName");
    c.rect.left = o.Length("left", std::nullopt);
    c.rect.top = o.Length("top", std::nullopt);
    c.rect.width = o.Length("width", std::nullopt, 0);
    c.rect.height = o.Length("height", std::nullopt, 0);
    if (const json* f = o.Get("font")) {
      Obj font(*f, o.where() + ".font");
      // Not read with Text, which could not tell an empty name, refused here, from a missing one,
      // which keeps the default font.
      if (const json* n = font.Get("name")) {
        if (!n->is_string() || n->get<std::string>().empty()) font.Fail("\"name\" is not a font name");
        c.font.name = Utf8ToUtf16(n->get<std::string>());
      }
      if (const json* s = font.Get("size"))
        c.font.size = velta::platform::RoundToInt32(font.Number(*s, "size", 1, 600) * 100.0);
      c.font.bold = font.Bool("bold", false);
      c.font.italic = font.Bool("italic", false);
      c.font.underline = font.Bool("underline", false);
      c.font.colour = font.Colour("colour", c.font.colour);
      font.Finish();
    }
    c.alignment =
        o.Choice<Alignment>("alignment", Alignment::Left,
                            {{"left", Alignment::Left}, {"center", Alignment::Center}, {"right", Alignment::Right}});
    c.wordWrap = o.Bool("wordWrap", false);
    c.stretch = o.Bool("stretch", false);
    c.keepAspect = o.Bool("keepAspect", false);
    c.autoSize = o.Bool("autoSize", false);
    c.visible = o.Bool("visible", true);
    c.keepTogether = o.Bool("keepTogether", false);
    c.stretchWithBand = o.Bool("stretchWithBand", false);
    c.shiftRelativeTo = o.Text("shiftRelativeTo");
    c.bottomOffset = o.Length("bottomOffset", 0, 0);
    c.tag = o.Int("tag", 0, INT32_MIN, INT32_MAX);
    c.text = o.Text("text");
    if (const json* lines = o.Get("lines")) {
      if (!lines->is_array()) o.Fail("\"lines\" is not a list");
      if (!c.text.empty()) o.Fail("has both \"text\" and \"lines\"");
      for (size_t i = 0; i < lines->size(); ++i) {
        if (!(*lines)[i].is_string()) o.Fail("\"lines\" holds something other than text");
        // The break goes between lines: "a", "" and "b" give "a\n\nb", and an empty list leaves
        // the text empty.
        if (i) c.text += u'\n';
        c.text += Utf8ToUtf16((*lines)[i].get<std::string>());
      }
    }
    const std::u16string picture = o.Text("picture");
    if (!picture.empty()) c.picture = ReadPicture(o, picture);
    c.dataField = o.Text("dataField");
    // Choice returns Date for a missing field, so presence is asked for separately to make the
    // field compulsory for system variables.
    const bool has_variable = o.Get("variable") != nullptr;
    c.variable = o.Choice<SystemVariableKind>("variable", SystemVariableKind::Date,
                                              {{"date", SystemVariableKind::Date},
                                               {"pageNumber", SystemVariableKind::PageNumber},
                                               {"pageCount", SystemVariableKind::PageCount}});
    if (c.kind == ComponentKind::SystemVariable && !has_variable) o.Fail("missing field \"variable\"");
    c.shape = o.Choice<ShapeType>(
        "shape", ShapeType::Rectangle,
        {{"rectangle", ShapeType::Rectangle}, {"roundRect", ShapeType::RoundRect}, {"ellipse", ShapeType::Ellipse}});
    // Must precede the pen: a region has no visible pen by default, yet an empty "pen" object
    // gives it one, because "visible" then defaults to true.
    if (c.kind == ComponentKind::Region) c.pen.visible = false;
    if (const json* p = o.Get("pen")) {
      Obj pen(*p, o.where() + ".pen");
      c.pen.visible = pen.Bool("visible", true);
      c.pen.width = pen.Length("width", c.pen.width, 0);
      c.pen.colour = pen.Colour("colour", c.pen.colour);
      pen.Finish();
    }
    if (const json* b = o.Get("brush")) {
      Obj brush(*b, o.where() + ".brush");
      c.brush.visible = true;
      c.brush.colour = brush.Colour("colour", c.brush.colour);
      brush.Finish();
    }
    // The default follows the rectangle read above: 50 mm wide and 0 high gives Top, 0 wide and 50
    // high gives Left, and a square gives Top.
    c.linePosition =
        o.Choice<LinePosition>("linePosition", c.rect.width >= c.rect.height ? LinePosition::Top : LinePosition::Left,
                               {{"top", LinePosition::Top},
                                {"bottom", LinePosition::Bottom},
                                {"left", LinePosition::Left},
                                {"right", LinePosition::Right}});
    if (const json* list = o.Get("components")) {
      if (c.kind != ComponentKind::Region) o.Fail("only a region holds components");
      c.children = Components(o, *list);
    }
    if (const json* r = o.Get("report")) {
      if (c.kind != ComponentKind::SubReport) o.Fail("only a subreport holds a report");
      // A child report takes a name, bands and groups; paper, margins or passes in it are unknown
      // fields, and the members for them keep their defaults.
      Obj child(*r, o.where() + ".report");
      auto t = std::make_shared<ReportTemplate>();
      t->name = child.Text("name");
      Bands(child, *t, child.where() + ".");
      child.Finish();
      c.report = std::move(t);
    } else if (c.kind == ComponentKind::SubReport) {
      o.Fail("missing field \"report\"");
    }
    o.Finish();
    return c;
  }

  // Looks by name first, then by file, and reads the file last. Only a picture that loaded enters
  // the maps, and components that use the same one share a single PicturePtr.
  PicturePtr ReadPicture(Obj& o, const std::u16string& name) {
    if (!velta::platform::IsPlainFileName(name))
      o.Fail("picture \"" + Utf16ToUtf8(name) + "\" is not a plain file name");
    auto it = pictures_.find(name);
    if (it != pictures_.end()) return it->second;
    // Another name of a file read already (a link of the folder to it, a
    // second hard link) shows that picture: each file is decoded once.
    const std::filesystem::path path = folder_ / std::filesystem::path(name);
    const imaging::TPictureFileKey key = imaging::PictureFileKey(path);
    if (const auto same = files_.find(key); same != files_.end()) {
      pictures_.emplace(name, same->second);
      return same->second;
    }
    try {
      // Opened in the template's folder: a link out of it is not followed.
      // A file whose bytes alone count more than the work left is not read.
      imaging::TPictureFile file(path);
      if (!file.Opened()) throw std::runtime_error("cannot be read");
      if (file.Size() > kTemplatePictureFileBytes) {
        throw std::runtime_error("is too large (" + std::to_string(file.Size()) + " bytes)");
      }
      if (file.Size() > total_.WorkLeft() / imaging::kWorkPerFileByte) {
        throw std::runtime_error(
            "picture refused: its " + std::to_string(file.Size()) + " bytes alone would take more than the " +
            std::to_string(total_.WorkLeft() / 1'000'000) + " million units of work left of the " +
            std::to_string(total_.Work() / 1'000'000) + " million that the pictures may take together");
      }
      const QByteArray bytes = file.Read(kTemplatePictureFileBytes);
      if (bytes.isEmpty()) throw std::runtime_error("cannot be read");
      auto p = PictureFromData(std::vector<uint8_t>(bytes.begin(), bytes.end()), &total_);
      pictures_.emplace(name, p);
      files_.emplace(key, p);
      return p;
    } catch (const std::exception& e) {
      o.Fail("picture \"" + Utf16ToUtf8(name) + "\": " + e.what());
    }
  }

  // Shift references name a component of the same list, without cycles.
  static void CheckShifts(Obj& parent, const std::vector<Component>& list) {
    // Of several components with one name the map keeps the first; one without a name cannot be
    // referred to.
    std::map<std::u16string, const Component*> by_name;
    for (const auto& c : list)
      if (!c.name.empty()) by_name.emplace(c.name, &c);
    for (const auto& c : list) {
      const Component* at = &c;
      // Follows the chain from each component. Without a circle a chain has fewer references than
      // the list has components, so more steps than that prove one: A to B to A in a list of two
      // fails when steps reaches 3.
      for (size_t steps = 0; !at->shiftRelativeTo.empty(); ++steps) {
        const auto it = by_name.find(at->shiftRelativeTo);
        if (it == by_name.end())
          parent.Fail("component \"" + Utf16ToUtf8(at->name) + "\" shifts relative to \"" +
                      Utf16ToUtf8(at->shiftRelativeTo) + "\", which is not in the same band");
        if (steps > list.size())
          parent.Fail("components shift relative to each other in a circle, at \"" + Utf16ToUtf8(c.name) + "\"");
        at = it->second;
      }
    }
  }

  std::filesystem::path folder_;
  std::map<std::u16string, PicturePtr> pictures_;
  // The same pictures by the file they were read from.
  std::map<imaging::TPictureFileKey, PicturePtr> files_;
  // What the template's pictures may cost together.
  imaging::TPictureBudget total_{kTemplatePictureBytes, kTemplatePictureWork};
  int depth_ = 0;  // component lists being read, one inside the other
};

}  // namespace

// Each call makes a new Loader, so pictures and budget are not carried from one template to the
// next. j must stay alive during Main, as each Obj refers into it. A text that cannot be converted
// raises a ConversionError, which is turned into a TemplateError here.
ReportTemplate LoadTemplate(std::string_view text, const std::filesystem::path& picture_folder) {
  json j;
  try {
    j = json::parse(text);
  } catch (const json::exception& e) {
    throw TemplateError(std::string("template is not valid JSON: ") + e.what());
  }
  try {
    return Loader(picture_folder).Main(j);
  } catch (const velta::platform::ConversionError& e) {
    throw TemplateError(std::string("template: ") + e.what());
  }
}

ReportTemplate LoadTemplateFile(const std::filesystem::path& file) {
  std::vector<uint8_t> bytes;
  try {
    bytes = velta::platform::ReadFileBytes(file, 64u << 20);
  } catch (const std::exception& e) {
    throw TemplateError(e.what());
  }
  try {
    // The view points into bytes, which lives until this function returns. Pictures are looked up
    // in the folder of the template file.
    return LoadTemplate(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                        file.parent_path());
  } catch (const TemplateError& e) {
    throw TemplateError(file.string() + ": " + e.what());
  }
}

}  // namespace velta::report

/*
 * Turns a report template and its pipelines into an archive of positioned items. An Engine runs
 * the template's passes: FlowReport prints title, groups, details and summary downwards, each band
 * is measured, moved to a new page if it does not fit, and emitted, and headers and footers are
 * added once the number of pages is known. Positions pass from call to call as Pos values, while
 * pages, fonts and pictures collect in the engine. A later pass starts from empty pages but knows
 * the page count of the one before.
 */
#include "report/report_layout.h"

#include <QDate>
#include <QImage>
#include <QString>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <unordered_map>

#include "platform/keyed_hash.h"
#include "platform/numeric.h"
#include "platform/text.h"
#include "report/format/rich_text.h"
#include "report/pipeline.h"
#include "report/rich_text_layout.h"
#include "report/text_metrics.h"

namespace velta::report {

Component* BandEvent::findByUserName(std::u16string_view user_name) {
  Component* found = nullptr;
  // The walk is not stopped at a match, so the test of `found` is what keeps the first one. The
  // result points into the event's own band, a copy made for this one printing.
  ForEachComponent(band, [&](Component& c) {
    if (!found && c.userName == user_name) found = &c;
  });
  return found;
}

namespace {

// A place in the flow: the page from 0 and the distance from the top of the paper in micrometres.
struct Pos {
  int page = 0;
  int32_t y = 0;
};
bool Before(Pos a, Pos b) { return a.page < b.page || (a.page == b.page && a.y < b.y); }

// Where a report prints: its template, the subreport printing it, the left
// edge of its components and the current record.
struct Ctx {
  // For a subreport this is its own template, so that fields are read from its own pipeline.
  const ReportTemplate* report = nullptr;
  const Component* subreport = nullptr;
  int32_t x0 = 0;
  int record = 0;
  // Where this report began to print; band hooks get it as the report's top while they are on the
  // same page.
  Pos start;
  // Where texts may stand, on the paper: inside a region its box; elsewhere
  // no more than the paper's printable width, which applies everywhere.
  int32_t clipLeft = std::numeric_limits<int32_t>::min();
  int32_t clipRight = std::numeric_limits<int32_t>::max();
};

// Where a text may stand, relative to its box's left edge: a line that does
// not wrap may reach from `lineLeft` (at most 0) to `lineRight` (at least the
// box's right edge unless the printable area ends sooner), a wrapping text is
// broken at `wrapWidth`.
struct TextSpace {
  int32_t lineLeft = 0;
  int32_t lineRight = 0;
  int32_t wrapWidth = 0;
};

// Fields a text must not run into: everything that shows content. Lines,
// shapes and page breaks are decoration or layout, and subreports print where
// their band flows them.
bool IsField(const Component& c) {
  switch (c.kind) {
    case ComponentKind::Shape:
    case ComponentKind::Line:
    case ComponentKind::PageBreak:
    case ComponentKind::SubReport: return false;
    default: return c.visible;
  }
}

bool IsOneLineText(const Component& c) {
  switch (c.kind) {
    case ComponentKind::Label:
    case ComponentKind::DataText:
    case ComponentKind::SystemVariable: return !c.wordWrap;
    default: return false;
  }
}

// A measured component: its items relative to its top left corner.
struct Measured {
  int32_t height = 0;
  // Set where the height follows the content; the band then counts this component, with its bottom
  // offset, towards its own height.
  bool grew = false;
  std::vector<PageItem> items;
};

// Items of a band or region laid out on one page, relative to the band's top;
// x already absolute.
struct Block {
  int32_t height = 0;
  std::vector<PageItem> items;
};

void Offset(PageItem& item, int32_t dx, int32_t dy) {
  std::visit(
      [&](auto& i) {
        using T = std::decay_t<decltype(i)>;
        if constexpr (std::is_same_v<T, TextItem>) {
          i.x += dx;
          i.baseline += dy;
        } else if constexpr (std::is_same_v<T, LineItem>) {
          i.x1 += dx;
          i.x2 += dx;
          i.y1 += dy;
          i.y2 += dy;
        } else {
          i.x += dx;
          i.y += dy;
        }
      },
      item);
}

uint8_t StyleBits(const Font& f) {
  return static_cast<uint8_t>((f.bold ? kTextBold : 0) | (f.italic ? kTextItalic : 0) |
                              (f.underline ? kTextUnderline : 0));
}

std::u16string ToText(long long n) {
  const std::string s = std::to_string(n);
  return std::u16string(s.begin(), s.end());
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }

// Day 0 is 30 December 1899, and the fraction, the time of day, is dropped: 45000.75 gives
// 15.03.2023.
std::u16string DefaultDateText(double days) {
  const QDate d = QDate(1899, 12, 30).addDays(static_cast<qint64>(std::floor(days)));
  return d.toString(QStringLiteral("dd.MM.yyyy")).toStdU16String();
}

// Holds the state of one layout. Bands must be flowed before frames are printed, and the tables of
// fonts and pictures are emptied for each pass because items refer to them by index.
class Engine {
 public:
  Engine(const ReportTemplate& main, const LayoutOptions& options) : main_(main), opt_(options) {
    // Read once, so that a layout running past midnight shows one date on all its pages and in all
    // its passes.
    print_date_ =
        opt_.printDate ? *opt_.printDate : static_cast<double>(QDate(1899, 12, 30).daysTo(QDate::currentDate()));
  }

  Archive Run(std::vector<std::shared_ptr<const QImage>>* images) {
    for (pass_ = 1; pass_ <= main_.passes; ++pass_) {
      pages_.clear();
      fonts_.clear();
      font_index_.clear();
      pictures_.clear();
      images_.clear();
      picture_index_.clear();
      picture_by_content_.clear();
      RunPass();
      // Kept for the next pass, where a page count variable prints it instead of the number of
      // pages made so far.
      known_pages_ = static_cast<int>(pages_.size());
    }
    for (auto& p : pages_) SplitLongTexts(p.items);
    Archive a;
    a.fonts = fonts_;
    a.pictures = std::move(pictures_);
    if (images) *images = std::move(images_);
    for (auto& p : pages_) a.pages.push_back(ArchivePage{main_.paperWidth, main_.paperHeight, std::move(p.items)});
    return a;
  }

 private:
  struct PageState {
    std::vector<PageItem> items;
  };

  // A text item holds at most 65,535 characters: a longer line (one that
  // fits its box all the same, of characters without width) is split into
  // items that follow each other on the line.
  void SplitLongTexts(std::vector<PageItem>& items) {
    constexpr size_t kMost = 0xFFFF;
    std::vector<PageItem> out;
    bool any = false;
    for (const PageItem& item : items) {
      const auto* t = std::get_if<TextItem>(&item);
      if (t && t->text.size() > kMost) any = true;
    }
    // Without a long text the items stay untouched, which spares the rebuilding.
    if (!any) return;
    out.reserve(items.size());
    for (PageItem& item : items) {
      auto* t = std::get_if<TextItem>(&item);
      if (!t || t->text.size() <= kMost) {
        out.push_back(std::move(item));
        continue;
      }
      const FontKey key{fonts_[t->font], t->size, t->style};
      int32_t x = t->x;
      for (size_t at = 0; at < t->text.size();) {
        size_t n = std::min(kMost, t->text.size() - at);
        // A cut never parts a surrogate pair. 70000 characters are split into 65535 and 4465, or
        // into 65534 and 4466 when the first cut would fall inside a pair.
        if (at + n < t->text.size() && IsHighSurrogate(t->text[at + n - 1])) --n;
        TextItem piece = *t;
        piece.text = t->text.substr(at, n);
        piece.x = x;
        // The next piece starts where this one ends. The sum is made in 64 bits and clamped, so it
        // cannot overflow the item's coordinate.
        x = static_cast<int32_t>(
            std::clamp<int64_t>(int64_t{x} + metrics_.width(key, piece.text), -kArchiveMaxLength, kArchiveMaxLength));
        out.push_back(std::move(piece));
        at += n;
      }
    }
    items = std::move(out);
  }

  // ---- pages -------------------------------------------------------------

  bool Cover(int page) const { return page == 0 && cover_; }
  // Tells whether a page reserves room for the header. The last page is not known while the body
  // flows, so printOnLastPage plays no part here: a header left out there still leaves its room
  // empty.
  bool HeaderKept(int page) const {
    const auto& h = main_.pageHeader;
    return !Cover(page) && h && h->visible && (page != 0 || h->printOnFirstPage);
  }
  bool FooterKept(int page) const {
    const auto& f = main_.pageFooter;
    return !Cover(page) && f && f->visible && (page != 0 || f->printOnFirstPage);
  }
  // With a margin of 10000, a header of 15000 and 5000 below it the body starts at 30000.
  int32_t BodyTop(int page) const {
    return main_.marginTop + (HeaderKept(page) ? header_height_ + main_.pageHeader->spaceBelow : 0);
  }
  int32_t BodyBottom(int page) const {
    return main_.paperHeight - main_.marginBottom - (FooterKept(page) ? footer_height_ : 0);
  }
  // Guards the moves to a new page: what does not fit at the top of a body would not fit on the
  // next page either, and without this test tall content would leave a blank page before it.
  bool AtTop(Pos p) const { return p.y <= BodyTop(p.page); }
  void EnsurePage(int page) {
    while (static_cast<int>(pages_.size()) <= page) pages_.emplace_back();
  }
  Pos NewPage(Pos p) {
    EnsurePage(p.page + 1);
    return Pos{p.page + 1, BodyTop(p.page + 1)};
  }
  void Emit(int page, int32_t dx, int32_t dy, const std::vector<PageItem>& items) {
    EnsurePage(page);
    auto& out = pages_[static_cast<size_t>(page)].items;
    for (PageItem item : items) {
      Offset(item, dx, dy);
      out.push_back(std::move(item));
    }
  }

  // What a keep-together attempt may have to take back.
  struct Snapshot {
    // Counts are enough to undo an attempt, because the flow only appends pages and items.
    // Headers, which are inserted in front, are printed after the flow has ended.
    size_t pages;
    std::vector<size_t> items;
  };
  Snapshot Take() const {
    Snapshot s{pages_.size(), {}};
    for (const auto& p : pages_) s.items.push_back(p.items.size());
    return s;
  }
  // Fonts and pictures registered by the attempt stay in their tables, so the indexes already
  // given to other items remain valid.
  void Restore(const Snapshot& s) {
    pages_.resize(s.pages);
    for (size_t i = 0; i < s.pages; ++i) pages_[i].items.resize(s.items[i]);
  }
  // Prints once to see whether the content leaves its page and, if so, takes it back and prints
  // again from a new page. `print` may therefore run twice, hooks included, and must set up its
  // own state from the position it gets. Content longer than a page stays broken after the second
  // try.
  Pos KeepTogether(Pos at, const std::function<Pos(Pos)>& print) {
    if (at.y >= BodyBottom(at.page)) at = NewPage(at);
    const Snapshot s = Take();
    Pos end = print(at);
    if (end.page > at.page && !AtTop(at)) {
      Restore(s);
      // NewPage comes after Restore, which would otherwise remove the page just made.
      end = print(NewPage(at));
    }
    return end;
  }

  // ---- tables ------------------------------------------------------------

  uint16_t FontIndex(const std::u16string& family) {
    auto it = font_index_.find(family);
    if (it != font_index_.end()) return it->second;
    // Items hold the font index in 16 bits.
    if (fonts_.size() >= 0xFFFF) throw std::runtime_error("report uses too many fonts");
    const auto index = static_cast<uint16_t>(fonts_.size());
    fonts_.push_back(family);
    font_index_.emplace(family, index);
    return index;
  }
  // Finds a picture first by its address, which is cheap for one that repeats, then by its
  // content, so equal pictures loaded separately are stored once.
  uint32_t PictureIndex(const PicturePtr& p) {
    auto it = picture_index_.find(p.get());
    if (it != picture_index_.end()) return it->second;
    held_.push_back(p);  // the address stays this picture's for the whole layout
    const std::string_view bytes(reinterpret_cast<const char*>(p->data.data()), p->data.size());
    // The content's keyed hash: pictures come from files.
    const size_t hash = static_cast<size_t>(platform::KeyedHash(bytes));
    auto range = picture_by_content_.equal_range(hash);
    for (auto i = range.first; i != range.second; ++i) {
      const ArchivePicture& known = pictures_[i->second];
      // An equal hash only names a candidate; the bytes decide. The same bytes with another
      // natural size make an entry of their own.
      if (known.data == p->data && known.width == p->width && known.height == p->height) {
        picture_index_.emplace(p.get(), i->second);
        return i->second;
      }
    }
    const auto index = static_cast<uint32_t>(pictures_.size());
    pictures_.push_back(ArchivePicture{p->width, p->height, p->data});
    // Added even when null, so that the images keep the same indexes as the pictures.
    images_.push_back(p->image);
    picture_index_.emplace(p.get(), index);
    picture_by_content_.emplace(hash, index);
    return index;
  }

  // ---- component content ----------------------------------------------------

  std::u16string TextOf(const Component& c, const Ctx& ctx, int page) const {
    switch (c.kind) {
      case ComponentKind::DataText:
      case ComponentKind::DataMemo:
      case ComponentKind::DataRichText:
        return ctx.report->pipeline ? ctx.report->pipeline->value(c.dataField, ctx.record) : std::u16string();
      case ComponentKind::SystemVariable:
        switch (c.variable) {
          case SystemVariableKind::Date:
            return opt_.formatDate ? opt_.formatDate(print_date_) : DefaultDateText(print_date_);
          case SystemVariableKind::PageNumber: return ToText(page + 1);
          case SystemVariableKind::PageCount:
            // In the first pass the total is still unknown, so this gives the pages made so far; a
            // template that prints the page count needs two passes.
            return ToText(pass_ >= 2 ? known_pages_ : static_cast<int>(pages_.size()));
        }
        return {};
      default: return c.text;
    }
  }

  // Where the text of list[k] may stand. A text that wraps breaks at its box
  // (never past the printable area). A line that does not wrap may run on
  // past its box, as the templates' texts were sized for shorter words: to
  // the right when left aligned, to the left when right aligned, both ways
  // when centred, but only over free paper: not past the printable area or
  // its region, and not into the box of another field beside it (where that
  // field's own line may run towards this one, they share the gap).
  TextSpace SpaceOf(const std::vector<Component>& list, size_t k, const Ctx& ctx) const {
    const Component& c = list[k];
    const int32_t left = ctx.x0 + c.rect.left;  // on the paper
    const int32_t right = left + c.rect.width;
    // Both limits are relative to the box. On paper 210000 wide with margins of 10000, a box
    // starting at 50000 gets lo = -40000 and hi = 150000. The reckoning is in 64 bits because the
    // clip limits default to the ends of int32_t.
    const auto lo = static_cast<int32_t>(std::max<int64_t>(ctx.clipLeft, main_.marginLeft) - left);
    const auto hi = static_cast<int32_t>(
        std::min<int64_t>(std::min<int64_t>(ctx.clipRight, int64_t{main_.paperWidth} - main_.marginRight), INT32_MAX) -
        left);
    TextSpace space;
    space.wrapWidth = std::max(0, std::min(c.rect.width, hi));
    const bool grows_right = c.alignment != Alignment::Right;
    const bool grows_left = c.alignment != Alignment::Left;
    // The reach starts at the whole printable room on the sides the alignment lets the line grow
    // to, and each field beside it then narrows it.
    int32_t reach_right = grows_right ? hi : std::min(hi, c.rect.width);
    int32_t reach_left = grows_left ? std::min(0, lo) : 0;
    for (size_t j = 0; j < list.size(); ++j) {
      const Component& o = list[j];
      if (j == k || !IsField(o)) continue;
      // Only fields beside it, on the same height.
      if (o.rect.top >= c.rect.top + c.rect.height || c.rect.top >= o.rect.top + o.rect.height) continue;
      const int32_t o_left = ctx.x0 + o.rect.left, o_right = o_left + o.rect.width;
      const bool o_line = IsOneLineText(o);
      if (o_left >= right) {
        // A right or centred line of the field beside it runs this way too.
        const bool towards = o_line && o.alignment != Alignment::Left;
        // A box from 50000 to 90000 with a neighbour at 110000 may reach 60000 from its left edge,
        // up to that neighbour, or 50000, half of the gap, when the neighbour's line can run this
        // way.
        reach_right = std::min(reach_right, (towards ? right + (o_left - right) / 2 : o_left) - left);
      } else if (o_right <= left) {
        const bool towards = o_line && o.alignment != Alignment::Right;
        reach_left = std::max(reach_left, (towards ? left - (left - o_right) / 2 : o_right) - left);
      } else {
        // Boxes that overlap leave no room on the side of the other's start.
        if (o_left > left) reach_right = std::min(reach_right, c.rect.width);
        if (o_right < right) reach_left = 0;
      }
    }
    if (!IsOneLineText(c)) {
      reach_left = 0;
      reach_right = std::min(reach_right, c.rect.width);
    }
    // The box itself remains usable whatever its neighbours take, except for a part beyond the
    // printable area.
    space.lineRight = std::max(0, std::max(std::min(reach_right, hi), std::min(c.rect.width, hi)));
    space.lineLeft = std::min(0, reach_left);
    if (c.alignment == Alignment::Center) {
      // Centred lines grow evenly to both sides.
      const int32_t grow = std::min(-space.lineLeft, space.lineRight - std::min(c.rect.width, space.lineRight));
      space.lineLeft = -std::max(0, grow);
      space.lineRight = std::min(c.rect.width, space.lineRight) + std::max(0, grow);
    }
    return space;
  }

  // The line shortened so that it, followed by an ellipsis, fits the room:
  // the longest start of it that does (cut at a character, never inside a
  // surrogate pair, trailing blanks dropped). Empty when not even the
  // ellipsis fits.
  std::u16string Shorten(const FontKey& key, std::u16string_view line, int32_t room) {
    constexpr std::u16string_view kEllipsis = u"\u2026";
    const auto candidate = [&](size_t n) {
      if (n > 0 && n < line.size() && IsHighSurrogate(line[n - 1])) --n;
      std::u16string s(line.substr(0, n));
      while (!s.empty() && s.back() == u' ') s.pop_back();
      return s + std::u16string(kEllipsis);
    };
    // From here on candidate(0), the ellipsis alone, is known to fit, so the search starts from a
    // valid answer.
    if (metrics_.width(key, kEllipsis) > room) return {};
    // Widths grow with the length: the longest start that fits, by halving.
    size_t lo = 0, hi = line.size();
    while (lo < hi) {
      // Rounded up, so that `lo = mid` makes progress: with lo 3 and hi 4 the middle is 4, where
      // rounding down would give 3 for ever.
      const size_t mid = lo + (hi - lo + 1) / 2;
      if (metrics_.width(key, candidate(mid)) <= room) {
        lo = mid;
      } else {
        hi = mid - 1;
      }
    }
    return candidate(lo);
  }

  // The last line kept of a text that goes on: it ends with an ellipsis.
  std::u16string MarkCut(const FontKey& key, const std::u16string& line, int32_t room) {
    std::u16string marked = line;
    while (!marked.empty() && marked.back() == u' ') marked.pop_back();
    marked += u'\u2026';
    // Shorten gets the unmarked line, as it adds an ellipsis of its own.
    return metrics_.width(key, marked) <= room ? marked : Shorten(key, line, room);
  }

  // Breaks a text into lines, drops or shortens what does not fit, and places the rest relative to
  // the component's corner. The design height stands unless the component stretches and its text
  // needs more.
  Measured MeasureText(const Component& c, const std::u16string& text, const TextSpace& space) {
    const int32_t room = space.wrapWidth;
    Measured m{c.rect.height, false, {}};
    const bool rich = c.kind == ComponentKind::RichText || c.kind == ComponentKind::DataRichText;
    // A rich text component whose content is not rich text takes the plain way below, with
    // wrapping on.
    if (rich && IsRichText(text)) {
      const RichLayout rl = LayoutRichText(ReadRichText(text), c.font, room, metrics_);
      // A stretching text grows at most to the height of a page.
      const int32_t grown = std::min(rl.height, std::max(c.rect.height, text_height_cap_ - c.rect.top));
      if (c.stretch && grown > c.rect.height) {
        m.height = grown;
        m.grew = true;
      }
      int32_t first_baseline = rl.runs.empty() ? 0 : rl.runs.front().baseline + rl.runs.front().shift;
      for (const auto& r : rl.runs) {
        const int32_t limit = c.stretch ? m.height : c.rect.height;
        // Only runs below the first one can be dropped, so the first line prints even in a box too
        // low for it.
        if (r.baseline + r.shift > first_baseline && r.baseline > limit) continue;
        m.items.push_back(TextItem{r.x, r.baseline, FontIndex(r.font.family), static_cast<uint16_t>(r.font.size),
                                   r.font.style, r.colour, r.text});
      }
      return m;
    }
    const FontKey key{PrintedFamily(c.font.name), c.font.size, StyleBits(c.font)};
    const bool wrap = c.wordWrap || rich || c.kind == ComponentKind::Memo || c.kind == ComponentKind::DataMemo;
    std::vector<std::u16string> lines = metrics_.breakLines(key, text, room, wrap);
    const LineMetrics lm = metrics_.metrics(key);
    // At least 1, as the number of lines that fit comes from dividing by it.
    const int32_t lh = std::max(1, lm.height());
    size_t n = lines.size();
    if (c.stretch) {
      // A stretching text grows with its lines, but at most to the height of
      // a page: what does not fit there is cut (a text is not split across
      // pages), so no line is ever placed below the page.
      const size_t most =
          std::max<size_t>(1, static_cast<size_t>(std::max(c.rect.height, text_height_cap_ - c.rect.top) / lh));
      // With a cap of 250000, a top at 10000 and lines of 5000, at most 48 lines stay.
      n = std::min(n, most);
      const int32_t h = static_cast<int32_t>(n) * lh;
      if (h > c.rect.height) {
        m.height = h;
        m.grew = true;
      }
    } else if (n > 1) {
      // Only whole lines count: a box of 12000 keeps 2 lines of 5000. One line is kept even when
      // the box is lower than it.
      n = std::clamp<size_t>(static_cast<size_t>(c.rect.height / lh), 1, n);
    }
    // A line runs on over free paper beside its box (see SpaceOf); what does
    // not fit there is shortened, and the last line kept of a text that goes
    // on says so.
    const int32_t line_room = wrap ? room : space.lineRight - space.lineLeft;
    for (size_t k = 0; k < n; ++k)
      if (metrics_.width(key, lines[k]) > line_room) lines[k] = Shorten(key, lines[k], line_room);
    if (n > 0 && n < lines.size()) {
      // The mark goes to the last kept line that has text, since an ellipsis on an empty line
      // would stand apart from the words it continues.
      size_t last = n;
      while (last > 0 && lines[last - 1].empty()) --last;
      if (last > 0) lines[last - 1] = MarkCut(key, lines[last - 1], line_room);
    }
    const uint16_t font = FontIndex(key.family);
    for (size_t k = 0; k < n; ++k) {
      if (lines[k].empty()) continue;
      const int32_t w = metrics_.width(key, lines[k]);
      // Placed in its box as aligned, then moved back inside the room it has.
      const int32_t box = std::min(c.rect.width, wrap ? room : space.lineRight);
      int32_t x = 0;
      if (c.alignment == Alignment::Center) x = (box - w) / 2;
      // A line wider than its box gets a negative start here: 50000 in a box of 40000 starts at
      // -10000, using the free paper on the left.
      if (c.alignment == Alignment::Right) x = box - w;
      // std::clamp needs its bounds in order, so the upper one is raised to lineLeft when the line
      // is as wide as its room or wider.
      if (!wrap) x = std::clamp(x, space.lineLeft, std::max(space.lineLeft, space.lineRight - w));
      m.items.push_back(TextItem{x, static_cast<int32_t>(k) * lh + lm.ascent, font, static_cast<uint16_t>(key.size),
                                 key.style, c.font.colour, lines[k]});
    }
    return m;
  }

  Measured MeasurePicture(const Component& c, const Ctx& ctx) {
    Measured m{c.rect.height, false, {}};
    PicturePtr p = c.picture;
    if (c.kind == ComponentKind::DataImage)
      p = ctx.report->pipeline ? ctx.report->pipeline->picture(c.dataField, ctx.record) : nullptr;
    // Without a usable picture the component stays empty but keeps its design height, so what
    // follows it does not move up.
    if (!p || p->width <= 0 || p->height <= 0) return m;
    int32_t w = p->width, h = p->height;
    // Automatic size wins over stretching. With neither set, the picture is drawn in its natural
    // size while the component keeps its design height.
    if (c.autoSize) {
      m.height = h;
      m.grew = true;
    } else if (c.stretch) {
      w = c.rect.width;
      h = c.rect.height;
      if (c.keepAspect) {
        // The smaller factor fits both ways: a picture of 80000 by 40000 in a box of 40000 by
        // 40000 is scaled by 0.5 to 40000 by 20000, at the top left corner.
        const double s =
            std::min(static_cast<double>(c.rect.width) / p->width, static_cast<double>(c.rect.height) / p->height);
        w = velta::platform::RoundToInt32(p->width * s);
        h = velta::platform::RoundToInt32(p->height * s);
      }
    }
    m.items.push_back(PictureItem{PictureIndex(p), 0, 0, w, h});
    return m;
  }

  // Only shapes and lines use `height`; it lets LayoutBlock measure them again once the band's
  // final height is known.
  Measured Measure(const Component& c, Ctx& ctx, int page, int32_t height, const TextSpace& space) {
    switch (c.kind) {
      case ComponentKind::Label:
      case ComponentKind::Memo:
      case ComponentKind::RichText:
      case ComponentKind::DataText:
      case ComponentKind::DataMemo:
      case ComponentKind::DataRichText:
      case ComponentKind::SystemVariable: return MeasureText(c, TextOf(c, ctx, page), space);
      case ComponentKind::Image:
      case ComponentKind::DataImage: return MeasurePicture(c, ctx);
      case ComponentKind::Shape: {
        const auto kind = c.shape == ShapeType::Ellipse     ? ShapeKind::Ellipse
                          : c.shape == ShapeType::RoundRect ? ShapeKind::RoundRect
                                                            : ShapeKind::Rectangle;
        // The painter reads pen width -1 as no outline and brush colour 0 as no fill.
        return Measured{height,
                        false,
                        {ShapeItem{kind, 0, 0, c.rect.width, height, c.pen.visible ? c.pen.width : -1, c.pen.colour,
                                   c.brush.visible ? c.brush.colour : 0u}}};
      }
      case ComponentKind::Line: {
        Measured m{height, false, {}};
        if (!c.pen.visible) return m;
        // A line is drawn around its middle, so moving it inwards by half the pen keeps the stroke
        // inside the component: a pen of 1000 runs at 500.
        const int32_t half = c.pen.width / 2;
        LineItem l{0, half, c.rect.width, half, c.pen.width, c.pen.colour};
        switch (c.linePosition) {
          case LinePosition::Top: break;
          case LinePosition::Bottom:
            l = {0, height - half, c.rect.width, height - half, c.pen.width, c.pen.colour};
            break;
          case LinePosition::Left: l = {half, 0, half, height, c.pen.width, c.pen.colour}; break;
          case LinePosition::Right:
            l = {c.rect.width - half, 0, c.rect.width - half, height, c.pen.width, c.pen.colour};
            break;
        }
        m.items.push_back(l);
        return m;
      }
      case ComponentKind::Region: {
        // Children stand in band coordinates; the region grows with them.
        // Its texts stay inside its box.
        Ctx inner = ctx;
        // A nested region can only narrow the room given by the one around it.
        inner.clipLeft = std::max(ctx.clipLeft, ctx.x0 + c.rect.left);
        inner.clipRight =
            static_cast<int32_t>(std::min<int64_t>(ctx.clipRight, int64_t{ctx.x0} + c.rect.left + c.rect.width));
        Block b = LayoutBlock(c.children, inner, page, c.rect.top + c.rect.height, true);
        // The block's height counts from the band's top, the region's from its own. A region at
        // 5000 with height 20000 whose children reach 32000 becomes 27000 high.
        Measured m{std::max(c.rect.height, b.height - c.rect.top), false, {}};
        m.grew = m.height > c.rect.height;
        // Added before the children, so that the background lies under them.
        if (c.pen.visible || c.brush.visible)
          m.items.push_back(ShapeItem{ShapeKind::Rectangle, 0, 0, c.rect.width, m.height,
                                      c.pen.visible ? c.pen.width : -1, c.pen.colour,
                                      c.brush.visible ? c.brush.colour : 0u});
        for (PageItem item : b.items) {
          // The block's items have absolute x and band-relative y. Both are taken back to the
          // region's corner, because the caller adds that corner again.
          Offset(item, -(ctx.x0 + c.rect.left), -c.rect.top);
          m.items.push_back(std::move(item));
        }
        return m;
      }
      case ComponentKind::PageBreak:
      case ComponentKind::SubReport: break;  // placed by the band
    }
    return Measured{c.rect.height, false, {}};
  }

  // ---- bands -----------------------------------------------------------------

  // Print order (every component after the one it shifts relative to) and the
  // index each shifts relative to (-1: none).
  static void ShiftOrder(const std::vector<Component>& list, std::vector<int>& order, std::vector<int>& ref) {
    const int n = static_cast<int>(list.size());
    ref.assign(static_cast<size_t>(n), -1);
    for (int i = 0; i < n; ++i) {
      const auto& name = list[static_cast<size_t>(i)].shiftRelativeTo;
      if (name.empty()) continue;
      for (int k = i - 1; k >= 0 && ref[static_cast<size_t>(i)] < 0; --k)
        if (list[static_cast<size_t>(k)].name == name) ref[static_cast<size_t>(i)] = k;
      for (int k = i + 1; k < n && ref[static_cast<size_t>(i)] < 0; ++k)
        if (list[static_cast<size_t>(k)].name == name) ref[static_cast<size_t>(i)] = k;
    }
    order.clear();
    std::vector<int> state(static_cast<size_t>(n), 0);  // 0 new, 1 visiting, 2 done
    std::function<void(int)> visit = [&](int i) {
      auto& s = state[static_cast<size_t>(i)];
      if (s == 2) return;
      if (s == 1) {  // a circle: this one does not shift
        ref[static_cast<size_t>(i)] = -1;
        return;
      }
      s = 1;
      if (ref[static_cast<size_t>(i)] >= 0) visit(ref[static_cast<size_t>(i)]);
      // The reference is still being visited, so it belongs to a circle. When A shifts by B and B
      // by A, A loses its reference inside the visit of B and B loses its own here, so both print
      // at their design places.
      if (ref[static_cast<size_t>(i)] >= 0 && state[static_cast<size_t>(ref[static_cast<size_t>(i)])] != 2)
        ref[static_cast<size_t>(i)] = -1;
      s = 2;
      order.push_back(i);
    };
    for (int i = 0; i < n; ++i) visit(i);
  }

  // The designed distance is kept when the reference grows: a reference ending at 20000 and a
  // component at 23000 stay 3000 apart. Boxes that overlap in the design count as touching.
  static int32_t Gap(const Component& c, const Component& ref) {
    return std::max(0, c.rect.top - (ref.rect.top + ref.rect.height));
  }

  // Components that all print on one page.
  Block LayoutBlock(const std::vector<Component>& list, Ctx& ctx, int page, int32_t design_height, bool grows) {
    std::vector<int> order, ref;
    ShiftOrder(list, order, ref);
    const size_t n = list.size();
    std::vector<int32_t> top(n), bottom(n);
    std::vector<Measured> measured(n);
    int32_t grown = 0;
    for (int i : order) {
      const size_t k = static_cast<size_t>(i);
      const Component& c = list[k];
      const int r = ref[k];
      top[k] = r >= 0 ? bottom[static_cast<size_t>(r)] + Gap(c, list[static_cast<size_t>(r)]) : c.rect.top;
      // A hidden component prints nothing but keeps its place, as others may be shifted relative
      // to its bottom.
      if (!c.visible || c.kind == ComponentKind::PageBreak || c.kind == ComponentKind::SubReport) {
        bottom[k] = top[k] + c.rect.height;
        continue;
      }
      measured[k] = Measure(c, ctx, page, c.rect.height, SpaceOf(list, k, ctx));
      bottom[k] = top[k] + measured[k].height;
      // Only components that grew or moved can raise the height; one that overhangs the band in
      // the design does not.
      if (measured[k].grew || top[k] != c.rect.top) grown = std::max(grown, bottom[k] + c.bottomOffset);
    }
    Block b;
    b.height = grows ? std::max(design_height, grown) : design_height;
    for (size_t k = 0; k < n; ++k) {
      const Component& c = list[k];
      if (!c.visible || c.kind == ComponentKind::PageBreak || c.kind == ComponentKind::SubReport) continue;
      if (c.stretchWithBand && (c.kind == ComponentKind::Shape || c.kind == ComponentKind::Line))
        measured[k] = Measure(c, ctx, page, std::max(0, b.height - top[k]), SpaceOf(list, k, ctx));
      for (PageItem item : measured[k].items) {
        Offset(item, ctx.x0 + c.rect.left, top[k]);
        b.items.push_back(std::move(item));
      }
    }
    return b;
  }

  // A subreport that is hidden or has no template does not count, so such a band is laid out as
  // one block.
  static bool Flows(const Band& b) {
    return std::any_of(b.components.begin(), b.components.end(),
                       [](const Component& c) { return c.visible && c.kind == ComponentKind::SubReport && c.report; });
  }

  // A band that holds subreports: they may run over several pages.
  Pos PlaceFlowing(const Band& band, Ctx& ctx, Pos at) {
    const auto& list = band.components;
    std::vector<int> order, ref;
    ShiftOrder(list, order, ref);
    const size_t n = list.size();
    std::vector<Pos> bottom(n);
    // The end of the band as designed; content that grows or shifts can only push it further.
    Pos end{at.page, at.y + band.height};
    for (int i : order) {
      const size_t k = static_cast<size_t>(i);
      const Component& c = list[k];
      const int r = ref[k];
      Pos t = r >= 0 ? Pos{bottom[static_cast<size_t>(r)].page,
                           bottom[static_cast<size_t>(r)].y + Gap(c, list[static_cast<size_t>(r)])}
                     : Pos{at.page, at.y + c.rect.top};
      if (!c.visible || c.kind == ComponentKind::PageBreak) {
        bottom[k] = Pos{t.page, t.y + c.rect.height};
        continue;
      }
      bool grew = r >= 0;
      if (c.kind == ComponentKind::SubReport && c.report) {
        const int32_t x0 = ctx.x0 + c.rect.left;
        const auto flow = [&](Pos p) {
          if (p.y >= BodyBottom(p.page)) p = NewPage(p);
          // The child starts at record 0 with the subreport's left edge as its origin, and without
          // the clip limits of the parent.
          Ctx child{c.report.get(), &c, x0, 0, p};
          return FlowReport(*c.report, child, p);
        };
        bottom[k] = c.keepTogether ? KeepTogether(t, flow) : flow(t);
        grew = true;
      } else {
        const TextSpace space = SpaceOf(list, k, ctx);
        Measured m = Measure(c, ctx, t.page, c.rect.height, space);
        // Only a shifted component moves to a new page by itself; the others keep their place
        // relative to the band's start.
        if (r >= 0 && t.y + m.height > BodyBottom(t.page) && !AtTop(t)) {
          t = NewPage(t);
          // Measured again, because a text such as the page number may differ on the new page.
          m = Measure(c, ctx, t.page, c.rect.height, space);
        }
        Emit(t.page, ctx.x0 + c.rect.left, t.y, m.items);
        bottom[k] = Pos{t.page, t.y + m.height};
        grew = grew || m.grew;
      }
      if (grew) {
        const Pos b{bottom[k].page, bottom[k].y + c.bottomOffset};
        if (Before(end, b)) end = b;
      }
    }
    return end;
  }

  // The height is known only after the layout, so the band is laid out first and once more when it
  // moves to another page. A band too high for any page prints at the top of one and runs over its
  // end.
  Pos PlaceBand(const Band& band, Ctx& ctx, Pos at) {
    if (Flows(band)) return PlaceFlowing(band, ctx, at);
    Block b = LayoutBlock(band.components, ctx, at.page, band.height, band.growsWithContent);
    if (at.y + b.height > BodyBottom(at.page) && !AtTop(at)) {
      at = NewPage(at);
      b = LayoutBlock(band.components, ctx, at.page, band.height, band.growsWithContent);
    }
    Emit(at.page, 0, at.y, b.items);
    return Pos{at.page, at.y + b.height};
  }

  Pos PrintBand(const Band& template_band, Ctx& ctx, Pos at) {
    if (!template_band.visible) return at;
    if (at.y >= BodyBottom(at.page)) at = NewPage(at);
    // A title with this flag asks for a new page after it, not before; FlowReport sees to that.
    if (template_band.newPage && template_band.kind != BandKind::Title && !AtTop(at)) at = NewPage(at);
    // The hook may change components, and working on a copy limits those changes to this one
    // printing of the band.
    Band band = template_band;
    if (!band.beforePrint.empty()) {
      const auto hook = opt_.hooks.find(band.beforePrint);
      if (hook != opt_.hooks.end() && hook->second) {
        BandEvent ev{band, *ctx.report, ctx.subreport, main_};
        ev.record = ctx.record;
        ev.page = at.page + 1;
        ev.printTop = at.y;
        ev.reportTop = ctx.start.page == at.page ? ctx.start.y : BodyTop(at.page);
        const int page = at.page;
        // The function refers to the local context, so a hook may call it only while it runs.
        ev.text_ = [this, &ctx, page](const Component& c) { return TextOf(c, ctx, page); };
        hook->second(ev);
        // The band moves on with the hook's changes kept; the hook is not called a second time for
        // the new page.
        if (ev.outOfSpace && !AtTop(at)) at = NewPage(at);
      }
    }
    // Looked up after the hook, so that a hook can show or hide the break. Only the first visible
    // one splits the band.
    const auto pb = std::find_if(band.components.begin(), band.components.end(),
                                 [](const Component& c) { return c.visible && c.kind == ComponentKind::PageBreak; });
    Pos end;
    if (pb != band.components.end()) {
      const int32_t cut = pb->rect.top;
      Band above = band, below = band;
      above.components.clear();
      below.components.clear();
      for (const auto& c : band.components) {
        if (&c == &*pb) continue;
        if (c.rect.top < cut) {
          above.components.push_back(c);
        } else {
          below.components.push_back(c);
          // Tops are counted anew from the break. In a band of 60000 with a break at 25000, a
          // component at 30000 lands at 5000 in a lower part of 35000.
          below.components.back().rect.top -= cut;
        }
      }
      above.height = cut;
      below.height = std::max(0, band.height - cut);
      end = PlaceBand(above, ctx, at);
      end = PlaceBand(below, ctx, NewPage(end));
    } else {
      end = PlaceBand(band, ctx, at);
    }
    // The space below is added after the fit was tested, so it alone never moves a band to the
    // next page.
    return Pos{end.page, end.y + band.spaceBelow};
  }

  // ---- reports -----------------------------------------------------------

  std::u16string GroupKey(const Group& g, const ReportTemplate& r, int record) const {
    if (!r.pipeline) return {};
    if (!g.breakField.empty()) return r.pipeline->value(g.breakField, record);
    const Component* found = nullptr;
    // The const_cast serves only the walk's signature; nothing is changed here.
    ForEachComponent(const_cast<ReportTemplate&>(r), [&](Component& c) {
      if (!found && velta::platform::EqualsNoCase(c.name, g.breakComponent)) found = &c;
    });
    return found ? r.pipeline->value(found->dataField, record) : std::u16string();
  }

  // Each level splits the records from..to (end excluded) into groups and hands each group to the
  // next level, until the innermost one prints the details.
  Pos PrintRecords(const ReportTemplate& r, Ctx& ctx, size_t level, int from, int to, Pos at) {
    if (level == r.groups.size()) {
      for (int rec = from; rec < to; ++rec) {
        ctx.record = rec;
        if (r.detail) at = PrintBand(*r.detail, ctx, at);
      }
      return at;
    }
    const Group& g = r.groups[level];
    int s = from;
    while (s < to) {
      const std::u16string key = GroupKey(g, r, s);
      // A group is a run of neighbouring records with equal keys: keys A, A, B, A make three
      // groups, so the data should come sorted by the break field.
      int e = s + 1;
      while (e < to && GroupKey(g, r, e) == key) ++e;
      const auto group = [&, s, e](Pos p) {
        // Set inside the function, because KeepTogether may run it again after the record has
        // moved on.
        ctx.record = s;
        p = PrintBand(g.header, ctx, p);
        p = PrintRecords(r, ctx, level + 1, s, e, p);
        // The footer sees the last record of its group, the header the first.
        ctx.record = e - 1;
        return PrintBand(g.footer, ctx, p);
      };
      at = g.keepTogether ? KeepTogether(at, group) : group(at);
      s = e;
    }
    return at;
  }

  Pos FlowReport(const ReportTemplate& r, Ctx& ctx, Pos at) {
    ctx.record = 0;
    if (r.title && r.title->visible) {
      at = PrintBand(*r.title, ctx, at);
      if (r.title->newPage) at = NewPage(at);
    }
    // At least one record is printed, so a report without data still shows its detail band once,
    // with empty fields.
    const int records = r.pipeline ? std::max(1, r.pipeline->recordCount()) : 1;
    at = PrintRecords(r, ctx, 0, 0, records, at);
    ctx.record = records - 1;
    if (r.summary) at = PrintBand(*r.summary, ctx, at);
    return at;
  }

  // Taken once per pass from a layout on page 0 without running the hook, so the room kept for a
  // frame is the same on the pages that keep it.
  int32_t FrameHeight(const std::optional<Band>& band) {
    if (!band || !band->visible) return 0;
    Ctx ctx{&main_, nullptr, main_.marginLeft, 0, {}};
    return LayoutBlock(band->components, ctx, 0, band->height, band->growsWithContent).height;
  }

  void PrintFrame(const Band& template_band, int page, bool header) {
    Band band = template_band;
    Ctx ctx{&main_, nullptr, main_.marginLeft, 0, {}};
    // The footer's top is reckoned from the height measured in RunPass, which must therefore have
    // run first.
    const int32_t y = header ? main_.marginTop : main_.paperHeight - main_.marginBottom - footer_height_;
    if (!band.beforePrint.empty()) {
      const auto hook = opt_.hooks.find(band.beforePrint);
      if (hook != opt_.hooks.end() && hook->second) {
        BandEvent ev{band, main_, nullptr, main_};
        ev.page = page + 1;
        ev.printTop = ev.reportTop = y;
        ev.text_ = [this, &ctx, page](const Component& c) { return TextOf(c, ctx, page); };
        hook->second(ev);
      }
    }
    const Block b = LayoutBlock(band.components, ctx, page, band.height, band.growsWithContent);
    std::vector<PageItem> items;
    for (PageItem item : b.items) {
      Offset(item, 0, y);
      items.push_back(std::move(item));
    }
    auto& out = pages_[static_cast<size_t>(page)].items;
    // A header goes in front of the page's items, so the body draws over it; a footer goes behind
    // them and draws on top.
    out.insert(header ? out.begin() : out.end(), items.begin(), items.end());
  }

  void RunPass() {
    // Set first, together with the frame heights, as BodyTop and BodyBottom depend on all three.
    cover_ = main_.title && main_.title->visible && main_.title->newPage;
    header_height_ = FrameHeight(main_.pageHeader);
    footer_height_ = FrameHeight(main_.pageFooter);
    // The body of a page with header and footer: the most a text may grow.
    text_height_cap_ = std::max(0, BodyBottom(1) - BodyTop(1));
    EnsurePage(0);
    Pos at{0, BodyTop(0)};
    Ctx ctx{&main_, nullptr, main_.marginLeft, 0, at};
    FlowReport(main_, ctx, at);
    // Drop a last page that nothing was printed on (a page break at the end).
    while (pages_.size() > 1 && pages_.back().items.empty()) pages_.pop_back();
    // Only now is the last page known, which the frames' printOnLastPage needs.
    const int last = static_cast<int>(pages_.size()) - 1;
    for (int p = 0; p <= last; ++p) {
      if (Cover(p)) continue;
      const auto& h = main_.pageHeader;
      if (h && h->visible && (p != 0 || h->printOnFirstPage) && (p != last || h->printOnLastPage))
        PrintFrame(*h, p, true);
      const auto& f = main_.pageFooter;
      if (f && f->visible && (p != 0 || f->printOnFirstPage) && (p != last || f->printOnLastPage))
        PrintFrame(*f, p, false);
    }
  }

  const ReportTemplate& main_;
  const LayoutOptions& opt_;
  double print_date_ = 0;
  TextMetrics metrics_;
  int pass_ = 1;
  // Pages of the pass before; 0 during the first.
  int known_pages_ = 0;
  bool cover_ = false;
  int32_t header_height_ = 0, footer_height_ = 0;
  // Until RunPass has measured the frames, only the archive's own length limit holds.
  int32_t text_height_cap_ = kArchiveMaxLength;
  std::vector<PageState> pages_;
  std::vector<std::u16string> fonts_;
  std::map<std::u16string, uint16_t> font_index_;
  std::vector<ArchivePicture> pictures_;
  std::vector<std::shared_ptr<const QImage>> images_;  // by the index of pictures_
  std::unordered_map<const Picture*, uint32_t> picture_index_;
  std::unordered_multimap<size_t, uint32_t> picture_by_content_;
  std::vector<PicturePtr> held_;
};

}  // namespace

Archive LayoutReport(const ReportTemplate& main, const LayoutOptions& options,
                     std::vector<std::shared_ptr<const QImage>>* images) {
  // An engine serves one layout only, so no state passes from one report to the next.
  return Engine(main, options).Run(images);
}

}  // namespace velta::report

/*
 * Typesets a formula written in brace markup with QPainter: the text is split recursively into a
 * tree of operators and operands, which is measured from the leaves up and then drawn from the
 * root down. Measuring stores a font size, width and height in the nodes, and drawing places
 * operands and glyphs from these numbers, so GetGroesse has to run after Init and before DrawBaum.
 * Both passes pick their branch from the operator string and must agree on glyphs and font sizes.
 * The painter's font is shared working state that child nodes leave changed, hence the repeated
 * SetSize calls.
 */
#include "formel_baum.h"

#include <QBrush>
#include <QFontMetrics>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>
#include <QString>

#include <algorithm>
#include <cmath>

namespace velta::print {

namespace {

// Greek letters: the metric twin of "Times New Roman" that every
// installation has.
constexpr char16_t kSpecialFont[] = u"Liberation Serif";

const std::u16string kGreek = u"αβγδεζηθικλμνξπρστυφχψωΓΔΘΛΞΠΣΦΨΩ";

QString Q(const std::u16string& s) { return QString::fromStdU16String(s); }

int TW(QPainter& c, const std::u16string& s) { return c.fontMetrics().horizontalAdvance(Q(s)); }
int TH(QPainter& c) { return c.fontMetrics().height(); }
int Trunc(double x) { return static_cast<int>(std::trunc(x)); }
int Nearest(double x) { return static_cast<int>(std::nearbyint(x)); }

// The font size used as a length in pixels: the layout rules were made for a
// 96 dpi screen, so on a finer device the length grows with its resolution.
int Px(const QPainter& canvas, int points) {
  const QPaintDevice* d = canvas.device();
  const int dpi = d ? d->logicalDpiY() : 96;
  // Multiplying first keeps the fraction: 12 points at 600 dpi give 7200 / 96 = 75, where 600 / 96
  // first would lead to 72.
  return dpi > 96 ? points * dpi / 96 : points;
}

bool IsGreek(char16_t c) { return kGreek.find(c) != std::u16string::npos; }

// The width of this character sets the small gaps in root signs. For a missing child it is empty
// and the gap vanishes.
std::u16string FirstChar(const TFormelKnoten* k) {
  return k && !k->Operator().empty() ? k->Operator().substr(0, 1) : std::u16string();
}

// Operators drawn between their two operands with the centring rule, and the
// glyph each draws.
bool CentredGlyph(const std::u16string& op, std::u16string& glyph, bool& glyphPath) {
  // The spaces belong to the glyph text, so the gaps around an operator are measured and drawn
  // along with it.
  if (op == u"=" || op == u"<>" || op == u"*" || op == u"slash" || op == u"/") {
    glyph = u" " + op + u" ";
    glyphPath = true;
  } else if (op == u"<" || op == u">" || op == u"+" || op == u"-") {
    glyph = u" " + op + u" ";
    glyphPath = false;
  } else if (op == u">=" || op == u"<=" || op == u".") {
    glyph = op == u">=" ? u" ≥ " : op == u"<=" ? u" ≤ " : u" · ";
    glyphPath = false;
  } else if (op == u";" || op == u",") {
    glyph = op + u" ";
    glyphPath = true;
  } else {
    return false;
  }
  return true;
}

enum class Need { None, Left, Both };

// Tells which children must exist before an operator's own layout is used. The branches of
// GetGroesse and DrawKnoten follow L and R without a null test because of this answer, so an
// operator added there must be listed here too. A prefix operator has its one operand on the left,
// as in sqrt{a} or the sign in -{a}.
Need Needs(const std::u16string& op, bool hasRight) {
  static const std::u16string both[] = {u"=",   u"<",     u"<=",   u">",     u">=", u"<>",       u"*",
                                        u".",   u";",     u",",    u"slash", u"/",  u"parallel", u"ortho",
                                        u"add", u"binom", u"over", u"^",     u"_",  u"nroot"};
  static const std::u16string left[] = {u"(", u"[", u"Min(", u"Max(", u"abs", u"sum", u"sqrt", u"+-", u"-+"};
  if (op == u"+" || op == u"-") return hasRight ? Need::Both : Need::Left;
  for (const auto& o : both)
    if (o == op) return Need::Both;
  for (const auto& o : left)
    if (o == op) return Need::Left;
  return Need::None;
}

}  // namespace

double ClampScriptSize(double value) { return std::clamp(value, 0.0, 1.0); }

// Parses one level and builds a child from each side the parser found, so the whole tree stands
// when the root's constructor returns. For {a}over{b} the children are a and b. The recursion ends
// because a side lacks at least its opening brace and is therefore shorter than its parent's text.
TFormelKnoten::TFormelKnoten(const std::u16string& formel, const std::vector<std::u16string>& tags, bool greekSymbols,
                             double subScriptSize, double supScriptSize)
    : fGreekSymbols(greekSymbols), fSubScriptSize(subScriptSize), fSupScriptSize(supScriptSize) {
  fFormelParser.Parse(formel, tags);
  if (fFormelParser.HasLeft())
    fLeft = std::make_unique<TFormelKnoten>(fFormelParser.fLeft, tags, greekSymbols, subScriptSize, supScriptSize);
  if (fFormelParser.HasRight())
    fRight = std::make_unique<TFormelKnoten>(fFormelParser.fRight, tags, greekSymbols, subScriptSize, supScriptSize);
  fOperator = fFormelParser.fOperator;
}

// Changes the point size but keeps the family already on the painter. Qt rejects sizes of zero or
// less, and a script factor of 0 leads to size 0, so 1 is the floor.
void TFormelKnoten::SetSize(QPainter& canvas, int size) const {
  QFont f = canvas.font();
  f.setPointSize(std::max(size, 1));
  canvas.setFont(f);
}

bool TFormelKnoten::HasGreek() const { return std::any_of(fOperator.begin(), fOperator.end(), IsGreek); }

bool TFormelKnoten::TextBox(QPainter& canvas, int& w, int& h) const {
  // Greek letters and the rest come from different fonts, so widths are added letter by letter and
  // the taller font sets the height.
  if (fGreekSymbols && HasGreek()) {
    QFont special = canvas.font();
    special.setFamily(QString::fromUtf16(kSpecialFont));
    const QFontMetrics sm(special, canvas.device());
    const QFontMetrics fm = canvas.fontMetrics();
    w = 0;
    h = 0;
    for (char16_t c : fOperator) {
      const QFontMetrics& m = IsGreek(c) ? sm : fm;
      w += m.horizontalAdvance(QChar(c));
      h = std::max(h, m.height());
    }
    return true;
  }
  w = TW(canvas, fOperator);
  h = TH(canvas);
  return true;
}

QRect TFormelKnoten::GetGroesse(QPainter& canvas, int fontSize) {
  // DrawKnoten has no size parameter and must repeat exactly the size measured here, so it is
  // stored.
  fFontSize = fontSize;
  const int F = fontSize;
  SetSize(canvas, F);
  int w = 0, h = 0;
  // The box of the operator's own text stands for atoms, unknown operators and operators with a
  // missing operand.
  TextBox(canvas, w, h);
  const std::u16string& op = fOperator;
  const Need need = Needs(op, fRight != nullptr);
  const bool ready = need == Need::Both ? (fLeft && fRight) : need == Need::Left ? fLeft != nullptr : false;
  if (ready) {
    TFormelKnoten* L = fLeft.get();
    TFormelKnoten* R = fRight.get();
    // A child leaves the painter at its own size, so the node's size is put back after each one.
    // Otherwise the glyphs below would be measured at, say, 7 instead of 12 points after an
    // exponent.
    auto measure = [&](TFormelKnoten* k, int size) {
      if (k) k->GetGroesse(canvas, size);
      SetSize(canvas, F);
    };
    std::u16string glyph;
    bool glyphPath = false;
    if (op == u"binom") {
      measure(L, Trunc(F * 2.0 / 3.0));
      measure(R, Trunc(F * 2.0 / 3.0));
    } else if (op == u"^") {
      measure(L, F);
      // Script sizes are cut to whole points at each level: with a factor of 0.6, 12 points give
      // 7, and a script inside that script gets 4.
      measure(R, Trunc(F * fSupScriptSize));
    } else if (op == u"_") {
      measure(L, F);
      measure(R, Trunc(F * fSubScriptSize));
    } else if (op == u"nroot") {
      measure(L, Trunc(F * 2.0 / 3.0));
      measure(R, F);
    } else {
      measure(L, F);
      measure(R, F);
    }
    const int wL = L ? L->Width() : 0, hL = L ? L->Height() : 0;
    const int wR = R ? R->Width() : 0, hR = R ? R->Height() : 0;
    // The test for both operands has to come first, since CentredGlyph also accepts + and - used
    // as a sign, which have no right child.
    if (need == Need::Both && CentredGlyph(op, glyph, glyphPath)) {
      w = TW(canvas, glyph) + wL + wR;
      h = std::max(hL, hR);
    } else if (op == u"parallel" || op == u"ortho") {
      w = TW(canvas, op == u"parallel" ? u"∥" : u"⊥") + wL + wR;
      h = std::max(hL, hR);
    } else if (op == u"add") {
      w = wL + wR;
      h = std::max(hL, hR);
    } else if (op == u"binom" || op == u"over") {
      w = std::max(wL, wR);
      h = hL + hR;
    } else if (op == u"^") {
      w = wL + wR;
      h = hL + Trunc(hR * 0.4);
    } else if (op == u"_") {
      if (L->Operator() != u"^" || !L->LinkesKind() || !L->RechtesKind()) {
        w = wL + wR;
        h = hL + Trunc(hR * 0.4);
      } else {
        // A subscript on a power goes under the exponent, so the wider of the two counts. With
        // base 10 and exponent 6, a subscript of 9 gives 10 + 9 = 19, while one of 4 leaves the
        // power's 16.
        w = L->RechtesKind()->Width() < wR ? L->LinkesKind()->Width() + wR : wL;
        h = hL;
      }
    } else if (op == u"sqrt") {
      // The sign takes a fifth of the content width plus a third of a character as gap. Content of
      // 50 x 20 whose first character is 9 wide gives 3 + 10 + 50 = 63 by 20 + 2 = 22.
      w = TW(canvas, FirstChar(L)) / 3 + Trunc(wL * 0.2) + wL;
      h = hL + Nearest(hL * 0.1);
    } else if (op == u"nroot") {
      w = Nearest(wR * 0.1) + wR + wL;
      h = (L->Operator() == u"over" && L->LinkesKind() ? L->LinkesKind()->Height() : 0) + hL + hR;
    } else if (op == u"(") {
      w = TW(canvas, u"(") + TW(canvas, u")") + wL;
      h = hL;
    } else if (op == u"abs") {
      w = 2 * TW(canvas, u"|") + wL;
      h = hL + TH(canvas) / 10;
    } else if (op == u"Min(" || op == u"Max(") {
      w = TW(canvas, op) + TW(canvas, u")") + wL;
      h = hL;
    } else if (op == u"[") {
      // Each bracket takes half the pixel font size, the same value as b in DrawBracket. Halving
      // before doubling matters for odd sizes: 75 gives 74.
      w = 2 * (Px(canvas, F) / 2) + wL;
      h = hL;
    } else if (op == u"sum") {
      SetSize(canvas, Trunc(F * 1.5));
      const int ws = TW(canvas, u"Σ"), hs = TH(canvas);
      SetSize(canvas, F);
      w = ws + wL;
      h = std::max(hL, hs);
    } else if (op == u"+-" || op == u"-+" || op == u"+" || op == u"-") {
      w = TW(canvas, op.size() == 2 ? u"±" : op) + wL;
      h = hL;
    }
  }
  fWidth = w;
  fHeight = h;
  return QRect(0, 0, w, h);
}

// Draws text with its top-left corner at the given point and moves that point to the text's right
// end, where callers place the next part. QPainter positions text by its baseline, so the font's
// ascent is added to the top edge.
void TFormelKnoten::DrawText(QPainter& canvas, QPoint& at, const std::u16string& text, bool glyphPath) const {
  // Glyph path: with Greek symbols on, the whole glyph is drawn in the
  // special font and advances by its width in the node's font. An atom
  // holding Greek letters draws only those letters in the special font.
  if (!fGreekSymbols) {
    // Everything in the node's font: the text in one run, advancing by
    // its measured width.
    const QFontMetrics fm = canvas.fontMetrics();
    const QString t = Q(text);
    canvas.drawText(at.x(), at.y() + fm.ascent(), t);
    at.rx() += fm.horizontalAdvance(t);
    return;
  }
  const QFont base = canvas.font();
  QFont special = base;
  special.setFamily(QString::fromUtf16(kSpecialFont));
  const QFontMetrics fm(base, canvas.device());
  const QFontMetrics sm(special, canvas.device());
  const bool atom = !glyphPath && fGreekSymbols && HasGreek();
  for (char16_t c : text) {
    const bool useSpecial = fGreekSymbols && (glyphPath || (atom && IsGreek(c)));
    canvas.setFont(useSpecial ? special : base);
    canvas.drawText(at.x(), at.y() + (useSpecial ? sm : fm).ascent(), QString(QChar(c)));
    // A glyph drawn whole in the special font still advances by the node font's width, because
    // GetGroesse measured it in that font. Another width would move the next operand off its
    // measured place.
    at.rx() += (atom && IsGreek(c) ? sm : fm).horizontalAdvance(QChar(c));
  }
  canvas.setFont(base);
}

void TFormelKnoten::DrawInfixCentred(QPainter& canvas, QPoint at, const std::u16string& glyph, bool glyphPath,
                                     bool drawSizeRects) const {
  const int hL = fLeft->Height(), hR = fRight->Height();
  const int H = std::max(hL, hR);
  // Reads the text height before the left operand changes the font. With operand heights of 20 and
  // 31 and a text height of 15, the left operand moves down by 5, the glyph by 8, and the right
  // one stays at the top.
  const int dy = (H - TH(canvas)) / 2;
  QPoint l = at, r = at;
  if (hL < hR)
    l.ry() += (hR - hL) / 2;
  else
    r.ry() += (hL - hR) / 2;
  fLeft->DrawKnoten(canvas, l, drawSizeRects);
  SetSize(canvas, fFontSize);
  QPoint g(at.x() + fLeft->Width(), at.y() + dy);
  DrawText(canvas, g, glyph, glyphPath);
  r.setX(g.x());
  fRight->DrawKnoten(canvas, r, drawSizeRects);
}

void TFormelKnoten::DrawKnoten(QPainter& canvas, QPoint position, bool drawSizeRects) const {
  QPoint p = position;
  SetSize(canvas, fFontSize);
  // With a filled brush, a size rectangle would cover what is already drawn beneath it.
  canvas.setBrush(Qt::NoBrush);
  if (drawSizeRects) canvas.drawRect(QRect(p, QSize(fWidth, fHeight)));
  const std::u16string& op = fOperator;
  const Need need = Needs(op, fRight != nullptr);
  if (need != Need::None) {
    const bool ready = need == Need::Both ? (fLeft && fRight) : fLeft != nullptr;
    if (!ready) return;  // an operator without its operands draws nothing
  }
  const TFormelKnoten* L = fLeft.get();
  const TFormelKnoten* R = fRight.get();
  std::u16string glyph;
  bool glyphPath = false;
  if (need == Need::Both && CentredGlyph(op, glyph, glyphPath)) {
    DrawInfixCentred(canvas, p, glyph, glyphPath, drawSizeRects);
  } else if (op == u"over") {
    const int wL = L->Width(), wR = R->Width(), hL = L->Height();
    const int pen = std::max(1, canvas.pen().width());
    const bool nested = L->Operator() == u"over" || R->Operator() == u"over";
    if (wL < wR) {
      L->DrawKnoten(canvas, QPoint(p.x() + (wR - wL) / 2, p.y()), drawSizeRects);
      canvas.drawLine(p.x(), p.y() + hL, p.x() + wR, p.y() + hL);
      R->DrawKnoten(canvas, QPoint(p.x(), p.y() + hL + pen), drawSizeRects);
    } else if (wL > wR) {
      // Puts the bar at half the box height when the numerator is shorter than that: with 15 of 44
      // the top moves down by 7 and the bar lies at 22.
      if (hL < fHeight / 2) p.ry() += fHeight / 2 - hL;
      L->DrawKnoten(canvas, p, drawSizeRects);
      canvas.drawLine(p.x(), p.y() + hL, p.x() + wL, p.y() + hL);
      R->DrawKnoten(canvas, QPoint(p.x() + (wL - wR) / 2, p.y() + hL), drawSizeRects);
    } else if (nested) {
      // With equal widths and a fraction inside, the bar becomes a fifth longer and the parts move
      // in by half of that, which sets it apart from an inner bar of the same width. A width of 40
      // gives a bar of 48 and an indent of 4.
      const int e = wL / 5;
      L->DrawKnoten(canvas, QPoint(p.x() + e / 2, p.y()), drawSizeRects);
      canvas.drawLine(p.x(), p.y() + hL, p.x() + e + wR, p.y() + hL);
      R->DrawKnoten(canvas, QPoint(p.x() + e / 2, p.y() + hL + pen), drawSizeRects);
    } else {
      L->DrawKnoten(canvas, p, drawSizeRects);
      canvas.drawLine(p.x(), p.y() + hL, p.x() + wR, p.y() + hL);
      R->DrawKnoten(canvas, QPoint(p.x(), p.y() + hL + pen), drawSizeRects);
    }
  } else if (op == u"^") {
    L->DrawKnoten(canvas, QPoint(p.x(), p.y() + R->Height() / 5), drawSizeRects);
    R->DrawKnoten(canvas, QPoint(p.x() + L->Width(), p.y()), drawSizeRects);
  } else if (op == u"_") {
    if (L->Operator() != u"^" || !L->LinkesKind() || !L->RechtesKind()) {
      // The base drops slightly and the subscript reaches up beside it by 80 percent of its own
      // height. For heights 20 and 12 and a factor of 0.6, the base moves by 2 and the subscript
      // starts at 2 + 20 - 9 = 13.
      const QPoint b(p.x(), p.y() + Trunc(L->Height() * fSubScriptSize / 5));
      L->DrawKnoten(canvas, b, drawSizeRects);
      R->DrawKnoten(canvas, QPoint(b.x() + L->Width(), b.y() + L->Height() - Trunc(R->Height() * 0.8)), drawSizeRects);
    } else {
      L->DrawKnoten(canvas, p, drawSizeRects);
      R->DrawKnoten(canvas, QPoint(p.x() + L->LinkesKind()->Width(), p.y() + L->Height() - R->Height()), drawSizeRects);
    }
  } else if (op == u"(" || op == u"abs") {
    const std::u16string open = op == u"(" ? u"(" : u"|", close = op == u"(" ? u")" : u"|";
    const int th = TH(canvas);
    // Around a fraction, the signs are centred on its bar and not on the box, since numerator and
    // denominator can differ in height.
    const int mid = L->Operator() == u"over" && L->LinkesKind() ? L->LinkesKind()->Height() : L->Height() / 2;
    QPoint g(p.x(), p.y() + mid - th / 2);
    DrawText(canvas, g, open, true);
    L->DrawKnoten(canvas, QPoint(g.x(), p.y()), drawSizeRects);
    SetSize(canvas, fFontSize);
    g.setX(g.x() + L->Width());
    DrawText(canvas, g, close, true);
  } else if (op == u"Min(" || op == u"Max(") {
    const int th = TH(canvas);
    const int dy = L->Height() < th ? 0 : (L->Height() - th) / 2;
    QPoint g(p.x(), p.y() + dy);
    DrawText(canvas, g, op, false);
    L->DrawKnoten(canvas, QPoint(g.x(), p.y()), drawSizeRects);
    SetSize(canvas, fFontSize);
    g.setX(g.x() + L->Width());
    DrawText(canvas, g, u")", false);
  } else if (op == u"+-" || op == u"-+" || ((op == u"+" || op == u"-") && !R)) {
    const std::u16string g = op.size() == 2 ? u"±" : op;
    QPoint at(p.x(), p.y() + (L->Height() - TH(canvas)) / 2);
    DrawText(canvas, at, g, false);
    L->DrawKnoten(canvas, QPoint(at.x(), p.y()), drawSizeRects);
  } else if (op == u"add" || op == u"parallel" || op == u"ortho") {
    const int hL = L->Height(), hR = R->Height();
    QPoint l = p, r = p;
    // Halving each height separately can differ by a pixel from halving the difference: 21 and 30
    // give 15 - 10 = 5, not 4.
    if (hL < hR)
      l.ry() += hR / 2 - hL / 2;
    else
      r.ry() += hL / 2 - hR / 2;
    L->DrawKnoten(canvas, l, drawSizeRects);
    r.setX(p.x() + L->Width());
    if (op != u"add") {
      SetSize(canvas, fFontSize);
      QPoint g(r.x(), std::max(l.y(), r.y()));
      DrawText(canvas, g, op == u"parallel" ? u"∥" : u"⊥", false);
      r.setX(g.x());
    }
    R->DrawKnoten(canvas, r, drawSizeRects);
  } else if (op == u"binom") {
    L->DrawKnoten(canvas, p, drawSizeRects);
    R->DrawKnoten(canvas, QPoint(p.x(), p.y() + L->Height()), drawSizeRects);
  } else if (op == u"sqrt") {
    // The stroke runs from the left edge through the hook to the overline. For content of 50 x 20
    // and a gap of 3, the points are (0,10), (3,10), (3,12), (10,2) and (63,2), so the overline
    // ends at the measured width.
    const int hC = L->Height(), wC = L->Width();
    const int w = Trunc(wC * 0.2);
    const int third = QFontMetrics(canvas.font(), canvas.device()).horizontalAdvance(Q(FirstChar(L))) / 3;
    const QPen old = canvas.pen();
    QPen pen(Qt::black, std::max(1, Px(canvas, fFontSize) / 20), Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    canvas.setPen(pen);
    const QPoint a(p.x(), p.y() + Trunc(hC * 0.5));
    const QPoint b(a.x() + w / 3, a.y());
    const QPoint c(b.x(), p.y() + hC / 2 + Trunc(hC * 0.1));
    const QPoint d(p.x() + w, p.y() + Trunc(hC * 0.1));
    const QPoint e(d.x() + wC + third, d.y());
    const QPoint pts[] = {a, b, c, d, e};
    canvas.drawPolyline(pts, 5);
    // The content needs the caller's pen back, because text is drawn in the pen's colour.
    canvas.setPen(old);
    L->DrawKnoten(canvas, QPoint(d.x() + third, p.y() + Trunc(hC * 0.1)), drawSizeRects);
  } else if (op == u"sum") {
    SetSize(canvas, Trunc(fFontSize * 1.5));
    const int th = TH(canvas);
    // The shorter of sign and operand is centred against the taller one, which starts at the top
    // edge.
    QPoint g(p.x(), p.y() + (th < L->Height() ? L->Height() / 2 - th / 2 : 0));
    DrawText(canvas, g, u"Σ", true);
    L->DrawKnoten(canvas, QPoint(g.x(), p.y() + (L->Height() < th ? th / 2 - L->Height() / 2 : 0)), drawSizeRects);
  } else if (op == u"[") {
    DrawBracket(canvas, p, drawSizeRects);
  } else if (op == u"nroot") {
    DrawNRoot(canvas, p, drawSizeRects);
  } else {
    DrawText(canvas, p, op, false);
  }
}

void TFormelKnoten::DrawBracket(QPainter& canvas, QPoint p, bool drawSizeRects) const {
  // Square brackets as filled bars with arms, drawn with a black brush.
  const TFormelKnoten* C = fLeft.get();
  const int F = Px(canvas, fFontSize);
  // At 12 pixels the arms are 5 long, the bars 2 thick and the content moves in by 6.
  const int a = Trunc(F / 2.25), t = F / 8, s = F / 6, b = F / 2;
  const int hC = C->Height(), wC = C->Width();
  const QBrush oldBrush = canvas.brush();
  const QPen oldPen = canvas.pen();
  canvas.setPen(Qt::NoPen);
  canvas.setBrush(QBrush(Qt::black, Qt::SolidPattern));
  // A QRect made from two points includes both corners, so 1 is taken off to make x2 and y2
  // exclusive. Without a pen no outline widens the bar.
  auto fill = [&](int x1, int y1, int x2, int y2) { canvas.drawRect(QRect(QPoint(x1, y1), QPoint(x2 - 1, y2 - 1))); };
  const int l = p.x(), top = p.y();
  fill(l, top + t, l + s, top + hC);
  fill(l, top + t, l + a, top + t + s);
  fill(l, top + hC - s, l + a, top + hC);
  const int r = l + b + wC + b;  // outer edge of the right bracket
  fill(r - s, top + t, r, top + hC);
  fill(r - a, top + t, r, top + t + s);
  fill(r - a, top + hC - s, r, top + hC);
  canvas.setBrush(oldBrush);
  canvas.setPen(oldPen);
  C->DrawKnoten(canvas, QPoint(l + b, top), drawSizeRects);
}

void TFormelKnoten::DrawNRoot(QPainter& canvas, QPoint p, bool drawSizeRects) const {
  // Index I (left child) and content C (right child) with the radical sign.
  const TFormelKnoten* I = fLeft.get();
  const TFormelKnoten* C = fRight.get();
  const int H = fHeight, hI = I->Height(), wI = I->Width(), hC = C->Height(), wC = C->Width();
  // Taken before the index is drawn, while the painter still has the node's font size.
  const QFontMetrics fm(canvas.font(), canvas.device());
  const int w = fm.horizontalAdvance(Q(FirstChar(I))) / 2;
  const int third = fm.horizontalAdvance(Q(FirstChar(C))) / 3;
  const bool fraction = I->Operator() == u"over" && I->LinkesKind();
  const int numerator = fraction ? I->LinkesKind()->Height() : 0;
  QPoint start;
  // In both cases the stroke starts at the index's lower edge. Content of height 20 and a plain
  // index of 12 give a box of 32, so the index is placed at 32 - 10 - 12 = 10 and the stroke
  // starts at 22.
  if (hC < hI) {
    I->DrawKnoten(canvas, p, drawSizeRects);
    start = QPoint(p.x(), p.y() + hI);
  } else {
    I->DrawKnoten(canvas, QPoint(p.x(), p.y() + H - hC / 2 - hI), drawSizeRects);
    start = QPoint(p.x(), p.y() + H - hC / 2);
  }
  SetSize(canvas, fFontSize);
  const QPen old = canvas.pen();
  canvas.setPen(QPen(Qt::black, std::max(1, Px(canvas, fFontSize) / 20), Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
  const QPoint a(start.x() + wI, start.y());
  const QPoint b(a.x() + w / 2, p.y() + H);
  const QPoint c(b.x() + w / 2, fraction ? p.y() + numerator / 2 : p.y() + Trunc(hC * 0.1));
  const QPoint d(c.x() + wC + third, c.y());
  const QPoint pts[] = {start, a, b, c, d};
  canvas.drawPolyline(pts, 5);
  canvas.setPen(old);
  C->DrawKnoten(canvas, QPoint(c.x() + third, p.y() + (fraction ? numerator : Trunc(hC * 0.1))), drawSizeRects);
}

void TFormelBaum::Init(const std::u16string& formel, const QFont& font, QPoint startPoint, bool greekSymbols,
                       double subScriptSize, double supScriptSize) {
  fFont = font;
  fStartPoint = startPoint;
  fWurzel = std::make_unique<TFormelKnoten>(formel, DefaultFormelTags(), greekSymbols, subScriptSize, supScriptSize);
}

QRect TFormelBaum::GetGroesse(QPainter& canvas) {
  if (!fWurzel) return QRect();
  canvas.setFont(fFont);
  // A font set in pixels reports a point size of -1 and is treated as 10 points.
  return fWurzel->GetGroesse(canvas, fFont.pointSize() > 0 ? fFont.pointSize() : 10);
}

void TFormelBaum::DrawBaum(QPainter& canvas, bool drawSizeRects, bool enabled, QColor colour) const {
  if (!fWurzel) return;
  const QPen old = canvas.pen();
  QPen pen = old;
  // Each pass sets the font again, because the previous one left the painter at the size of the
  // last node drawn.
  auto draw = [&](QColor c, QPoint at) {
    pen.setColor(c);
    canvas.setPen(pen);
    canvas.setFont(fFont);
    fWurzel->DrawKnoten(canvas, at, drawSizeRects);
  };
  if (enabled) {
    draw(colour, fStartPoint);
  } else {
    // The shadow comes second so that it lies over the highlight, which then shows as a rim. The
    // colour argument has no effect here.
    draw(kBtnHighlight, fStartPoint + QPoint(1, 1));
    draw(kBtnShadow, fStartPoint);
  }
  canvas.setPen(old);
}

}  // namespace velta::print

/*
 * Base for the input pages and painter of their small pictures. A field's table row is bound to
 * the backend, looked up by its name for a value range and for whole-number entry, and then handed
 * with its follow-up action to the page's field collection. That collection gets the page's
 * guarded write and its redraw as callbacks. The icon functions draw into a transparent pixmap
 * with sizes relative to the requested one, and two of them share one list of anchor positions,
 * whose order matters for the slotted holes.
 */
#include "app/main/page_helpers.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <cmath>
#include <cstring>
#include <vector>

#include "app/widgets/colors.h"
#include "app/widgets/ui_texts.h"
#include "design/model/input_ranges.h"
#include "design/model/input_transfer.h"
#include "language/text_ids.h"

namespace velta::app {

// The box is used without a null check, so it has to be given and must outlive the clicks on the
// label.
TClickLabel::TClickLabel(QCheckBox* box, QWidget* parent) : QLabel(parent), box_(box) {
  setWordWrap(true);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void TClickLabel::mouseReleaseEvent(QMouseEvent* e) {
  // click() rather than setChecked(), so the box also emits its clicked signal, just as if the
  // user had hit the box itself.
  if (e->button() == Qt::LeftButton && box_->isEnabled()) box_->click();
  QLabel::mouseReleaseEvent(e);
}

// backend_ is taken from ctx_, as the parameter ctx is already moved from by then. For this the
// class has to declare ctx_ before backend_, since members are initialised in order of
// declaration.
TInputPage::TInputPage(TPageContext ctx, QWidget* parent)
    : QWidget(parent),
      ctx_(std::move(ctx)),
      backend_(ctx_.backend),
      felder_(
          this, [this](const std::function<void()>& f) { Write(f); }, [this] { Redraw(); }) {
  setObjectName(QStringLiteral("pnlParent"));
  bars_ = new QVBoxLayout(this);
  bars_->setContentsMargins(6, 2, 6, 6);
  bars_->setSpacing(2);
  // The stretch stays the last item of the layout and takes up the spare height below the bars;
  // AddBar counts on it being there.
  bars_->addStretch(1);
}

TKRMXPBar* TInputPage::AddBar(const char* name) {
  auto* bar = new TKRMXPBar(this);
  bar->setObjectName(QString::fromLatin1(name));
  // Inserts before the closing stretch: with two bars and the stretch count() is 3, so the new bar
  // gets index 2 and the stretch moves on to 3.
  bars_->insertWidget(bars_->count() - 1, bar);
  return bar;
}

// Runs a write and turns a std::exception into an error message at the page's window, so that it
// does not escape into the event loop. Nothing is rolled back: what f changed before it threw
// stays changed. The exception text is read as UTF-8.
void TInputPage::Write(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    ctx_.messages.Error(window(), windowTitle(), QString::fromUtf8(e.what()));
  }
}

// Makes a bare edit that is not entered in felder_, so it gets neither a binding nor a range here;
// AddFeld is the way for fields that write an input value.
NumberEdit* TInputPage::NewEdit(const char* name, const QString& suffix, int decimals, bool trim, QWidget* parent) {
  auto* e = new NumberEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  e->SetDecimals(decimals, trim);
  e->SetSuffix(suffix);
  return e;
}

namespace {

// The input value behind each writing field of the pages, whose range
// (design/model/input_ranges.h) the field checks, and the shown unit of the
// fields whose column header names it.
struct TFeldWert {
  // The key: it has to equal the name in the field's row exactly, including upper and lower case.
  const char* feld;
  int32_t id;
  const char* einheit;
};
namespace I = design::EingabeId;
// A field missing here still works, but AddFeld then gives it no range and no whole-number entry
// from this table.
constexpr TFeldWert kFeldWerte[] = {
    {"edtNormalkraftD", I::N_d, ""},
    {"edtQuerkraftXD", I::Vx_d, ""},
    {"edtQuerkraftYD", I::Vy_d, ""},
    {"edtDrehmomentXD", I::Mx_d, ""},
    {"edtDrehmomentYD", I::My_d, ""},
    {"edtDrehmomentZD", I::Mz_d, ""},
    {"edtNormalkraftG", I::N_g, "kN"},
    {"edtQuerkraftXG", I::Vx_g, "kN"},
    {"edtQuerkraftYG", I::Vy_g, "kN"},
    {"edtDrehmomentXG", I::Mx_g, "kNm"},
    {"edtDrehmomentYG", I::My_g, "kNm"},
    {"edtDrehmomentZG", I::Mz_g, "kNm"},
    {"edtNormalkraftQ", I::N_q, "kN"},
    {"edtQuerkraftXQ", I::Vx_q, "kN"},
    {"edtQuerkraftYQ", I::Vy_q, "kN"},
    {"edtDrehmomentXQ", I::Mx_q, "kNm"},
    {"edtDrehmomentYQ", I::My_q, "kNm"},
    {"edtDrehmomentZQ", I::Mz_q, "kNm"},
    {"edtgamma_g", I::gamma_g, ""},
    {"edtgamma_q", I::gamma_q, ""},
    {"edtAbstand", I::e1, ""},
    {"edtAchsabstandX", I::sx, ""},
    {"edtAchsabstandY", I::sy, ""},
    {"edtAnordnungX", I::GruppenPositionX, ""},
    {"edtAnordnungY", I::GruppenPositionY, ""},
    {"edtVerankerungstiefe", I::hef, ""},
    {"edtBetondicke", I::h, ""},
    {"edtAnkerplatteX", I::AnkerplattenBreite, ""},
    {"edtAnkerplatteY", I::AnkerplattenLaenge, ""},
    {"edtAnkerplatteZ", I::AnkerplattenDicke, ""},
    {"edtRandabstandXP", I::c_links, ""},
    {"edtRandabstandXN", I::c_rechts, ""},
    {"edtRandabstandYP", I::c_oben, ""},
    {"edtRandabstandYN", I::c_unten, ""},
    {"edtProfilHoehe", I::ProfilHoehe, ""},
    {"edtProfilBreite", I::ProfilBreite, ""},
    {"edtProfilDicke", I::ProfilDicke, ""},
    {"edtExzentrizitaetX", I::ProfilPositionX, ""},
    {"edtExzentrizitaetY", I::ProfilPositionY, ""},
    {"edtExzentrizitaetWinkel", I::ProfilWinkel, ""},
    {"edtAnkerplatte1", I::StahlStreckgrenze, ""},
};

// Returns a pointer into the constant table, valid for the whole run, or nullptr for an unknown
// name; both callers test for that.
const TFeldWert* FeldWert(const char* feld) {
  for (const TFeldWert& w : kFeldWerte) {
    if (std::strcmp(w.feld, feld) == 0) return &w;
  }
  return nullptr;
}

}  // namespace

// Returns false and leaves bereich untouched when the name is not in the table or its value has no
// range. AddFeld ignores the result, so such a field keeps the range it got from Bind.
bool FeldBereich(const char* feld, TZahlBereich& bereich) {
  const TFeldWert* w = FeldWert(feld);
  const design::TWertebereich* b = w != nullptr ? design::Wertebereich(w->id) : nullptr;
  if (b == nullptr) return false;
  bereich.name = QString::fromStdU16String(b->symbol);
  bereich.einheit = QString::fromUtf8(w->einheit);
  bereich.min = b->min;
  bereich.minErlaubt = b->minErlaubt;
  bereich.max = b->max;
  bereich.nullErlaubt = b->nullErlaubt;
  return true;
}

bool FeldGanzzahlig(const char* feld) {
  const TFeldWert* w = FeldWert(feld);
  return w != nullptr && design::GanzzahligGetragen(w->id);
}

// Call this after the unit is set, as the hint keeps a trimmed copy of it (" mm" becomes "mm").
// The hint's text itself is fetched each time the hint is asked for, not when the field is built.
void GanzzahligesFeld(TZahlFeld& f) {
  f.raster = 1;
  f.dezimalen = 0;
  f.hinweis = [einheit = f.einheit.trimmed()] {
    QString t = Txt(text::kGanzeEinheitHinweis);
    return t.replace(QLatin1String("%s"), einheit);
  };
}

NumberEdit* TInputPage::AddFeld(const TZahlZeile<design::TFormBackendMain>& zeile, QWidget* parent,
                                std::function<void()> danach) {
  // Bind comes first, since it makes the field that the next steps refine; the whole-number step
  // reads its unit. After the move into felder_ f must not be used again.
  TZahlFeld f = Bind(backend_, zeile);
  FeldBereich(zeile.name, f.bereich);
  if (FeldGanzzahlig(zeile.name)) GanzzahligesFeld(f);
  f.danach = std::move(danach);
  return felder_.Add(std::move(f), parent);
}

QCheckBox* TInputPage::AddFeld(const TSchalterZeile<design::TFormBackendMain>& zeile, QWidget* parent,
                               std::function<void()> danach) {
  return AddFeld(Bind(backend_, zeile), parent, std::move(danach));
}

QCheckBox* TInputPage::AddFeld(TSchalterFeld feld, QWidget* parent, std::function<void()> danach) {
  feld.danach = std::move(danach);
  return felder_.Add(std::move(feld), parent);
}

namespace {

// Anchor positions of the group layouts dg_1 ... dg_12 in a unit square.
std::vector<QPointF> GroupPoints(int group) {
  const double a = 0.25, b = 0.75, m = 0.5;
  switch (group) {
    case 0: return {{m, m}};
    case 1: return {{a, m}, {b, m}};
    case 2: return {{m, a}, {m, b}};
    case 3: return {{0.2, m}, {m, m}, {0.8, m}};
    case 4: return {{m, 0.2}, {m, m}, {m, 0.8}};
    case 5: return {{a, a}, {b, a}, {a, b}, {b, b}};
    case 6: return {{0.2, a}, {m, a}, {0.8, a}, {0.2, b}, {m, b}, {0.8, b}};
    case 7: return {{a, 0.2}, {b, 0.2}, {a, m}, {b, m}, {a, 0.8}, {b, 0.8}};
    // Three by three without the middle, so index 4 is the right-hand point of the middle row.
    case 8: return {{0.2, 0.2}, {m, 0.2}, {0.8, 0.2}, {0.2, m}, {0.8, m}, {0.2, 0.8}, {m, 0.8}, {0.8, 0.8}};
    case 9: {
      std::vector<QPointF> v;
      for (double y : {0.2, 0.4, 0.6, 0.8})
        for (double x : {0.2, 0.5, 0.8}) v.push_back({x, y});
      return v;
    }
    default: return {};
  }
}

}  // namespace

QIcon GroupLayoutIcon(int group, int size) {
  QPixmap pm(size, size);
  // A new pixmap has undefined content, so it is cleared before anything is drawn.
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF plate(size * 0.1, size * 0.1, size * 0.8, size * 0.8);
  p.setPen(QPen(QColor(90, 90, 90), 1));
  p.setBrush(QColor(215, 215, 215));
  p.drawRect(plate);
  p.setPen(Qt::NoPen);
  p.setBrush(BgrColor(kBarColour));
  // The lower limit keeps the dots visible in small icons: size 20 would give 1.2 and gets 1.5,
  // size 40 gives 2.4.
  const double r = std::max(1.5, size * 0.06);
  for (const auto& pt : GroupPoints(group)) {
    // Maps the unit square onto the plate: at size 40 the plate starts at 4 and is 32 wide, so x =
    // 0.25 lands at 12.
    p.drawEllipse(QPointF(plate.left() + pt.x() * plate.width(), plate.top() + pt.y() * plate.height()), r, r);
  }
  return QIcon(pm);
}

QIcon PlateFormIcon(int form, int size) {
  QPixmap pm(size, size);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(90, 90, 90), 1));
  p.setBrush(QColor(215, 215, 215));
  const double c = size / 2.0, r = size * 0.42;
  // Puts n corners evenly on a circle of radius r. 0 degrees points right, and as y grows
  // downwards the corners run clockwise.
  auto polygon = [&](int n, double start_deg) {
    QPolygonF poly;
    for (int i = 0; i < n; ++i) {
      const double t = (start_deg + 360.0 * i / n) * M_PI / 180.0;
      poly << QPointF(c + r * std::cos(t), c + r * std::sin(t));
    }
    p.drawPolygon(poly);
  };
  switch (form) {
    case 0: p.drawRect(QRectF(c - r, c - r * 0.75, 2 * r, 1.5 * r)); break;
    // Start angle 0 stands the square on a corner.
    case 1: polygon(4, 0); break;
    case 2: polygon(6, 0); break;
    // Turned by 30 degrees against the form before, so that corners point up and down instead of
    // left and right.
    case 3: polygon(6, 30); break;
    // Half of the 45 degree step, which gives the octagon level and upright sides.
    case 4: polygon(8, 22.5); break;
    default: p.drawEllipse(QPointF(c, c), r, r * 0.7); break;
  }
  return QIcon(pm);
}

QIcon SlottedHoleIcon(int group, int typ, int size) {
  QPixmap pm(size, size);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF plate(size * 0.08, size * 0.08, size * 0.84, size * 0.84);
  p.setPen(QPen(QColor(90, 90, 90), 1));
  p.setBrush(QColor(215, 215, 215));
  p.drawRect(plate);
  // The same group number picks the points and the slot set, so the values of TDuebelGruppe have
  // to agree with the cases of GroupPoints.
  const auto set = design::LanglochSet(static_cast<design::TDuebelGruppe>(group), typ);
  const auto points = GroupPoints(group);
  const double r = std::max(1.5, size * 0.045);
  const double slot = std::max(3.0, size * 0.11);
  for (size_t i = 0; i < points.size(); ++i) {
    const QPointF c(plate.left() + points[i].x() * plate.width(), plate.top() + points[i].y() * plate.height());
    const auto dir = design::GetLanglochRichtung(set, static_cast<int32_t>(i));
    if (dir == design::lr_Keine) {
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(60, 60, 60));
      p.drawEllipse(c, r, r);
      continue;
    }
    // Any direction other than lr_Keine and lr_h is drawn upright. At size 40 a slot is 8.8 long
    // and 3.6 wide.
    const QRectF hole = dir == design::lr_h ? QRectF(c.x() - slot, c.y() - r, 2 * slot, 2 * r)
                                            : QRectF(c.x() - r, c.y() - slot, 2 * r, 2 * slot);
    p.setPen(Qt::NoPen);
    p.setBrush(BgrColor(kBarColour));
    // The corner radius is half the slot's width, which makes its ends half circles.
    p.drawRoundedRect(hole, r, r);
  }
  return QIcon(pm);
}

QIcon ProfileTypeIcon(int type, int size) {
  QPixmap pm(size, size);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(70, 70, 70), 1));
  p.setBrush(QColor(170, 178, 190));
  const double s = size;
  const double c = s / 2.0;
  // An I section: height h, flange width b, flange and web thickness (all
  // relative to the picture).
  auto i_section = [&](double h, double b, double tf, double tw) {
    QPainterPath path;
    const double top = c - h * s / 2, bottom = c + h * s / 2;
    const double left = c - b * s / 2, right = c + b * s / 2;
    // The flange thickness is used whole, measured inwards from the edge, but the web is halved
    // because it is laid to both sides of the middle. Type 1 at size 100 gets flanges 9 thick and
    // a web from 46 to 54.
    const double f = tf * s, w = tw * s / 2;
    path.moveTo(left, top);
    path.lineTo(right, top);
    path.lineTo(right, top + f);
    path.lineTo(c + w, top + f);
    path.lineTo(c + w, bottom - f);
    path.lineTo(right, bottom - f);
    path.lineTo(right, bottom);
    path.lineTo(left, bottom);
    path.lineTo(left, bottom - f);
    path.lineTo(c - w, bottom - f);
    path.lineTo(c - w, top + f);
    path.lineTo(left, top + f);
    path.closeSubpath();
    p.drawPath(path);
  };
  // Unlike the shares given to i_section, outer and t are already in picture units.
  auto tube = [&](const QRectF& outer, double t, bool round) {
    QPainterPath path;
    // With this rule the area inside both shapes counts as outside, which leaves the tube hollow.
    path.setFillRule(Qt::OddEvenFill);
    const QRectF inner = outer.adjusted(t, t, -t, -t);
    if (round) {
      path.addEllipse(outer);
      path.addEllipse(inner);
    } else {
      path.addRoundedRect(outer, t, t);
      path.addRect(inner);
    }
    p.drawPath(path);
  };
  switch (type) {
    case 1: i_section(0.84, 0.42, 0.09, 0.08); break;  // I: narrow, tapered flanges
    case 2: i_section(0.84, 0.48, 0.07, 0.06); break;  // IPE
    case 3: i_section(0.84, 0.52, 0.10, 0.08); break;  // IPE O
    case 4: i_section(0.84, 0.54, 0.12, 0.09); break;  // IPE V
    case 5: i_section(0.72, 0.80, 0.08, 0.06); break;  // HEA
    case 6: i_section(0.80, 0.80, 0.10, 0.07); break;  // HEB
    case 7: i_section(0.86, 0.80, 0.14, 0.10); break;  // HEM
    case 8: tube(QRectF(s * 0.12, s * 0.12, s * 0.76, s * 0.76), s * 0.1, true); break;
    case 9: tube(QRectF(s * 0.14, s * 0.14, s * 0.72, s * 0.72), s * 0.1, false); break;
    case 10: tube(QRectF(s * 0.08, s * 0.24, s * 0.84, s * 0.52), s * 0.1, false); break;
    case 11: p.drawRect(QRectF(s * 0.08, s * 0.38, s * 0.84, s * 0.24)); break;
    case 12: p.drawRect(QRectF(s * 0.24, s * 0.24, s * 0.52, s * 0.52)); break;
    default: {
      // No profile: the plate alone, crossed out.
      p.setBrush(Qt::NoBrush);
      p.setPen(QPen(QColor(150, 150, 150), 1.5));
      p.drawRect(QRectF(s * 0.15, s * 0.15, s * 0.7, s * 0.7));
      p.drawLine(QPointF(s * 0.15, s * 0.85), QPointF(s * 0.85, s * 0.15));
      break;
    }
  }
  return QIcon(pm);
}

// Breaks a text into two lines at the first space from its middle on. Without one there, the break
// goes in front, so the text still takes two lines and stands on the lower one, even if it has a
// space earlier on.
QString ZweiZeilig(const QString& text) {
  // The middle is counted from 1, as the position of a character.
  const int i = text.indexOf(QLatin1Char(' '), std::max<qsizetype>(text.size() / 2 - 1, 0));
  if (i < 0) return QStringLiteral("\n") + text;
  QString s = text;
  s.replace(i, 1, QStringLiteral("\n"));
  return s;
}

}  // namespace velta::app

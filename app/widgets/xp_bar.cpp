/*
 * Draws a titled bar whose body rolls open and shut under the header. The state is held in
 * roll_offset_, the height of body now showing (0 when shut, EffectiveClientHeight when open), and
 * ApplyHeight turns it into the widget's fixed height and the body's place. Clicks, the Tab key
 * and grouping go through SetCollapsed, which either jumps to the new state or starts timer_,
 * whose RollTick moves the offset step by step. While the timer runs, collapsed_ still holds the
 * old state and expanding_ tells the direction. RollEnded follows from the event loop and shuts
 * the grouped siblings.
 */
#include "app/widgets/xp_bar.h"

#include <QEvent>
#include <QFocusEvent>
#include <QLayout>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "app/widgets/colors.h"

namespace velta::app {

namespace {
constexpr int kRollButtonSize = 18;
constexpr uint32_t kFontColour = 0x840000;
constexpr uint32_t kHotTrackColour = 0xFF7C35;
}  // namespace

TKRMXPBar::TKRMXPBar(QWidget* parent) : QWidget(parent) {
  body_ = new QWidget(this);
  body_->setObjectName(QStringLiteral("body"));
  body_->installEventFilter(this);
  setMouseTracking(true);
  timer_.setSingleShot(false);
  connect(&timer_, &QTimer::timeout, this, &TKRMXPBar::RollTick);
  QFont f = font();
  f.setBold(true);
  setFont(f);
  // The body would inherit the header's bold font, so its controls get a plain one of their own.
  body_->setFont(QWidget::font());
  QFont bf = body_->font();
  bf.setBold(false);
  body_->setFont(bf);
  setMinimumWidth(100);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  ApplyHeight();
}

TKRMXPBar::~TKRMXPBar() { timer_.stop(); }

void TKRMXPBar::SetCaption(const QString& c) {
  if (caption_ == c) return;
  caption_ = c;
  update();
}

// The 8 pixels match the 4 left free above and below the body in ApplyHeight: a layout that needs
// 40 asks for 48, and the body is then 40 high.
int TKRMXPBar::EffectiveClientHeight() const {
  int h = client_height_;
  if (body_->layout()) h = std::max(h, body_->layout()->minimumSize().height() + 8);
  return h;
}

void TKRMXPBar::ApplyHeight() {
  setFixedHeight(header_height_ + roll_offset_ + top_space_ + 2);
  const int y = top_space_ + header_height_ + 4;
  // The body keeps its full height during a roll; the bar's own lower edge cuts it off, so its
  // controls are not squeezed.
  body_->setGeometry(4, y, std::max(width() - 8, 0), std::max(EffectiveClientHeight() - 8, 0));
  body_->setVisible(roll_offset_ > 0);
  // Tab stops on a rolled-up bar only: its controls are hidden, and the
  // keyboard reaches them through the header, which opens the bar.
  setFocusPolicy(roll_offset_ > 0 ? Qt::NoFocus : Qt::TabFocus);
}

void TKRMXPBar::focusInEvent(QFocusEvent* e) {
  QWidget::focusInEvent(e);
  update();
  if (roll_offset_ > 0) return;
  if (e->reason() != Qt::TabFocusReason && e->reason() != Qt::BacktabFocusReason) return;
  // Reached with Tab while rolled up: the bar opens at once, so that the
  // next Tab lands on its first control.
  if (timer_.isActive()) {
    // SetCollapsed would only turn a running roll round; stopping it and noting the bar as shut
    // lets the call below open it in one step.
    timer_.stop();
    collapsed_ = true;
  }
  const bool fading = fading_;
  // Without fading SetCollapsed sets the full height before it returns, unless a listener refuses;
  // the setting is put back afterwards.
  fading_ = false;
  SetCollapsed(false);
  fading_ = fading;
}

void TKRMXPBar::focusOutEvent(QFocusEvent* e) {
  QWidget::focusOutEvent(e);
  update();
}

void TKRMXPBar::SetClientHeight(int v) {
  if (v < 0) v = 0;
  if (v == client_height_) return;
  client_height_ = v;
  // A running roll is left alone: RollTick reads the new height at its next tick.
  if (!timer_.isActive()) roll_offset_ = collapsed_ ? 0 : EffectiveClientHeight();
  ApplyHeight();
  update();
}

void TKRMXPBar::SetHeaderHeight(int v) {
  header_height_ = std::max(v, 0);
  ApplyHeight();
}

void TKRMXPBar::SetTopSpace(int v) {
  top_space_ = std::max(v, 0);
  ApplyHeight();
}

void TKRMXPBar::SetGrouped(bool v) {
  if (grouped_ == v) return;
  grouped_ = v;
  if (v && !collapsed_) SetCollapsed(true);
}

void TKRMXPBar::SetShowRollButton(bool v) {
  show_roll_button_ = v;
  update();
}

void TKRMXPBar::SetCollapsed(bool collapsed) {
  if (timer_.isActive()) {
    // A toggle during a roll turns it round.
    const bool target_collapsed = !expanding_;
    if (collapsed == target_collapsed) return;
    // A turn sends only CollapsedChange; CollapsedChanging and BeforeCollapsedChange belong to the
    // start of a roll.
    expanding_ = !expanding_;
    emit CollapsedChange(collapsed);
    return;
  }
  if (collapsed == collapsed_) return;
  bool allow = true;
  // The listener answers through the pointer to this local variable, so it must be connected
  // directly, not queued.
  emit CollapsedChanging(collapsed, &allow);
  if (!allow) return;
  emit BeforeCollapsedChange(collapsed);
  if (fading_) {
    expanding_ = !collapsed;
    timer_.start(roll_delay_);
    emit CollapsedChange(collapsed);
  } else {
    collapsed_ = collapsed;
    roll_offset_ = collapsed ? 0 : EffectiveClientHeight();
    ApplyHeight();
    update();
    emit CollapsedChange(collapsed);
    // Queued so that AfterCollapsedChange arrives after the caller has returned, as it does at the
    // end of a roll; Qt drops the call if the bar is destroyed first.
    QMetaObject::invokeMethod(
        this, [this, collapsed] { RollEnded(collapsed); }, Qt::QueuedConnection);
  }
}

void TKRMXPBar::RollTick() {
  const int full = EffectiveClientHeight();
  int offset = expanding_ ? roll_offset_ + roll_step_ : roll_offset_ - roll_step_;
  // With a full height of 50 and a step of 20, opening runs 0, 20, 40, 50: the clamp shortens the
  // last step so that the offset ends exactly on the limit.
  offset = std::clamp(offset, 0, full);
  roll_offset_ = offset;
  ApplyHeight();
  const bool done = expanding_ ? offset >= full : offset <= 0;
  if (!done) return;
  timer_.stop();
  collapsed_ = !expanding_;
  update();
  const bool c = collapsed_;
  QMetaObject::invokeMethod(
      this, [this, c] { RollEnded(c); }, Qt::QueuedConnection);
}

void TKRMXPBar::RollEnded(bool collapsed) {
  emit AfterCollapsedChange(collapsed);
  // Tests the present state, not the parameter: a bar shut again before this queued call must not
  // shut its siblings.
  if (grouped_ && !collapsed_) GroupNotice();
}

void TKRMXPBar::GroupNotice() {
  if (!parentWidget()) return;
  for (auto* sibling : parentWidget()->findChildren<TKRMXPBar*>(Qt::FindDirectChildrenOnly)) {
    // A sibling that ends up shut sends no notice of its own, so the bars do not shut each other
    // in turn; one that is still opening turns round.
    if (sibling != this && sibling->Grouped()) sibling->SetCollapsed(true);
  }
}

bool TKRMXPBar::RollButtonShown() const { return show_roll_button_ && width() > 114; }

QRect TKRMXPBar::RollButtonRect() const {
  return QRect(width() - 24, top_space_ + (header_height_ - kRollButtonSize) / 2, kRollButtonSize, kRollButtonSize);
}

TKRMXPBarHitTest TKRMXPBar::GetHitTestAt(int x, int y) const {
  if (RollButtonRect().contains(x, y)) return TKRMXPBarHitTest::htRollButton;
  if (QRect(0, top_space_, width(), header_height_).contains(x, y)) return TKRMXPBarHitTest::htHeader;
  return TKRMXPBarHitTest::htNone;
}

void TKRMXPBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const int top = top_space_;
  const int w = width();
  // Body
  const QRect body(0, top + header_height_, w, height() - top - header_height_);
  p.fillRect(body, BgrColor(colors_.BodyColor));
  // During an opening roll collapsed_ is still true, so the frame appears only when the roll has
  // ended.
  if (!collapsed_ && colors_.BodyColor != colors_.BodyBorderColor) {
    p.setPen(BgrColor(colors_.BodyBorderColor));
    p.drawRect(body.adjusted(0, 0, -1, -2));
  }
  // Header: gradient with rounded top corners
  const QRectF header(0, top, w, header_height_);
  QPainterPath path;
  path.addRoundedRect(header.adjusted(0, 0, 0, 4), 3, 3);
  QLinearGradient g(header.topLeft(), header.topRight());
  g.setColorAt(0, BgrColor(colors_.GradientFrom));
  g.setColorAt(1, BgrColor(colors_.GradientTo));
  p.setRenderHint(QPainter::Antialiasing, true);
  // The path reaches 4 pixels below the header; the clip cuts those off, so the lower corners come
  // out square.
  p.setClipRect(header);
  p.fillPath(path, g);
  p.setPen(BgrColor(colors_.BorderColor));
  p.drawPath(path);
  p.setClipping(false);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(BgrColor(colors_.SeparatorColor));
  p.drawLine(1, top + header_height_, w - 1, top + header_height_);

  int caption_right = w - 3;
  if (RollButtonShown()) {
    const QRect r = RollButtonRect();
    p.setRenderHint(QPainter::Antialiasing, true);
    const bool hot = hit_ == TKRMXPBarHitTest::htRollButton;
    p.setPen(QPen(BgrColor(kFontColour), 1));
    p.setBrush(hot ? (pressed_ ? BgrColor(colors_.CheckedColor) : BgrColor(colors_.FocusedColor)) : QColor(Qt::white));
    p.drawEllipse(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5));
    // Chevrons: down when collapsed (expand), up when expanded (collapse).
    QPen chevron(BgrColor(kFontColour), 1.6);
    p.setPen(chevron);
    p.setBrush(Qt::NoBrush);
    const double cx = r.center().x() + 0.5;
    const double cy = r.center().y() + 0.5;
    for (int k = 0; k < 2; ++k) {
      const double dy = (k == 0 ? -2.5 : 1.5);
      if (collapsed_) {
        p.drawPolyline(QPolygonF(
            {QPointF(cx - 3.5, cy + dy - 1.5), QPointF(cx, cy + dy + 1.5), QPointF(cx + 3.5, cy + dy - 1.5)}));
      } else {
        p.drawPolyline(QPolygonF(
            {QPointF(cx - 3.5, cy + dy + 1.5), QPointF(cx, cy + dy - 1.5), QPointF(cx + 3.5, cy + dy + 1.5)}));
      }
    }
    p.setRenderHint(QPainter::Antialiasing, false);
    // Ends the text 4 pixels before the button: at a width of 200 the caption stops at 172 and the
    // button starts at 176.
    caption_right = w - 25 - 3;
  }
  // Caption
  const bool hot = hit_ != TKRMXPBarHitTest::htNone;
  p.setPen(hot && show_roll_button_ ? BgrColor(kHotTrackColour) : BgrColor(colors_.FontColor));
  p.setFont(font());
  const QRect text_rect(6, top, std::max(caption_right - 6, 0), header_height_);
  const QString shown = fontMetrics().elidedText(caption_, Qt::ElideRight, text_rect.width());
  p.drawText(text_rect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, shown);
  if (hasFocus()) {
    p.setPen(QPen(BgrColor(colors_.FontColor), 1, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(text_rect.adjusted(-3, 3, -1, -4));
  }
}

void TKRMXPBar::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  ApplyHeight();
}

void TKRMXPBar::mouseMoveEvent(QMouseEvent* e) {
  const auto hit = GetHitTestAt(e->position().toPoint().x(), e->position().toPoint().y());
  if (hit != hit_) {
    hit_ = hit;
    setCursor(hit == TKRMXPBarHitTest::htNone ? Qt::ArrowCursor : Qt::PointingHandCursor);
    update();
  }
  QWidget::mouseMoveEvent(e);
}

void TKRMXPBar::mousePressEvent(QMouseEvent* e) {
  pressed_ = e->button() == Qt::LeftButton;
  update();
  QWidget::mousePressEvent(e);
}

void TKRMXPBar::mouseReleaseEvent(QMouseEvent* e) {
  const bool was_pressed = pressed_;
  pressed_ = false;
  const auto hit = GetHitTestAt(e->position().toPoint().x(), e->position().toPoint().y());
  if (was_pressed && e->button() == Qt::LeftButton && show_roll_button_ && hit != TKRMXPBarHitTest::htNone) {
    // During a roll the click goes by the target, not by collapsed_: a bar that is opening counts
    // as open, so the click shuts it.
    SetCollapsed(!(timer_.isActive() ? !expanding_ : collapsed_));
  }
  update();
  QWidget::mouseReleaseEvent(e);
}

void TKRMXPBar::leaveEvent(QEvent* e) {
  hit_ = TKRMXPBarHitTest::htNone;
  setCursor(Qt::ArrowCursor);
  update();
  QWidget::leaveEvent(e);
}

bool TKRMXPBar::eventFilter(QObject* watched, QEvent* e) {
  if (watched == body_ && e->type() == QEvent::LayoutRequest && !timer_.isActive()) {
    // The content's needs may have changed, so an open bar takes on the new height; a shut one
    // stays at 0.
    if (!collapsed_) roll_offset_ = EffectiveClientHeight();
    ApplyHeight();
  }
  return QWidget::eventFilter(watched, e);
}

}  // namespace velta::app

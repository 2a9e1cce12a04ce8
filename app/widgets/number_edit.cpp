/*
 * Edits a number as text and keeps the last accepted value apart from what is typed. When editing
 * finishes, Commit parses the text, rounds it, raises it to the minimum and runs the check; the
 * result is either stored, shown and signalled, or refused. A refusal leaves value_ alone, colours
 * the field and shows a message label that belongs to the window, not to the field. That label
 * therefore has to be moved, hidden and deleted by hand, which the event filter, the show and hide
 * events and the destructor take care of.
 */
#include "app/widgets/number_edit.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "app/widgets/dialog_text_ids.h"
#include "app/widgets/ui_texts.h"
#include "platform/number_format.h"
#include "platform/numeric.h"

namespace velta::app {

namespace {

constexpr int kMessageMinWidth = 240;
const QColor kRefusedBase(255, 214, 214);

}  // namespace

NumberEdit::NumberEdit(QWidget* parent) : QLineEdit(parent) {
  setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  connect(this, &QLineEdit::editingFinished, this, &NumberEdit::Commit);
  setText(Format(value_));
}

// The message is a child of the window and would outlive the field. WatchAncestors comes first
// because it reads the window from message_.
NumberEdit::~NumberEdit() {
  WatchAncestors(false);
  delete message_;
}

void NumberEdit::SetSuffix(const QString& suffix) {
  suffix_ = suffix;
  // A refused text stays as typed; the new format shows once a value is set or committed.
  if (!Refused()) setText(Format(value_));
}

void NumberEdit::SetDecimals(int decimals, bool trimZeros) {
  decimals_ = decimals;
  trim_ = trimZeros;
  if (!Refused()) setText(Format(value_));
}

// Also switches the minimum on. The stored value is not raised here; the limit applies from the
// next commit.
void NumberEdit::SetMinimum(double minimum) {
  minimum_ = minimum;
  min_active_ = true;
}

void NumberEdit::SetMinimumActive(bool active) { min_active_ = active; }

// Takes the value as it is: no rounding, minimum or check, and no ValueCommitted.
void NumberEdit::SetValue(double v) {
  ClearRefusal();
  value_ = v;
  setText(Format(v));
}

QString NumberEdit::Format(double v) const {
  return QString::fromStdU16String(platform::FormatShown(v, decimals_, trim_)) + suffix_;
}

bool NumberEdit::Parse(const QString& text, double& out) const {
  QString t = text.trimmed();
  const QString sfx = suffix_.trimmed();
  // The suffix may be typed or left out: with " mm", the text "12 mm" leaves "12 " to parse, and
  // "12" passes unchanged.
  if (!sfx.isEmpty() && t.endsWith(sfx)) t.chop(sfx.size());
  return platform::ParseNumber(t.toStdU16String(), out);
}

void NumberEdit::Commit() {
  double v = 0;
  // Leaving a refused text unchanged asks nothing again.
  if (Refused() && text() == refused_text_) return;
  if (!Parse(text(), v)) {
    const QString shown = text().trimmed();
    // The three-argument arg() fills all places in one pass, so a "%2" in the typed text is not
    // replaced.
    Refuse(text(), QStringLiteral("'%1' %2\n%3")
                       .arg(shown, Txt(txt::kNotAValidNumber),
                            OwnText(TOwnText::DecimalSeparator).arg(QChar(platform::UniFormat().DecimalSeparator))));
    return;
  }
  if (raster_ > 0) {
    // Rounds to a multiple of raster_: with 0.5, an input of 1.3 gives 2.6, then 3, then 1.5.
    v = platform::RoundHalfEven(v / raster_) * raster_;
    if (v == 0) v = 0;  // no "-0"
  }
  // Comes after the rounding, which could otherwise take the value below the minimum again: with
  // raster 5 and minimum 2, an input of 1 becomes 0 and then 2.
  if (min_active_ && v < minimum_) v = minimum_;
  // The check sees the rounded and raised value, not the one typed; a text returned from it is the
  // reason for refusing.
  if (check_) {
    if (const QString m = check_(v); !m.isEmpty()) {
      Refuse(text(), m);
      return;
    }
  }
  ClearRefusal();
  value_ = v;
  setText(Format(v));
  // Sent last, so that a receiver already finds the new value and text in the field.
  emit ValueCommitted(v);
}

void NumberEdit::Refuse(const QString& typed, const QString& message) {
  refused_text_ = typed;
  refusal_ = message;
  QPalette pal = palette();
  pal.setColor(QPalette::Base, kRefusedBase);
  setPalette(pal);
  setToolTip(refusal_);
  // A field that is its own window has no room around it for the label and shows the tooltip
  // alone.
  if (QWidget* top = window(); top && top != this) {
    if (!message_) {
      message_ = new QLabel(top);
      message_->setObjectName(QStringLiteral("NumberEditMessage"));
      message_->setWordWrap(true);
      message_->setAutoFillBackground(true);
      // Clicks go through to the widget the message covers.
      message_->setAttribute(Qt::WA_TransparentForMouseEvents);
      message_->setStyleSheet(QStringLiteral(
          "QLabel { background: #fff6d8; color: #800000; border: 1px solid #c00000; padding: 3px 5px; }"));
      WatchAncestors(true);
      // A new focus widget may lie where the message is.
      focus_watch_ = connect(qApp, &QApplication::focusChanged, this,
                             [this] { QTimer::singleShot(0, this, &NumberEdit::PlaceMessage); });
    }
    message_->setText(refusal_);
    PlaceMessage();
  }
  emit InputRefused(typed);
}

void NumberEdit::ClearRefusal() {
  if (!Refused()) return;
  refusal_.clear();
  refused_text_.clear();
  // An empty palette drops the field's own colours, so the inherited ones apply again.
  setPalette(QPalette());
  setToolTip(QString());
  if (message_) {
    // Must run while message_ is still set, since it tells where the chain of watched widgets
    // ends.
    WatchAncestors(false);
    disconnect(focus_watch_);
    message_->deleteLater();
    message_ = nullptr;
  }
}

// The message lies under the field, inside the window, while the field is on
// screen; it follows the field when a page scrolls or the window is resized.
void NumberEdit::PlaceMessage() {
  if (!message_) return;
  QWidget* top = message_->parentWidget();
  // The visible region is also empty when the field is scrolled out of view.
  if (!isVisible() || visibleRegion().isEmpty()) {
    message_->hide();
    return;
  }
  // At least 240 wide, but kept within the window: an 80 wide field in a 200 wide window gives
  // min(240, 196) = 196.
  const int width = std::min(std::max(this->width(), kMessageMinWidth), std::max(top->width() - 4, 40));
  message_->setFixedWidth(width);
  message_->adjustSize();
  const QSize size = message_->size();
  const QRect field(mapTo(top, QPoint(0, 0)), this->size());
  // The widget that has the focus (the next field after Tab) stays visible.
  QRect avoid;
  if (QWidget* f = QApplication::focusWidget(); f && f != this && f->window() == window() && f->isVisible()) {
    avoid = QRect(f->mapTo(top, QPoint(0, 0)), f->size());
  }
  // The inner max keeps the upper bound from falling below 2, as std::clamp requires.
  const auto x = [&](int left) { return std::clamp(left, 2, std::max(2, top->width() - width - 2)); };
  const QPoint candidates[] = {
      {x(field.left()), field.bottom() + 2},               // below
      {x(field.left()), field.top() - size.height() - 1},  // above
      {field.right() + 4, field.top()},                    // right of the field
      {field.left() - width - 4, field.top()},             // left of the field
  };
  // The fallback when no candidate fits: below the field, or above it if that would pass the
  // window's bottom edge. It may cover the focused widget.
  QPoint at(x(field.left()), field.bottom() + 2);
  if (at.y() + size.height() > top->height()) at.setY(field.top() - size.height() - 1);
  for (const QPoint& c : candidates) {
    const QRect r(c, size);
    if (top->rect().contains(r) && (avoid.isNull() || !r.intersects(avoid))) {
      at = c;
      break;
    }
  }
  message_->move(at);
  message_->show();
  message_->raise();
}

void NumberEdit::WatchAncestors(bool on) {
  QWidget* top = message_ ? message_->parentWidget() : window();
  for (QWidget* w = this; w; w = w->parentWidget()) {
    if (on) {
      w->installEventFilter(this);
    } else if (w != this) {
      // The field's own filter stays installed; without a message, eventFilter just passes its
      // events on.
      w->removeEventFilter(this);
    }
    if (w == top) break;
  }
}

bool NumberEdit::eventFilter(QObject* watched, QEvent* e) {
  if (message_ && watched != message_) {
    switch (e->type()) {
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::Show:
      case QEvent::Hide:
      case QEvent::LayoutRequest:
        // After the move has been laid out.
        QTimer::singleShot(0, this, &NumberEdit::PlaceMessage);
        break;
      default: break;
    }
  }
  return QLineEdit::eventFilter(watched, e);
}

void NumberEdit::hideEvent(QHideEvent* e) {
  QLineEdit::hideEvent(e);
  // As a child of the window, the message would stay on screen when only the field's page is
  // hidden.
  if (message_) message_->hide();
}

void NumberEdit::showEvent(QShowEvent* e) {
  QLineEdit::showEvent(e);
  if (message_) QTimer::singleShot(0, this, &NumberEdit::PlaceMessage);
}

void NumberEdit::keyPressEvent(QKeyEvent* e) {
  // Escape gives up a refused text: the stored value returns.
  if (e->key() == Qt::Key_Escape && Refused()) {
    SetValue(value_);
    selectAll();
    // Accepted, so that this Escape does not go on to a dialog and close it.
    e->accept();
    return;
  }
  QLineEdit::keyPressEvent(e);
}

bool NumberEdit::event(QEvent* e) {
  // The hint in the current language, unless a refused text's message is
  // the tooltip.
  if (e->type() == QEvent::ToolTip && !Refused() && hint_) setToolTip(hint_());
  return QLineEdit::event(e);
}

void NumberEdit::focusInEvent(QFocusEvent* e) {
  QLineEdit::focusInEvent(e);
  // Delayed, because the mouse press that brings the focus is handled after this event and would
  // clear the selection.
  QTimer::singleShot(0, this, &QLineEdit::selectAll);
}

}  // namespace velta::app

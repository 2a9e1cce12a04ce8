// A text label that behaves like a hyperlink: a hand cursor, another colour
// and, by choice, an underline while the mouse is over it. A disabled label
// does not change.
#pragma once

#include <QColor>
#include <QLabel>

namespace velta::app {

class TKRMLinkLabel : public QLabel {
  Q_OBJECT

 public:
  explicit TKRMLinkLabel(QWidget* parent = nullptr);

  bool UnderlineOnHover() const { return underline_on_hover_; }
  void SetUnderlineOnHover(bool v) { underline_on_hover_ = v; }
  QColor HoverColor() const { return hover_colour_; }
  void SetHoverColor(const QColor& c) { hover_colour_ = c; }
  QColor FontColor() const;
  void SetFontColor(const QColor& c);
  bool Hovered() const { return hovered_; }
  void SetHovered(bool v);

 signals:
  void Clicked();

 protected:
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  QColor normal_colour_;
  QColor hover_colour_;
  QFont normal_font_;
  bool underline_on_hover_ = true;
  bool hovered_ = false;
};

}  // namespace velta::app

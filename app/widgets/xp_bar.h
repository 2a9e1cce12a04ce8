// The collapsible group box of the input pages: a header with a caption and a
// roll button above a body that holds the child controls. Clicking the header
// rolls the body up or down. With fading on, a user-interface timer changes
// the height by RollStep pixels every RollDelay milliseconds; a toggle during
// a roll reverses it, and destroying the bar stops it. Grouped bars behave
// like an accordion: one that has expanded collapses its grouped siblings.
// A rolled-up bar is a tab stop: reached with Tab it opens at once, so the
// keyboard reaches every control of a page.
//
// The bar is always HeaderHeight + visible body + TopSpace + 2 pixels high.
// The body never shows less than its layout needs when expanded, so a
// ClientHeight that is too small for the content does not overlap it.
#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>
#include <cstdint>

namespace velta::app {

enum class TKRMXPBarHitTest { htNone, htHeader, htRollButton };

struct TKRMXPBarColors {
  uint32_t CheckedColor = 0xD9C1BB;
  uint32_t FocusedColor = 0xD8ACB0;
  uint32_t BodyColor = 0xF7DFD6;
  uint32_t BodyBorderColor = 0xF7DFD6;
  uint32_t GradientTo = 0xF7D7C6;
  uint32_t GradientFrom = 0xFFFFFF;
  uint32_t SeparatorColor = 0xF7D7C6;
  uint32_t BorderColor = 0xFFFFFF;
  uint32_t FontColor = 0x840000;  // the caption
};

class TKRMXPBar : public QWidget {
  Q_OBJECT

 public:
  explicit TKRMXPBar(QWidget* parent = nullptr);
  ~TKRMXPBar() override;

  // The widget that holds the child controls; give it a layout.
  QWidget* Body() const { return body_; }

  QString Caption() const { return caption_; }
  void SetCaption(const QString& c);

  bool Collapsed() const { return collapsed_; }
  void SetCollapsed(bool collapsed);
  bool Rolling() const { return timer_.isActive(); }

  bool Fading() const { return fading_; }
  void SetFading(bool v) { fading_ = v; }
  int RollStep() const { return roll_step_; }
  void SetRollStep(int v) { roll_step_ = qBound(1, v, 200); }
  int RollDelay() const { return roll_delay_; }
  void SetRollDelay(int v) { roll_delay_ = qBound(1, v, 200); }
  int ClientHeight() const { return client_height_; }
  void SetClientHeight(int v);
  int RollOffset() const { return roll_offset_; }
  int HeaderHeight() const { return header_height_; }
  void SetHeaderHeight(int v);
  int TopSpace() const { return top_space_; }
  void SetTopSpace(int v);
  bool Grouped() const { return grouped_; }
  void SetGrouped(bool v);
  bool ShowRollButton() const { return show_roll_button_; }
  void SetShowRollButton(bool v);
  const TKRMXPBarColors& Colors() const { return colors_; }
  void SetColors(const TKRMXPBarColors& c) {
    colors_ = c;
    update();
  }

  // True when the roll button is drawn (it is, from a width of 115 pixels).
  bool RollButtonShown() const;
  TKRMXPBarHitTest GetHitTestAt(int x, int y) const;
  QRect RollButtonRect() const;

  // One step of a running roll (the timer calls it; tests call it directly).
  void RollTick();

 signals:
  // May clear *allow to refuse the change.
  void CollapsedChanging(bool collapsing, bool* allow);
  void BeforeCollapsedChange(bool collapsing);
  // When the change starts.
  void CollapsedChange(bool collapsing);
  // When the roll has ended (queued, like the posted end message).
  void AfterCollapsedChange(bool collapsing);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void ApplyHeight();
  int EffectiveClientHeight() const;
  void RollEnded(bool collapsed);
  void GroupNotice();

  QWidget* body_ = nullptr;
  QString caption_;
  bool collapsed_ = false;
  bool fading_ = true;
  int roll_step_ = 3;
  int roll_delay_ = 25;
  int client_height_ = 150;
  int roll_offset_ = 150;
  int header_height_ = 28;
  int top_space_ = 5;
  bool grouped_ = false;
  bool show_roll_button_ = true;
  bool expanding_ = false;  // direction of the running roll
  bool pressed_ = false;
  TKRMXPBarHitTest hit_ = TKRMXPBarHitTest::htNone;
  TKRMXPBarColors colors_;
  QTimer timer_;
};

}  // namespace velta::app

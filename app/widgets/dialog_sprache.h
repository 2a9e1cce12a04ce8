// The small pop-up list of user-interface languages that drops down under the
// language button of the design program and of the start centre. A click on
// a language reports it through OnSelect; the owner switches the language.
// The item index is the language index (0 German, 1 English, 2 Bulgarian,
// 3 Danish; Danish only in the supervisor mode).
//
// After the list closes because it lost the focus, its hiding timer runs for
// 125 ms: the owner's button shows the list only while that timer is not
// running, so the click that closed the list does not open it again.
#pragma once

#include <QIcon>
#include <QListWidget>
#include <QTimer>
#include <QToolButton>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>

namespace velta::app {

class TFormSprache : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kItemHeight = 13;
  static constexpr int kHidingMs = 125;
  static constexpr int kSlideMs = 168;

  // supervisor: the hidden mode is on (the list also offers Danish).
  TFormSprache(QToolButton* button, bool supervisor, int current);

  std::function<void(int)> OnSelect;

  // Shows the list under the button unless the hiding timer runs; false
  // when it stays closed.
  bool DropDown();
  bool HidingTimerRunning() const { return timer_hiding_.isActive(); }
  // The end of the hiding span (the timer calls it; tests call it directly).
  void TimerHidingTimer() { timer_hiding_.stop(); }
  int ItemIndex() const { return lstSprache->currentRow(); }
  void SetItemIndex(int i);
  // The click on a language (tests call it directly).
  void lstSpracheClick(int row);

  QListWidget* lstSprache;

 protected:
  void hideEvent(QHideEvent* e) override;

 private:
  QToolButton* button_;
  QTimer timer_hiding_;
  QVariantAnimation slide_;
  bool selecting_ = false;
  int full_height_ = 0;
};

// The flag of a language on the language buttons (72 x 24; 0 German,
// 1 English, 2 Bulgarian, 3 Danish).
QIcon LanguageFlag(int index);

}  // namespace velta::app

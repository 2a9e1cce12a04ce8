// The pop-up grid of picture buttons from which the geometry page chooses the
// anchor-group layout. It drops down under its combo box; a button click
// selects the layout and closes it. Its hiding timer marks the moment right
// after it closed, so the click on the combo box that closed it does not open
// it again.
#pragma once

#include <QComboBox>
#include <QTimer>
#include <QToolButton>
#include <QWidget>
#include <array>
#include <functional>

namespace velta::app {

// A combo box that asks its owner to show a picker in place of its own list.
class TPickerComboBox : public QComboBox {
  Q_OBJECT

 public:
  using QComboBox::QComboBox;
  std::function<void()> OnDropDown;
  void showPopup() override {
    if (OnDropDown) OnDropDown();
  }
};

class TFormDuebelgruppe : public QWidget {
  Q_OBJECT

 public:
  TFormDuebelgruppe(TPickerComboBox* combo, std::function<void(int)> onSelect);

  void LadeSprachStrings();
  // Shows the picker under the combo box, unless it has just closed.
  void DropDown();
  bool HidingTimerActive() const { return hiding_.isActive(); }
  QToolButton* Button(int group) const { return buttons_.at(static_cast<size_t>(group)); }
  void ButtonClick(int group);

 protected:
  void hideEvent(QHideEvent* e) override;

 private:
  TPickerComboBox* combo_;
  std::function<void(int)> on_select_;
  std::array<QToolButton*, 10> buttons_{};
  QTimer hiding_;
};

}  // namespace velta::app

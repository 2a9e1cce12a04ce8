// A group heading: a caption at the left followed by a sunken line that fills
// the rest of the width at the caption's vertical middle.
#pragma once

#include <QWidget>

class QLabel;
class QFrame;

namespace velta::app {

class TPanelWithBevel : public QWidget {
  Q_OBJECT

 public:
  explicit TPanelWithBevel(QWidget* parent = nullptr);

  QString Text() const;
  void SetText(const QString& text);
  QLabel* Label() const { return label_; }
  QFrame* Bevel() const { return bevel_; }

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void LayOut();
  QLabel* label_;
  QFrame* bevel_;
};

}  // namespace velta::app

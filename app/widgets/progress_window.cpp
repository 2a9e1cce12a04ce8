/*
 * Shows how far a job has got, in a dialog that blocks the program's other windows while it is
 * visible. The two constructors build the same label and bar and differ in the bar's range; the
 * job then calls Tick after a step. Showing records which windows were disabled, and hiding or
 * destruction enables just those again.
 */
#include "app/widgets/progress_window.h"

#include <QApplication>
#include <QVBoxLayout>

#include "app/widgets/colors.h"
#include "app/widgets/ui_texts.h"

namespace velta::app {

QString TFormFortschritt::LabelText(const QString& vorgang, int position, int maximum) {
  const double share = maximum > 0 ? 100.0 * position / maximum : 100.0;
  // Both values go in with one arg call, so a "%2" inside the task text stays as typed.
  return QStringLiteral("%1 ... %2 %").arg(vorgang, FormatFixed(share, 0));
}

TFormFortschritt::TFormFortschritt(const QString& ueberschrift, const QString& vorgang, int count, QWidget* parent)
    : QDialog(nullptr), vorgang_(vorgang), maximum_(std::max(count, 0)), centre_(parent) {
  Build();
  setWindowTitle(ueberschrift);
  lblVorgang->setText(vorgang);
  pbFortschrittsBalken->setRange(0, maximum_);
  pbFortschrittsBalken->setValue(0);
}

TFormFortschritt::TFormFortschritt(const QString& ueberschrift, QWidget* parent) : QDialog(nullptr), centre_(parent) {
  Build();
  setWindowTitle(ueberschrift);
  pbFortschrittsBalken->setRange(0, 0);  // marquee
}

// Needed when the window is destroyed while shown: the base destructor's hide no longer reaches
// this class's hideEvent, and the other windows would stay disabled.
TFormFortschritt::~TFormFortschritt() { EnableOthers(); }

void TFormFortschritt::Build() {
  setObjectName(QStringLiteral("FormFortschritt"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(11, 11, 11, 11);
  lblVorgang = new QLabel(this);
  lblVorgang->setObjectName(QStringLiteral("lblVorgang"));
  v->addWidget(lblVorgang, 1);
  pbFortschrittsBalken = new QProgressBar(this);
  pbFortschrittsBalken->setObjectName(QStringLiteral("pbFortschrittsBalken"));
  pbFortschrittsBalken->setTextVisible(false);
  pbFortschrittsBalken->setFixedHeight(17);
  pbFortschrittsBalken->setStyleSheet(QStringLiteral("QProgressBar { background: white; border: 1px solid #a0a0a0; }"
                                                     "QProgressBar::chunk { background: %1; }")
                                          .arg(BgrColor(kBarColour).name()));
  v->addWidget(pbFortschrittsBalken);
  setFixedSize(294 + 22, 62 + 22);
}

void TFormFortschritt::Tick() {
  ++position_;
  // The bar ignores a value outside its range, so a tick beyond the count is held at the maximum.
  pbFortschrittsBalken->setValue(std::min(position_, std::max(maximum_, 0)));
  lblVorgang->setText(LabelText(vorgang_, position_, maximum_));
  repaint();
}

void TFormFortschritt::showEvent(QShowEvent* e) {
  if (centre_) {
    const QRect r = centre_->window()->frameGeometry();
    move(r.center() - rect().center());
  }
  // The other windows of the program stop taking input meanwhile.
  disabled_.clear();
  for (QWidget* w : QApplication::topLevelWidgets()) {
    // A window that was already disabled is left out of the list; otherwise hiding this one would
    // enable it.
    if (w == this || !w->isVisible() || !w->isEnabled()) continue;
    w->setEnabled(false);
    disabled_.emplace_back(w);
  }
  QDialog::showEvent(e);
}

void TFormFortschritt::hideEvent(QHideEvent* e) {
  EnableOthers();
  QDialog::hideEvent(e);
}

void TFormFortschritt::EnableOthers() {
  for (const auto& w : disabled_) {
    // The pointer reads null if the window was deleted meanwhile.
    if (w) w->setEnabled(true);
  }
  disabled_.clear();
}

}  // namespace velta::app

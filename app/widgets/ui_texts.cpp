#include "app/widgets/ui_texts.h"

#include <QLocale>

#include "design/language_binding.h"

namespace velta::app {

QString Txt(int32_t id) {
  const auto* binding = design::GetSprachBibliothek();
  return binding ? QString::fromStdU16String(binding->Get(id)) : QString();
}

QString Q(const std::u16string& s) { return QString::fromStdU16String(s); }
std::u16string U16(const QString& s) { return s.toStdU16String(); }

QString FormatFixed(double v, int decimals) {
  QLocale loc;
  loc.setNumberOptions(QLocale::OmitGroupSeparator);
  return loc.toString(v, 'f', decimals);
}

}  // namespace velta::app

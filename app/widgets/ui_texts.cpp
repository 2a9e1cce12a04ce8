#include "app/widgets/ui_texts.h"

#include <array>

#include "design/services/language_binding.h"
#include "platform/number_format.h"

namespace velta::app {

QString Txt(int32_t id) {
  const auto* binding = design::GetSprachBibliothek();
  return binding ? QString::fromStdU16String(binding->Get(id)) : QString();
}

QString Q(const std::u16string& s) { return QString::fromStdU16String(s); }
std::u16string U16(const QString& s) { return s.toStdU16String(); }

int InterfaceLanguage() {
  const auto* binding = design::GetSprachBibliothek();
  const int language = binding ? binding->GetSprache() : 1;
  return language >= 0 && language <= 3 ? language : 1;
}

QString OwnText(TOwnText id) {
  // German, English, Bulgarian, Danish.
  static const std::array<std::array<const char*, 4>, 2> texts = {{
      {"Dezimaltrennzeichen: „%1“", "Decimal separator: \"%1\"", "Десетичен разделител: „%1“", "Decimaltegn: \"%1\""},
      {"Beim Wechsel zu charakteristischen Lasten werden alle eingegebenen Lasten auf 0 gesetzt. "
       "Möchten Sie trotzdem wechseln?",
       "Switching to characteristic loads sets all loads entered to 0. Would you like to switch anyway?",
       "При преминаване към характеристични натоварвания всички въведени натоварвания се нулират. "
       "Желаете ли да преминете въпреки това?",
       "Ved skift til karakteristiske laster sættes alle indtastede laster til 0. Vil du skifte alligevel?"},
  }};
  return QString::fromUtf8(texts[static_cast<size_t>(id)][static_cast<size_t>(InterfaceLanguage())]);
}

QString FormatFixed(double v, int decimals) {
  QString s = QString::fromStdU16String(platform::FormatFixed(v, decimals));
  // No "-0" and no "-0,0" for a value that rounds to zero.
  if (s.startsWith(QLatin1Char('-'))) {
    bool zero = true;
    for (const QChar c : s.mid(1)) zero = zero && !(c.isDigit() && c != QLatin1Char('0'));
    if (zero) s.remove(0, 1);
  }
  return s;
}

QString FormatGeneral(double v) { return QString::fromStdU16String(platform::FormatGeneral(v)); }

}  // namespace velta::app

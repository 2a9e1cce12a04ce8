#include "app/widgets/licence_limits.h"

#include <QChar>
#include <QString>
#include <set>
#include <tuple>

#include "app/widgets/unbreakable_text.h"
#include "report/format/rich_text.h"

namespace velta::app {

bool FitsLicenceWindow(const report::RichDocument& rich) {
  if (rich.paragraphs.size() > kMaxLicenceParagraphs) return false;
  size_t runs = 0;
  std::set<std::tuple<int, int, bool, bool, int>> fonts;
  UnbreakableText words;
  QString text;
  for (const auto& para : rich.paragraphs) {
    if (para.runs.size() > kMaxLicenceParagraphRuns) return false;
    runs += para.runs.size();
    if (runs > kMaxLicenceRuns) return false;
    // A word goes on from one run into the next; a line break inside the
    // paragraph is one for the edit too.
    text.clear();
    for (const auto& run : para.runs) {
      const auto& s = run.style;
      // Super- and subscript are set smaller.
      fonts.emplace(s.font, s.halfPoints, s.bold, s.italic, static_cast<int>(s.script));
      text += QStringView(run.text);
    }
    if (fonts.size() > kMaxLicenceFonts) return false;
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    words.Add(text);
    if (words.longest > static_cast<qsizetype>(kMaxLicenceWordLength) || words.squares > kMaxLicenceWordSquares) {
      return false;
    }
  }
  return true;
}

}  // namespace velta::app

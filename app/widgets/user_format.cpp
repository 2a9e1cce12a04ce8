/*
 * Turns a Qt locale into the settings record for formatting numbers and dates. UserFormatSettings
 * picks the separators and passes the locale's short date and long time patterns through
 * FormatPattern, which rewrites them run by run of equal letters. An empty result from there
 * leaves the record's own default format in place.
 */
#include "app/widgets/user_format.h"

namespace velta::app {

// Example: "h:mm:ss AP" gives "h:nn:ss"; the minutes change their letter from m to n, and the
// marker goes together with its blank.
std::u16string FormatPattern(const QString& qt) {
  std::u16string out;
  bool any = false;
  for (int i = 0; i < qt.size();) {
    const QChar c = qt.at(i);
    if (c == QLatin1Char('\'')) {
      // A quoted text; two quotes stand for one.
      int j = i + 1;
      while (j < qt.size()) {
        if (qt.at(j) == QLatin1Char('\'')) {
          if (j + 1 < qt.size() && qt.at(j + 1) == QLatin1Char('\'')) {
            out.push_back(u'\'');
            j += 2;
            continue;
          }
          break;
        }
        out.push_back(qt.at(j).unicode());
        ++j;
      }
      // The loop stopped at once on the second quote, so the pair stands for one quote; an
      // unclosed quote at the very end adds nothing.
      if (j == i + 1 && j < qt.size()) out.push_back(u'\'');  // '' outside a quote
      i = j + 1;
      continue;
    }
    int n = 1;
    while (i + n < qt.size() && qt.at(i + n) == c) ++n;
    const char16_t ch = c.unicode();
    auto put = [&](char16_t letter, int count) {
      out.append(static_cast<size_t>(count), letter);
      any = true;
    };
    auto drop = [&] {
      while (!out.empty() && (out.back() == u' ' || out.back() == u'\u00a0' || out.back() == u'\u202f')) out.pop_back();
    };
    switch (ch) {
      case u'd':
        if (n <= 2) {
          put(u'd', n);
        } else {
          drop();
        }
        break;
      case u'M':
        // A month name becomes the month's number.
        put(u'M', n <= 2 ? n : 2);
        break;
      // A single y becomes two digits, and three or more become four, since the result knows only
      // yy and yyyy.
      case u'y': put(u'y', n >= 3 ? 4 : 2); break;
      case u'h':
      case u'H': put(u'h', n >= 2 ? 2 : 1); break;
      case u'm': put(u'n', n >= 2 ? 2 : 1); break;
      case u's': put(u's', n >= 2 ? 2 : 1); break;
      case u'z':
      case u't':
      case u'A':
      case u'a':
      case u'P':
      case u'p': drop(); break;
      default: out.append(static_cast<size_t>(n), ch); break;
    }
    i += n;
  }
  while (!out.empty() && (out.back() == u' ' || out.front() == u' ')) {
    if (out.back() == u' ') out.pop_back();
    if (!out.empty() && out.front() == u' ') out.erase(out.begin());
  }
  // Separators and quoted text alone do not count: only put sets any.
  return any ? out : std::u16string();
}

platform::UniFormatSettings UserFormatSettings(const QLocale& locale) {
  platform::UniFormatSettings fs;
  if (locale.language() == QLocale::C) {
    fs.DecimalSeparator = u'.';
    fs.ThousandSeparator = u',';
    fs.ShortDateFormat = u"yyyy-MM-dd";
    fs.LongTimeFormat = u"hh:nn:ss";
    return fs;
  }
  const QString point = locale.decimalPoint();
  fs.DecimalSeparator = point.size() == 1 ? point.at(0).unicode() : u'.';
  // The region's own group separator (a space in Bulgaria); where it is no
  // single character or would read as the decimal separator, the other of
  // "." and ",".
  const QString group = locale.groupSeparator();
  const char16_t other = fs.DecimalSeparator == u',' ? u'.' : u',';
  // With a comma as both decimal and group separator the result is ".", so the two separators
  // never coincide.
  fs.ThousandSeparator =
      group.size() == 1 && group.at(0).unicode() != fs.DecimalSeparator ? group.at(0).unicode() : other;
  const std::u16string date = FormatPattern(locale.dateFormat(QLocale::ShortFormat));
  if (!date.empty()) fs.ShortDateFormat = date;
  const std::u16string time = FormatPattern(locale.timeFormat(QLocale::LongFormat));
  if (!time.empty()) fs.LongTimeFormat = time;
  return fs;
}

}  // namespace velta::app

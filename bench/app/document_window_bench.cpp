// The windows that show a document the user was sent, opened on hostile
// files within their size caps: the change log (start centre) and the
// licence terms. Each case times the window from the file read to the text
// laid out to its end (shown, scrolled to the last line) and reports the
// process's peak memory ("peak_MB"; run one case per process for a figure
// of that case alone, e.g. --benchmark_filter='ChangelogWindow/3$') and
// whether the window refused the file ("refused").
// Runs offscreen unless a display is given.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <QApplication>
#include <QScrollBar>
#include <QTextDocument>
#include <functional>
#include <string>

#include "app/widgets/dialog_lizenz.h"
#include "bench/app/bench_application.h"
#include "design/services/tests/test_installation.h"
#include "start/changelog.h"

namespace {

QApplication& App() { return velta::bench::BenchApplication("bench_document_windows"); }

double PeakMegabytes() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;
}

std::string Repeat(const std::string& s, size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}

// --- change-log pages ----------------------------------------------------------

std::string Page(const std::string& head, const std::string& body) {
  return "<html><head>" + head + "</head><body>" + body + "</body></html>";
}
// n style rules over n paragraphs.
std::string RulesAndParagraphs(size_t n) {
  std::string rules;
  for (size_t i = 0; i < n; ++i) rules += ".c" + std::to_string(i) + "{color:red}";
  return Page("<style>" + rules + "</style>", Repeat("<p class=c1>x</p>", n));
}
// Four tables inside one another, each of 20 cells (the inner one in each).
std::string NestedTables() {
  std::string inner = "x";
  for (int level = 0; level < 4; ++level) {
    inner = "<table><tr>" + Repeat("<td>" + inner + "</td>", 20) + "</tr></table>";
  }
  return Page("", inner);
}
std::string FlatTable(size_t cells) {
  return Page("", "<table>" + Repeat("<tr>" + Repeat("<td>x</td>", 10) + "</tr>", cells / 10) + "</table>");
}
// Headings and paragraphs of ordinary words, about `bytes` long.
std::string OrdinaryPage(size_t bytes) {
  const std::string para =
      "<h3>Version 1.2.3</h3><ul><li>The anchor plate is checked against the edge distances of the "
      "base material.</li><li>Loads entered as characteristic values are kept.</li></ul>\n";
  return Page("", Repeat(para, bytes / para.size()));
}

// n paragraphs of ordinary words, about `bytes` long in all.
std::string LongParagraphs(size_t n, size_t bytes) {
  const std::string words = "The anchor plate is checked against the edge distances of the base material. ";
  return Page("", Repeat("<p>" + Repeat(words, bytes / n / words.size()) + "</p>\n", n));
}

const struct {
  const char* what;
  std::function<std::string()> make;
} kPages[] = {
    {"10k rules x 10k paragraphs", [] { return RulesAndParagraphs(10000); }},
    {"20k rules x 20k paragraphs", [] { return RulesAndParagraphs(20000); }},
    {"one word of 200k letters", [] { return Page("", "<p>" + std::string(200000, 'a') + "</p>"); }},
    {"one word of 800k letters", [] { return Page("", "<p>" + std::string(800000, 'a') + "</p>"); }},
    {"one word of 1.9 MB", [] { return Page("", "<p>" + std::string(1900000, 'a') + "</p>"); }},
    {"4 nested tables of 20 cells", NestedTables},
    {"flat table of 160k cells", [] { return FlatTable(160000); }},
    {"1.9 MB of ordinary paragraphs", [] { return OrdinaryPage(1900000); }},
    {"1.9 MB of ordinary text in 8,000 paragraphs", [] { return LongParagraphs(8000, 1900000); }},
    {"7.9 MB of ordinary text in 8,000 paragraphs (beyond the size cap)", [] { return LongParagraphs(8000, 7900000); }},
};

void ChangelogWindow(benchmark::State& state) {
  App();
  const auto& c = kPages[state.range(0)];
  state.SetLabel(c.what);
  velta::design::testing::TestInstallation inst;
  velta::design::testing::TestInstallation::WriteFile(
      inst.Shared(velta::platform::SharedFolder::Changelog) / "Changelog_eng.html", c.make());
  bool refused = false;
  for (auto _ : state) {
    velta::start::TfrmChangelog d(1);
    d.show();
    QApplication::processEvents();
    d.wbMain->verticalScrollBar()->setValue(d.wbMain->verticalScrollBar()->maximum());
    d.wbMain->moveCursor(QTextCursor::End);
    d.wbMain->ensureCursorVisible();
    QApplication::processEvents();
    refused = d.Refused();
    benchmark::DoNotOptimize(d.wbMain->document()->size());
  }
  state.counters["refused"] = refused ? 1 : 0;
  state.counters["peak_MB"] = PeakMegabytes();
}
BENCHMARK(ChangelogWindow)->DenseRange(0, 9)->Unit(benchmark::kMillisecond)->Iterations(1);

// --- licence terms ------------------------------------------------------------

const std::string kRtfHead = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Tahoma;}}\\f0\\fs20 ";
// About 9 bytes a run: "{\b abc}" and " de " by turns, in one paragraph.
std::string Runs(size_t runs) { return kRtfHead + Repeat("{\\b abc} de ", runs / 2) + "\\par}"; }

const struct {
  const char* what;
  std::function<std::string()> make;
} kTerms[] = {
    {"10k runs in one paragraph", [] { return Runs(10000); }},
    {"80k runs in one paragraph", [] { return Runs(80000); }},
    {"2 MB of runs in one paragraph", [] { return Runs(320000); }},
    {"2 MB word", [] { return kRtfHead + std::string(2000000, 'a') + "\\par}"; }},
    {"2 MB of ordinary paragraphs",
     [] {
       return kRtfHead +
              Repeat("The licensee may use the program on one computer at a time and make one copy.\\par ", 24000) +
              "}";
     }},
    {"2 MB of empty paragraphs", [] { return kRtfHead + Repeat("\\par ", 400000) + "}"; }},
    {"2 MB of ordinary text in 5,000 paragraphs",
     [] {
       const std::string words = "The licensee may use the program on one computer at a time and make one copy. ";
       return kRtfHead + Repeat(Repeat(words, 5) + "\\par ", 5000) + "}";
     }},
    {"8 MB of ordinary text in 5,000 paragraphs (beyond the size cap)",
     [] {
       const std::string words = "The licensee may use the program on one computer at a time and make one copy. ";
       return kRtfHead + Repeat(Repeat(words, 20) + "\\par ", 5000) + "}";
     }},
};

void LicenceWindow(benchmark::State& state) {
  App();
  const auto& c = kTerms[state.range(0)];
  state.SetLabel(c.what);
  velta::design::testing::TestInstallation inst;
  velta::design::testing::TestInstallation::WriteFile(
      inst.Shared(velta::platform::SharedFolder::Dokumente) / "License_enUK.rtf", c.make());
  bool refused = false;
  for (auto _ : state) {
    velta::app::TfrmDialogLizenz d(1);
    d.show();
    QApplication::processEvents();
    d.rtfLizenz->moveCursor(QTextCursor::End);
    d.rtfLizenz->ensureCursorVisible();
    QApplication::processEvents();
    refused = d.Refused();
    benchmark::DoNotOptimize(d.rtfLizenz->document()->size());
  }
  state.counters["refused"] = refused ? 1 : 0;
  state.counters["peak_MB"] = PeakMegabytes();
}
BENCHMARK(LicenceWindow)->DenseRange(0, 7)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

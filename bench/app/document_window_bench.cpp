// The windows that show a document the user was sent, opened on hostile
// files within their size caps: the change log (start centre) and the
// licence terms. Each case times the window from the file read to the text
// laid out to its end (shown, scrolled to the last line) and reports the
// process's peak memory ("peak_MB"; for the change log with "added_MB",
// bench/peak_memory.h; run one case per process for a figure of that case alone, e.g.
// --benchmark_filter='ChangelogWindow/3/') and whether the window refused
// the file ("refused"; for the change log the reason, see the case).
// Runs offscreen unless a display is given.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <time.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>

#include "app/widgets/dialog_lizenz.h"
#include "bench/app/bench_application.h"
#include "bench/peak_memory.h"
#include "design/services/tests/test_installation.h"
#include "imaging/testing/progressive_jpeg.h"
#include "start/changelog.h"
#include "start/changelog_page.h"
#include "start/testing/costly_pages.h"

namespace {

QApplication& App() {
  velta::start::SetChangelogLayoutProgram(VELTA_CHANGELOG_LAYOUT_PROGRAM);
  return velta::bench::BenchApplication("bench_document_windows");
}

double PeakMegabytes() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;
}

double Milliseconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
}
// Processor time of the calling thread.
double ThreadMilliseconds() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}
// Processor time of the process: the window's thread and the one that reads
// its page beside it.
double ProcessMilliseconds() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}
// Processor time of the ended child processes waited for.
double ChildrenMilliseconds() {
  rusage u{};
  ::getrusage(RUSAGE_CHILDREN, &u);
  return Milliseconds(u.ru_utime) + Milliseconds(u.ru_stime);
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

// n letters, each followed by a no-break space (U+00A0, two bytes).
std::string NoBreakSpaces(size_t n) { return Page("", "<p>" + Repeat("a\xC2\xA0", n) + "</p>"); }
// One rule of n class selectors over 10,000 paragraphs of the first class.
std::string SelectorsInOneRule(size_t n) {
  std::string selectors;
  for (size_t i = 0; i < n; ++i) selectors += (i ? ",.c" : ".c") + std::to_string(i);
  return Page("<style>" + selectors + "{color:red}</style>", Repeat("<p class=c0>x</p>", 10000));
}
// 100 rules of 38-part descendant selectors over `chains` chains of 38
// divisions inside one another (40 elements deep with the page's html and
// body). Each selector's last part matches every division and its first
// none, so the browser walks up every division's ancestors for each.
std::string DescendantRules(size_t chains) {
  std::string rules;
  for (int r = 0; r < 100; ++r) rules += ".c" + std::to_string(r) + " " + Repeat("div ", 36) + "div{color:red}";
  return Page("<style>" + rules + "</style>", Repeat(Repeat("<div>", 38) + "x" + Repeat("</div>", 38), chains));
}
// One paragraph of n spans, each with its own value of a font property.
std::string DistinctFonts(size_t n, const std::string& property, const std::string& unit) {
  std::string body = "<p>";
  for (size_t i = 0; i < n; ++i) {
    body += "<span style=\"" + property + std::to_string(8 + i / 1000) + "." + std::to_string(100 + i % 1000) + unit +
            "\">x</span> ";
  }
  return Page("", body + "</p>");
}
// One paragraph of n words of `letters` letters.
std::string LongWords(size_t n, size_t letters) {
  return Page("", "<p>" + Repeat(std::string(letters, 'a') + " ", n) + "</p>");
}
// One paragraph of n pictures of 8 x 8 pixels; `src` is the attribute that
// names the picture (none, a file that is missing, a small picture).
std::string Pictures(size_t n, const std::string& src) {
  return Page("", "<p>" + Repeat("<img " + src + " width=8 height=8>", n) + "</p>");
}
// n pictures of one large file of the folder, each named with a query of its own.
std::string OnePictureManyNames(size_t n, const std::string& file) {
  std::string body = "<p>";
  for (size_t i = 1; i <= n; ++i) body += "<img src=" + file + "?" + std::to_string(i) + ">";
  return Page("", body + "</p>");
}
// One paragraph of n words of Hebrew and Latin letters by turns.
std::string HebrewAndLatin(size_t n) { return Page("", "<p>" + Repeat("\xD7\xA9\xD7\x9C ab ", n / 2) + "</p>"); }
// One paragraph of n clusters, each a letter and 9 combining acute accents
// (U+0301), a space between clusters.
std::string CombiningMarks(size_t n) { return Page("", "<p>" + Repeat("a" + Repeat("\xCC\x81", 9) + " ", n) + "</p>"); }
// Four tables inside one another, each of 25 cells that may not wrap, 24 of
// them holding a word of 999 letters and the last the next table: 96 such
// words, their squares added up just below the limit.
std::string NestedNowrapTables() {
  std::string inner = "x";
  for (int level = 0; level < 4; ++level) {
    inner = "<table><tr>" + Repeat("<td nowrap>" + std::string(999, 'a') + "</td>", 24) + "<td>" + inner +
            "</td></tr></table>";
  }
  return Page("", inner);
}
// One paragraph of n links.
std::string LinkParagraph(size_t n) {
  std::string body = "<p>";
  for (size_t i = 0; i < n; ++i) body += "<a href=\"#l" + std::to_string(i) + "\">x</a> ";
  return body + "</p>";
}
std::string Links(size_t n) { return Page("", LinkParagraph(n)); }
// Paragraphs of Chinese text without spaces, about `bytes` long in all
// (each character three bytes), `chars` characters a paragraph.
std::string ChineseParagraphs(size_t chars, size_t bytes) {
  const std::string sentence =
      "\xE9\x94\x9A\xE6\xA0\x93\xE6\x9D\xBF\xE6\x8C\x89\xE5\x9F\xBA\xE6\x9D\x90"
      "\xE7\x9A\x84\xE8\xBE\xB9\xE8\xB7\x9D\xE8\xBF\x9B\xE8\xA1\x8C\xE9\xAA\x8C"
      "\xE7\xAE\x97\xE3\x80\x82";  // 14 characters
  const std::string para = "<p>" + Repeat(sentence, chars / 14) + "</p>\n";
  return Page("", Repeat(para, bytes / para.size()));
}

// One table of 8 cells, each of 121,953 characters: words of three letters
// each in a first-strong isolate (U+2067 ... U+2069), 1.6 MB.
std::string IsolatesInATable() {
  const std::string cell = Repeat(
                               "\xE2\x81\xA7"
                               "abc"
                               "\xE2\x81\xA9 ",
                               20325) +
                           "xyz";
  return Page("", "<table><tr>" + Repeat("<td>" + cell + "</td>", 8) + "</tr></table>");
}
// Four tables inside one another, each with a cell of a word of 999 letters
// (wider than the window: each table is laid out again with its words broken
// anywhere), the innermost with 7 cells of 15,000 characters in isolates as
// above: 180 kB.
std::string NestedTablesOfIsolates() {
  const std::string word = "<td>" + std::string(999, 'w') + "</td>";
  std::string inner = Repeat("<td>" +
                                 Repeat("\xE2\x81\xA7"
                                        "abc"
                                        "\xE2\x81\xA9 ",
                                        2500) +
                                 "</td>",
                             7);
  for (int level = 0; level < 4; ++level) inner = "<table><tr>" + word + inner + "</tr></table>";
  return Page("", inner);
}

// The change-log folder's pictures: one of 8 x 8 pixels, one of 4000 x 4000
// and one of 5000 x 5000 (a single colour each, small files).
void WritePictures(const std::filesystem::path& folder) {
  for (const auto& [name, side] : {std::pair{"small.png", 8}, {"big4000.png", 4000}, {"big.png", 5000}}) {
    QImage picture(side, side, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    picture.save(QString::fromStdString((folder / name).string()), "PNG");
  }
  // An honest progressive picture of 4096 x 4096 pixels (98,613 bytes, 6
  // scans), and the same with its last scan repeated.
  const QByteArray honest = velta::imaging::testing::ProgressiveGreyJpeg(4096, 4096);
  auto write = [&](const char* name, const QByteArray& bytes) {
    std::ofstream(folder / name, std::ios::binary).write(bytes.constData(), bytes.size());
  };
  write("honest.jpg", honest);
  // Pictures of 2048 x 2048 pixels of 32 scans, the most a picture may
  // have: four of them hold the pixels of a page.
  const QByteArray scans32 = velta::imaging::testing::WithLastScanRepeated(
      velta::imaging::testing::ProgressiveGreyJpeg(2048, 2048), velta::imaging::kMaxPictureScans - 6);
  for (int k = 1; k <= 4; ++k) write(("scans32_" + std::to_string(k) + ".jpg").c_str(), scans32);
  for (const int repeats : {1000, 3000, 60000}) {
    write(("scans" + std::to_string(repeats) + ".jpg").c_str(),
          velta::imaging::testing::WithLastScanRepeated(honest, repeats));
  }
}

std::string Scans32Pictures() {
  std::string names;
  for (int k = 1; k <= 4; ++k) names += "<img src=scans32_" + std::to_string(k) + ".jpg width=64> ";
  return names;
}

std::string OnePicture(const char* name) {
  return Page("", "<p>Version 1.0</p><p><img src=" + std::string(name) + " width=64 height=64></p>");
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
    // Letters joined by no-break spaces: a line the layout cannot break.
    {"100k letters joined by no-break spaces", [] { return NoBreakSpaces(100000); }},
    {"300k letters joined by no-break spaces", [] { return NoBreakSpaces(300000); }},
    {"650k letters joined by no-break spaces", [] { return NoBreakSpaces(650000); }},
    // One rule of many selectors over 10,000 paragraphs.
    {"one rule of 5k selectors", [] { return SelectorsInOneRule(5000); }},
    {"one rule of 20k selectors", [] { return SelectorsInOneRule(20000); }},
    {"one rule of 100k selectors", [] { return SelectorsInOneRule(100000); }},
    // 100 rules of 38-part descendant selectors over chains of 38 nested divisions.
    {"100 descendant rules over 100 chains of 38 divisions", [] { return DescendantRules(100); }},
    {"100 descendant rules over 300 chains of 38 divisions", [] { return DescendantRules(300); }},
    {"100 descendant rules over 1,000 chains of 38 divisions", [] { return DescendantRules(1000); }},
    // One paragraph of spans each of its own font size, or its own family.
    {"5k spans of distinct font sizes", [] { return DistinctFonts(5000, "font-size:", "pt"); }},
    {"15k spans of distinct font sizes", [] { return DistinctFonts(15000, "font-size:", "pt"); }},
    {"39k spans of distinct font sizes", [] { return DistinctFonts(39000, "font-size:", "pt"); }},
    {"5k spans of distinct font families", [] { return DistinctFonts(5000, "font-family:f", ""); }},
    {"15k spans of distinct font families", [] { return DistinctFonts(15000, "font-family:f", ""); }},
    {"39k spans of distinct font families", [] { return DistinctFonts(39000, "font-family:f", ""); }},
    // Words of 1,000 letters in one paragraph.
    {"200 words of 1,000 letters", [] { return LongWords(200, 1000); }},
    {"600 words of 1,000 letters", [] { return LongWords(600, 1000); }},
    {"1,990 words of 1,000 letters", [] { return LongWords(1990, 1000); }},
    // Text the layout cannot break for other reasons: a closing bracket after
    // each space, a preformatted line.
    {"650k spaces each before a closing bracket", [] { return Page("", "<p>a" + Repeat(" )", 650000) + "</p>"); }},
    {"a preformatted line of 1.9 MB", [] { return Page("", "<pre>" + Repeat("a ", 950000) + "</pre>"); }},
    // Many pictures in one paragraph: of a missing file, of none, of a small one.
    {"5k pictures of a missing file in one paragraph", [] { return Pictures(5000, "src=missing.png"); }},
    {"10k pictures of a missing file in one paragraph", [] { return Pictures(10000, "src=missing.png"); }},
    {"20k pictures of a missing file in one paragraph", [] { return Pictures(20000, "src=missing.png"); }},
    {"39k pictures of a missing file in one paragraph", [] { return Pictures(39000, "src=missing.png"); }},
    {"20k pictures of no file in one paragraph", [] { return Pictures(20000, ""); }},
    {"20k small pictures in one paragraph", [] { return Pictures(20000, "src=small.png"); }},
    {"20k pictures of a missing file in paragraphs of 100",
     [] { return Page("", Repeat("<p>" + Repeat("<img src=missing.png width=8 height=8>", 100) + "</p>", 200)); }},
    // One large picture of the folder named with 8 queries.
    {"8 names of one 5000 x 5000 picture", [] { return OnePictureManyNames(8, "big.png"); }},
    {"8 names of one 4000 x 4000 picture", [] { return OnePictureManyNames(8, "big4000.png"); }},
    {"330k Hebrew and Latin words by turns in one paragraph", [] { return HebrewAndLatin(330000); }},
    {"95k clusters of a letter and 9 combining marks", [] { return CombiningMarks(95000); }},
    {"4 nested tables of 100 nowrap cells of 999 letters in all", NestedNowrapTables},
    {"39k links in one paragraph", [] { return Links(39000); }},
    // Ordinary Chinese text, which has no spaces.
    {"Chinese paragraphs of 2,000 characters, 1.9 MB", [] { return ChineseParagraphs(2000, 1900000); }},
    {"Chinese paragraphs of 2,000 characters, 200 kB", [] { return ChineseParagraphs(2000, 200000); }},
    // The costliest pages within the counts: at the limit of the layout's
    // work (8 paragraphs at the paragraph's limit), of pictures, links and
    // floats.
    {"Hebrew and Latin words by turns, 8 paragraphs at the work limit",
     [] { return Page("", Repeat("<p>" + Repeat("\xD7\xA9\xD7\x9C ab ", 3500) + "</p>", 8)); }},
    {"combining marks, 8 paragraphs at the work limit",
     [] { return Page("", Repeat("<p>" + Repeat("a" + Repeat("\xCC\x81", 9) + " ", 4400) + "</p>", 8)); }},
    {"Chinese, 8 paragraphs at the work limit", [] { return ChineseParagraphs(31000, 750000); }},
    {"text in 4 nested tables, 8 cells at the work limit",
     [] {
       std::string inner = Repeat("<td>" + Repeat("abcd ", 3000) + "</td>", 8);
       for (int level = 0; level < 4; ++level) inner = "<table><tr>" + inner + "</tr></table>";
       return Page("", inner);
     }},
    {"2,000 pictures in paragraphs of 100",
     [] { return Page("", Repeat("<p>" + Repeat("<img src=small.png width=8 height=8>", 100) + "</p>", 20)); }},
    {"5,000 links in paragraphs of 500", [] { return Page("", Repeat(LinkParagraph(500), 10)); }},
    {"100 floating pictures",
     [] { return Page("", "<p>" + Repeat("<img src=small.png align=left width=8 height=8>x ", 100) + "</p>"); }},
    {"one Chinese paragraph of 1,001 characters",
     [] { return Page("", "<p>" + Repeat("\xE9\x94\x9A", 1001) + "</p>"); }},
    // Pages whose layout took seconds within every count: a table lays out
    // in one step, and the bidirectional isolates cost more than a letter.
    {"one table of 8 cells of text in isolates, 1.6 MB", IsolatesInATable},
    {"4 nested tables of 7 cells of text in isolates, 180 kB", NestedTablesOfIsolates},
    // A page of 74 bytes with a picture: an honest progressive one of 4096 x
    // 4096 pixels (shown), the same with its last scan repeated (refused for
    // its 33rd scan, counted in the file before any is decoded; each repeat
    // would be a scan over the whole picture, 13 to 30 ms).
    {"an honest progressive picture of 4096 x 4096 pixels", [] { return OnePicture("honest.jpg"); }},
    {"a progressive picture with its last scan repeated 1,000 times", [] { return OnePicture("scans1000.jpg"); }},
    {"a progressive picture with its last scan repeated 3,000 times", [] { return OnePicture("scans3000.jpg"); }},
    {"a progressive picture with its last scan repeated 60,000 times (2 MB)",
     [] { return OnePicture("scans60000.jpg"); }},
    // The sample installation's change log, an ordinary one.
    {"the sample change log (English)",
     [] {
       std::ifstream in(std::filesystem::path(VELTA_SAMPLE_DOCUMENTS) / "Changelog_eng.html", std::ios::binary);
       return std::string(std::istreambuf_iterator<char>(in), {});
     }},
    // At the limit of the layout's work: a table of 20 rows of 100 narrow
    // columns, each cell of 240 characters, refused for its table's work (the
    // window lays a table out in one step); ten tables of 2 such rows, each
    // near that limit, the costliest page of tables that is shown.
    {"a table of 100 columns and 20 rows of 240 characters",
     [] {
       return Page("", "<table>" + Repeat("<tr>" + Repeat("<td>" + Repeat("abcd ", 48) + "</td>", 100) + "</tr>", 20) +
                           "</table>");
     }},
    {"10 tables of 100 columns and 2 rows of 240 characters", velta::start::testing::TablesAtTheirLimit},
    // The costliest pages within the counts, each at the limit of one, and
    // near every limit at once.
    {"style work at its limit: compound classes", velta::start::testing::StyleWorkAtItsLimit},
    {"style work at its limit: deep descendant selectors", velta::start::testing::DeepSelectorsAtTheStyleLimit},
    {"layout work at its limit: 8 paragraphs of ordinary words", velta::start::testing::TextAtTheLayoutLimit},
    {"pictures' work near its limit: four pictures of 32 scans of 2048 x 2048 pixels",
     [] { return Page("", "<p>Version 1.0</p><p>" + Scans32Pictures() + "</p>"); }},
    {"every count near its limit at once",
     [] { return velta::start::testing::EveryCountNearItsLimit(Scans32Pictures()); }},
};

void ChangelogWindow(benchmark::State& state) {
  App();
  const auto& c = kPages[state.range(0)];
  state.SetLabel(c.what);
  velta::design::testing::TestInstallation inst;
  const auto folder = inst.Shared(velta::platform::SharedFolder::Changelog);
  velta::design::testing::TestInstallation::WriteFile(folder / "Changelog_eng.html", c.make());
  WritePictures(folder);
  velta::start::TChangelogRefusal refusal{};
  const velta::bench::PeakMemory peak;
  double made = 0, cpu = 0, layoutCpu = 0, decodeCpu = 0, layoutPeak = 0, pageCpu = 0;
  size_t refusedPictures = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const double processBefore = ProcessMilliseconds(), childrenBefore = ChildrenMilliseconds();
    velta::start::TfrmChangelog d(1);
    d.WaitUntilDone();
    made = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    layoutCpu = ChildrenMilliseconds() - childrenBefore;
    cpu = ProcessMilliseconds() - processBefore + layoutCpu;
    d.show();
    QApplication::processEvents();
    d.wbMain->verticalScrollBar()->setValue(d.wbMain->verticalScrollBar()->maximum());
    d.wbMain->moveCursor(QTextCursor::End);
    d.wbMain->ensureCursorVisible();
    QApplication::processEvents();
    refusal = d.Refusal();
    decodeCpu = std::chrono::duration<double, std::milli>(d.wbMain->DecodeTime()).count();
    refusedPictures = d.wbMain->RefusedPictures().size();
    layoutPeak = static_cast<double>(d.Trial().peakMemoryBytes) / (1 << 20);
    pageCpu = std::chrono::duration<double, std::milli>(d.TimeSpent()).count();
    benchmark::DoNotOptimize(d.wbMain->document()->size());
    // Painted to its end too: pictures are read when they are drawn.
    d.wbMain->viewport()->grab();
  }
  // 0 shown; refused: 1 too deep, 2 too large, 3 too costly, 4 too slow.
  state.counters["refused"] = static_cast<int>(refusal);
  // The window made: the page read, counted and laid out (or refused), on
  // the clock and in processor time (the window's thread, the one that reads
  // the page beside it, and the processes they waited for), of which the
  // trial layout's process.
  state.counters["made_ms"] = made;
  state.counters["cpu_ms"] = cpu;
  state.counters["layout_cpu_ms"] = layoutCpu;
  // The processor time the window counted against the page's time: the
  // thread that read it, the trial and its own layout.
  state.counters["page_cpu_ms"] = pageCpu;
  // The trial's own largest memory (the kernel's account of the children's
  // begins with this process's).
  state.counters["layout_peak_MB"] = layoutPeak;
  // Reading and decoding the page's pictures (within the page's time), and
  // the pictures refused for their cost.
  state.counters["decode_cpu_ms"] = decodeCpu;
  state.counters["refused_pictures"] = static_cast<double>(refusedPictures);
  peak.Report(state);
}
BENCHMARK(ChangelogWindow)
    ->DenseRange(0, static_cast<int>(std::size(kPages)) - 1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// --- what the change log's layout costs, by what the text holds ---------------

// The processor time of one layout of the page, at the width of the window's
// page, in ms: the page parsed first, not timed.
double LayoutMilliseconds(const QString& html) {
  QTextDocument doc;
  doc.setDefaultFont(QApplication::font());
  doc.setHtml(html);
  QAbstractTextDocumentLayout* layout = doc.documentLayout();
  const double before = ThreadMilliseconds();
  doc.setPageSize(QSizeF(540, -1));
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) layout->blockBoundingRect(block);
  return ThreadMilliseconds() - before;
}

// Ten paragraphs of `pattern` repeated `repeats` times; `element` "p" or
// "pre", or "table" (each paragraph the cell of a table), "table 8 cells"
// (each paragraph spread over the 8 cells of a table), "2 tables" (each
// paragraph the cell of a table in the cell of a table).
QString CostPage(const std::string& pattern, int repeats, const std::string& element = "p") {
  const std::string text = Repeat(pattern, static_cast<size_t>(repeats));
  std::string p;
  if (element == "table") {
    p = "<table><tr><td>" + text + "</td></tr></table>";
  } else if (element == "table 8 cells") {
    p = "<table><tr>" + Repeat("<td>" + Repeat(pattern, static_cast<size_t>(repeats / 8)) + "</td>", 8) +
        "</tr></table>";
  } else if (element == "2 tables") {
    p = "<table><tr><td><table><tr><td>" + text + "</td></tr></table></td></tr></table>";
  } else {
    p = "<" + element + ">" + text + "</" + element + ">";
  }
  return QString::fromStdString(Page("", Repeat(p, 10)));
}

// A class of characters or a construct of text, as a pattern repeated, with
// the same pattern without it when the cost of the construct alone is
// measured (the difference, over the constructs it holds).
const struct {
  const char* what;
  std::string pattern;
  int repeats;  // in a paragraph: about 20,000 characters, or 100 pictures
  std::string without;
  int items;  // the constructs the pattern holds beyond `without`
  std::string element;
} kCosts[] = {
    {"Latin letter", "abcd ", 4000, "", 5, "p"},
    {"Greek letter", "\xCE\xB1\xCE\xB2\xCE\xB3\xCE\xB4 ", 4000, "", 5, "p"},
    {"Cyrillic letter", "\xD0\xB0\xD0\xB1\xD0\xB2\xD0\xB3 ", 4000, "", 5, "p"},
    {"Armenian letter", "\xD5\xA1\xD5\xA2\xD5\xA3\xD5\xA4 ", 4000, "", 5, "p"},
    {"Georgian letter", "\xE1\x83\x90\xE1\x83\x91\xE1\x83\x92\xE1\x83\x93 ", 4000, "", 5, "p"},
    {"Hebrew letter", "\xD7\x90\xD7\x91\xD7\x92\xD7\x93 ", 4000, "", 5, "p"},
    {"Arabic letter", "\xD8\xA7\xD8\xA8\xD8\xAA\xD8\xAB ", 4000, "", 5, "p"},
    {"digit and punctuation", "12.3, ", 3333, "", 6, "p"},
    {"Chinese character", "\xE9\x94\x9A\xE6\xA0\x93\xE6\x9D\xBF\xE6\x9D\x90", 5000, "", 4, "p"},
    {"Korean syllable", "\xEC\x95\x88\xEB\x85\x95\xED\x95\x98\xEC\x84\xB8 ", 4000, "", 5, "p"},
    {"Thai letter", "\xE0\xB8\xAA\xE0\xB8\xA7\xE0\xB8\xB1\xE0\xB8\xAA\xE0\xB8\x94\xE0\xB8\xB5 ", 2857, "", 7, "p"},
    {"Devanagari letter", "\xE0\xA4\xA8\xE0\xA4\xAE\xE0\xA4\xB8\xE0\xA5\x8D\xE0\xA4\xA4\xE0\xA5\x87 ", 2857, "", 7,
     "p"},
    {"a character no font holds", "\xF0\x9E\x80\x80\xF0\x9E\x80\x81 ", 6666, "", 3, "p"},
    {"combining mark", "a\xCC\x81\xCC\x81\xCC\x81\xCC\x81\xCC\x81\xCC\x81\xCC\x81\xCC\x81\xCC\x81 ", 1818, "a ", 9,
     "p"},
    {"isolate (U+2066 to U+2069)",
     "\xE2\x81\xA7"
     "abc"
     "\xE2\x81\xA9 ",
     3333, "abc ", 2, "p"},
    {"embedding or override (U+202A to U+202E)",
     "\xE2\x80\xAA"
     "abc"
     "\xE2\x80\xAC ",
     3333, "abc ", 2, "p"},
    {"change of script", "ab \xCE\xB1\xCE\xB2 ", 3333, "ab cd ", 2, "p"},
    {"change of script and direction", "ab \xD7\x90\xD7\x91 ", 3333, "ab cd ", 2, "p"},
    {"change of format", "ab <b>cd</b> ", 3333, "ab cd ", 2, "p"},
    {"tab (preformatted lines)", "ab\tcd\n", 3333, "ab cd\n", 1, "pre"},
    {"inline picture (100 in a paragraph)", "ab<img width=8 height=8> ", 100, "ab ", 1, "p"},
    {"line break", "ab<br>", 6666, "ab ", 1, "p"},
    // Text laid out in tables: a Latin letter in each, in units of one in a
    // paragraph.
    {"Latin letter in a table", "abcd ", 4000, "", 5, "table"},
    {"Latin letter in a table of 8 cells", "abcd ", 4000, "", 5, "table 8 cells"},
    {"Latin letter in a table in a table", "abcd ", 4000, "", 5, "2 tables"},
    {"isolate in a table of 8 cells",
     "\xE2\x81\xA7"
     "abc"
     "\xE2\x81\xA9 ",
     3333, "abc ", 2, "table 8 cells"},
};

// The cost of each class of characters and construct of text, per item, in
// ns ("ns") and in units of a Latin letter ("units"), the Latin letter
// measured in the same case. Take the median of the repetitions.
void ChangelogLayoutCost(benchmark::State& state) {
  App();
  const auto& c = kCosts[state.range(0)];
  state.SetLabel(c.what);
  const QString page = CostPage(c.pattern, c.repeats, c.element);
  const QString without = c.without.empty() ? QString() : CostPage(c.without, c.repeats, c.element);
  const QString latin = CostPage("abcd ", 4000);
  const double n = 10.0 * c.repeats * c.items;
  double ns = 0, units = 0;
  for (auto _ : state) {
    const double ms = LayoutMilliseconds(page) - (without.isEmpty() ? 0 : LayoutMilliseconds(without));
    const double latinNs = LayoutMilliseconds(latin) * 1e6 / (10.0 * 4000 * 5);
    ns = ms * 1e6 / n;
    units = ns / latinNs;
  }
  state.counters["ns"] = ns;
  state.counters["units"] = units;
}
BENCHMARK(ChangelogLayoutCost)
    ->DenseRange(0, static_cast<int>(std::size(kCosts)) - 1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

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
    // Letters joined by no-break spaces, written as a Unicode escape or as a
    // code-page byte.
    {"100k letters joined by \\u160? escapes", [] { return kRtfHead + Repeat("a\\u160?", 100000) + "\\par}"; }},
    {"200k letters joined by \\u160? escapes", [] { return kRtfHead + Repeat("a\\u160?", 200000) + "\\par}"; }},
    {"290k letters joined by \\u160? escapes", [] { return kRtfHead + Repeat("a\\u160?", 290000) + "\\par}"; }},
    {"100k letters joined by \\'a0 escapes", [] { return kRtfHead + Repeat("a\\'a0", 100000) + "\\par}"; }},
    {"200k letters joined by \\'a0 escapes", [] { return kRtfHead + Repeat("a\\'a0", 200000) + "\\par}"; }},
    {"340k letters joined by \\'a0 escapes", [] { return kRtfHead + Repeat("a\\'a0", 340000) + "\\par}"; }},
    // Words of 1,000 letters in one paragraph.
    {"200 words of 1,000 letters", [] { return kRtfHead + Repeat(std::string(1000, 'a') + " ", 200) + "\\par}"; }},
    {"600 words of 1,000 letters", [] { return kRtfHead + Repeat(std::string(1000, 'a') + " ", 600) + "\\par}"; }},
    {"1,990 words of 1,000 letters", [] { return kRtfHead + Repeat(std::string(1000, 'a') + " ", 1990) + "\\par}"; }},
    {"650k spaces each before a closing bracket", [] { return kRtfHead + "a" + Repeat(" )", 650000) + "\\par}"; }},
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
BENCHMARK(LicenceWindow)
    ->DenseRange(0, static_cast<int>(std::size(kTerms)) - 1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// --- what the change log's style rules cost the browser -----------------------

// Every limit of the page's counts but its style work's out of the way.
velta::start::HtmlLimits StyleOnly() {
  velta::start::HtmlLimits l = velta::start::kChangelogLimits;
  l.depth = l.tables = l.elements = l.cells = l.selectors = l.wordLength = l.formats = l.pictures = l.floats =
      l.anchors = 1 << 30;
  l.selectorWork = l.pictureWork = l.styleWork = qint64{1} << 62;
  return l;
}

// Pages built to be slow for the style rules, each for one weight of the
// style work (changelog_page.h), and the change log's own page.
const struct {
  const char* what;
  std::function<std::string()> make;
} kStylePages[] = {
    // The pages: compound classes over long class attributes.
    {"100 rules of 250 classes over 200 paragraphs of 250 names (154 kB)",
     [] { return velta::start::testing::CompoundClassPage(100, 250, 200, 250); }},
    {"100 rules of 250 classes over 400 paragraphs of 250 names (257 kB)",
     [] { return velta::start::testing::CompoundClassPage(100, 250, 400, 250); }},
    {"100 rules of 400 classes over 400 paragraphs of 250 names (287 kB)",
     [] { return velta::start::testing::CompoundClassPage(100, 400, 400, 250); }},
    // At the limit: names compared.
    {"100 rules of 12 classes over 100 paragraphs of 250 names",
     [] { return velta::start::testing::CompoundClassPage(100, 12, 100, 250); }},
    // Class tests against a class attribute of one name.
    {"100 rules of 250 classes over 400 paragraphs of 1 name",
     [] { return velta::start::testing::CompoundClassPage(100, 250, 400, 1); }},
    // Names of 100 characters.
    {"100 rules of 20 classes over 100 paragraphs of 25 names of 100 letters",
     [] {
       std::string rules = Repeat(Repeat(".a", 20) + "{color:red}", 100);
       return Page("<style>" + rules + "</style>",
                   Repeat("<p class=\"" + Repeat(std::string(99, 'b') + " ", 24) + "a\">x</p>", 100));
     }},
    // Attributes looked through for the class.
    {"100 rules of 10 classes over 400 paragraphs of 200 attributes",
     [] {
       return Page("<style>" + Repeat(Repeat(".a", 10) + "{color:red}", 100) + "</style>",
                   Repeat("<p " + Repeat("title=x ", 200) + "class=a>x</p>", 400));
     }},
    // The deep descendant selectors that fuzzing found (17.7 kB), more of
    // them, and at the limit.
    {"40 rules of 36 descendant steps over 27 chains of 38 divisions (17.7 kB)",
     [] { return velta::start::testing::DeepSelectorPage(40, 36, 27, 38); }},
    {"40 rules of 36 descendant steps over 50 chains of 38 divisions",
     [] { return velta::start::testing::DeepSelectorPage(40, 36, 50, 38); }},
    {"40 rules of 36 descendant steps over 4 chains of 38 divisions",
     [] { return velta::start::testing::DeepSelectorPage(40, 36, 4, 38); }},
    // Selectors of one class over many paragraphs, one of them matching.
    {"100 class rules over 10,000 paragraphs",
     [] {
       std::string rules;
       for (int i = 0; i < 100; ++i) rules += ".c" + std::to_string(i) + "{color:red}";
       return Page("<style>" + rules + "</style>", Repeat("<p class=c1>x</p>", 10000));
     }},
    // Rules that match every paragraph: their matching.
    {"100 rules of p over 10,000 paragraphs",
     [] { return Page("<style>" + Repeat("p{color:red}", 100) + "</style>", Repeat("<p>x</p>", 10000)); }},
    {"100 rules of :hover over 5,000 paragraphs",
     [] { return Page("<style>" + Repeat(":hover{color:red}", 100) + "</style>", Repeat("<p>x</p>", 5000)); }},
    // Declarations of a matching rule, its own and inherited.
    {"a rule of 1,000 declarations over 1,000 paragraphs",
     [] { return Page("<style>p{" + Repeat("color:red;", 1000) + "}</style>", Repeat("<p>x</p>", 1000)); }},
    {"a rule of 1,000 declarations of the body over 1,000 paragraphs",
     [] { return Page("<style>body{" + Repeat("color:red;", 1000) + "}</style>", Repeat("<p>x</p>", 1000)); }},
    // Siblings looked through.
    {"h6 ~ p over 2,000 paragraphs", [] { return Page("<style>h6 ~ p{color:red}</style>", Repeat("<p>x</p>", 2000)); }},
    {"100 rules h6 + p over 2,000 paragraphs",
     [] { return Page("<style>" + Repeat("h6 + p{color:red}", 100) + "</style>", Repeat("<p>x</p>", 2000)); }},
    // Rules in an at-rule, matched against every element.
    {"@media screen with 50 rules over 5,000 paragraphs",
     [] {
       return Page("<style>@media screen{" + Repeat("li{color:red}", 50) + "}</style>", Repeat("<p>x</p>", 5000));
     }},
    {"the sample change log (English)",
     [] {
       std::ifstream in(std::filesystem::path(VELTA_SAMPLE_DOCUMENTS) / "Changelog_eng.html", std::ios::binary);
       return std::string(std::istreambuf_iterator<char>(in), {});
     }},
};

// The processor time of the browser's reading of the page as the window
// reads it (rebuilt first, not timed), in ms.
double ParseMilliseconds(const QString& page) {
  QTextDocument doc;
  doc.setDefaultFont(QApplication::font());
  const double before = ThreadMilliseconds();
  doc.setHtml(page);
  return ThreadMilliseconds() - before;
}

// The style work counted for each page ("units"), the browser's reading of
// it in ms and in ns a unit, and the same over the reading of the page with
// its style sheet left empty ("style_ns"): no weight is right unless every
// page's style_ns stays at about 8 or below. Take the median of the
// repetitions.
void ChangelogStyleCost(benchmark::State& state) {
  App();
  const auto& c = kStylePages[state.range(0)];
  state.SetLabel(c.what);
  const velta::start::RebuiltHtml page = velta::start::RebuildHtml(QString::fromStdString(c.make()), StyleOnly());
  QString bare = page.page;
  const qsizetype open = bare.indexOf(QLatin1String("<style>")), close = bare.indexOf(QLatin1String("</style>"));
  if (open >= 0 && close > open) bare.remove(open + 7, close - open - 7);
  const double units = static_cast<double>(page.counts.styleWork);
  double ms = 0, styleMs = 0;
  for (auto _ : state) {
    ms = ParseMilliseconds(page.page);
    styleMs = ms - ParseMilliseconds(bare);
  }
  state.counters["units"] = units;
  state.counters["parse_ms"] = ms;
  state.counters["ns"] = units > 0 ? ms * 1e6 / units : 0;
  state.counters["style_ns"] = units > 0 ? styleMs * 1e6 / units : 0;
  state.counters["bytes"] = static_cast<double>(page.page.size());
}
BENCHMARK(ChangelogStyleCost)
    ->DenseRange(0, static_cast<int>(std::size(kStylePages)) - 1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

}  // namespace

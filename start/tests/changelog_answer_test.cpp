// The change-log window answers while its page is read: on pages that took
// its thread seconds to minutes (style rules of compound classes over long
// class attributes, deep descendant selectors, one slow GIF named 60 and 800
// times) and on the costliest pages within its counts, its thread is never
// busy for more than half a second at a stretch, and each page gets the same
// answer every time, however busy the machine: shown, or refused naming the
// bound that decided (the counts decide; the clock is a net far above what
// they let through).
//
// Another thread posts an event to the window's thread every 2 ms; each one
// handled reads the window's thread's processor time, and the largest step
// between two handled events is the longest the thread worked without
// answering (processor time, so that a loaded machine, which gives the
// thread less of a processor, does not lengthen it).
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>

#include "app/tests/widget_test_application.h"
#include "design/services/tests/test_installation.h"
#include "imaging/picture_decoder.h"
#include "imaging/testing/progressive_jpeg.h"
#include "platform/process.h"
#include "platform/sanitizer.h"
#include "start/changelog.h"
#include "start/testing/costly_pages.h"

namespace velta::start {
namespace changelog_answer_test {
namespace {

using design::testing::TestInstallation;

const QEvent::Type kPing = static_cast<QEvent::Type>(QEvent::registerEventType());

// The longest the window's thread worked between two events handled.
class AnswerWatch : public QObject {
 public:
  AnswerWatch() : last_(platform::ThreadCpuTime()) {
    poster_ = std::thread([this] {
      while (!stop_) {
        QCoreApplication::postEvent(this, new QEvent(kPing));
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    });
  }
  ~AnswerWatch() override {
    stop_ = true;
    poster_.join();
    QCoreApplication::removePostedEvents(this);
  }
  // The longest stretch so far, this moment's included.
  std::chrono::nanoseconds Longest() const { return std::max(longest_, platform::ThreadCpuTime() - last_); }
  int Answered() const { return answered_; }

 protected:
  bool event(QEvent* e) override {
    if (e->type() != kPing) return QObject::event(e);
    const std::chrono::nanoseconds now = platform::ThreadCpuTime();
    longest_ = std::max(longest_, now - last_);
    last_ = now;
    ++answered_;
    return true;
  }

 private:
  std::thread poster_;
  std::atomic<bool> stop_{false};
  std::chrono::nanoseconds last_;
  std::chrono::nanoseconds longest_{};
  int answered_ = 0;
};

class ChangelogAnswers : public ::testing::Test {
 protected:
  void SetUp() override {
    app::EnsureWidgetTestApplication();
    SetChangelogLayoutProgram(VELTA_CHANGELOG_LAYOUT_PROGRAM);
  }
  std::filesystem::path Folder() const { return inst_.Shared(platform::SharedFolder::Changelog); }
  void WritePage(const std::string& html) const { TestInstallation::WriteFile(Folder() / "Changelog_eng.html", html); }
  // A page naming one slow GIF `names` times, each time by a link of the
  // folder to it, ten pictures a paragraph.
  void WriteGifPage(int names) const {
    TestInstallation::WriteFile(Folder() / "slow.gif", testing::SlowGif());
    std::string body = "<h3>Velta 1.0.0.0</h3>";
    for (int k = 0; k < names; ++k) {
      const std::string link = "g" + std::to_string(k) + ".gif";
      std::filesystem::create_symlink("slow.gif", Folder() / link);
      if (k % 10 == 0) body += "<p>";
      body += "<img src=" + link + " width=16 height=16> ";
    }
    WritePage("<html><body>" + body + "</body></html>");
  }

  TestInstallation inst_;
};

// The longest the window's thread may work at a stretch: half a second; in
// the sanitized build five times that, as the browser's layout there takes
// about five times as long (every allocation of Qt's goes through the
// sanitizer's: the costliest pages' longest stretch 0.06 to 0.22 s in the
// optimised build, 0.33 to 0.69 s in the sanitized one, beside busy cores).
constexpr std::chrono::milliseconds kStretch =
    platform::kAddressSanitizer ? std::chrono::milliseconds(2500) : std::chrono::milliseconds(500);
// The window's net; in the sanitized build eight times that, as its program
// needs about five times the processor time for the same page.
constexpr std::chrono::milliseconds kNet = platform::kAddressSanitizer ? kChangelogTimeNet * 8 : kChangelogTimeNet;

struct Answer {
  bool shown;
  TChangelogRefusal refusal;
};

// Opens the window on the page as written and waits for its answer,
// watching the window's thread throughout.
Answer Open(const char* what, int* decoded = nullptr) {
  SCOPED_TRACE(what);
  AnswerWatch watch;
  TfrmChangelog log(1, nullptr, kNet);
  log.WaitUntilDone();
  EXPECT_LT(watch.Longest(), kStretch) << what << ": " << watch.Answered() << " events answered";
  // The figures, for the test's report (--gtest_output=xml): the longest
  // stretch, and the processor time the page took (reading, trial, layout).
  const auto ms = [](std::chrono::nanoseconds t) {
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(t).count());
  };
  ::testing::Test::RecordProperty(std::string(what) + ": longest ms", ms(watch.Longest()));
  ::testing::Test::RecordProperty(std::string(what) + ": page ms", ms(log.TimeSpent()));
  EXPECT_EQ(log.Loaded(), !log.Refused()) << what;
  if (log.Refused()) {
    const QString text = log.wbMain->toPlainText();
    EXPECT_TRUE(text.contains(QStringLiteral("Changelog_eng.html"))) << what;
    if (log.Refusal() == TChangelogRefusal::TooMuchStyle) {
      // It names the bound: "more than the 20 million the window allows".
      EXPECT_TRUE(text.contains(QStringLiteral("more than the 20 million the window allows"))) << text.toStdString();
    }
  }
  if (decoded) *decoded = log.wbMain->DecodedPictures() + static_cast<int>(log.wbMain->RefusedPictures().size());
  return {log.Loaded(), log.Refusal()};
}

// The pages of style rules and the deep selectors that fuzzing
// found: refused for their style work, counted beside the window.
TEST_F(ChangelogAnswers, PagesOfCostlyStyleRulesAreRefusedWhileTheWindowAnswers) {
  struct Case {
    const char* what;
    std::function<std::string()> page;
  };
  const Case cases[] = {
      {"154 kB of compound classes", [] { return testing::CompoundClassPage(100, 250, 200, 250); }},
      {"257 kB of compound classes", [] { return testing::CompoundClassPage(100, 250, 400, 250); }},
      {"287 kB of compound classes", [] { return testing::CompoundClassPage(100, 400, 400, 250); }},
      {"deep descendant selectors, 17.7 kB", [] { return testing::DeepSelectorPage(40, 36, 27, 38); }},
  };
  for (const Case& c : cases) {
    WritePage(c.page());
    const Answer a = Open(c.what);
    EXPECT_FALSE(a.shown) << c.what;
    EXPECT_EQ(a.refusal, TChangelogRefusal::TooMuchStyle) << c.what;
  }
}

// One slow GIF (20 kB, 0.15 s for Qt's reader) named 60 and 800 times, each
// time by a link of the folder to it: decoded once, beside the window; the
// page is shown.
TEST_F(ChangelogAnswers, OneGifNamedManyTimesIsDecodedOnceWhileTheWindowAnswers) {
  for (const int names : {60, 800}) {
    SCOPED_TRACE(names);
    for (const auto& entry : std::filesystem::directory_iterator(Folder())) std::filesystem::remove(entry.path());
    WriteGifPage(names);
    int files = 0;
    const Answer a = Open(names == 60 ? "60 names of one slow GIF" : "800 names of one slow GIF", &files);
    EXPECT_TRUE(a.shown);
    EXPECT_EQ(files, 1);
  }
}

// The sample change log, an honest one, is shown as before.
TEST_F(ChangelogAnswers, TheSampleChangeLogIsShownWhileTheWindowAnswers) {
  std::ifstream in(std::filesystem::path(VELTA_SAMPLE_DOCUMENTS) / "Changelog_eng.html", std::ios::binary);
  WritePage(std::string(std::istreambuf_iterator<char>(in), {}));
  const Answer a = Open("the sample change log");
  EXPECT_TRUE(a.shown);
}

// The costliest pages within the counts, each at the limit of one, and one
// near every limit at once (its pictures four of 2048 x 2048 pixels in 32
// scans, of which the page's work and pixels hold some): each is shown,
// every time, also on a machine busy to the last core; the window lays a
// table out in one step, each near the limit of a table's work.
TEST_F(ChangelogAnswers, TheCostliestPagesWithinTheCountsAreShownWhileTheWindowAnswers) {
  const QByteArray scans = imaging::testing::WithLastScanRepeated(imaging::testing::ProgressiveGreyJpeg(2048, 2048),
                                                                  imaging::kMaxPictureScans - 6);
  std::string pictures;
  for (int k = 1; k <= 4; ++k) {
    const std::string name = "scans" + std::to_string(k) + ".jpg";
    TestInstallation::WriteFile(Folder() / name, scans.toStdString());
    pictures += "<img src=" + name + " width=64> ";
  }
  struct Case {
    const char* what;
    std::function<std::string()> page;
  };
  const Case cases[] = {
      {"style work at its limit, compound classes", testing::StyleWorkAtItsLimit},
      {"style work at its limit, deep descendant selectors", testing::DeepSelectorsAtTheStyleLimit},
      {"layout work at its limit, 8 paragraphs of words", testing::TextAtTheLayoutLimit},
      {"layout work at its limit, Chinese", testing::ChineseAtTheLayoutLimit},
      {"layout work at its limit, words of one pixel", testing::TinyTextAtTheLayoutLimit},
      {"ten tables near the limit of a table's work", testing::TablesAtTheirLimit},
      {"every count near its limit at once", [&] { return testing::EveryCountNearItsLimit(pictures); }},
  };
  for (const Case& c : cases) {
    const std::string page = c.page();
    WritePage(page);
    int files = 0;
    const Answer a = Open(c.what, &files);
    EXPECT_TRUE(a.shown) << c.what << ": refused " << static_cast<int>(a.refusal);
    // Each picture decoded, or refused for its cost, once.
    if (page.find("scans1.jpg") != std::string::npos) {
      EXPECT_EQ(files, 4) << c.what;
    }
  }
}

// Cancel gives the reading up: the window closes and shows no page; a
// window closed while its page is read lets the reading go and takes no
// page either; a window opened after it reads its page.
TEST_F(ChangelogAnswers, CancelGivesTheReadingUp) {
  WriteGifPage(800);
  {
    TfrmChangelog log(1);
    log.show();
    EXPECT_TRUE(log.pnlReading->isVisible());
    log.btnCancel->click();
    log.WaitUntilDone();
    EXPECT_TRUE(log.Cancelled());
    EXPECT_FALSE(log.Loaded());
    EXPECT_TRUE(log.isHidden());
  }
  { const TfrmChangelog closed(1); }
  TfrmChangelog log(1);
  log.WaitUntilDone();
  EXPECT_TRUE(log.Loaded());
  EXPECT_FALSE(log.pnlReading->isVisible());
}

}  // namespace
}  // namespace changelog_answer_test
}  // namespace velta::start

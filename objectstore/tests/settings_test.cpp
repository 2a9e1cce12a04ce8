/*
 * Exercises the store's settings and helpers through their visible results: return values,
 * captured or hooked messages, and exceptions. An error either goes through a message hook, whose
 * answer becomes the return value, or is thrown, and flags in the settings of the calling thread
 * decide which. The tests run on one thread and share its settings and number format, so a change
 * left in place would reach the tests that follow. One test plays a user-interface thread with a
 * task queue, to show how a worker gets its answer from there. The rest pin down index, range,
 * access, rounding and mask rules with fixed examples.
 */
#include "objectstore/settings.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "objectstore/tests/store_test_util.h"
#include "platform/number_format.h"

namespace velta::store {
namespace settings_test {

using testing::MessageCapture;

// Every program and library starts in the exception mode; only the main
// program switches its user-interface thread to messages.
TEST(Settings, StartValuesAndScopedSwitches) {
  EXPECT_FALSE(UniSettings().UniErrorsAsMessages);
  EXPECT_FALSE(UniSettings().UniIndexErrorsAsMessages);
  EXPECT_FALSE(UniSettings().UniValueMessages);
  EXPECT_FALSE(UniSettings().UniMessageHook);
  EXPECT_EQ(UniSettings().UniCompressMode, TCompressMode::Fast);
  {
    // Puts the settings back at the closing brace, which the last check of the test relies on.
    UniSettingsGuard keep;
    UseMessageMode(nullptr);
    EXPECT_TRUE(UniSettings().UniErrorsAsMessages);
    EXPECT_TRUE(UniSettings().UniIndexErrorsAsMessages);
    EXPECT_TRUE(UniSettings().UniValueMessages);
    {
      // Guards nest: this one forces the exception mode for its block only, and its end brings
      // back the message mode set above, not the start values.
      UniExceptionModeGuard raise;
      EXPECT_FALSE(UniSettings().UniErrorsAsMessages);
      EXPECT_FALSE(UniSettings().UniIndexErrorsAsMessages);
      EXPECT_FALSE(UniSettings().UniValueMessages);
    }
    EXPECT_TRUE(UniSettings().UniErrorsAsMessages);
    EXPECT_TRUE(UniSettings().UniValueMessages);
  }
  EXPECT_FALSE(UniSettings().UniErrorsAsMessages);
}

// The settings and the number format are per thread: another thread starts
// from the defaults, and what it switches stays its own.
TEST(Settings, EveryThreadHasItsOwnSettings) {
  MessageCapture msgs;
  UniSettings().UniCompressMode = TCompressMode::Good;
  platform::UniFormat().DecimalSeparator = u'.';
  // Each variable starts with the opposite of the value expected later, so the checks after the
  // join fail if the thread never stored what it read.
  bool seen_messages = true, seen_hook = true;
  TCompressMode seen_mode = TCompressMode::Good;
  char16_t seen_separator = u'.';
  std::thread other([&] {
    seen_messages = UniSettings().UniErrorsAsMessages;
    seen_hook = static_cast<bool>(UniSettings().UniMessageHook);
    seen_mode = UniSettings().UniCompressMode;
    seen_separator = platform::UniFormat().DecimalSeparator;
    // Raises because the new thread starts in the exception mode. The macro catches the exception
    // inside the thread function; one that escaped would end the program.
    EXPECT_THROW(ReportUniError(u"raised here"), EUniListError);
    UseMessageMode(nullptr);
    UniSettings().UniCompressMode = TCompressMode::Auto;
    platform::UniFormat().DecimalSeparator = u';';
  });
  // The join orders the thread's writes before the reads below, so plain variables need no lock.
  other.join();
  EXPECT_FALSE(seen_messages);
  EXPECT_FALSE(seen_hook);
  EXPECT_EQ(seen_mode, TCompressMode::Fast);
  EXPECT_EQ(seen_separator, u',');
  EXPECT_TRUE(UniSettings().UniErrorsAsMessages);
  EXPECT_EQ(UniSettings().UniCompressMode, TCompressMode::Good);
  EXPECT_EQ(platform::UniFormat().DecimalSeparator, u'.');
  // The format belongs to the thread and not to this test, so the comma is put back by hand.
  platform::UniFormat().DecimalSeparator = u',';
}

// A user-interface thread for the test: tasks posted to it run when the test
// thread, which plays that thread, drains the queue.
class TestUiThread : public UiThread {
 public:
  bool IsCurrent() const override { return std::this_thread::get_id() == id_; }
  void Post(std::function<void()> task) override {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
    ready_.notify_one();
  }
  // Runs posted tasks until `count` have run.
  void Run(int count) {
    // Blocks until enough tasks have arrived, so a count higher than the number of posts would
    // hang the test.
    for (int done = 0; done < count; ++done) {
      std::unique_lock lock(mutex_);
      // The predicate covers a task posted before the wait began as well as a spurious wake-up.
      ready_.wait(lock, [&] { return !tasks_.empty(); });
      auto task = std::move(tasks_.front());
      tasks_.pop_front();
      // The task runs without the lock, so it may post again, and other threads can post
      // meanwhile.
      lock.unlock();
      task();
    }
  }

 private:
  // Taken from the constructing thread, so the object must be created on the thread that later
  // calls Run.
  std::thread::id id_ = std::this_thread::get_id();
  // Guards tasks_, which workers fill and the test thread empties.
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> tasks_;
};

TEST(Settings, MessageHookHandsMessagesToTheUserInterfaceThread) {
  TestUiThread ui;
  std::vector<std::thread::id> shown_on;
  std::vector<std::u16string> shown;
  const TUniMessageHook hook = UiThreadMessageHook(ui, [&](const std::u16string& m, int, int, int) {
    shown_on.push_back(std::this_thread::get_id());
    shown.push_back(m);
    return kResultYes;
  });

  // On the user-interface thread itself the message is shown at once.
  EXPECT_EQ(hook(u"here", kDlgWarning, kBtnOk, 0), kResultYes);

  // A worker in message mode with the hook waits for the answer.
  int answer = -1;
  // The worker switches itself to message mode, because the test thread's settings do not apply to
  // it.
  std::thread worker([&] {
    UseMessageMode(hook);
    answer = ShowUniMessage(u"from the worker", kDlgConfirmation, kBtnYesNo);
  });
  // Must come before the join: the worker waits for the answer that this task produces, so joining
  // first would deadlock.
  ui.Run(1);
  worker.join();
  EXPECT_EQ(answer, kResultYes);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1], u"from the worker");
  EXPECT_EQ(shown_on[0], std::this_thread::get_id());
  EXPECT_EQ(shown_on[1], std::this_thread::get_id());

  // A failing display answers 0 on every thread.
  const TUniMessageHook failing =
      UiThreadMessageHook(ui, [](const std::u16string&, int, int, int) -> int { throw std::runtime_error("x"); });
  EXPECT_EQ(failing(u"m", kDlgError, kBtnOk, 0), 0);
  int failed_answer = -1;
  // Calls the hook directly, so this worker needs no message mode. The display throws while Run
  // executes the task, yet the exception reaches neither Run nor the worker, which gets 0.
  std::thread worker2([&] { failed_answer = failing(u"m", kDlgError, kBtnOk, 0); });
  ui.Run(1);
  worker2.join();
  EXPECT_EQ(failed_answer, 0);
}

TEST(Settings, CheckIndexReportsOrRaises) {
  MessageCapture msgs;
  // The second argument is the highest valid index, not a count: 0 allows just index 0, and -1
  // stands for an empty range.
  EXPECT_TRUE(CheckIndex(0, 0));
  EXPECT_FALSE(CheckIndex(0, -1));
  ASSERT_EQ(msgs.messages.size(), 1u);
  EXPECT_EQ(msgs.Last(),
            "Der angegebene Index liegt außerhalb der Grenzwerte.  -  Index: 0, Maximal möglicher Wert: -1");
  EXPECT_EQ(msgs.messages.back().type, kDlgError);
  // Clearing this one flag is enough to turn the same check from a message into an exception.
  UniSettings().UniIndexErrorsAsMessages = false;
  EXPECT_THROW(CheckIndex(5, 4), EUniListIndexError);
}

TEST(Settings, MinMaxChecksFormatThreeDecimals) {
  MessageCapture msgs;
  platform::UniFormat().DecimalSeparator = u',';
  EXPECT_FALSE(CheckMinValue(0, 1.5, 2.0));
  EXPECT_EQ(msgs.Last(),
            "Der neue Wert (1,500) ist kleiner als der minimal erforderliche Wert von 2,000. Der Wert wird nicht "
            "übernommen.");
  EXPECT_FALSE(CheckMaxValue(0, 3.0, 2.0));
  EXPECT_EQ(msgs.Last(),
            "Der neue Wert (3,000) ist größer als der maximal zulässige Wert von 2,000. Der Wert wird nicht "
            "übernommen.");
  EXPECT_EQ(msgs.messages.back().type, kDlgWarning);
  // Silences the message but not the check: the value is still refused, and the count stays at 2.
  UniSettings().UniValueMessages = false;
  EXPECT_FALSE(CheckMinValue(0, 1.5, 2.0));
  EXPECT_EQ(msgs.messages.size(), 2u);
  // The bound itself is allowed.
  EXPECT_TRUE(CheckMinValue(0, 2.0, 2.0));
}

TEST(Settings, HookFailureYieldsZero) {
  UniSettingsGuard g;
  UniSettings().UniMessageHook = [](const std::u16string&, int, int, int) -> int { throw std::runtime_error("x"); };
  EXPECT_EQ(ShowUniMessage(u"m", 0, 4), 0);
  UniSettings().UniMessageHook = [](const std::u16string&, int, int, int) { return 6; };
  EXPECT_EQ(ShowUniMessage(u"m", 3, 3), kResultYes);
}

// An error with details: the detailed hook shows both apart; without it the
// plain hook shows the details after the message; in the exception mode the
// exception carries both.
TEST(Settings, ErrorsWithDetailsKeepTheDetailsApart) {
  UniSettingsGuard g;
  UseMessageMode(nullptr);
  std::vector<std::u16string> plain;
  UniSettings().UniMessageHook = [&](const std::u16string& m, int, int, int) {
    plain.push_back(m);
    return 1;
  };
  ReportUniError(u"Text.", u"detail");
  ReportUniError(u"Only text.", u"");
  // A blank line separates message and details; empty details add no separator.
  EXPECT_EQ(plain, (std::vector<std::u16string>{u"Text.\r\n\r\ndetail", u"Only text."}));

  std::vector<std::pair<std::u16string, std::u16string>> detailed;
  UniSettings().UniDetailedMessageHook = [&](const std::u16string& m, const std::u16string& d, int type, int) {
    EXPECT_EQ(type, kDlgError);
    detailed.emplace_back(m, d);
    return 1;
  };
  ReportUniError(u"Text.", u"detail");
  ReportUniError(u"Only text.", u"");
  // One entry from two reports: an error with empty details bypasses the detailed hook.
  EXPECT_EQ(detailed, (std::vector<std::pair<std::u16string, std::u16string>>{{u"Text.", u"detail"}}));
  EXPECT_EQ(plain.back(), u"Only text.");
  UniSettings().UniDetailedMessageHook = [](const std::u16string&, const std::u16string&, int, int) -> int {
    throw std::runtime_error("x");
  };
  EXPECT_EQ(ShowUniMessage(u"m", u"d", kDlgError, kBtnOk), 0);

  UniSettings().UniErrorsAsMessages = false;
  try {
    // The template argument picks the exception type. The catch block is needed to inspect the
    // parts, which what() joins with a single line feed.
    ReportUniError<EUniListReadError>(u"Text.", u"detail");
    ADD_FAILURE() << "no exception";
  } catch (const EUniListReadError& e) {
    EXPECT_EQ(e.Message(), u"Text.");
    EXPECT_EQ(e.Details(), u"detail");
    EXPECT_STREQ(e.what(), "Text.\ndetail");
  }
}

TEST(Settings, KindNamesWidthsAndSmallHelpers) {
  EXPECT_EQ(GetPropertyKindName(0), u"pkText");
  EXPECT_EQ(GetPropertyKindName(26), u"");
  EXPECT_EQ(GetPropertyKindName(30), u"pkMultiList");
  EXPECT_EQ(GetPropertyKindName(31 + 128), u"pkWideString");
  EXPECT_EQ(GetPropertyKindName(40), u"");
  EXPECT_EQ(GetCharNLength(1), 5);
  EXPECT_EQ(GetCharNLength(7), 100);
  EXPECT_EQ(GetCharNLength(8), 0);
  uint8_t v = 0;
  // Bit numbers wrap at 32, not at 8: bit 9 stays 9, lies outside the byte and changes nothing.
  SetBit_Byte(v, 9, true);
  EXPECT_EQ(v, 0);
  SetBit_Byte(v, 33, true);  // 33 mod 32 = 1
  EXPECT_EQ(v, 2);
  EXPECT_TRUE(IsBitSet_Integer(1, 32));
  EXPECT_FALSE(TextIsTrue(u"true"));
  EXPECT_TRUE(TextIsTrue(u"Ja"));
  EXPECT_TRUE(TextIsTrue(u"1"));
  EXPECT_EQ(CompareFloat(1.0, 1.0 + 1e-16), 0);
  EXPECT_EQ(CompareFloat(2.0, 1.0), 1);
  EXPECT_EQ(CompareFloat(1.0, 2.0), -1);
  EXPECT_TRUE(IsSingleRange(-3.3e38));
  EXPECT_FALSE(IsSingleRange(-3.4e38));
  EXPECT_EQ(BoolToJaNein(true), u"Ja");
  EXPECT_EQ(BoolToStr01(false), u"0");
  // The time version also drops the day, so 3.5 days plus 0.4 seconds becomes 0.5; the date
  // version below keeps the 3.
  double t = 0.5 + 0.4 / 86400.0 + 3.0;  // 12:00:00.400 on day 3
  RoundTimeToSeconds(t);
  EXPECT_DOUBLE_EQ(t, 0.5);
  double dt = 3.5 + 0.4 / 86400.0;
  RoundDateTimeToSeconds(dt);
  EXPECT_DOUBLE_EQ(dt, 3.5);
}

TEST(Settings, AccessCheckHonoursTheLimit) {
  UniSettingsGuard g;
  EXPECT_TRUE(CheckAccess(akRead, 0b10));
  EXPECT_FALSE(CheckAccess(akWrite, 0b10));
  // The limit overrides the mask: akRead is now refused although its bit is set, while akExecute
  // still passes with bit 7.
  UniSettings().UniAccessLimit = akNavigate;
  EXPECT_FALSE(CheckAccess(akRead, 0b10));
  EXPECT_TRUE(CheckAccess(akExecute, 1 << 7));
}

TEST(Settings, MaskMatching) {
  constexpr int32_t kStar = 1 << 3, kWhole = 1 << 2, kCase = 1 << 1;
  struct Case {
    int32_t options;
    const char16_t* text;
    const char16_t* mask;
    bool match;
  };
  // Without kWhole the mask may match anywhere, so "a?c" finds "abc" inside "xxabcyy"; with it,
  // "xabcx" fails. A trailing star may stand for nothing ("ab" fits "ab*"), but a leading one
  // needs a character ("b" does not fit "*b"). Case counts only with kCase.
  const Case cases[] = {
      {0, u"anything", u"*", true},
      {0, u"anything", u"*.*", true},
      {kStar, u"xxabyy", u"ab*", true},
      {kStar, u"ab", u"ab*", true},
      {kStar, u"b", u"*b", false},
      {kStar, u"ab", u"*b", true},
      {0, u"xxa?cyy", u"a?c", true},
      {0, u"xxabcyy", u"a?c", true},
      {kWhole, u"xabcx", u"a?c", false},
      {kWhole, u"abc", u"a?c", true},
      {0, u"ABC", u"abc", true},
      {kCase, u"ABC", u"abc", false},
      {kStar | kWhole, u"abcd", u"ab*", true},
      {kStar | kWhole, u"xabcd", u"ab*", false},
  };
  for (const auto& c : cases) {
    // Prints text and mask, since the line number alone would not tell which row failed.
    EXPECT_EQ(MatchesSearchMask(c.options, c.text, c.mask), c.match)
        << testing::Utf8(c.text) << " / " << testing::Utf8(c.mask);
  }
}

}  // namespace settings_test
}  // namespace velta::store

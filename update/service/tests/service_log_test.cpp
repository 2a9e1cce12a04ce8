#include "update/service/service_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "platform/testing/temp_dir.h"
#include "update/shared/update_trace.h"

namespace velta::update {
namespace service_log_test {
namespace {

std::string ReadLogText(const std::filesystem::path& p) {
  auto b = platform::ReadFileBytes(p);
  return std::string(b.begin(), b.end());
}

std::vector<std::string> Lines(const std::filesystem::path& p) {
  std::vector<std::string> out;
  std::string t = ReadLogText(p);
  std::size_t start = 0;
  while (start < t.size()) {
    std::size_t e = t.find("\r\n", start);
    EXPECT_NE(e, std::string::npos) << "every line ends in CR LF";
    if (e == std::string::npos) break;
    out.push_back(t.substr(start, e - start));
    start = e + 2;
  }
  return out;
}

class ServiceLogTest : public ::testing::Test {
 protected:
  void SetUp() override { InitLogFiles(tmp_.path() / "Logs" / "sub"); }
  void TearDown() override {
    SetTraceSink({});
    DoneLogFiles();
    SetLogLineLimit(kServiceLogLineLimit);
  }
  velta::testing::TempDir tmp_;
};

TEST_F(ServiceLogTest, TraceEntryFormNewestFirst) {
  EXPECT_EQ(TraceLogPath(), tmp_.path() / "Logs" / "sub" / "KRM.Update.Service.log");
  EXPECT_EQ(FileListLogPath(), tmp_.path() / "Logs" / "sub" / "KRM.Update.log");
  Log("+TUpdateManager.Install");
  Log("\tSuccess");
  LogException("boom");
  auto lines = Lines(TraceLogPath());
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "--");
  EXPECT_EQ(lines[1], "boom");
  const std::regex form(R"(\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d:\t\(\d+\)\t(.*))");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(lines[2], m, form)) << lines[2];
  EXPECT_EQ(m[1], "\tSuccess");
  ASSERT_TRUE(std::regex_match(lines[3], m, form)) << lines[3];
  EXPECT_EQ(m[1], "+TUpdateManager.Install");
}

TEST_F(ServiceLogTest, LineCapKeepsNewestAndCountsEmbeddedLineBreaks) {
  SetLogLineLimit(5);
  for (int i = 0; i < 5; ++i) LogFiles("e" + std::to_string(i));
  EXPECT_EQ(Lines(FileListLogPath()).size(), 5u);
  LogFiles("e5");  // exactly at the limit: grows by one
  EXPECT_EQ(Lines(FileListLogPath()).size(), 6u);
  LogFiles("e6");  // above: cut back to the limit, then the new entry on top
  auto lines = Lines(FileListLogPath());
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines.front(), "e6");
  EXPECT_EQ(lines.back(), "e1");
  LogFiles("a\r\nb\r\nc");  // one entry of three lines
  lines = Lines(FileListLogPath());
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[0], "a");
  EXPECT_EQ(lines[2], "c");
  EXPECT_EQ(lines[3], "e6");
  LogFiles("d");  // 8 lines cut to 5
  EXPECT_EQ(Lines(FileListLogPath()).size(), 6u);
}

TEST_F(ServiceLogTest, TwoWritersLoseNothing) {
  SetTraceSink({});
  RouteTraceToLog();
  constexpr int kEach = 60;
  auto writer = [](char tag) {
    for (int i = 0; i < kEach; ++i) Trace(std::string(1, tag) + std::to_string(i));
  };
  std::thread a(writer, 'A'), b(writer, 'B');
  a.join();
  b.join();
  auto lines = Lines(TraceLogPath());
  ASSERT_EQ(lines.size(), 2u * kEach);
  int a_next = kEach - 1, b_next = kEach - 1;  // newest first: counting down
  for (const auto& l : lines) {
    std::string text = l.substr(l.rfind('\t') + 1);
    int& next = text[0] == 'A' ? a_next : b_next;
    EXPECT_EQ(text.substr(1), std::to_string(next)) << l;
    --next;
  }
  EXPECT_EQ(a_next, -1);
  EXPECT_EQ(b_next, -1);
}

TEST_F(ServiceLogTest, UnwritableLogChangesNoResultAndKeepsTheFile) {
  Log("first");
  const std::string before = ReadLogText(TraceLogPath());
  // A folder in place of the log file: every write fails.
  InitLogFiles(tmp_.path() / "Blocked");
  std::filesystem::create_directories(tmp_.path() / "Blocked" / "KRM.Update.Service.log");
  std::filesystem::create_directories(tmp_.path() / "Blocked" / "KRM.Update.log");
  EXPECT_NO_THROW(Log("lost"));
  EXPECT_NO_THROW(LogException("lost"));
  EXPECT_NO_THROW(LogFiles("lost"));
  EXPECT_TRUE(std::filesystem::is_directory(TraceLogPath()));
  // A read-only folder (not for root, who may write anyway).
  if (::geteuid() != 0) {
    InitLogFiles(tmp_.path() / "Logs" / "sub");
    ::chmod((tmp_.path() / "Logs" / "sub").c_str(), 0500);
    EXPECT_NO_THROW(Log("lost"));
    ::chmod((tmp_.path() / "Logs" / "sub").c_str(), 0700);
    EXPECT_EQ(ReadLogText(TraceLogPath()), before);
  }
}

TEST_F(ServiceLogTest, ALogAtItsCapKeepsOrderAndCapWithoutRewritingPerEntry) {
  // A full log: the limit's worth of old lines.
  std::string old;
  for (std::size_t i = 0; i < kServiceLogLineLimit; ++i) old += "old " + std::to_string(i) + "\r\n";
  platform::WriteFileAtomic(TraceLogPath(), std::string_view(old));
  InitLogFiles(tmp_.path() / "Logs" / "sub");  // read again from the file
  constexpr int kEntries = 3000;
  for (int i = 0; i < kEntries; ++i) Log("new " + std::to_string(i));
  FlushLogs();
  const auto lines = Lines(TraceLogPath());
  // Before each entry the log was cut back to the limit: the limit plus the
  // newest entry remain.
  ASSERT_EQ(lines.size(), kServiceLogLineLimit + 1);
  for (int i = 0; i < kEntries; ++i) {
    const std::string& l = lines[static_cast<std::size_t>(i)];
    EXPECT_EQ(l.substr(l.rfind('\t') + 1), "new " + std::to_string(kEntries - 1 - i)) << i;
  }
  EXPECT_EQ(lines[kEntries], "old 0");
  EXPECT_EQ(lines.back(), "old " + std::to_string(kServiceLogLineLimit - kEntries));
}

TEST_F(ServiceLogTest, AFileChangedByOthersIsReadAgain) {
  Log("first");
  FlushLogs();
  std::filesystem::remove(TraceLogPath());
  Log("after removal");
  FlushLogs();
  auto lines = Lines(TraceLogPath());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("after removal"), std::string::npos);
  platform::WriteFileAtomic(TraceLogPath(), std::string_view("written by someone else\r\n"));
  Log("next");
  FlushLogs();
  lines = Lines(TraceLogPath());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("next"), std::string::npos);
  EXPECT_EQ(lines[1], "written by someone else");
}

TEST_F(ServiceLogTest, NothingWrittenBeforeInit) {
  DoneLogFiles();
  EXPECT_NO_THROW(Log("x"));
  EXPECT_TRUE(TraceLogPath().empty());
  EXPECT_FALSE(std::filesystem::exists(tmp_.path() / "Logs" / "sub" / "KRM.Update.Service.log"));
}

TEST(UrlForLogTest, UserInformationRemoved) {
  const std::pair<const char*, const char*> cases[] = {
      {"http://user:secret@example.com/a/b", "http://example.com/a/b"},
      {"https://u@h:8080/x?y=@z", "https://h:8080/x?y=@z"},
      {"http://a@b@host/p", "http://host/p"},
      {"http://host/p@q", "http://host/p@q"},
      {"no scheme user@host", "no scheme user@host"},
      {"http://", "http://"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(UrlForLog(in), out) << in;
}

}  // namespace
}  // namespace service_log_test
}  // namespace velta::update

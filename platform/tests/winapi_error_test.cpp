/*
 * Tests how a failed system call is recorded, worded and raised. Slot sets errno and calls the
 * protected-style handlers as a real consumer would; the test reads the stored code and texts with
 * raising off, then checks the exceptions with raising on.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "platform/winapi_error.h"

namespace velta::platform {
namespace winapi_error_test {

class Slot : public TWinAPIConsumerPublic {
 public:
  std::string ClassName() const override { return "TMailslotServer"; }
  void Fail(const char* msg) {
    // Set directly before the handler, so that no other call can change the code the test expects.
    errno = EACCES;
    HandleLastAPIError("StartServer", "CreateMailslot", msg);
  }
  void FailPlain(const char* msg) {
    errno = ENOENT;
    HandleLastError(msg);
  }
};

class Counting : public Slot {
 public:
  int raised = 0;
  // Counts the call, then hands on to the base, whose exception the test waits for.
  void RaiseWinAPIException(const std::string& msg) override {
    ++raised;
    Slot::RaiseWinAPIException(msg);
  }
};

TEST(WinAPIConsumer, FullTextsAndRaising) {
  const std::string eacces = std::strerror(EACCES);
  Slot s;
  s.SetRaiseExceptions(false);
  // A message of blanks counts as none: the full text starts with the class name, with no empty
  // first line.
  s.Fail("  \t ");
  EXPECT_EQ(s.LastError(), EACCES);
  EXPECT_EQ(s.LastErrorMessage(), eacces);
  EXPECT_EQ(s.LastErrorMessageFull(),
            "TMailslotServer.StartServer(): CreateMailslot (" + std::to_string(EACCES) + ", " + eacces + ")");
  s.Fail("x");
  EXPECT_EQ(s.LastErrorMessageFull().substr(0, 3), "x\r\n");
  s.FailPlain(" Opening the slot\r\n");
  EXPECT_EQ(s.LastErrorMessageFull(),
            "Opening the slot\r\nError: " + std::to_string(ENOENT) + ", " + std::strerror(ENOENT));

  Counting c;
  EXPECT_TRUE(c.RaiseExceptions());
  EXPECT_THROW(c.Fail(""), EWinAPIException);
  EXPECT_THROW(c.FailPlain(""), EWinAPIException);
  EXPECT_EQ(c.raised, 2);
  try {
    c.Fail("");
  } catch (const EWinAPIException& e) {
    EXPECT_EQ(std::string(e.what()), c.LastErrorMessageFull());
  }
}

}  // namespace winapi_error_test
}  // namespace velta::platform

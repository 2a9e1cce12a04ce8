// The ends of the real Veltasvc's actions reach the client also when the
// client's slot is full for a while (a flood aimed at it, a client that is
// busy): the service never gives a message up because the slot has no room
// at the moment, and never waits for the slot either.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "update/service/mailslot.h"
#include "update/service/tests/kill_point.h"
#include "update/service/tests/update_site.h"

namespace velta::update {
namespace service_end_delivery_test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace testing::e2e;
using testing::UpdateSite;
using testing::WriteText;

// Sends well-formed status messages to the socket until its queue takes no
// more; answers how many it holds.
int FillSlot(const fs::path& socket_file) {
  const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return 0;
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::strncpy(a.sun_path, socket_file.c_str(), sizeof a.sun_path - 1);
  int sent = 0;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
    TIPCMessage m;
    m.Sender = u"Filler";
    m.Recipient = std::u16string(kClientSlotName);
    m.MessageType = ipcLicenceChanged;
    for (;;) {
      m.ID = sent + 1;
      const std::vector<uint8_t> bytes = IPCMessageToBytes(m);
      if (::send(fd, bytes.data(), bytes.size(), MSG_DONTWAIT) != static_cast<ssize_t>(bytes.size())) break;
      ++sent;
    }
  }
  ::close(fd);
  return sent;
}

// The client's slot is full when the install is asked for and stays full
// until the service has ended the install (its log says so): the client
// then hears the install's start and its end, in order, the end once.
TEST(ServiceEndDelivery, TheEndOfAnInstallWaitsForRoomInAFullClientSlot) {
  Installation inst;
  OnRequestOnly();
  UpdateSite site(inst.env.dir() / "site");
  OldAndNew(site, inst, {"a.txt", "b.txt", "c.txt"});
  site.Publish();
  Service svc(inst);
  {
    Client c;
    ASSERT_TRUE(CheckInstallable(c, site));
  }
  // The client's slot, read only when the test says so.
  TMailslotServer slot(platform::Utf16ToUtf8(kClientSlotName), kMaxIPCMessageSize);
  ASSERT_TRUE(slot.Start());
  const int filled = FillSlot(slot.FullName());
  ASSERT_GT(filled, 0);
  {
    TUpdateIPCNode starter(u"Velta\\Test\\Starter", false);
    starter.SetDefaultRecipient(std::u16string(kServiceSlotName));
    ASSERT_TRUE(starter.SendType(ipcStartInstall));
  }
  ASSERT_TRUE(LogHas(inst, "-TKRMUpdateSvc.DoOnInstall_Done", 60s)) << "the install did not end";
  EXPECT_TRUE(AllAre(inst, "new", {"a.txt", "b.txt", "c.txt"}));
  // Now the client reads.
  std::vector<TIPCMessage> heard;
  ASSERT_TRUE(WaitWhileServiceWorks([&] {
    std::vector<TMailslotMessage> raw;
    slot.GetMessages(raw);
    for (const TMailslotMessage& d : raw) {
      if (auto m = BytesToIPCMessage(d.data)) heard.push_back(std::move(*m));
    }
    return Client::Has(heard, ipcInstallDone);
  })) << ::testing::PrintToString(Outline(heard));
  EXPECT_EQ(Count(heard, ipcLicenceChanged), filled);
  // What the service said came after what filled the slot, in order: the
  // install's start, then its end once. The install's progress goes from
  // its own thread, before or after the start's status.
  std::vector<std::string> outline;
  for (const std::string& o : Outline(heard)) {
    if (o != "ipcProgressReply") outline.push_back(o);
  }
  ASSERT_GE(outline.size(), static_cast<size_t>(filled) + 3) << ::testing::PrintToString(outline);
  EXPECT_EQ(outline[static_cast<size_t>(filled)], "ipcStatus(3)") << ::testing::PrintToString(outline);
  EXPECT_EQ(std::vector<std::string>(outline.end() - 2, outline.end()),
            (std::vector<std::string>{"ipcStatus(0)", "ipcInstallDone"}))
      << ::testing::PrintToString(outline);
  EXPECT_EQ(Count(heard, ipcInstallDone), 1);
}

}  // namespace
}  // namespace service_end_delivery_test
}  // namespace velta::update

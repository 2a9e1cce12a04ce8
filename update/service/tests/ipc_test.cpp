// The message slots and the message protocol over real sockets.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <optional>
#include <thread>

#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>

#include "platform/message_socket.h"
#include "platform/testing/child_process.h"
#include "platform/testing/temp_dir.h"
#include "platform/testing/work_watch.h"
#include "platform/text.h"
#include "update/service/ipc_message.h"
#include "update/service/mailslot.h"
#include "update/shared/update_trace.h"

namespace velta::update {
namespace ipc_test {
namespace {

namespace fs = std::filesystem;

// A private slot folder for one test.
class SlotDir {
 public:
  SlotDir() : env_("VELTA_MAILSLOT_DIR", (tmp_ / "s").string()) {}
  fs::path path() const { return tmp_ / "s"; }
  const fs::path& root() const { return tmp_.path(); }

 private:
  velta::testing::TempDir tmp_;
  velta::testing::ScopedEnv env_;
};

// Collects the trace lines of a test.
class TraceCapture {
 public:
  TraceCapture() {
    SetTraceSink([this](std::string_view l) {
      std::lock_guard<std::mutex> g(m_);
      lines_.emplace_back(l);
    });
  }
  ~TraceCapture() { SetTraceSink({}); }
  bool Has(std::string_view part) { return Count(part) > 0; }
  int Count(std::string_view part) {
    std::lock_guard<std::mutex> g(m_);
    int n = 0;
    for (const auto& l : lines_) n += l.find(part) != std::string::npos;
    return n;
  }

 private:
  std::mutex m_;
  std::vector<std::string> lines_;
};

// How long this process may stand still before a wait gives up.
constexpr std::chrono::milliseconds kStill{5000};

// Takes what the node has until `reached` (what it counts: the messages
// taken, those dropped) comes to `target`, for as long as this process gets
// on with its work: the node's reader thread taking what was sent (the
// asking thread is not counted), or a count that grows.
void TakeUntil(TIPCNode& node, std::vector<TIPCMessage>& got, const std::function<uint64_t()>& reached,
               uint64_t target) {
  testing::WorkWatch watch(::getpid(), kStill);
  for (uint64_t last = reached(); last < target;) {
    if (!node.GetMessages(got)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const uint64_t now = reached();
    if (now != last) {
      watch.Heard();
      last = now;
    } else if (!watch.GetsOn()) {
      return;
    }
  }
}

std::vector<TIPCMessage> WaitFor(TIPCNode& node, size_t count) {
  std::vector<TIPCMessage> got;
  TakeUntil(
      node, got, [&got] { return got.size(); }, count);
  return got;
}

// Sends raw bytes to a slot with plain system calls (usable after fork).
int RawSend(const fs::path& socket_file, const std::vector<uint8_t>& bytes) {
  const int fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
  if (fd < 0) return errno;
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::strncpy(a.sun_path, socket_file.c_str(), sizeof a.sun_path - 1);
  int rc = 0;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::send(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) {
    rc = errno;
  }
  ::close(fd);
  return rc;
}

// The client's query for the status: 4 + 4 + 46 + 4 + 48 + 4 + 4 = 114 bytes.
const uint8_t kGolden[114] = {
    0x07, 0x00, 0x00, 0x00, 0x2E, 0x00, 0x00, 0x00, 'V', 0,   'e', 0,    'l',  0,    't',  0,   'a',  0,    '\\',
    0,    'U',  0,    'p',  0,    'd',  0,    'a',  0,   't', 0,   'e',  0,    'C',  0,    'l', 0,    'i',  0,
    'e',  0,    'n',  0,    't',  0,    '\\', 0,    'M', 0,   'a', 0,    'i',  0,    'n',  0,   0x30, 0x00, 0x00,
    0x00, 'V',  0,    'e',  0,    'l',  0,    't',  0,   'a', 0,   '\\', 0,    'U',  0,    'p', 0,    'd',  0,
    'a',  0,    't',  0,    'e',  0,    'S',  0,    'e', 0,   'r', 0,    'v',  0,    'i',  0,   'c',  0,    'e',
    0,    '\\', 0,    'M',  0,    'a',  0,    'i',  0,   'n', 0,   0xE0, 0x74, 0xFA, 0x05,  // 100300000
    0x00, 0x00, 0x00, 0x00};

TEST(IPCCodec, GoldenDatagramBothWays) {
  TIPCMessage m;
  m.ID = 7;
  m.Sender = std::u16string(kClientSlotName);
  m.Recipient = std::u16string(kServiceSlotName);
  m.MessageType = ipcGetStatus;
  const auto bytes = IPCMessageToBytes(m);
  ASSERT_EQ(bytes.size(), 114u);
  EXPECT_EQ(0, std::memcmp(bytes.data(), kGolden, 114));
  const auto back = BytesToIPCMessage(std::span<const uint8_t>(kGolden, 114));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, m);

  // A payload round-trips; an empty text is written with length 0.
  m.MessageType = ipcSetPrograms;
  m.Data = PayloadOfText(u"VT,ÄÖ");
  EXPECT_EQ(*BytesToIPCMessage(IPCMessageToBytes(m)), m);
  EXPECT_TRUE(PayloadOfText(u"").empty());
  EXPECT_EQ(PayloadToInt(PayloadOfInt(-2)), -2);
  // ipcBytesDone carries only the low 32 bits of a count past 4 GiB.
  EXPECT_EQ(PayloadToInt(PayloadOfInt(static_cast<int32_t>(4294967296LL + 5))), 5);
}

TEST(IPCCodec, MalformedDatagramsAreRefused) {
  auto with = [](size_t offset, uint32_t v) {
    std::vector<uint8_t> b(kGolden, kGolden + 114);
    for (int i = 0; i < 4; ++i) b[offset + i] = static_cast<uint8_t>(v >> (8 * i));
    return b;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"sender length past the end", with(4, 200)},
      {"negative sender length", with(4, 0xFFFFFFFEu)},
      {"sender length 2^31-1", with(4, 0x7FFFFFFFu)},
      {"recipient length 2^31-1", with(54, 0x7FFFFFFFu)},
      {"data length past the end", with(110, 1)},
      {"negative data length", with(110, 0x80000000u)},
      {"odd sender length", with(4, 45)},
      {"cut header", std::vector<uint8_t>(kGolden, kGolden + 6)},
      {"cut before the type", std::vector<uint8_t>(kGolden, kGolden + 106)},
      {"empty", {}},
      {"bytes left over",
       [] {
         std::vector<uint8_t> b(kGolden, kGolden + 114);
         b.push_back(0);
         return b;
       }()},
  };
  for (const auto& c : cases) {
    std::string err;
    EXPECT_FALSE(BytesToIPCMessage(c.bytes, &err)) << c.what;
    EXPECT_FALSE(err.empty()) << c.what;
  }
}

TEST(IPCNode, MalformedDatagramIsDroppedWithATraceLine) {
  SlotDir dir;
  TraceCapture trace;
  TUpdateIPCNode service(std::u16string(kServiceSlotName), true);
  ASSERT_TRUE(service.Ready()) << service.LastErrorMessage();
  service.SetPollInterval(10);
  const auto file = *platform::MessageSlotPath("Velta\\UpdateService\\Main");
  std::vector<uint8_t> bad(kGolden, kGolden + 114);
  bad[4] = 0xFF;  // sender length past the end
  ASSERT_EQ(RawSend(file, bad), 0);
  ASSERT_EQ(RawSend(file, std::vector<uint8_t>(kGolden, kGolden + 114)), 0);
  const auto got = WaitFor(service, 1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].ID, 7);
  EXPECT_EQ(service.Dropped(), 1u);
  EXPECT_TRUE(trace.Has("Dropped malformed message (114 bytes)"));
}

TEST(IPCNode, ThreeQuickMessagesFromAnotherProcessArriveInOrder) {
  SlotDir dir;
  TUpdateIPCNode service(std::u16string(kServiceSlotName), true);
  ASSERT_TRUE(service.Ready()) << service.LastErrorMessage();
  // The command-line client, as its own process, sends three queries.
  const velta::testing::ChildEnd sent =
      velta::testing::RunChild({VELTA_UPDATE_CLIENT, "send", "ipcGetStatus", "--repeat", "3"});
  ASSERT_TRUE(sent.ExitedWith(0)) << sent;
  // The node's reader takes what has arrived whenever it looks, so the three
  // may come in one call or in several (the sender can be held up between
  // two of them): all three arrive, in the order sent.
  const std::vector<TIPCMessage> got = WaitFor(service, 3);
  ASSERT_EQ(got.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(got[i].ID, i + 1);
    EXPECT_EQ(got[i].MessageType, ipcGetStatus);
    EXPECT_EQ(got[i].Recipient, kServiceSlotName);
    EXPECT_NE(got[i].Credentials.pid, ::getpid());
  }
}

TEST(IPCNode, SendToAnUnservedNameFailsQuietlyAndLatches) {
  SlotDir dir;
  TUpdateIPCNode client(std::u16string(kClientSlotName), false);
  EXPECT_FALSE(TUpdateIPCNode::CheckForServer(std::u16string(kServiceSlotName)));
  int errors = 0;
  client.OnSendError = [&](TUpdateIPCNode&) { ++errors; };
  client.SetDefaultRecipient(std::u16string(kServiceSlotName));
  EXPECT_NO_THROW(EXPECT_FALSE(client.Send(ipcGetStatus, {})));
  EXPECT_NE(client.LastError(), 0);
  EXPECT_NE(client.LastErrorMessage().find("Connect"), std::string::npos);
  EXPECT_EQ(errors, 1);
  // Latched: no second attempt until the recipient is set again; the typed
  // sends try every time.
  TUpdateIPCNode service(std::u16string(kServiceSlotName), true);
  EXPECT_FALSE(client.Send(ipcGetStatus, {}));
  EXPECT_TRUE(client.SendType(ipcGetStatus));
  client.SetDefaultRecipient(std::u16string(kServiceSlotName));
  EXPECT_TRUE(client.Send(ipcGetStatus, {}));
  // Numbers were used only by the sends that reached the slot.
  const auto got = WaitFor(service, 2);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].ID, 1);
  EXPECT_EQ(got[1].ID, 2);
}

TEST(IPCNode, RestartedRecipientIsReachedAgain) {
  SlotDir dir;
  TUpdateIPCNode client(std::u16string(kClientSlotName), false);
  auto service = std::make_unique<TUpdateIPCNode>(std::u16string(kServiceSlotName), true);
  EXPECT_TRUE(client.Send(std::u16string(kServiceSlotName), ipcGetStatus));
  EXPECT_EQ(WaitFor(*service, 1).size(), 1u);
  service.reset();
  EXPECT_FALSE(client.Send(std::u16string(kServiceSlotName), ipcGetStatus));
  service = std::make_unique<TUpdateIPCNode>(std::u16string(kServiceSlotName), true);
  EXPECT_TRUE(client.Send(std::u16string(kServiceSlotName), ipcGetProgress));
  const auto got = WaitFor(*service, 1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].MessageType, ipcGetProgress);
  EXPECT_EQ(got[0].ID, 2) << "the failed send found no slot and used no number";
}

TEST(IPCNode, StaleSocketIsReplacedLiveServerKeepsItsName) {
  SlotDir dir;
  ASSERT_EQ(platform::EnsureMessageSlotFolder(), 0);
  struct stat st {};
  ASSERT_EQ(::stat(dir.path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0750u);
  const auto file = *platform::MessageSlotPath("Velta\\UpdateService\\Main");
  EXPECT_EQ(file.filename(), "Velta~UpdateService~Main");
  {
    // A socket file whose server is gone.
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, file.c_str(), sizeof a.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ::close(fd);
  }
  TUpdateIPCNode first(std::u16string(kServiceSlotName), true);
  EXPECT_TRUE(first.Ready()) << first.LastErrorMessage();
  TUpdateIPCNode second(std::u16string(kServiceSlotName), true);
  EXPECT_FALSE(second.Ready());
  EXPECT_EQ(second.LastError(), EADDRINUSE);
  std::vector<TIPCMessage> none;
  EXPECT_FALSE(second.GetMessages(none));
  // The refused second server did not take the first one's file away.
  TUpdateIPCNode client(std::u16string(kClientSlotName), false);
  EXPECT_TRUE(client.Send(std::u16string(kServiceSlotName), ipcGetStatus));
  EXPECT_EQ(WaitFor(first, 1).size(), 1u);
  // Names that cannot be socket files.
  EXPECT_FALSE(platform::MessageSlotPath("a/b"));
  EXPECT_FALSE(platform::MessageSlotPath(".."));
  EXPECT_FALSE(platform::MessageSlotPath(std::string(200, 'x')));
}

TEST(IPCNode, SenderCredentialsDecide) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to send as another user";
  SlotDir dir;
  TraceCapture trace;
  TUpdateIPCNode service(std::u16string(kServiceSlotName), true);
  ASSERT_TRUE(service.Ready());
  service.SetPollInterval(10);
  ASSERT_EQ(::chmod(dir.root().c_str(), 0711), 0);
  ASSERT_EQ(::chmod(dir.path().c_str(), 0711), 0);  // let the other user reach the socket
  const auto file = *platform::MessageSlotPath("Velta\\UpdateService\\Main");
  TIPCMessage m;
  m.ID = 1;
  m.Sender = std::u16string(kClientSlotName);
  m.Recipient = std::u16string(kServiceSlotName);
  m.MessageType = ipcStartDownload;
  const auto start = IPCMessageToBytes(m);
  m.MessageType = ipcGetStatus;
  const auto query = IPCMessageToBytes(m);
  auto send_as = [&](uid_t uid, gid_t gid, const std::vector<uint8_t>& bytes) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(3);
      ::_exit(RawSend(file, bytes) == 0 ? 0 : 4);
    }
    return velta::testing::Child::Adopt(pid).Wait().ExitCode();
  };
  ASSERT_EQ(send_as(65534, 65534, start), 0);
  ASSERT_EQ(send_as(65534, 65534, query), 0);
  ASSERT_EQ(send_as(0, 0, start), 0);
  // The refused two were sent before the allowed one and are checked as
  // they arrive: once it is there, they have been dropped.
  const auto got = WaitFor(service, 1);
  std::vector<TIPCMessage> rest;
  service.GetMessages(rest);
  ASSERT_EQ(got.size() + rest.size(), 1u);
  EXPECT_EQ(got[0].MessageType, ipcStartDownload);
  EXPECT_EQ(got[0].Credentials.uid, 0u);
  EXPECT_EQ(service.Dropped(), 2u);
  EXPECT_TRUE(trace.Has("Rejected message type 100100001 from uid 65534"));
  EXPECT_TRUE(trace.Has("Rejected message type 100300000 from uid 65534"));

  // Queries from the service's group, starts from the admin group only.
  TSenderPolicy p;
  p.ServiceUid = 990;
  p.ServiceGid = 990;
  p.AdminGid = 50;
  EXPECT_TRUE(p.Allows(ipcGetStatus, {1, 1000, 990}));
  EXPECT_FALSE(p.Allows(ipcStartInstall, {1, 1000, 990}));
  EXPECT_TRUE(p.Allows(ipcStartInstall, {1, 1000, 50}));
  EXPECT_TRUE(p.Allows(ipcSetUpdateJob, {1, 990, 1}));
  EXPECT_FALSE(p.Allows(ipcCancelAll, {1, 1000, 1000}));
  EXPECT_FALSE(p.Allows(ipcStatus, {1, 1000, 50}));
}

// "AdminGroup" admits a member through a supplementary group too (found in
// the group database: a user listed as a member of a group that is not its
// primary one).
TEST(IPCNode, AdminGroupAdmitsSupplementaryMembers) {
  uid_t uid = 0;
  gid_t primary = 0, group = 0;
  bool found = false;
  ::setgrent();
  while (const struct group* g = ::getgrent()) {
    for (char** m = g->gr_mem; m != nullptr && *m != nullptr && !found; ++m) {
      const struct passwd* pw = ::getpwnam(*m);
      if (pw != nullptr && pw->pw_uid != 0 && pw->pw_gid != g->gr_gid) {
        uid = pw->pw_uid;
        primary = pw->pw_gid;
        group = g->gr_gid;
        found = true;
      }
    }
    if (found) break;
  }
  ::endgrent();
  if (!found) GTEST_SKIP() << "no user on this machine with a supplementary group";
  TSenderPolicy p;
  p.ServiceUid = 12345;
  p.ServiceGid = 12345;
  p.AdminGid = group;
  EXPECT_TRUE(p.Allows(ipcStartInstall, {1, uid, primary}));
  EXPECT_TRUE(p.Allows(ipcSetSettings, {1, uid, primary}));
  EXPECT_TRUE(p.Allows(ipcGetStatus, {1, uid, primary}));
  p.AdminGid = static_cast<gid_t>(-1);
  EXPECT_FALSE(p.Allows(ipcStartInstall, {1, uid, primary}));
  EXPECT_FALSE(p.Allows(ipcGetStatus, {1, uid, primary}));
}

TEST(IPCNode, WhatANodeKeepsIsBoundedAndDropsAreTracedBriefly) {
  SlotDir dir;
  TraceCapture trace;
  TUpdateIPCNode service(std::u16string(kServiceSlotName), true);
  ASSERT_TRUE(service.Ready());
  const auto file = *platform::MessageSlotPath("Velta\\UpdateService\\Main");
  // Larger than any message: dropped unread.
  const int large = 3;
  for (int i = 0; i < large; ++i) {
    ASSERT_EQ(RawSend(file, std::vector<uint8_t>(kMaxIPCMessageSize + 1, 0x41)), 0);
  }
  // Malformed, many of them: a few lines, the rest only counted.
  const int malformed = 30;
  std::vector<uint8_t> bad(kGolden, kGolden + 114);
  bad[4] = 0xFF;
  for (int i = 0; i < malformed; ++i) ASSERT_EQ(RawSend(file, bad), 0);
  // Far more good ones than a node keeps while nobody takes them (each send
  // waits while the socket's own queue is full, so the reader has taken all
  // but that queue when the last send returns).
  const int good = static_cast<int>(kMaxIPCQueueCount) + 600;
  for (int i = 0; i < good; ++i) {
    ASSERT_EQ(RawSend(file, std::vector<uint8_t>(kGolden, kGolden + 114)), 0);
  }
  const uint64_t total = large + malformed + good;
  std::vector<TIPCMessage> got;
  TakeUntil(
      service, got, [&] { return got.size() + service.Dropped(); }, total);
  EXPECT_EQ(got.size() + service.Dropped(), total);
  EXPECT_GE(service.Dropped(), static_cast<uint64_t>(large + malformed + 88));
  EXPECT_LE(got.size(), static_cast<size_t>(good - 88));
  int lines = 0;
  for (const char* part : {"\tDropped malformed message", "larger than 65536 bytes", "are waiting already"}) {
    lines += trace.Count(part);
  }
  EXPECT_GE(lines, 1);
  EXPECT_LE(lines, 10);
}

// The service's node sends to a slot whose queue is full without waiting:
// what the slot cannot take waits in the node and goes, in order and with
// rising numbers, once the slot has room. When too much waits, answers to
// queries give way first (traced); the end of an action never does.
TEST(IPCNode, TheServicesNodeKeepsWhatAFullSlotCannotTakeUntilItHasRoom) {
  SlotDir dir;
  TraceCapture trace;
  TUpdateIPCNode service(std::u16string(kServiceSlotName), true);
  ASSERT_TRUE(service.Ready());
  // The client's slot, read only when the test says so.
  TMailslotServer slot(platform::Utf16ToUtf8(kClientSlotName), kMaxIPCMessageSize);
  ASSERT_TRUE(slot.Start());
  service.SetDefaultRecipient(std::u16string(kClientSlotName));
  // Reports until the slot takes no more: the first that waits is the
  // last of them.
  int32_t reports = 0;
  while (service.OutgoingWaiting() == 0) {
    ASSERT_TRUE(service.SendInt(ipcFilesDone, reports));
    ++reports;
    ASSERT_LT(reports, 100000) << "the slot never filled";
  }
  // Answers to queries, as many as may wait in all, then an end.
  service.SetAnswering(true);
  for (size_t i = 0; i < kMaxIPCOutgoingCount; ++i) ASSERT_TRUE(service.SendByte(ipcStatus, usInstalling));
  service.SetAnswering(false);
  ASSERT_TRUE(service.SendType(ipcInstallDone));
  // One report, the answers and the end wait: two answers gave way.
  EXPECT_EQ(service.OutgoingWaiting(), kMaxIPCOutgoingCount);
  EXPECT_EQ(service.Dropped(), 2u);
  std::vector<TIPCMessage> got;
  testing::WorkWatch watch(::getpid(), kStill);
  while (got.empty() || got.back().MessageType != ipcInstallDone) {
    std::vector<TMailslotMessage> raw;
    slot.GetMessages(raw);
    for (const TMailslotMessage& d : raw) {
      if (auto m = BytesToIPCMessage(d.data)) got.push_back(std::move(*m));
    }
    service.FlushOutgoing();
    if (!raw.empty()) {
      watch.Heard();
    } else if (!watch.GetsOn()) {
      break;
    }
  }
  EXPECT_EQ(service.OutgoingWaiting(), 0u);
  ASSERT_EQ(got.size(), static_cast<size_t>(reports) + kMaxIPCOutgoingCount - 2 + 1);
  for (int32_t i = 0; i < reports; ++i) {
    EXPECT_EQ(got[static_cast<size_t>(i)].MessageType, ipcFilesDone) << i;
    EXPECT_EQ(PayloadToInt(got[static_cast<size_t>(i)].Data), i);
  }
  for (size_t i = static_cast<size_t>(reports); i + 1 < got.size(); ++i) EXPECT_EQ(got[i].MessageType, ipcStatus) << i;
  EXPECT_EQ(got.back().MessageType, ipcInstallDone);
  for (size_t i = 1; i < got.size(); ++i) EXPECT_GT(got[i].ID, got[i - 1].ID) << i;
  // Read by the owner: the trace names what was not sent.
  std::vector<TIPCMessage> none;
  service.GetMessages(none);
  EXPECT_TRUE(trace.Has("\tNot sent: message type 200100006 to Velta\\UpdateClient\\Main"));
}

TEST(IPCNode, SlotFolderIsStickyAndClientsSendOnlyToTrustedSockets) {
  SlotDir dir;
  // Made by a node: sticky.
  ASSERT_EQ(platform::EnsureMessageSlotFolder(), 0);
  struct stat st {};
  ASSERT_EQ(::stat(dir.path().c_str(), &st), 0);
  EXPECT_NE(st.st_mode & S_ISVTX, 0u);
  // Made writable for others by hand: the sticky bit is put on.
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  ASSERT_EQ(platform::EnsureMessageSlotFolder(), 0);
  ASSERT_EQ(::stat(dir.path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 01777u);

  std::optional<TUpdateIPCNode> service;
  service.emplace(std::u16string(kServiceSlotName), true);
  ASSERT_TRUE(service->Ready());
  const auto file = *platform::MessageSlotPath("Velta\\UpdateService\\Main");
  // A socket of an owner not on the list is not connected to.
  platform::DatagramClient c;
  EXPECT_EQ(c.Connect(file, {::geteuid() + 1}), EPERM);
  EXPECT_EQ(c.Connect(file, {::geteuid()}), 0);
  if (::geteuid() != 0) return;
  // Another user puts a socket of its own in the service's place: a client
  // of root sends nothing there.
  service.reset();
  ::chmod(dir.root().c_str(), 0755);
  int pipe_fd[2];
  ASSERT_EQ(::pipe(pipe_fd), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe_fd[0]);
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, file.c_str(), sizeof a.sun_path - 1);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) ::_exit(4);
    char one = 1;
    if (::write(pipe_fd[1], &one, 1) != 1) ::_exit(5);
    char buf[2048];
    timeval tv{3, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::_exit(::recv(fd, buf, sizeof buf, 0) > 0 ? 6 : 0);
  }
  ::close(pipe_fd[1]);
  velta::testing::Child foreign = velta::testing::Child::Adopt(child);
  char one = 0;
  // Its socket is bound once it writes; a child that ends first closes the
  // pipe.
  ASSERT_EQ(::read(pipe_fd[0], &one, 1), 1) << foreign.Wait();
  ::close(pipe_fd[0]);
  TraceCapture trace;
  TUpdateIPCNode client(std::u16string(kClientSlotName), false);
  EXPECT_FALSE(client.Send(std::u16string(kServiceSlotName), ipcSetProxySettings));
  EXPECT_EQ(client.LastError(), EPERM);
  EXPECT_TRUE(trace.Has("belongs to neither root nor the service's user"));
  const velta::testing::ChildEnd received = foreign.Wait();
  EXPECT_TRUE(received.ExitedWith(0)) << "the foreign socket received nothing: " << received;
}

TEST(Mailslot, NonBlockingServerWithoutSlotAnswersFalse) {
  SlotDir dir;
  TMailslotServerNonBlocking s("bad/name", 0);
  EXPECT_FALSE(s.Start());
  std::vector<TMailslotMessage> list;
  EXPECT_NO_THROW(EXPECT_FALSE(s.GetMessages(list)));
  EXPECT_NE(s.LastErrorMessageFull().find("CreateMailslot"), std::string::npos);
}

}  // namespace
}  // namespace ipc_test
}  // namespace velta::update

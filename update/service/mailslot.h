// Message slots of the update service over the platform's datagram sockets:
// a server that owns a slot and reads whole messages, a non-blocking server
// whose own thread collects arriving messages, and a client that opens
// somebody else's slot and writes one message. Failures are recorded through
// the system-call error wrapper (errno and its text) and raise only when
// asked to (every class here starts with exceptions off).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/message_socket.h"
#include "platform/winapi_error.h"

namespace velta::update {

// One message as it arrived, with the credentials of its sender.
using TMailslotMessage = platform::Datagram;

class TMailslotBase : public platform::TWinAPIConsumerPublic {
 public:
  explicit TMailslotBase(std::string name);
  ~TMailslotBase() override = default;
  const std::string& Name() const { return fName; }
  // The socket file of the slot (empty when the name cannot be one).
  std::string FullName() const;
  bool Ready() const { return fReady; }
  std::string ClassName() const override { return "TMailslotBase"; }

 protected:
  std::string fName;
  bool fReady = false;
};

class TMailslotServer : public TMailslotBase {
 public:
  // max_message_size: the largest message taken (0: any the platform
  // carries); a larger one is dropped unread.
  TMailslotServer(std::string name, uint32_t max_message_size);
  ~TMailslotServer() override = default;
  uint32_t MaxMessageSize() const { return fMaxMessageSize; }
  // True: the socket file is readable and writable by the owner and its
  // group only (0660); False: by everyone (0666), every sender then being
  // checked by its credentials.
  bool UseDefaultSecurityAttributes() const { return fUseDefaultSecurityAttributes; }
  void SetUseDefaultSecurityAttributes(bool v) { fUseDefaultSecurityAttributes = v; }

  virtual bool Start();
  virtual bool GetMessages(std::vector<TMailslotMessage>& list);
  std::string ClassName() const override { return "TMailslotServer"; }

 protected:
  mode_t SocketMode() const { return fUseDefaultSecurityAttributes ? 0660 : 0666; }
  bool StartFailed(int rc);
  uint32_t fMaxMessageSize = 0;
  bool fUseDefaultSecurityAttributes = true;

 private:
  platform::DatagramServer fServer;
};

class TMailslotServerNonBlocking : public TMailslotServer {
 public:
  TMailslotServerNonBlocking(std::string name, uint32_t max_message_size);
  ~TMailslotServerNonBlocking() override;
  int SleepIntervall() const { return fSleepIntervall; }
  void SetSleepIntervall(int ms);

  // Set before Start: the bound of the collected messages (count and bytes)
  // and a check of each message on the collecting thread (false drops it).
  void SetQueueLimit(size_t count, size_t bytes) { fCollector.SetQueueLimit(count, bytes); }
  void SetFilter(platform::DatagramCollector::Filter f) { fCollector.SetFilter(std::move(f)); }
  // Called on the collecting thread whenever messages arrived (any time).
  void SetOnArrival(std::function<void()> f) { fCollector.SetOnArrival(std::move(f)); }
  // The messages dropped since the last call.
  platform::DatagramCollector::DropCounts TakeDropCounts() { return fCollector.TakeDropCounts(); }

  bool Start() override;
  // Takes every collected message in arrival order; no system call.
  bool GetMessages(std::vector<TMailslotMessage>& list) override;
  std::string ClassName() const override { return "TMailslotServerNonBlocking"; }

 private:
  platform::DatagramCollector fCollector;
  int fSleepIntervall = 500;
};

class TMailslotClient : public TMailslotBase {
 public:
  explicit TMailslotClient(std::string name);
  // When not empty, Connect reaches only a slot whose socket file belongs to
  // one of these users (EPERM otherwise).
  std::vector<uid_t> AllowedOwners;
  // False: a send to a slot whose queue is full fails at once (EAGAIN)
  // instead of waiting up to 2 s for room.
  bool Wait = true;
  bool Connect();
  bool Send(std::span<const uint8_t> data);
  bool Send(std::span<const uint8_t> data, uint32_t& written);
  std::string ClassName() const override { return "TMailslotClient"; }

 private:
  platform::DatagramClient fClient;
};

}  // namespace velta::update

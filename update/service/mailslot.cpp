/*
 * Wraps the platform's datagram sockets as named slots. Each Start or Connect turns the slot name
 * into a path and records in fReady whether the socket opened; the client's Send and the plain
 * server's GetMessages refuse to work until it is set. Failures put the result code into errno and
 * then call HandleLastAPIError. The non-blocking server replaces Start and GetMessages, so its own
 * collector is used and the inherited fServer stays unopened.
 */
#include "update/service/mailslot.h"

#include <cerrno>

namespace velta::update {

namespace {
void SetErrno(int rc) { errno = rc; }
}  // namespace

TMailslotBase::TMailslotBase(std::string name) : fName(std::move(name)) { fRaiseExceptions = false; }

// Gives an empty string when the name yields no path, the same case that Start and Connect turn
// into EINVAL.
std::string TMailslotBase::FullName() const {
  const auto p = platform::MessageSlotPath(fName);
  return p ? p->string() : std::string();
}

TMailslotServer::TMailslotServer(std::string name, uint32_t max_message_size)
    : TMailslotBase(std::move(name)), fMaxMessageSize(max_message_size) {}

// Shared by both Start methods. errno must be set first, because the error wrapper takes the
// failure from there. The result is false, so callers can return it directly.
bool TMailslotServer::StartFailed(int rc) {
  SetErrno(rc);
  HandleLastAPIError("StartServer", "CreateMailslot", "");
  return false;
}

bool TMailslotServer::Start() {
  const auto path = platform::MessageSlotPath(fName);
  int rc = path ? platform::EnsureMessageSlotFolder() : EINVAL;
  if (fMaxMessageSize != 0) fServer.SetMaxDatagramSize(fMaxMessageSize);
  // A zero rc also proves that path holds a value, since a missing path has already set EINVAL;
  // dereferencing it is valid only behind this test.
  if (rc == 0) rc = fServer.Bind(*path, SocketMode());
  fReady = rc == 0;
  if (!fReady) return StartFailed(rc);
  return true;
}

// Drains the socket until it reports that nothing is waiting, so true with nothing added is a
// normal result. Messages are appended; those read before a failure stay in the list.
bool TMailslotServer::GetMessages(std::vector<TMailslotMessage>& list) {
  if (!fReady) return false;
  for (;;) {
    TMailslotMessage m;
    const int rc = fServer.Receive(m);
    if (rc == EAGAIN || rc == EWOULDBLOCK) return true;
    if (rc == EMSGSIZE) continue;  // larger than any message taken: dropped
    if (rc != 0) {
      SetErrno(rc);
      HandleLastAPIError("Read", "ReadFile", "");
      return false;
    }
    // The limit is inclusive: with 400, a message of 400 bytes is kept and one of 401 is dropped.
    // Zero turns the check off.
    if (fMaxMessageSize != 0 && m.data.size() > fMaxMessageSize) continue;
    list.push_back(std::move(m));
  }
}

TMailslotServerNonBlocking::TMailslotServerNonBlocking(std::string name, uint32_t max_message_size)
    : TMailslotServer(std::move(name), max_message_size) {}

// Stops the collector while this object's members still exist.
TMailslotServerNonBlocking::~TMailslotServerNonBlocking() { fCollector.Stop(); }

void TMailslotServerNonBlocking::SetSleepIntervall(int ms) {
  fSleepIntervall = ms;
  fCollector.SetPollInterval(ms);
}

bool TMailslotServerNonBlocking::Start() {
  const auto path = platform::MessageSlotPath(fName);
  int rc = path ? platform::EnsureMessageSlotFolder() : EINVAL;
  // Passed on here as well, so that the default of 500 reaches the collector when
  // SetSleepIntervall was never called.
  fCollector.SetPollInterval(fSleepIntervall);
  if (fMaxMessageSize != 0) fCollector.SetMaxDatagramSize(fMaxMessageSize);
  if (rc == 0) {
    rc = fCollector.Start(*path, SocketMode());
  } else {
    fCollector.Start(std::filesystem::path(), SocketMode());
  }
  fReady = rc == 0;
  if (!fReady) return StartFailed(rc);
  return true;
}

// False means that nothing had been collected, not that reading failed; the base class answers
// true for an empty slot. True can still add nothing, when every message taken is over the size
// limit.
bool TMailslotServerNonBlocking::GetMessages(std::vector<TMailslotMessage>& list) {
  std::vector<TMailslotMessage> got;
  if (fCollector.Take(got) == 0) return false;
  for (auto& m : got) {
    if (fMaxMessageSize != 0 && m.data.size() > fMaxMessageSize) continue;
    list.push_back(std::move(m));
  }
  return true;
}

TMailslotClient::TMailslotClient(std::string name) : TMailslotBase(std::move(name)) {}

bool TMailslotClient::Connect() {
  const auto path = platform::MessageSlotPath(fName);
  const int rc = path ? fClient.Connect(*path, AllowedOwners) : EINVAL;
  fReady = rc == 0;
  if (!fReady) {
    SetErrno(rc);
    HandleLastAPIError("Connect", "CreateFile", "");
  }
  return fReady;
}

bool TMailslotClient::Send(std::span<const uint8_t> data) {
  uint32_t written = 0;
  return Send(data, written);
}

bool TMailslotClient::Send(std::span<const uint8_t> data, uint32_t& written) {
  // Cleared before any check so that each failing return leaves zero; success reports the full
  // data size, never a part.
  written = 0;
  if (!fReady) return false;
  const int rc = fClient.Send(data, Wait);
  if (rc != 0) {
    SetErrno(rc);
    HandleLastAPIError("Send", "WriteFile", "");
    return false;
  }
  written = static_cast<uint32_t>(data.size());
  return true;
}

}  // namespace velta::update

// The messages between the update service and the update client: the
// message record and its byte form, the catalogue of message types, the
// sender check, and the nodes that send and receive messages over the
// service's message slots.
//
// Byte form (little-endian): ID (4), S (4), Sender (S bytes UTF-16LE), R (4),
// Recipient (R bytes), MessageType (4), D (4), Data (D bytes). A reader
// checks every length against what remains; a datagram that does not hold
// exactly one message is refused as a whole.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "update/service/mailslot.h"
#include "update/shared/update_json.h"

namespace velta::update {

inline constexpr std::u16string_view kServiceSlotName = u"Velta\\UpdateService\\Main";
inline constexpr std::u16string_view kClientSlotName = u"Velta\\UpdateClient\\Main";

// The largest message a node takes (the local limit of the slots the
// protocol was made for; its largest payload, a JSON record, is far
// smaller); larger datagrams are dropped unread.
inline constexpr uint32_t kMaxIPCMessageSize = 64 * 1024;
// The most messages, and bytes, a node keeps waiting for its owner; what
// arrives beyond them is dropped.
inline constexpr size_t kMaxIPCQueueCount = 1024;
inline constexpr size_t kMaxIPCQueueBytes = 4 * 1024 * 1024;
// The most messages, and bytes, the service's node keeps for a slot that
// has no room at the moment; beyond them answers to queries go first.
inline constexpr size_t kMaxIPCOutgoingCount = 256;
inline constexpr size_t kMaxIPCOutgoingBytes = 4 * 1024 * 1024;

struct TIPCMessage {
  int32_t ID = 0;
  std::u16string Sender;
  std::u16string Recipient;
  int32_t MessageType = 0;
  std::vector<uint8_t> Data;
  // Filled by the receiver from the datagram (not on the wire).
  platform::PeerCredentials Credentials;
  bool operator==(const TIPCMessage& o) const {
    return ID == o.ID && Sender == o.Sender && Recipient == o.Recipient && MessageType == o.MessageType &&
           Data == o.Data;
  }
};

std::vector<uint8_t> IPCMessageToBytes(const TIPCMessage& msg);
// No value (and error set) when a length is negative, odd for a text, runs
// past the end, or bytes are left over.
std::optional<TIPCMessage> BytesToIPCMessage(std::span<const uint8_t> bytes, std::string* error = nullptr);
// The same checks without copying anything: the message type of a
// well-formed message.
std::optional<int32_t> PeekIPCMessageType(std::span<const uint8_t> bytes, std::string* error = nullptr);

enum TUpdateStatus : uint8_t {
  usIdle = 0,
  usFileChecking = 1,
  usDownloading = 2,
  usInstalling = 3,
  usError = 4,
  usErrorTransient = 5
};
enum TUpdateError : uint8_t {
  ueNone = 0,
  ueUnknown = 1,
  ueNoInternetConnection = 2,
  ueBITSUnavailabe = 3,
  ueBITSVersion = 4,
  ueProxyAuthRequired = 5
};

// The message catalogue.
enum : int32_t {
  ipcStartFileCheck = 100100000,
  ipcStartDownload = 100100001,
  ipcStartDownloadForeground = 100100002,
  ipcStartInstall = 100100003,
  ipcStartFileCheckAndDownload = 100100004,
  ipcCancelAll = 100200000,
  ipcCancelKeepFiles = 100200001,
  ipcGetStatus = 100300000,
  ipcGetFilesDone = 100300001,
  ipcGetFilesTotal = 100300002,
  ipcGetBytesDone = 100300003,
  ipcGetBytesTotal = 100300004,
  ipcGetState = 100300005,
  ipcGetProgress = 100300006,
  ipcGetUpdateJob = 100300007,
  ipcSetPrograms = 100400000,
  ipcSetIPAddress = 100400001,
  ipcSetLicensePacked = 100400002,
  ipcSetLicenseUnpacked = 100400003,
  ipcSetForegroundDownload = 100400004,
  ipcSetSettings = 100400005,
  ipcSetProxySettings = 100400006,
  ipcSetUpdateJob = 100400007,
  ipcFileCheckDone = 200100000,
  ipcDownloadDone = 200100001,
  ipcInstallDone = 200100002,
  ipcUpdateDownloadable = 200100003,
  ipcNoUpdateDownloadable = 200100004,
  ipcUpdateInstallable = 200100005,
  ipcStatus = 200100006,
  ipcFilesDone = 200100007,
  ipcFilesTotal = 200100008,
  ipcBytesDone = 200100009,
  ipcBytesTotal = 200100010,
  ipcLicenceChanged = 200100011,
  ipcClientNeedsUpdate = 200100012,
  ipcErrorBusy = 200200000,
  ipcErrorFileCheck = 200200001,
  ipcErrorDownload = 200200002,
  ipcErrorInstall = 200200003,
  ipcErrorNoInternetConnection = 200200004,
  ipcErrorBITSUnavailable = 200200005,
  ipcErrorBITSVersion = 200200006,
  ipcErrorProxyAuthRequired = 200200007,
  // A setter message was refused and changed nothing; payload: its type
  // (32-bit).
  ipcErrorSetting = 200200008,
  // The installation holds files of two releases (an install could be
  // neither finished nor rolled back whole): the release must be installed
  // again. Sent before the end of such an install, and at every start of
  // the service until an install ends complete.
  ipcErrorInstallIncomplete = 200200009,
  ipcStateReply = 200300000,
  ipcProgressReply = 200300001,
  ipcUpdateJobReply = 200300002,
};

// The name of a message type ("ipcGetStatus"); empty for an unknown number.
std::string_view IPCMessageTypeName(int32_t type);

// Who may send what to the service: queries from root, the service user and
// its group; starts, cancels and settings from root, the service user or the
// admin group. Service-to-client types only from root or the service user.
struct TSenderPolicy {
  uid_t ServiceUid = 0;
  gid_t ServiceGid = 0;
  gid_t AdminGid = static_cast<gid_t>(-1);  // -1: none
  // The service's own user and group, the admin group from the option
  // "AdminGroup" (a group name; none when missing or unknown).
  static TSenderPolicy ForThisProcess();
  bool Allows(int32_t type, const platform::PeerCredentials& sender) const;
};

// Payload builders and readers.
std::vector<uint8_t> PayloadOfInt(int32_t v);
std::vector<uint8_t> PayloadOfText(std::u16string_view text);
std::vector<uint8_t> PayloadOfJson(const JsonObject* obj);
int32_t PayloadToInt(std::span<const uint8_t> bytes);  // 0 when shorter than 4

// A node's own slot keeps at most kMaxIPCQueueCount messages of at most
// kMaxIPCMessageSize bytes; senders are checked as the datagrams arrive, so
// that refused ones are never kept. Drops are counted and written to the
// trace in bounded form: at most ten lines with details in five seconds,
// then one line with the counts of the rest.
//
// A node other than the service's sends only to a slot whose socket file
// belongs to root, to its own user or to the service's user (the setting
// "ServiceUser", default "velta-update"): a socket that another user put in
// the slot's place is not sent to.
//
// The service's node never waits for a slot whose queue is full (a client
// that reads slowly, a flood aimed at its slot), and never gives a message
// up for that: what cannot go at once waits in the node, in order, and goes
// before anything sent later, with the next send or FlushOutgoing (the
// service's loop calls it on every pass). What waits is bounded
// (kMaxIPCOutgoingCount, kMaxIPCOutgoingBytes): beyond it the oldest answer
// to a query goes first (the client can ask again), then the oldest message.
// A slot that nobody serves, or that belongs to a user not allowed, gets
// nothing, as ever.
class TIPCNode {
 public:
  // Creates and starts the node's own slot. A service node's slot accepts
  // datagrams from any account (each then checked by the sender policy).
  TIPCNode(std::u16string name, bool is_service);
  virtual ~TIPCNode();
  TIPCNode(const TIPCNode&) = delete;
  TIPCNode& operator=(const TIPCNode&) = delete;

  const std::u16string& Name() const { return fName; }
  const std::u16string& DefaultRecipient() const { return fDefaultRecipient; }
  void SetDefaultRecipient(std::u16string r) {
    fDefaultRecipient = std::move(r);
    fDefaultRecipientUnavailable = false;
  }
  // The users a slot this node sends to may belong to (root and this
  // process's user always may); a changed set drops the kept connections.
  // The service sets it to the sender of each request, so that a reply goes
  // only to a slot of the user who asked.
  void SetAllowedOwners(std::vector<uid_t> owners);
  int LastError() const { return fLastErorr; }
  const std::string& LastErrorMessage() const { return fLastErrorMessage; }
  bool RaiseExceptionsOnSend() const { return fRaiseExceptionsOnSend; }
  void SetRaiseExceptionsOnSend(bool v) { fRaiseExceptionsOnSend = v; }
  bool RaiseExceptionsOnReceive() const { return fServer->RaiseExceptions(); }
  void SetRaiseExceptionsOnReceive(bool v) { fServer->SetRaiseExceptions(v); }
  void SetSenderPolicy(const TSenderPolicy& p) {
    std::lock_guard<std::mutex> g(fPolicyLock);
    fPolicy = p;
  }
  TSenderPolicy SenderPolicy() const {
    std::lock_guard<std::mutex> g(fPolicyLock);
    return fPolicy;
  }
  void SetPollInterval(int ms) { fServer->SetSleepIntervall(ms); }
  // Called on the slot's thread whenever messages arrived, so that a loop
  // can sleep until then instead of looking again and again.
  void SetOnArrival(std::function<void()> f) { fServer->SetOnArrival(std::move(f)); }
  bool Ready() const { return fServer->Ready(); }

  // Appends every waiting message (decoded, checked) in arrival order.
  virtual bool GetMessages(std::vector<TIPCMessage>& list);
  virtual bool Send(int32_t type, std::span<const uint8_t> data);
  virtual bool Send(const std::u16string& recipient, int32_t type, std::span<const uint8_t> data);
  bool Send(int32_t type) { return Send(type, std::span<const uint8_t>()); }
  bool Send(const std::u16string& recipient, int32_t type) { return Send(recipient, type, std::span<const uint8_t>()); }

  // Messages dropped since creation (malformed, refused senders, too large,
  // queue full).
  uint64_t Dropped() const { return fDropped.load(); }

  // Sends what waits for room in its slot, in order, as far as the slots
  // take it now; answers whether nothing waits any more.
  virtual bool FlushOutgoing();
  size_t OutgoingWaiting() const { return fOutgoing.size(); }
  // While set, what is sent answers a query (and may give way when too much
  // waits).
  void SetAnswering(bool v) { fAnswering = v; }

 protected:
  std::unique_ptr<TMailslotServerNonBlocking> fServer;
  int fLastErorr = 0;
  std::string fLastErrorMessage;
  int32_t fCurrentID = 0;
  std::u16string fDefaultRecipient;
  bool fDefaultRecipientUnavailable = false;
  bool fRaiseExceptionsOnSend = false;

 private:
  // A message that waits for room in its slot: its number is given when it
  // first reaches the slot's socket.
  struct TOutgoing {
    std::u16string Recipient;
    std::vector<uid_t> Owners;
    int32_t Type = 0;
    std::vector<uint8_t> Data;
    int32_t ID = 0;
    bool Answer = false;
  };
  // Sends one message now: 0, or an errno value (EAGAIN: no room now).
  int Deliver(TOutgoing& m);
  void KeepWaiting(TOutgoing m);
  TMailslotClient* ClientFor(const std::u16string& recipient, const std::vector<uid_t>& owners, bool& fresh);

  enum DropKind { kRefused, kMalformed, kTooLarge, kQueueFull, kNotSent, kDropKinds };
  // Whether a datagram that arrived is kept (runs on the slot's thread).
  bool Accept(const platform::Datagram& d);
  void NoteDrop(DropKind kind, uint64_t count, std::string detail);
  // Writes the drop lines gathered so far (owner's thread).
  void TraceDrops();

  std::u16string fName;
  // Connections kept for the next message, by recipient and the owners its
  // slot may belong to.
  std::map<std::pair<std::u16string, std::vector<uid_t>>, std::unique_ptr<TMailslotClient>> fClients;
  std::deque<TOutgoing> fOutgoing;
  size_t fOutgoingBytes = 0;
  bool fAnswering = false;
  bool fIsService;
  std::vector<uid_t> fAllowedOwners;  // of the slots this node sends to
  mutable std::mutex fPolicyLock;
  TSenderPolicy fPolicy;
  std::atomic<uint64_t> fDropped{0};
  std::mutex fDropLock;
  std::vector<std::string> fDropLines;
  bool fDropWindowOpen = false;
  std::chrono::steady_clock::time_point fDropWindowStart;
  int fDropLinesInWindow = 0;
  uint64_t fSuppressed[kDropKinds] = {};
};

class TIPCNodeThreadSafe : public TIPCNode {
 public:
  using TIPCNode::Send;
  using TIPCNode::TIPCNode;
  bool GetMessages(std::vector<TIPCMessage>& list) override;
  bool Send(const std::u16string& recipient, int32_t type, std::span<const uint8_t> data) override;
  bool FlushOutgoing() override;

 protected:
  std::recursive_mutex fLock;
};

class TUpdateIPCNode : public TIPCNodeThreadSafe {
 public:
  TUpdateIPCNode(std::u16string name, bool is_service);
  bool SendMessages() const { return fSendMessages; }
  void SetSendMessages(bool v) { fSendMessages = v; }
  std::function<void(TUpdateIPCNode&)> OnSendError;

  bool Send(int32_t type, std::span<const uint8_t> data) override;
  bool Send(const std::u16string& recipient, int32_t type, std::span<const uint8_t> data) override;
  using TIPCNodeThreadSafe::Send;

  // Typed sends to the default recipient (no latch).
  bool SendType(int32_t type);
  bool SendByte(int32_t type, uint8_t v);
  bool SendBool(int32_t type, bool v) { return SendByte(type, v ? 1 : 0); }
  bool SendInt(int32_t type, int32_t v);
  bool SendText(int32_t type, std::u16string_view text);
  bool SendJson(int32_t type, const JsonObject* obj);
  bool SendBytes(int32_t type, std::span<const uint8_t> bytes);

  // Whether somebody serves the slot.
  static bool CheckForServer(const std::u16string& server_name);

 private:
  bool fSendMessages = true;
};

}  // namespace velta::update

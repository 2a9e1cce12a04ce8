/*
 * Encodes and decodes the messages that the update service and its client exchange, and runs the
 * nodes that carry them over message slots. Incoming datagrams are checked on the slot's thread,
 * where Accept tests form and sender before anything is queued; the owner's thread later decodes
 * them in GetMessages. Outgoing messages pass through Send and Deliver, which keep connections for
 * reuse, and a service node queues what a full slot cannot take. The two threads meet in the
 * sender policy and the drop record, which have a mutex each, while the outgoing queue and the
 * connections belong to the sending side. The derived nodes add a lock around that side and typed
 * sends.
 */
#include "update/service/ipc_message.h"

#include <nlohmann/json.hpp>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "platform/text.h"
#include "update/shared/update_registry.h"
#include "update/shared/update_trace.h"

namespace velta::update {

namespace {

// Writes the low byte first, so 258 becomes 02 01 00 00. Going through uint32_t gives negative
// numbers their two's complement bytes: -1 becomes four FF bytes.
void PutInt(std::vector<uint8_t>& b, int32_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(u >> (8 * i)));
}

void PutText(std::vector<uint8_t>& b, std::u16string_view t) {
  // The length field counts bytes, not characters, in a signed 32-bit number. The longest text
  // passed, 1073741823 units, gives 2147483646 and still fits.
  if (t.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max() / 2)) {
    throw std::length_error("message text too long");
  }
  PutInt(b, static_cast<int32_t>(t.size() * 2));
  for (char16_t c : t) {
    b.push_back(static_cast<uint8_t>(c & 0xFF));
    b.push_back(static_cast<uint8_t>(c >> 8));
  }
}

// A cursor over bytes it does not own. pos_ never exceeds b_.size(), so the subtractions for the
// remaining length cannot wrap. A failed Block may already have consumed its length field, so
// callers give up at the first failure.
class Reader {
 public:
  explicit Reader(std::span<const uint8_t> b) : b_(b) {}
  bool Int(int32_t& v) {
    if (b_.size() - pos_ < 4) return false;
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(b_[pos_ + i]) << (8 * i);
    pos_ += 4;
    v = static_cast<int32_t>(u);
    return true;
  }
  // A length field and its bytes; a negative length or one past the end fails.
  bool Block(std::span<const uint8_t>& out, const char* what, std::string& err) {
    int32_t len;
    if (!Int(len)) {
      err = std::string("cut before the length of ") + what;
      return false;
    }
    if (len < 0) {
      err = std::string("negative length of ") + what;
      return false;
    }
    // The cast relies on the negative check above: -1 would otherwise turn into a huge size. With
    // 6 bytes left, a length of 6 passes and 7 fails.
    if (static_cast<size_t>(len) > b_.size() - pos_) {
      err = std::string("length of ") + what + " past the end";
      return false;
    }
    // The result is a view into the input buffer, so it must be used or copied while that buffer
    // lives.
    out = b_.subspan(pos_, static_cast<size_t>(len));
    pos_ += static_cast<size_t>(len);
    return true;
  }
  size_t Left() const { return b_.size() - pos_; }

 private:
  std::span<const uint8_t> b_;
  size_t pos_ = 0;
};

// Expects an even byte count, which the decoder checks first; an odd last byte would be ignored by
// the division. Units are copied as they are, without checking surrogate pairs.
std::u16string TextOf(std::span<const uint8_t> b) {
  std::u16string s(b.size() / 2, u'\0');
  for (size_t i = 0; i < s.size(); ++i) {
    s[i] = static_cast<char16_t>(b[2 * i] | (b[2 * i + 1] << 8));
  }
  return s;
}

}  // namespace

std::vector<uint8_t> IPCMessageToBytes(const TIPCMessage& msg) {
  std::vector<uint8_t> b;
  // 20 is the five 4-byte fields: number, two text lengths, type and data length. A 3-unit sender,
  // a 2-unit recipient and 4 data bytes give 20 + 10 + 4 = 34.
  b.reserve(20 + 2 * (msg.Sender.size() + msg.Recipient.size()) + msg.Data.size());
  PutInt(b, msg.ID);
  PutText(b, msg.Sender);
  PutText(b, msg.Recipient);
  PutInt(b, msg.MessageType);
  if (msg.Data.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
    throw std::length_error("message payload too long");
  }
  PutInt(b, static_cast<int32_t>(msg.Data.size()));
  b.insert(b.end(), msg.Data.begin(), msg.Data.end());
  return b;
}

// Reads the fields in wire order, because each position depends on the lengths before it.
// Credentials stay at their default here, as the bytes say nothing about them. On success error is
// left untouched.
std::optional<TIPCMessage> BytesToIPCMessage(std::span<const uint8_t> bytes, std::string* error) {
  std::string err;
  auto fail = [&](std::string e) -> std::optional<TIPCMessage> {
    if (error != nullptr) *error = std::move(e);
    return std::nullopt;
  };
  Reader r(bytes);
  TIPCMessage m;
  std::span<const uint8_t> s;
  if (!r.Int(m.ID)) return fail("cut before the message number");
  if (!r.Block(s, "the sender", err)) return fail(err);
  if (s.size() % 2 != 0) return fail("odd length of the sender");
  m.Sender = TextOf(s);
  if (!r.Block(s, "the recipient", err)) return fail(err);
  if (s.size() % 2 != 0) return fail("odd length of the recipient");
  m.Recipient = TextOf(s);
  if (!r.Int(m.MessageType)) return fail("cut before the message type");
  if (!r.Block(s, "the data", err)) return fail(err);
  m.Data.assign(s.begin(), s.end());
  // A datagram carries exactly one message, so a remainder means that the lengths and the content
  // disagree.
  if (r.Left() != 0) return fail("bytes after the message");
  return m;
}

// Walks the whole message although the type comes before the data, so that a cut or overlong
// datagram is refused on arrival. Its checks must stay in step with BytesToIPCMessage: a looser
// rule here would queue messages that the decoder later drops.
std::optional<int32_t> PeekIPCMessageType(std::span<const uint8_t> bytes, std::string* error) {
  std::string err;
  auto fail = [&](std::string e) -> std::optional<int32_t> {
    if (error != nullptr) *error = std::move(e);
    return std::nullopt;
  };
  Reader r(bytes);
  int32_t id = 0, type = 0;
  std::span<const uint8_t> s;
  if (!r.Int(id)) return fail("cut before the message number");
  if (!r.Block(s, "the sender", err)) return fail(err);
  if (s.size() % 2 != 0) return fail("odd length of the sender");
  if (!r.Block(s, "the recipient", err)) return fail(err);
  if (s.size() % 2 != 0) return fail("odd length of the recipient");
  if (!r.Int(type)) return fail("cut before the message type");
  if (!r.Block(s, "the data", err)) return fail(err);
  if (r.Left() != 0) return fail("bytes after the message");
  return type;
}

// The macro turns each identifier into a case that returns its own spelling. A type added to the
// catalogue needs an entry here too, or its name comes back empty. The views point at string
// literals and stay valid.
std::string_view IPCMessageTypeName(int32_t type) {
  switch (type) {
    // clang-format off
#define N(x) \
  case x: return #x;
    N(ipcStartFileCheck) N(ipcStartDownload) N(ipcStartDownloadForeground) N(ipcStartInstall)
    N(ipcStartFileCheckAndDownload) N(ipcCancelAll) N(ipcCancelKeepFiles) N(ipcGetStatus)
    N(ipcGetFilesDone) N(ipcGetFilesTotal) N(ipcGetBytesDone) N(ipcGetBytesTotal) N(ipcGetState)
    N(ipcGetProgress) N(ipcGetUpdateJob) N(ipcSetPrograms) N(ipcSetIPAddress)
    N(ipcSetLicensePacked) N(ipcSetLicenseUnpacked) N(ipcSetForegroundDownload) N(ipcSetSettings)
    N(ipcSetProxySettings) N(ipcSetUpdateJob) N(ipcFileCheckDone) N(ipcDownloadDone)
    N(ipcInstallDone) N(ipcUpdateDownloadable) N(ipcNoUpdateDownloadable) N(ipcUpdateInstallable)
    N(ipcStatus) N(ipcFilesDone) N(ipcFilesTotal) N(ipcBytesDone) N(ipcBytesTotal)
    N(ipcLicenceChanged) N(ipcClientNeedsUpdate) N(ipcErrorBusy) N(ipcErrorFileCheck)
    N(ipcErrorDownload) N(ipcErrorInstall) N(ipcErrorNoInternetConnection)
    N(ipcErrorBITSUnavailable) N(ipcErrorBITSVersion) N(ipcErrorProxyAuthRequired) N(ipcErrorSetting)
    N(ipcErrorInstallIncomplete)
    N(ipcStateReply) N(ipcProgressReply) N(ipcUpdateJobReply)
#undef N
        // clang-format on
        default : return {};
  }
}

// ---- sender policy ----

TSenderPolicy TSenderPolicy::ForThisProcess() {
  TSenderPolicy p;
  // The effective ids count, as they are the rights the process acts with.
  p.ServiceUid = ::geteuid();
  p.ServiceGid = ::getegid();
  const std::u16string group = ReadUpdateOptionString(u"AdminGroup", u"");
  if (!group.empty()) {
    const std::string name = platform::Utf16ToUtf8(group);
    std::vector<char> buf(16384);
    {
      struct group g {};
      struct group* res = nullptr;
      // An unknown group gives 0 with a null result, and a failed lookup a nonzero code. Both
      // leave AdminGid at -1, so the admin group then admits nobody.
      if (::getgrnam_r(name.c_str(), &g, buf.data(), buf.size(), &res) == 0 && res != nullptr) {
        p.AdminGid = res->gr_gid;
      }
    }
  }
  return p;
}

namespace {

// Whether the sender belongs to the group: as its primary group or, by the
// group database, as a supplementary one.
bool SenderInGroup(const platform::PeerCredentials& s, gid_t group) {
  // -1 means that no group is set. Without this check a sender whose own gid is -1 would match it.
  if (group == static_cast<gid_t>(-1)) return false;
  if (s.gid == group) return true;
  if (s.uid == static_cast<uid_t>(-1)) return false;
  std::vector<char> buf(16384);
  struct passwd pw {};
  struct passwd* res = nullptr;
  if (::getpwuid_r(s.uid, &pw, buf.data(), buf.size(), &res) != 0 || res == nullptr) return false;
  // When the array is too small, getgrouplist returns -1 and puts the needed count in n. For a
  // user in 70 groups the first call fails with n = 70 and the second fits. The retries allow for
  // a group list that grows between calls.
  std::vector<gid_t> groups(64);
  for (int attempt = 0; attempt < 4; ++attempt) {
    int n = static_cast<int>(groups.size());
    if (::getgrouplist(res->pw_name, res->pw_gid, groups.data(), &n) >= 0) {
      groups.resize(static_cast<size_t>(n));
      return std::find(groups.begin(), groups.end(), group) != groups.end();
    }
    // Stops when the call failed without asking for more room, or asks for more than 65536
    // entries. Either way the sender counts as not in the group.
    if (n <= static_cast<int>(groups.size()) || n > 65536) return false;
    groups.resize(static_cast<size_t>(n));
  }
  return false;
}

}  // namespace

bool TSenderPolicy::Allows(int32_t type, const platform::PeerCredentials& s) const {
  const bool root = s.uid == 0;
  const bool service = s.uid == ServiceUid;
  if (root || service) return true;
  // The division strips the last five digits: ipcGetState, 100300005, gives 1003, a query. New
  // types must keep to this numbering, since the rules below see just the group.
  const int32_t kind = type / 100000;  // 1001 starts .. 1004 settings, 2001.. replies
  if (kind == 1003) return SenderInGroup(s, ServiceGid) || SenderInGroup(s, AdminGid);
  if (kind == 1001 || kind == 1002 || kind == 1004) return SenderInGroup(s, AdminGid);
  // Reply types and unknown groups end here: ipcStatus, 200100006, gives 2001 and is refused for
  // ordinary users.
  return false;
}

// ---- payloads ----

std::vector<uint8_t> PayloadOfInt(int32_t v) {
  std::vector<uint8_t> b;
  PutInt(b, v);
  return b;
}

// Adds neither a length nor a terminator, because the message's data length already bounds the
// text. "ab" becomes 61 00 62 00.
std::vector<uint8_t> PayloadOfText(std::u16string_view text) {
  std::vector<uint8_t> b;
  b.reserve(text.size() * 2);
  for (char16_t c : text) {
    b.push_back(static_cast<uint8_t>(c & 0xFF));
    b.push_back(static_cast<uint8_t>(c >> 8));
  }
  return b;
}

std::vector<uint8_t> PayloadOfJson(const JsonObject* obj) {
  if (obj == nullptr) return {};
  return PayloadOfText(platform::Utf8ToUtf16(JsonToText(*obj, false, false)));
}

// A result of 0 can mean a real zero or a payload that is too short; bytes after the fourth are
// ignored. The casts come before the shifts so that a top byte of 0x80 or more does not shift into
// the sign bit of an int.
int32_t PayloadToInt(std::span<const uint8_t> b) {
  if (b.size() < 4) return 0;
  return static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                              static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
}

// ---- nodes ----

namespace {

// The user the service runs as by the settings, or -1 when unknown.
uid_t ConfiguredServiceUid() {
  const std::string name = platform::Utf16ToUtf8(ReadUpdateOptionString(u"ServiceUser", u"velta-update"));
  if (name.empty()) return static_cast<uid_t>(-1);
  std::vector<char> buf(16384);
  struct passwd pw {};
  struct passwd* res = nullptr;
  if (::getpwnam_r(name.c_str(), &pw, buf.data(), buf.size(), &res) == 0 && res != nullptr) {
    return res->pw_uid;
  }
  // Callers test for -1 and add no owner then, so an unknown user widens nothing.
  return static_cast<uid_t>(-1);
}

// The summary line in TraceDrops spells out "5 s", so a change here needs a change there.
constexpr auto kDropWindow = std::chrono::seconds(5);
constexpr int kDropLinesPerWindow = 10;

}  // namespace

TIPCNode::TIPCNode(std::u16string name, bool is_service)
    : fName(std::move(name)), fIsService(is_service), fPolicy(TSenderPolicy::ForThisProcess()) {
  if (!is_service) {
    fAllowedOwners = {0, ::geteuid()};
    const uid_t service = ConfiguredServiceUid();
    if (service != static_cast<uid_t>(-1)) fAllowedOwners.push_back(service);
  } else {
    // Until a request names its user: root's and the service's own slots.
    fAllowedOwners = {0, ::geteuid()};
  }
  // The filter and limits are set before Start, because from then on the slot's thread may call
  // Accept. The policy that Accept reads is ready by then, having been set in the initializer
  // list.
  fServer = std::make_unique<TMailslotServerNonBlocking>(platform::Utf16ToUtf8(fName), kMaxIPCMessageSize);
  fServer->SetRaiseExceptions(false);
  fServer->SetUseDefaultSecurityAttributes(!is_service);
  fServer->SetSleepIntervall(500);
  fServer->SetQueueLimit(kMaxIPCQueueCount, kMaxIPCQueueBytes);
  fServer->SetFilter([this](const platform::Datagram& d) { return Accept(d); });
  // A failed start does not throw here: the node exists with its error recorded, so its owner has
  // to look at LastError or Ready.
  if (!fServer->Start()) {
    fLastErorr = fServer->LastError();
    fLastErrorMessage = fServer->LastErrorMessageFull();
  }
}

// The slot's thread uses the policy and the drop record: it ends first.
TIPCNode::~TIPCNode() { fServer.reset(); }

// Decides on the slot's thread whether a datagram enters the queue. Refusals are noted in memory,
// and the owner's thread writes them to the trace later.
bool TIPCNode::Accept(const platform::Datagram& d) {
  std::string err;
  const std::optional<int32_t> type = PeekIPCMessageType(d.data, &err);
  if (!type) {
    NoteDrop(kMalformed, 1, "\tDropped malformed message (" + std::to_string(d.data.size()) + " bytes): " + err);
    return false;
  }
  bool allowed = false;
  // A datagram without credentials stays refused, whatever its type.
  if (d.has_credentials) {
    std::lock_guard<std::mutex> g(fPolicyLock);
    // A client node looks at the sender alone, not the type. Its policy's ServiceUid starts as the
    // process's own user, so a service under another non-root account is accepted only after
    // SetSenderPolicy names it.
    allowed = fIsService ? fPolicy.Allows(*type, d.sender)
                         : (d.sender.uid == 0 || d.sender.uid == fPolicy.ServiceUid || d.sender.uid == ::geteuid());
  }
  if (!allowed) {
    NoteDrop(kRefused, 1,
             "Rejected message type " + std::to_string(*type) + " from uid " +
                 (d.has_credentials ? std::to_string(d.sender.uid) : std::string("unknown")));
  }
  return allowed;
}

// Called from both threads. The total is atomic, so Dropped can read it without the lock; the
// window, the lines and the counters need fDropLock.
void TIPCNode::NoteDrop(DropKind kind, uint64_t count, std::string detail) {
  if (count == 0) return;
  fDropped += count;
  std::lock_guard<std::mutex> g(fDropLock);
  const auto now = std::chrono::steady_clock::now();
  if (!fDropWindowOpen) {
    fDropWindowOpen = true;
    fDropWindowStart = now;
    fDropLinesInWindow = 0;
  }
  // Caps the detail lines per window: of 25 refused datagrams noted one by one, 10 get a line and
  // 15 are just counted. This also bounds fDropLines when nobody collects it.
  if (fDropLinesInWindow < kDropLinesPerWindow) {
    ++fDropLinesInWindow;
    fDropLines.push_back(std::move(detail));
    if (count > 1) fSuppressed[kind] += count - 1;
  } else {
    fSuppressed[kind] += count;
  }
}

void TIPCNode::TraceDrops() {
  const auto counts = fServer->TakeDropCounts();
  NoteDrop(kTooLarge, counts.too_large,
           "\tDropped " + std::to_string(counts.too_large) + " message(s) larger than " +
               std::to_string(kMaxIPCMessageSize) + " bytes");
  NoteDrop(kQueueFull, counts.queue_full,
           "\tDropped " + std::to_string(counts.queue_full) + " message(s): " + std::to_string(kMaxIPCQueueCount) +
               " messages or " + std::to_string(kMaxIPCQueueBytes) + " bytes are waiting already");
  // The lines are swapped out under the lock and written after it is released, so the slot's
  // thread does not wait for the trace.
  std::vector<std::string> lines;
  std::string summary;
  {
    std::lock_guard<std::mutex> g(fDropLock);
    lines.swap(fDropLines);
    // Nothing closes the window but this call, so it lasts at least five seconds and longer when
    // the owner calls late. Counters and window are reset together, and the next drop opens a new
    // one.
    if (fDropWindowOpen && std::chrono::steady_clock::now() - fDropWindowStart >= kDropWindow) {
      uint64_t total = 0;
      for (const uint64_t c : fSuppressed) total += c;
      if (total > 0) {
        summary = "\tDropped " + std::to_string(total) +
                  " more message(s) in 5 s (not allowed: " + std::to_string(fSuppressed[kRefused]) +
                  ", malformed: " + std::to_string(fSuppressed[kMalformed]) +
                  ", too large: " + std::to_string(fSuppressed[kTooLarge]) +
                  ", queue full: " + std::to_string(fSuppressed[kQueueFull]) +
                  ", not sent: " + std::to_string(fSuppressed[kNotSent]) + ")";
      }
      for (uint64_t& c : fSuppressed) c = 0;
      fDropWindowOpen = false;
    }
  }
  for (const std::string& l : lines) Trace(l);
  if (!summary.empty()) Trace(summary);
}

// Appends to list without clearing it. False means either a failed read or nothing usable, and the
// error fields are updated just for the former. Drops are traced before the result is tested, so
// they are reported after a failed read too.
bool TIPCNode::GetMessages(std::vector<TIPCMessage>& list) {
  std::vector<TMailslotMessage> raw;
  const bool got = fServer->GetMessages(raw);
  TraceDrops();
  if (!got) {
    fLastErorr = fServer->LastError();
    fLastErrorMessage = fServer->LastErrorMessageFull();
    return false;
  }
  bool any = false;
  for (const auto& d : raw) {
    std::string err;
    auto m = BytesToIPCMessage(d.data, &err);
    if (!m) {
      // Checked on arrival already; kept for safety.
      NoteDrop(kMalformed, 1, "\tDropped malformed message (" + std::to_string(d.data.size()) + " bytes): " + err);
      continue;
    }
    // The identity comes from the datagram's credentials; the Sender text is merely what the
    // sender wrote.
    m->Credentials = d.sender;
    list.push_back(std::move(*m));
    any = true;
  }
  TraceDrops();
  return any;
}

// One failure latches the default recipient as unavailable, and later calls return at once until
// SetDefaultRecipient clears it. The inner Send is virtual, so derived nodes add their lock and
// switch there.
bool TIPCNode::Send(int32_t type, std::span<const uint8_t> data) {
  if (fDefaultRecipientUnavailable) return false;
  const bool ok = Send(fDefaultRecipient, type, data);
  if (!ok) fDefaultRecipientUnavailable = true;
  return ok;
}

// The owners are part of the key because a connection was checked against that list and must not
// serve a message with another. fClients owns the result, which is valid until its entry is erased
// or the map cleared.
TMailslotClient* TIPCNode::ClientFor(const std::u16string& recipient, const std::vector<uid_t>& owners, bool& fresh) {
  fresh = false;
  const auto key = std::make_pair(recipient, owners);
  auto it = fClients.find(key);
  if (it != fClients.end()) return it->second.get();
  auto client = std::make_unique<TMailslotClient>(platform::Utf16ToUtf8(recipient));
  client->SetRaiseExceptions(fRaiseExceptionsOnSend);
  client->AllowedOwners = owners;
  // The service waits for no client: a full slot keeps the message here.
  client->Wait = !fIsService;
  // A failed connection is not kept, so the next message tries to open the slot again.
  if (!client->Connect()) {
    fLastErorr = client->LastError();
    fLastErrorMessage = client->LastErrorMessageFull();
    if (fLastErorr == EPERM) {
      Trace("\tNot sent: the slot " + platform::Utf16ToUtf8(recipient) +
            " belongs to neither root nor the service's user");
    }
    return nullptr;
  }
  // Keeps the map at eight entries or fewer: a ninth key clears it first. Pointers handed out
  // earlier end with that.
  if (fClients.size() >= 8) fClients.clear();
  fresh = true;
  return fClients.emplace(key, std::move(client)).first->second.get();
}

int TIPCNode::Deliver(TOutgoing& m) {
  // A connection to a recipient is kept for the next message; a recipient
  // that has gone (or restarted) is connected afresh.
  bool fresh = false;
  TMailslotClient* client = ClientFor(m.Recipient, m.Owners, fresh);
  // The slot could not be opened: no number is used.
  if (client == nullptr) return fLastErorr != 0 ? fLastErorr : EIO;
  // A kept connection may date from before the setting was changed, so it is applied again for
  // each message.
  client->SetRaiseExceptions(fRaiseExceptionsOnSend);
  // A message that met a full slot keeps its number in the queue, so a retry goes out under the
  // same one.
  if (m.ID == 0) m.ID = ++fCurrentID;
  TIPCMessage msg;
  msg.ID = m.ID;
  msg.Sender = fName;
  msg.Recipient = m.Recipient;
  msg.MessageType = m.Type;
  msg.Data = m.Data;
  const std::vector<uint8_t> bytes = IPCMessageToBytes(msg);
  bool ok = client->Send(bytes);
  int error = ok ? 0 : client->LastError();
  // These errors on a kept connection suggest that the receiver went away or restarted, so one
  // reconnect is worth trying. On a fresh connection it would just repeat the failure.
  if (!ok && !fresh && (error == ECONNREFUSED || error == ENOTCONN || error == ECONNRESET)) {
    fClients.erase(std::make_pair(m.Recipient, m.Owners));
    client = ClientFor(m.Recipient, m.Owners, fresh);
    if (client == nullptr) {
      // The slot could not be opened: the number stays unused.
      if (m.ID == fCurrentID) --fCurrentID;
      // Zero makes a later Deliver assign a number again. If this was the newest, say 7, the
      // counter went back to 6 and the next message gets 7.
      m.ID = 0;
      return fLastErorr != 0 ? fLastErorr : EIO;
    }
    ok = client->Send(bytes);
    error = ok ? 0 : client->LastError();
  }
  if (ok) return 0;
  // The error text is taken before the erase below, which destroys the client.
  fLastErorr = error;
  fLastErrorMessage = client->LastErrorMessageFull();
  // A full slot keeps its connection for the next try.
  if (error != EAGAIN && error != EWOULDBLOCK && error != ENOBUFS) {
    fClients.erase(std::make_pair(m.Recipient, m.Owners));
  }
  return error != 0 ? error : EIO;
}

namespace {
// Must name the same codes as the test in Deliver that keeps the connection; otherwise a waiting
// message would lose its connection on each try.
bool NoRoomNow(int error) { return error == EAGAIN || error == EWOULDBLOCK || error == ENOBUFS; }
}  // namespace

// fOutgoingBytes is the sum of the queued Data sizes, without names or overhead. Each change to
// the queue must adjust it, or the byte limit drifts.
void TIPCNode::KeepWaiting(TOutgoing m) {
  fOutgoingBytes += m.Data.size();
  fOutgoing.push_back(std::move(m));
  while (fOutgoing.size() > kMaxIPCOutgoingCount || fOutgoingBytes > kMaxIPCOutgoingBytes) {
    // The oldest answer to a query gives way first; without one, the oldest
    // message (the head, which may have been sent in part never: a datagram
    // goes whole or not at all).
    auto gone = std::find_if(fOutgoing.begin(), fOutgoing.end(), [](const TOutgoing& o) { return o.Answer; });
    // The message just added can be the one to go: with 256 others waiting and none an answer, a
    // new answer is found first and dropped.
    if (gone == fOutgoing.end()) gone = fOutgoing.begin();
    NoteDrop(kNotSent, 1,
             "\tNot sent: message type " + std::to_string(gone->Type) + " to " +
                 platform::Utf16ToUtf8(gone->Recipient) + ", whose slot has taken none of the last " +
                 std::to_string(fOutgoing.size() - 1) + " messages");
    fOutgoingBytes -= gone->Data.size();
    fOutgoing.erase(gone);
  }
}

// Stops at the first message without room, even if later ones go to other slots, because order is
// kept across recipients.
bool TIPCNode::FlushOutgoing() {
  while (!fOutgoing.empty()) {
    // A reference, not a copy, so that the number Deliver assigns stays with the queued message.
    TOutgoing& m = fOutgoing.front();
    const int error = Deliver(m);
    if (NoRoomNow(error)) return false;
    // Sent, or its slot is gone or not to be sent to: either way it waits
    // no longer.
    fOutgoingBytes -= m.Data.size();
    fOutgoing.pop_front();
  }
  return true;
}

bool TIPCNode::Send(const std::u16string& recipient, int32_t type, std::span<const uint8_t> data) {
  TOutgoing m;
  m.Recipient = recipient;
  // The owners are copied into the message, so a later SetAllowedOwners for another user's request
  // does not redirect a reply that still waits.
  m.Owners = fAllowedOwners;
  m.Type = type;
  m.Data.assign(data.begin(), data.end());
  // Types of group 2003 are replies by number, for example 200300001 / 100000 = 2003, and count as
  // answers even without SetAnswering.
  m.Answer = fAnswering || type / 100000 == 2003;
  if (fIsService && !fOutgoing.empty()) {
    // Nothing overtakes what waits.
    KeepWaiting(std::move(m));
    // This call is virtual: in a thread-safe node it takes fLock again while Send holds it, which
    // is why that mutex is recursive.
    FlushOutgoing();
    // True means that the node took the message over. It may still be waiting, or be given up when
    // the limits are passed.
    return true;
  }
  const int error = Deliver(m);
  if (error == 0) return true;
  // Just a service node queues; a client node reports the failure, so its fOutgoing stays empty.
  if (fIsService && NoRoomNow(error)) {
    KeepWaiting(std::move(m));
    return true;
  }
  return false;
}

void TIPCNode::SetAllowedOwners(std::vector<uid_t> owners) {
  for (const uid_t always : {uid_t{0}, ::geteuid()}) {
    if (std::find(owners.begin(), owners.end(), always) == owners.end()) owners.push_back(always);
  }
  // Sorting and removing duplicates gives equal sets one form: {1000, 0} and {0, 1000, 1000} both
  // become {0, 1000}. They then compare equal and an unchanged set keeps its connections.
  std::sort(owners.begin(), owners.end());
  owners.erase(std::unique(owners.begin(), owners.end()), owners.end());
  std::vector<uid_t> now = fAllowedOwners;
  std::sort(now.begin(), now.end());
  if (now == owners) return;
  fAllowedOwners = std::move(owners);
  fClients.clear();
}

bool TIPCNodeThreadSafe::GetMessages(std::vector<TIPCMessage>& list) {
  std::lock_guard<std::recursive_mutex> g(fLock);
  return TIPCNode::GetMessages(list);
}

// The qualified call runs the base version; an unqualified one would call this override again
// without end. Sends to the default recipient get the lock here as well, through the virtual call
// in the base.
bool TIPCNodeThreadSafe::Send(const std::u16string& recipient, int32_t type, std::span<const uint8_t> data) {
  std::lock_guard<std::recursive_mutex> g(fLock);
  return TIPCNode::Send(recipient, type, data);
}

bool TIPCNodeThreadSafe::FlushOutgoing() {
  std::lock_guard<std::recursive_mutex> g(fLock);
  return TIPCNode::FlushOutgoing();
}

TUpdateIPCNode::TUpdateIPCNode(std::u16string name, bool is_service)
    : TIPCNodeThreadSafe(std::move(name), is_service) {}

// The handler runs after the inner send has released fLock. It is called on each send while the
// latch is set, not just on the first failure, and may clear the latch with SetDefaultRecipient.
bool TUpdateIPCNode::Send(int32_t type, std::span<const uint8_t> data) {
  const bool ok = TIPCNode::Send(type, data);
  if (fDefaultRecipientUnavailable && OnSendError) OnSendError(*this);
  return ok;
}

bool TUpdateIPCNode::Send(const std::u16string& recipient, int32_t type, std::span<const uint8_t> data) {
  if (!fSendMessages) return false;
  return TIPCNodeThreadSafe::Send(recipient, type, data);
}

// The typed sends name the recipient explicitly and so bypass the latch: a failure neither sets it
// nor calls OnSendError, and a set latch does not stop them.
bool TUpdateIPCNode::SendType(int32_t type) { return Send(fDefaultRecipient, type); }
bool TUpdateIPCNode::SendByte(int32_t type, uint8_t v) {
  const uint8_t b[1] = {v};
  return Send(fDefaultRecipient, type, b);
}
// The temporary payload lives until the call returns, and Send copies it into the message, so the
// span does not outlast its bytes.
bool TUpdateIPCNode::SendInt(int32_t type, int32_t v) { return Send(fDefaultRecipient, type, PayloadOfInt(v)); }
bool TUpdateIPCNode::SendText(int32_t type, std::u16string_view text) {
  return Send(fDefaultRecipient, type, PayloadOfText(text));
}
bool TUpdateIPCNode::SendJson(int32_t type, const JsonObject* obj) {
  return Send(fDefaultRecipient, type, PayloadOfJson(obj));
}
bool TUpdateIPCNode::SendBytes(int32_t type, std::span<const uint8_t> bytes) {
  return Send(fDefaultRecipient, type, bytes);
}

// Tests by connecting, without sending a message. A slot owned by a user outside the list counts
// as not served, as does an exception on the way. The owners must be set before Connect, which
// checks them.
bool TUpdateIPCNode::CheckForServer(const std::u16string& server_name) {
  try {
    TMailslotClient c(platform::Utf16ToUtf8(server_name));
    c.AllowedOwners = {0, ::geteuid()};
    const uid_t service = ConfiguredServiceUid();
    if (service != static_cast<uid_t>(-1)) c.AllowedOwners.push_back(service);
    c.SetRaiseExceptions(false);
    return c.Connect();
  } catch (...) {
    return false;
  }
}

}  // namespace velta::update

// Message slots of the local machine: AF_UNIX datagram sockets in one run
// folder. A slot's name may hold backslashes ("Velta\UpdateService\Main");
// its socket file is the name with every backslash written as "~".
//
// Every datagram carries the sender's credentials (SO_PASSCRED): the kernel
// fills in the process id, user id and group id of the sending process, and
// the receiver hands them on with the bytes so that its owner can decide
// whom to listen to.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace velta::platform {

// The run folder of the slots: $VELTA_MAILSLOT_DIR, else
// "/run/velta/mailslot".
std::filesystem::path MessageSlotFolder();
// The socket file of a slot; no value when the name is empty, holds "/",
// "~" or a NUL, is "." or "..", or the path would not fit a socket address.
std::optional<std::filesystem::path> MessageSlotPath(std::string_view name);

struct PeerCredentials {
  pid_t pid = 0;
  uid_t uid = static_cast<uid_t>(-1);
  gid_t gid = static_cast<gid_t>(-1);
};

struct Datagram {
  std::vector<uint8_t> data;
  // False when the kernel attached no credentials (never on Linux with
  // SO_PASSCRED on); such datagrams must be treated as coming from nobody.
  bool has_credentials = false;
  PeerCredentials sender;
};

// Creates the run folder when it is missing (mode 0750 with the sticky bit,
// and the given owner when owner_uid is not -1). A folder of ours that an
// administrator made writable for others gets the sticky bit, so that no one
// can remove or replace a socket file that is not theirs. Returns 0 or an
// errno value.
int EnsureMessageSlotFolder(uid_t owner_uid = static_cast<uid_t>(-1), gid_t owner_gid = static_cast<gid_t>(-1));

// The receiving end of one slot. Bind fails with EADDRINUSE while a live
// server holds the name; a socket file left behind by a dead server (connect
// refused) is removed and replaced.
class DatagramServer {
 public:
  DatagramServer() = default;
  ~DatagramServer();
  DatagramServer(const DatagramServer&) = delete;
  DatagramServer& operator=(const DatagramServer&) = delete;

  // Returns 0 or an errno value. file_mode: permissions of the socket file.
  int Bind(const std::filesystem::path& socket_file, mode_t file_mode = 0660);
  bool IsBound() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  const std::filesystem::path& path() const { return path_; }
  // The largest datagram taken (1 MiB unless set); a larger one is read
  // without being copied and dropped.
  void SetMaxDatagramSize(size_t bytes) { max_size_ = bytes; }
  size_t MaxDatagramSize() const { return max_size_; }
  // Reads one waiting datagram without blocking. Returns 0 with a datagram,
  // EAGAIN when none waits, EMSGSIZE for a datagram above the maximum (it
  // is consumed; `out` then holds only its sender), or another errno value.
  int Receive(Datagram& out);
  // Waits up to timeout_ms for a datagram (or a wake-up of wake_fd).
  // True when the socket is readable.
  bool Wait(int timeout_ms, int wake_fd = -1);
  void Close();

 private:
  int fd_ = -1;
  std::filesystem::path path_;
  std::vector<uint8_t> buffer_;
  size_t max_size_ = size_t{1} << 20;
  dev_t dev_ = 0;
  ino_t ino_ = 0;
};

// A server whose own thread collects arriving datagrams: it reads back to
// back while datagrams wait and otherwise waits up to the poll interval
// (500 ms by default) before it looks again.
//
// What it keeps is bounded: datagrams above the maximum size are dropped
// unread, an optional filter (run on the collecting thread) refuses
// datagrams before they are kept, and a full queue (by count or by bytes)
// drops what arrives until it is taken. Every drop is counted.
class DatagramCollector {
 public:
  struct DropCounts {
    uint64_t too_large = 0;
    uint64_t refused = 0;
    uint64_t queue_full = 0;
    uint64_t Total() const { return too_large + refused + queue_full; }
  };
  // True keeps the datagram.
  using Filter = std::function<bool(const Datagram&)>;

  DatagramCollector() = default;
  ~DatagramCollector();
  DatagramCollector(const DatagramCollector&) = delete;
  DatagramCollector& operator=(const DatagramCollector&) = delete;

  // Set before Start.
  void SetMaxDatagramSize(size_t bytes) { server_.SetMaxDatagramSize(bytes); }
  void SetQueueLimit(size_t count, size_t bytes) {
    max_count_ = count;
    max_bytes_ = bytes;
  }
  void SetFilter(Filter f) { filter_ = std::move(f); }
  // Called on the collecting thread whenever datagrams were added (may be
  // set at any time; it must not call back into the collector).
  void SetOnArrival(std::function<void()> f) {
    std::lock_guard<std::mutex> g(lock_);
    on_arrival_ = std::move(f);
  }

  // Binds (see DatagramServer::Bind) and starts the thread, also when the
  // bind failed (the thread then only sleeps). Returns 0 or an errno value.
  int Start(const std::filesystem::path& socket_file, mode_t file_mode = 0660);
  // Appends every collected datagram in arrival order; the number taken.
  size_t Take(std::vector<Datagram>& out);
  // The drops since the last call (and resets them).
  DropCounts TakeDropCounts();
  void SetPollInterval(int ms) { poll_ms_.store(ms); }
  int PollInterval() const { return poll_ms_.load(); }
  bool IsBound() const { return server_.IsBound(); }
  void Stop();

 private:
  void Run();

  DatagramServer server_;
  std::thread thread_;
  std::mutex lock_;
  std::vector<Datagram> list_;
  size_t list_bytes_ = 0;
  size_t max_count_ = 4096;
  size_t max_bytes_ = size_t{16} << 20;
  Filter filter_;
  std::function<void()> on_arrival_;
  DropCounts drops_;
  std::atomic<int> poll_ms_{500};
  std::atomic<bool> stop_{false};
  int wake_[2] = {-1, -1};
};

// The sending end: connect to a slot, send whole datagrams.
class DatagramClient {
 public:
  DatagramClient() = default;
  ~DatagramClient();
  DatagramClient(const DatagramClient&) = delete;
  DatagramClient& operator=(const DatagramClient&) = delete;

  // Returns 0 or an errno value (ENOENT or ECONNREFUSED when nobody serves).
  // With owners given, the socket file must belong to one of them (EPERM
  // otherwise); the socket connected to is the very file that was checked.
  int Connect(const std::filesystem::path& socket_file, const std::vector<uid_t>& owners = {});
  bool IsConnected() const { return fd_ >= 0; }
  // Sends one datagram whole. Returns 0 or an errno value; a datagram that
  // cannot be sent whole is not sent (EMSGSIZE). With `wait` a receiver
  // whose queue is full is waited for up to 2 s; without it such a send
  // answers EAGAIN at once.
  int Send(std::span<const uint8_t> data, bool wait = true);
  void Close();

 private:
  int fd_ = -1;
};

}  // namespace velta::platform

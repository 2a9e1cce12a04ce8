/*
 * Local datagram messaging over AF_UNIX socket files: a slot name becomes a path, a server binds
 * it, and clients connect and send to it. A datagram goes from DatagramClient::Send to
 * DatagramServer::Receive, which adds the sender's credentials. DatagramCollector calls Receive on
 * its own thread, filters what comes and queues it until Take. The queue, its byte count and the
 * drop counts are shared between threads under lock_. Failed system calls come back as errno
 * values.
 */
#include "platform/message_socket.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace velta::platform {

namespace fs = std::filesystem;

namespace {

// addr and len are usable only on true. An empty path is refused because its leading NUL would
// mean an abstract name on Linux, not a file. One byte is kept for the closing NUL, which len
// counts too: 20 bytes of path give the offset of sun_path plus 21.
bool FillAddress(const fs::path& file, sockaddr_un& addr, socklen_t& len) {
  const std::string& p = file.native();
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  if (p.empty() || p.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, p.data(), p.size());
  len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + p.size() + 1);
  return true;
}

int NewSocket() {
  const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const int on = 1;
  if (::setsockopt(fd, SOL_SOCKET, SO_PASSCRED, &on, sizeof on) != 0) {
    const int e = errno;
    ::close(fd);
    errno = e;
    return -1;
  }
  return fd;
}

// Whether a server answers on the socket file: 0 live, ECONNREFUSED stale,
// another errno value otherwise.
int ProbeServer(const fs::path& file) {
  sockaddr_un addr;
  socklen_t len;
  if (!FillAddress(file, addr, len)) return ENAMETOOLONG;
  const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return errno;
  int rc = 0;
  // Connecting a datagram socket only sets its peer, so a live server receives nothing from the
  // probe.
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0) rc = errno;
  ::close(fd);
  return rc;
}

constexpr size_t kMaxDatagram = 1u << 20;

}  // namespace

fs::path MessageSlotFolder() {
  const char* dir = std::getenv("VELTA_MAILSLOT_DIR");
  if (dir != nullptr && *dir != '\0') return fs::path(dir);
  return fs::path("/run/velta/mailslot");
}

std::optional<fs::path> MessageSlotPath(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  std::string file;
  file.reserve(name.size());
  for (char c : name) {
    // A slash would lead out of the folder, and a literal ~ is refused because it stands for a
    // backslash: otherwise A\B and A~B would share one socket file.
    if (c == '/' || c == '~' || c == '\0') return std::nullopt;
    file.push_back(c == '\\' ? '~' : c);
  }
  fs::path p = MessageSlotFolder() / file;
  if (p.native().size() >= sizeof(sockaddr_un::sun_path)) return std::nullopt;
  return p;
}

int EnsureMessageSlotFolder(uid_t owner_uid, gid_t owner_gid) {
  const fs::path dir = MessageSlotFolder();
  std::error_code ec;
  if (fs::is_directory(dir, ec)) {
    // Writable for others: without the sticky bit anyone who may write there
    // could remove the service's socket and bind one of their own.
    struct stat st {};
    // 022 are the write bits of group and others; a folder of mode 0775 becomes 01775. A folder of
    // another owner is left as it is and still counts as success.
    if (::stat(dir.c_str(), &st) == 0 && (st.st_mode & 022) != 0 && (st.st_mode & S_ISVTX) == 0 &&
        st.st_uid == ::geteuid()) {
      if (::chmod(dir.c_str(), (st.st_mode & 07777) | S_ISVTX) != 0) return errno;
    }
    return 0;
  }
  if (!dir.parent_path().empty()) fs::create_directories(dir.parent_path(), ec);
  // EEXIST is accepted since another process may have made the folder after the check above. The
  // chmod that follows is needed because the umask can take bits from mkdir's mode.
  if (::mkdir(dir.c_str(), 0750) != 0 && errno != EEXIST) return errno;
  if (::chmod(dir.c_str(), 01750) != 0) return errno;
  if (owner_uid != static_cast<uid_t>(-1) || owner_gid != static_cast<gid_t>(-1)) {
    if (::chown(dir.c_str(), owner_uid, owner_gid) != 0) return errno;
  }
  return 0;
}

// ---- server ----

DatagramServer::~DatagramServer() { Close(); }

// Drops the old binding, clears away a stale file, binds, sets the mode and notes the file's
// identity. The members are set last, so a failure leaves the server unbound, its earlier binding
// gone as well.
int DatagramServer::Bind(const fs::path& socket_file, mode_t file_mode) {
  Close();
  sockaddr_un addr;
  socklen_t len;
  if (!FillAddress(socket_file, addr, len)) return ENAMETOOLONG;
  struct stat st {};
  if (::lstat(socket_file.c_str(), &st) == 0) {
    if (!S_ISSOCK(st.st_mode)) return EEXIST;
    const int probe = ProbeServer(socket_file);
    if (probe == 0) return EADDRINUSE;
    // Only a refused connection counts as proof that the server is gone. After another error, such
    // as EACCES, the file stays, since its server may be alive.
    if (probe != ECONNREFUSED) return probe;
    // Left behind by a server that is gone.
    if (::unlink(socket_file.c_str()) != 0 && errno != ENOENT) return errno;
  }
  const int fd = NewSocket();
  if (fd < 0) return errno;
  // The file gets its mode when it is made; widen nothing beyond file_mode.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0) {
    const int e = errno;
    ::close(fd);
    return e;
  }
  // The lstat records device and inode, by which Close later tells this file from one that another
  // server has put at the same path.
  if (::chmod(socket_file.c_str(), file_mode) != 0 || ::lstat(socket_file.c_str(), &st) != 0) {
    const int e = errno;
    ::close(fd);
    ::unlink(socket_file.c_str());
    return e;
  }
  fd_ = fd;
  path_ = socket_file;
  dev_ = st.st_dev;
  ino_ = st.st_ino;
  return 0;
}

void DatagramServer::Close() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
  // Remove the socket file only when it is still ours.
  struct stat st {};
  if (::lstat(path_.c_str(), &st) == 0 && st.st_dev == dev_ && st.st_ino == ino_) {
    ::unlink(path_.c_str());
  }
  path_.clear();
}

int DatagramServer::Receive(Datagram& out) {
  if (fd_ < 0) return EBADF;
  // One call per datagram into a buffer one byte larger than the largest
  // datagram taken; MSG_TRUNC makes the kernel answer the real length of a
  // larger one, which is then dropped without being copied.
  const size_t cap = std::min(max_size_, kMaxDatagram) + 1;
  if (buffer_.size() != cap) buffer_.assign(cap, 0);
  for (;;) {
    iovec iov{buffer_.data(), buffer_.size()};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred)) + CMSG_SPACE(16 * sizeof(int))];
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    const ssize_t n = ::recvmsg(fd_, &msg, MSG_DONTWAIT | MSG_CMSG_CLOEXEC | MSG_TRUNC);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // Cleared for each datagram so that the sender of an earlier one cannot pass for this one's.
    out = Datagram{};
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c != nullptr; c = CMSG_NXTHDR(&msg, c)) {
      if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_CREDENTIALS && c->cmsg_len >= CMSG_LEN(sizeof(ucred))) {
        ucred cr;
        std::memcpy(&cr, CMSG_DATA(c), sizeof cr);
        out.has_credentials = true;
        out.sender = PeerCredentials{cr.pid, cr.uid, cr.gid};
      } else if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS) {
        // Descriptors are never expected: close them.
        const size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (size_t i = 0; i < count; ++i) {
          int passed;
          std::memcpy(&passed, CMSG_DATA(c) + i * sizeof(int), sizeof(int));
          ::close(passed);
        }
      }
    }
    // Tested after the control messages, so that passed descriptors are closed and the sender is
    // known here too. With a maximum of 100 the buffer has 101 bytes, and a datagram of 300 gives
    // n = 300. The flag catches an overrun when max_size_ lies above kMaxDatagram.
    if (static_cast<size_t>(n) > max_size_ || (msg.msg_flags & MSG_TRUNC) != 0) return EMSGSIZE;
    out.data.assign(buffer_.data(), buffer_.data() + n);
    return 0;
  }
}

bool DatagramServer::Wait(int timeout_ms, int wake_fd) {
  pollfd p[2] = {{fd_, POLLIN, 0}, {wake_fd, POLLIN, 0}};
  const int n = ::poll(p, wake_fd >= 0 ? 2 : 1, timeout_ms);
  return n > 0 && (p[0].revents & POLLIN) != 0;
}

// ---- collector ----

DatagramCollector::~DatagramCollector() { Stop(); }

int DatagramCollector::Start(const fs::path& socket_file, mode_t file_mode) {
  Stop();
  const int rc = server_.Bind(socket_file, file_mode);
  // Without a pipe the thread still ends, but Stop may have to wait until the current poll times
  // out.
  if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) wake_[0] = wake_[1] = -1;
  stop_ = false;
  thread_ = std::thread([this] { Run(); });
  return rc;
}

// Each round receives and filters up to 256 datagrams without the lock, then queues them under it.
// The cap counts drops too, so even a steady stream leaves time for delivery and the stop flag.
void DatagramCollector::Run() {
  while (!stop_.load()) {
    bool got = false;
    if (server_.IsBound()) {
      std::vector<Datagram> batch;
      DropCounts drops;
      for (;;) {
        Datagram d;
        const int rc = server_.Receive(d);
        if (rc == EMSGSIZE) {
          ++drops.too_large;
          got = true;
          if (drops.Total() >= 256) break;
          continue;
        }
        if (rc != 0) break;  // EAGAIN or an error: wait and look again
        got = true;
        if (filter_ && !filter_(d)) {
          ++drops.refused;
        } else {
          batch.push_back(std::move(d));
        }
        if (batch.size() + drops.Total() >= 256) break;
      }
      if (got) {
        std::function<void()> arrived;
        std::unique_lock<std::mutex> g(lock_);
        const size_t before = list_.size();
        for (auto& d : batch) {
          // Tested for each datagram, so a small one can follow a dropped large one: with 10 bytes
          // left, 12 are dropped and the next 8 are kept.
          if (list_.size() >= max_count_ || list_bytes_ + d.data.size() > max_bytes_) {
            ++drops.queue_full;
            continue;
          }
          list_bytes_ += d.data.size();
          list_.push_back(std::move(d));
        }
        drops_.too_large += drops.too_large;
        drops_.refused += drops.refused;
        drops_.queue_full += drops.queue_full;
        // Copied under the lock and called after its release: SetOnArrival may swap the function
        // meanwhile, and a slow callback does not block Take.
        if (list_.size() > before) arrived = on_arrival_;
        g.unlock();
        if (arrived) arrived();
      }
    }
    if (got || stop_.load()) continue;
    if (server_.IsBound()) {
      server_.Wait(poll_ms_.load(), wake_[0]);
    } else {
      pollfd p{wake_[0], POLLIN, 0};
      ::poll(&p, wake_[0] >= 0 ? 1 : 0, poll_ms_.load());
    }
  }
}

size_t DatagramCollector::Take(std::vector<Datagram>& out) {
  std::lock_guard<std::mutex> g(lock_);
  const size_t n = list_.size();
  for (auto& d : list_) out.push_back(std::move(d));
  list_.clear();
  list_bytes_ = 0;
  return n;
}

DatagramCollector::DropCounts DatagramCollector::TakeDropCounts() {
  std::lock_guard<std::mutex> g(lock_);
  const DropCounts d = drops_;
  drops_ = DropCounts{};
  return d;
}

void DatagramCollector::Stop() {
  if (thread_.joinable()) {
    // The flag is set before the byte is written, so the woken thread finds it. The byte is never
    // read: the pipe stays readable, and a thread that reaches poll only later returns at once.
    stop_ = true;
    if (wake_[1] >= 0) {
      const char c = 1;
      [[maybe_unused]] ssize_t w = ::write(wake_[1], &c, 1);
    }
    thread_.join();
  }
  // Closed only after the join, since the thread polls the pipe and reads the socket until then.
  for (int& fd : wake_) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  server_.Close();
}

// ---- client ----

DatagramClient::~DatagramClient() { Close(); }

int DatagramClient::Connect(const fs::path& socket_file, const std::vector<uid_t>& owners) {
  Close();
  sockaddr_un addr;
  socklen_t len;
  if (!FillAddress(socket_file, addr, len)) return ENAMETOOLONG;
  // With owners to check, the socket file is opened without following a
  // link, checked, and connected to through its descriptor, so that the
  // checked file is the one reached even if the name is replaced meanwhile.
  int path_fd = -1;
  if (!owners.empty()) {
    // O_PATH with O_NOFOLLOW opens a final symbolic link itself, so the S_ISSOCK test below turns
    // it away with EPERM.
    path_fd = ::open(socket_file.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (path_fd < 0) return errno == ELOOP ? EPERM : errno;
    struct stat st {};
    if (::fstat(path_fd, &st) != 0 || !S_ISSOCK(st.st_mode) ||
        std::find(owners.begin(), owners.end(), st.st_uid) == owners.end()) {
      ::close(path_fd);
      return EPERM;
    }
    sockaddr_un via;
    socklen_t via_len;
    // The /proc name leads to the opened file itself, so path_fd has to stay open until connect is
    // done.
    if (FillAddress("/proc/self/fd/" + std::to_string(path_fd), via, via_len)) {
      addr = via;
      len = via_len;
    }
  }
  const int fd = NewSocket();
  if (fd < 0) {
    const int e = errno;
    if (path_fd >= 0) ::close(path_fd);
    return e;
  }
  // A receiver that does not read must not hold the sender for ever.
  timeval tv{2, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  const int rc = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 ? errno : 0;
  if (path_fd >= 0) ::close(path_fd);
  if (rc != 0) {
    ::close(fd);
    return rc;
  }
  fd_ = fd;
  return 0;
}

int DatagramClient::Send(std::span<const uint8_t> data, bool wait) {
  if (fd_ < 0) return ENOTCONN;
  for (;;) {
    // MSG_NOSIGNAL leaves an errno value in place of a SIGPIPE. With wait, the send timeout set in
    // Connect ends the blocking, and the answer is then EAGAIN as well.
    const ssize_t n = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL | (wait ? 0 : MSG_DONTWAIT));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    return static_cast<size_t>(n) == data.size() ? 0 : EMSGSIZE;
  }
}

void DatagramClient::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace velta::platform

#include "platform/message_socket.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace velta::platform {

namespace fs = std::filesystem;

namespace {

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
  if (fs::is_directory(dir, ec)) return 0;
  if (!dir.parent_path().empty()) fs::create_directories(dir.parent_path(), ec);
  if (::mkdir(dir.c_str(), 0750) != 0 && errno != EEXIST) return errno;
  if (::chmod(dir.c_str(), 0750) != 0) return errno;
  if (owner_uid != static_cast<uid_t>(-1) || owner_gid != static_cast<gid_t>(-1)) {
    if (::chown(dir.c_str(), owner_uid, owner_gid) != 0) return errno;
  }
  return 0;
}

// ---- server ----

DatagramServer::~DatagramServer() { Close(); }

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
  // One call per datagram: a buffer larger than any datagram the kernel
  // lets a sender write (the send buffer limits it to a few hundred KiB).
  if (buffer_.size() != kMaxDatagram) buffer_.resize(kMaxDatagram);
  for (;;) {
    iovec iov{buffer_.data(), buffer_.size()};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred)) + CMSG_SPACE(16 * sizeof(int))];
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    const ssize_t n = ::recvmsg(fd_, &msg, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    out = Datagram{};
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c != nullptr; c = CMSG_NXTHDR(&msg, c)) {
      if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_CREDENTIALS &&
          c->cmsg_len >= CMSG_LEN(sizeof(ucred))) {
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
    if ((msg.msg_flags & MSG_TRUNC) != 0) continue;  // larger than any message: dropped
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
  if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) wake_[0] = wake_[1] = -1;
  stop_ = false;
  thread_ = std::thread([this] { Run(); });
  return rc;
}

void DatagramCollector::Run() {
  while (!stop_.load()) {
    bool got = false;
    if (server_.IsBound()) {
      std::vector<Datagram> batch;
      for (;;) {
        Datagram d;
        const int rc = server_.Receive(d);
        if (rc == 0) {
          batch.push_back(std::move(d));
          if (batch.size() >= 256) break;
          continue;
        }
        break;  // EAGAIN or an error: wait and look again
      }
      if (!batch.empty()) {
        got = true;
        std::lock_guard<std::mutex> g(lock_);
        for (auto& d : batch) list_.push_back(std::move(d));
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
  return n;
}

void DatagramCollector::Stop() {
  if (thread_.joinable()) {
    stop_ = true;
    if (wake_[1] >= 0) {
      const char c = 1;
      [[maybe_unused]] ssize_t w = ::write(wake_[1], &c, 1);
    }
    thread_.join();
  }
  for (int& fd : wake_) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  server_.Close();
}

// ---- client ----

DatagramClient::~DatagramClient() { Close(); }

int DatagramClient::Connect(const fs::path& socket_file) {
  Close();
  sockaddr_un addr;
  socklen_t len;
  if (!FillAddress(socket_file, addr, len)) return ENAMETOOLONG;
  const int fd = NewSocket();
  if (fd < 0) return errno;
  // A receiver that does not read must not hold the sender for ever.
  timeval tv{2, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0) {
    const int e = errno;
    ::close(fd);
    return e;
  }
  fd_ = fd;
  return 0;
}

int DatagramClient::Send(std::span<const uint8_t> data) {
  if (fd_ < 0) return ENOTCONN;
  for (;;) {
    const ssize_t n = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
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

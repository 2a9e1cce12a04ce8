// Helpers for tests that run the stand-in service program: asking it for its
// version over its socket, and a folder whose entries cannot be changed (even
// by root) for the length of a test. A test waits for the stand-in as for any
// other process: platform/testing/work_watch.h.
#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace velta::testing {

// The answer of the stand-in listening on the socket file ("1.0.0.1\n"), or
// an empty text when nothing answers.
inline std::string AskStandinVersion(const std::filesystem::path& socket_file) {
  const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return {};
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, socket_file.c_str(), sizeof addr.sun_path - 1);
  std::string answer;
  if (::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
    timeval tv{2, 0};
    ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    char buf[64];
    ssize_t n;
    while ((n = ::read(s, buf, sizeof buf)) > 0) answer.append(buf, static_cast<size_t>(n));
  }
  ::close(s);
  return answer;
}

// Makes a folder's entries unchangeable: mode 0555 for an ordinary user, the
// immutable attribute for root (whom permission bits do not stop). ok() is
// false when neither works here; the destructor undoes it.
class ReadOnlyFolder {
 public:
  explicit ReadOnlyFolder(std::filesystem::path folder) : folder_(std::move(folder)) {
    if (::geteuid() != 0) {
      ok_ = ::chmod(folder_.c_str(), 0555) == 0;
      return;
    }
    ok_ = SetImmutable(true);
  }
  ~ReadOnlyFolder() {
    if (!ok_) return;
    if (::geteuid() != 0) {
      ::chmod(folder_.c_str(), 0755);
    } else {
      SetImmutable(false);
    }
  }
  ReadOnlyFolder(const ReadOnlyFolder&) = delete;
  ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;
  bool ok() const { return ok_; }

 private:
  bool SetImmutable(bool on) {
    const int fd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
      flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
      done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
  }
  std::filesystem::path folder_;
  bool ok_ = false;
};

}  // namespace velta::testing

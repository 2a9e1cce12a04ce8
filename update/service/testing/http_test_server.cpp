/*
 * Serves test resources over loopback TCP with one accepting thread and one worker thread per
 * connection. Start opens the listening socket and launches AcceptLoop, which hands accepted
 * sockets to Serve; Serve cuts the byte stream into requests and passes them to Answer, which
 * chooses a status, logs the request and sends the reply. The threads and the test share the
 * resources, request counts, log, proxy setting and open descriptors under lock_, while stop_ is
 * an atomic flag. Stop has to wake and join the accepting thread before it deals with the workers.
 */
#include "update/service/testing/http_test_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <stdexcept>

namespace velta::update::testing {

namespace {

// send may take fewer bytes than offered, so the loop moves on by what was accepted and repeats
// after an interrupted call. False means the peer is gone or the socket failed; Serve then closes
// the connection.
bool SendAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    // Without MSG_NOSIGNAL, writing to a connection the client has closed would raise SIGPIPE and
    // end the test process.
    const ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}
bool SendAll(int fd, const std::string& s) { return SendAll(fd, s.data(), s.size()); }

// Packs three bytes into 24 bits and writes them as four 6-bit indexes into the table: "a:b" is
// 0x613A62, giving 24, 19, 41, 34 and so "YTpi".
std::string Base64(const std::string& in) {
  static const char* t = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t i = 0;
  for (; i + 2 < in.size(); i += 3) {
    // The uint8_t casts keep a byte of 0x80 or more from being sign-extended over its neighbours.
    const uint32_t v = (uint8_t(in[i]) << 16) | (uint8_t(in[i + 1]) << 8) | uint8_t(in[i + 2]);
    out += t[v >> 18];
    out += t[(v >> 12) & 63];
    out += t[(v >> 6) & 63];
    out += t[v & 63];
  }
  // One byte left over fills two characters and two left over fill three; "=" pads the group to
  // four, so "a" becomes "YQ==".
  if (i + 1 == in.size()) {
    const uint32_t v = uint8_t(in[i]) << 16;
    out += t[v >> 18];
    out += t[(v >> 12) & 63];
    out += "==";
  } else if (i + 2 == in.size()) {
    const uint32_t v = (uint8_t(in[i]) << 16) | (uint8_t(in[i + 1]) << 8);
    out += t[v >> 18];
    out += t[(v >> 12) & 63];
    out += t[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

const char* Reason(int s) {
  switch (s) {
    case 200: return "OK";
    case 206: return "Partial Content";
    case 302: return "Found";
    case 404: return "Not Found";
    case 407: return "Proxy Authentication Required";
    case 416: return "Range Not Satisfiable";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
  }
}

}  // namespace

HttpTestServer::~HttpTestServer() { Stop(); }

// Binds with port 0 so that the kernel picks a port, then reads it back. The socket is closed
// before returning, so the port is not reserved and another process may take it.
uint16_t HttpTestServer::FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

void HttpTestServer::Start(uint16_t port) {
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Lets a test start a server again on a port whose earlier connections are still in TIME_WAIT.
  const int on = 1;
  ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listen_fd_, 64) != 0) {
    ::close(listen_fd_);
    // Back to -1, so that Stop and the destructor treat the server as not started.
    listen_fd_ = -1;
    throw std::runtime_error("test server: cannot listen");
  }
  socklen_t len = sizeof a;
  ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&a), &len);
  port_ = ntohs(a.sin_port);
  // Cleared before the thread starts, because AcceptLoop tests it first and would end at once
  // after an earlier Stop.
  stop_ = false;
  accept_thread_ = std::thread([this] { AcceptLoop(); });
}

// The order matters: the shutdown wakes accept4, and once the accepting thread is joined no worker
// or descriptor can be added. Shutting the client sockets then wakes workers blocked in recv or
// send. A second call returns at the first line.
void HttpTestServer::Stop() {
  if (listen_fd_ < 0) return;
  stop_ = true;
  ::shutdown(listen_fd_, SHUT_RDWR);
  if (accept_thread_.joinable()) accept_thread_.join();
  ::close(listen_fd_);
  listen_fd_ = -1;
  {
    // The lock is released before the joins, since a worker needs it to remove its descriptor and
    // would otherwise deadlock with Stop.
    std::lock_guard<std::mutex> g(lock_);
    for (int fd : open_fds_) ::shutdown(fd, SHUT_RDWR);
  }
  for (auto& t : workers_) t.join();
  workers_.clear();
}

std::string HttpTestServer::Url(const std::string& path) const { return "http://" + HostAndPath(path); }
std::string HttpTestServer::HostAndPath(const std::string& path) const {
  return "127.0.0.1:" + std::to_string(port_) + path;
}

// Adding a path again replaces its resource and restarts its request count, so fail_first applies
// afresh.
void HttpTestServer::Add(const std::string& path, Resource r) {
  std::lock_guard<std::mutex> g(lock_);
  resources_[path] = std::move(r);
  served_[path] = 0;
}

void HttpTestServer::RequireProxyAuth(const std::string& user, const std::string& password) {
  std::lock_guard<std::mutex> g(lock_);
  proxy_auth_ = "Basic " + Base64(user + ":" + password);
}

std::vector<HttpTestServer::Request> HttpTestServer::Log() const {
  std::lock_guard<std::mutex> g(lock_);
  return log_;
}
void HttpTestServer::ClearLog() {
  std::lock_guard<std::mutex> g(lock_);
  log_.clear();
}

void HttpTestServer::AcceptLoop() {
  while (!stop_) {
    const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (stop_) break;
      continue;
    }
    // Sends small pieces such as chunk-size lines at once instead of letting Nagle's algorithm
    // hold them back.
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    std::lock_guard<std::mutex> g(lock_);
    open_fds_.push_back(fd);
    workers_.emplace_back([this, fd] { Serve(fd); });
  }
}

// Handles one connection for as long as it is kept alive. Bytes read past the end of a head stay
// in buf as the start of the next request.
void HttpTestServer::Serve(int fd) {
  std::string buf;
  char chunk[8192];
  for (;;) {
    size_t end;
    while ((end = buf.find("\r\n\r\n")) == std::string::npos) {
      const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
      // A result of 0 means the client closed or Stop shut the socket down. The size check bounds
      // a head whose blank line does not come.
      if (n <= 0 || buf.size() > 65536) goto done;
      buf.append(chunk, static_cast<size_t>(n));
    }
    {
      Request req;
      const std::string head = buf.substr(0, end);
      buf.erase(0, end + 4);
      size_t line_end = head.find("\r\n");
      const std::string first = head.substr(0, line_end);
      const size_t sp1 = first.find(' ');
      const size_t sp2 = first.find(' ', sp1 + 1);
      if (sp1 == std::string::npos || sp2 == std::string::npos) break;
      req.method = first.substr(0, sp1);
      // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so the target is the two characters from
      // 4.
      req.target = first.substr(sp1 + 1, sp2 - sp1 - 1);
      req.path = req.target;
      if (req.path.rfind("http://", 0) == 0) {
        const size_t slash = req.path.find('/', 7);
        req.path = slash == std::string::npos ? "/" : req.path.substr(slash);
      }
      // Resources are looked up by the decoded path.
      std::string decoded;
      // "%20" becomes a space; a "%" without two hex digits after it is copied as it stands. A
      // query string is not cut off and so belongs to the lookup key.
      for (size_t i = 0; i < req.path.size(); ++i) {
        if (req.path[i] == '%' && i + 2 < req.path.size() &&
            std::isxdigit(static_cast<unsigned char>(req.path[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(req.path[i + 2]))) {
          decoded += static_cast<char>(std::stoi(req.path.substr(i + 1, 2), nullptr, 16));
          i += 2;
        } else {
          decoded += req.path[i];
        }
      }
      req.path = decoded;
      size_t pos = line_end == std::string::npos ? head.size() : line_end + 2;
      while (pos < head.size()) {
        size_t e = head.find("\r\n", pos);
        if (e == std::string::npos) e = head.size();
        const std::string line = head.substr(pos, e - pos);
        const size_t colon = line.find(':');
        if (colon != std::string::npos) {
          std::string name = line.substr(0, colon);
          // Lower-case names let Answer find "range" however the client wrote it. A repeated
          // header keeps its last value.
          std::transform(name.begin(), name.end(), name.begin(), ::tolower);
          size_t v = colon + 1;
          while (v < line.size() && line[v] == ' ') ++v;
          req.headers[name] = line.substr(v);
        }
        pos = e + 2;
      }
      if (!Answer(fd, req)) break;
    }
  }
done : {
  std::lock_guard<std::mutex> g(lock_);
  // Removed before the close, so Stop cannot shut down a descriptor number that the kernel has
  // since given to something else.
  open_fds_.erase(std::remove(open_fds_.begin(), open_fds_.end(), fd), open_fds_.end());
}
  ::close(fd);
}

// Returns false when the connection must be closed. The resource is copied under the lock, so a
// slow or stalled send does not hold up other workers.
bool HttpTestServer::Answer(int fd, Request& req) {
  Resource r;
  bool found = false;
  int nth = 0;
  std::string proxy_auth;
  {
    std::lock_guard<std::mutex> g(lock_);
    proxy_auth = proxy_auth_;
    auto it = resources_.find(req.path);
    if (it != resources_.end()) {
      r = it->second;
      found = true;
      // Counted before the proxy check, so a request answered with 407 also uses up one of the
      // fail_first failures.
      nth = ++served_[req.path];
    }
  }
  int status = 200;
  // The first match wins: proxy authentication, unknown path, early failures, then the fixed
  // status. With fail_first 2, requests 1 and 2 fail and the third goes on.
  if (!proxy_auth.empty() && req.headers["proxy-authorization"] != proxy_auth) {
    status = 407;
  } else if (!found) {
    status = 404;
  } else if (nth <= r.fail_first) {
    status = r.fail_status;
  } else if (r.status != 200) {
    status = r.status;
  }
  const uint64_t size = r.generated_size != 0 ? r.generated_size : r.body.size();
  // Both ends are inclusive; the test for 0 keeps size - 1 from wrapping.
  uint64_t from = 0, to = size == 0 ? 0 : size - 1;
  const auto range = req.headers.find("range");
  // For 100 bytes, "bytes=10-19" sends 10 bytes, "bytes=90-" ends at 99, an end past the file is
  // cut to 99, and a start of 100 gives 416.
  if (status == 200 && range != req.headers.end() && !r.chunked && range->second.rfind("bytes=", 0) == 0) {
    const std::string wanted = range->second.substr(6);
    const size_t dash = wanted.find('-');
    from = std::stoull(wanted.substr(0, dash));
    if (dash + 1 < wanted.size()) to = std::min<uint64_t>(to, std::stoull(wanted.substr(dash + 1)));
    status = from >= size ? 416 : 206;
  }
  req.status = status;
  {
    std::lock_guard<std::mutex> g(lock_);
    // Logged before anything is sent, so a client that has its reply finds the request in Log().
    log_.push_back(req);
  }
  std::string h = "HTTP/1.1 " + std::to_string(status) + " " + Reason(status) + "\r\n";
  if (status != 200 && status != 206) {
    std::string body = std::string(Reason(status)) + "\n";
    if (status == 407) h += "Proxy-Authenticate: Basic realm=\"test\"\r\n";
    if (status / 100 == 3) h += "Location: " + r.location + "\r\n";
    if (status == 416) h += "Content-Range: bytes */" + std::to_string(size) + "\r\n";
    h += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    if (req.method != "HEAD") h += body;
    return SendAll(fd, h);
  }
  const uint64_t length = size == 0 ? 0 : to - from + 1;
  if (r.chunked) {
    h += "Transfer-Encoding: chunked\r\n\r\n";
  } else {
    h += "Content-Length: " + std::to_string(length) + "\r\n";
    if (status == 206) {
      h += "Content-Range: bytes " + std::to_string(from) + "-" + std::to_string(to) + "/" + std::to_string(size) +
           "\r\n";
    }
    h += "Accept-Ranges: bytes\r\n\r\n";
  }
  if (!SendAll(fd, h)) return false;
  if (req.method == "HEAD") return true;
  std::vector<char> block(1 << 16);
  uint64_t sent = 0;
  while (sent < length) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(block.size(), length - sent));
    size_t take = n;
    // The stall happens at an absolute position of the file.
    const bool stalls = r.stall_after != 0 && from + sent < r.stall_after;
    // Cuts the block to end exactly at the stall: with stall_after 100000 and a start at 0, blocks
    // of 65536 and 34464 bytes go out first.
    if (stalls) take = static_cast<size_t>(std::min<uint64_t>(n, r.stall_after - from - sent));
    const uint64_t at = from + sent;
    if (r.generated_size != 0) {
      for (size_t i = 0; i < take; ++i) block[i] = static_cast<char>(GeneratedByte(at + i));
    } else {
      std::memcpy(block.data(), r.body.data() + at, take);
    }
    if (r.chunked) {
      char len[32];
      // A chunk is its size in hex, a line break, the data and a line break, so 65536 bytes start
      // with "10000". take is at least 1 here, which matters because a chunk of size 0 ends the
      // body.
      std::snprintf(len, sizeof len, "%zx\r\n", take);
      if (!SendAll(fd, len, std::strlen(len))) return false;
    }
    if (!SendAll(fd, block.data(), take)) return false;
    if (r.chunked && !SendAll(fd, "\r\n", 2)) return false;
    sent += take;
    if (stalls && from + sent == r.stall_after) {
      // Waits in steps of at most 10 ms and checks stop_, so Stop need not sit out a long stall.
      for (int waited = 0; waited < r.stall_ms && !stop_; waited += 10) {
        // Ends early when the client has gone.
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 10) > 0) {
          char c;
          if (::recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT) <= 0) break;
        }
      }
      return false;  // the connection is dropped after the stall
    }
  }
  if (r.chunked && !SendAll(fd, "0\r\n\r\n", 5)) return false;
  return true;
}

}  // namespace velta::update::testing

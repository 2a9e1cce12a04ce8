// A small HTTP/1.1 server on 127.0.0.1 for the tests and benchmarks of the
// update service's transfers. It serves files from memory (or generated
// bytes of any size), answers HEAD and GET, ranges with 206, chunked bodies,
// redirects, given error statuses, a proxy that asks for Basic
// authentication (407), stalls, and failures of the first N requests; every
// request is logged for the tests to read.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velta::update::testing {

class HttpTestServer {
 public:
  struct Resource {
    std::string body;
    // When not 0 the body is generated: byte i is GeneratedByte(i).
    uint64_t generated_size = 0;
    int status = 200;      // another status answers with that status and no file
    std::string location;  // for 3xx
    bool chunked = false;
    // Failed with 500 (or fail_status) for the first fail_first requests.
    int fail_first = 0;
    int fail_status = 500;
    // At byte stall_after of the file the answer stops for stall_ms (then
    // the connection is closed); 0 = never. A range starting at or after
    // that byte does not stall.
    uint64_t stall_after = 0;
    int stall_ms = 0;
  };
  struct Request {
    std::string method;
    std::string target;                          // as sent (absolute form when asked as a proxy)
    std::string path;                            // without scheme and host
    std::map<std::string, std::string> headers;  // names in lower case
    int status = 0;
  };

  static uint8_t GeneratedByte(uint64_t i) { return static_cast<uint8_t>((i * 131u + (i >> 12) * 7u + 17u) & 0xFFu); }

  HttpTestServer() = default;
  ~HttpTestServer();
  HttpTestServer(const HttpTestServer&) = delete;
  HttpTestServer& operator=(const HttpTestServer&) = delete;

  // Listens on 127.0.0.1 (port 0: an ephemeral one). Throws when it cannot.
  void Start(uint16_t port = 0);
  void Stop();
  uint16_t port() const { return port_; }
  // "http://127.0.0.1:<port>" followed by the path.
  std::string Url(const std::string& path) const;
  // "127.0.0.1:<port>" followed by the path.
  std::string HostAndPath(const std::string& path) const;

  void Add(const std::string& path, Resource r);
  void AddFile(const std::string& path, std::string body) {
    Resource r;
    r.body = std::move(body);
    Add(path, std::move(r));
  }
  // As a proxy: requests without a matching "Proxy-Authorization: Basic"
  // are answered with 407.
  void RequireProxyAuth(const std::string& user, const std::string& password);

  std::vector<Request> Log() const;
  void ClearLog();
  // A port on which nothing listens at the moment of the call.
  static uint16_t FreePort();

 private:
  void AcceptLoop();
  void Serve(int fd);
  bool Answer(int fd, Request& req);

  int listen_fd_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread accept_thread_;
  mutable std::mutex lock_;
  std::map<std::string, Resource> resources_;
  std::map<std::string, int> served_;
  std::vector<Request> log_;
  std::vector<std::thread> workers_;
  std::vector<int> open_fds_;
  std::string proxy_auth_;
};

}  // namespace velta::update::testing

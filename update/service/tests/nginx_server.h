// nginx for the tests: started by the test on a free loopback port with a
// configuration of its own (prefix, pid file, error and access logs in a
// temporary folder, in the foreground, one process without a master, so it
// runs as whoever runs the test) and stopped again at the end.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/child_process.h"
#include "platform/testing/temp_dir.h"
#include "update/service/testing/http_test_server.h"

namespace velta::update::testing {

class NginxServer {
 public:
  // One line of the access log.
  struct Request {
    std::string method;
    std::string uri;
    int status = 0;
    long long bytes = 0;
    std::string range;  // the Range header as sent, "-" when none
  };

  // Serves docroot. extra: more directives inside the server block.
  explicit NginxServer(std::filesystem::path docroot, std::string extra = {})
      : docroot_(std::move(docroot)), extra_(std::move(extra)) {}
  ~NginxServer() { Stop(); }
  NginxServer(const NginxServer&) = delete;
  NginxServer& operator=(const NginxServer&) = delete;

  // The nginx program, or empty when it is not installed.
  static std::filesystem::path Program() {
    for (const char* p : {"/usr/sbin/nginx", "/usr/bin/nginx", "/usr/local/sbin/nginx"}) {
      if (::access(p, X_OK) == 0) return p;
    }
    return {};
  }

  // Starts nginx and waits until it accepts connections; throws when it
  // cannot be started.
  void Start() {
    const std::filesystem::path program = Program();
    if (program.empty()) {
      throw std::runtime_error("nginx is not installed (scripts/deps.sh installs nginx-light)");
    }
    std::string last_error;
    // A free port can be taken by someone else before nginx binds it: try a
    // few.
    for (int attempt = 0; attempt < 5; ++attempt) {
      port_ = HttpTestServer::FreePort();
      WriteConfig();
      const std::string conf = (prefix_ / "nginx.conf").string();
      const std::string prefix = prefix_.path().string() + "/";
      const std::string error_log = (prefix_ / "error.log").string();
      process_ = velta::testing::Child({program.string(), "-p", prefix, "-c", conf, "-e", error_log});
      if (!process_.Started()) throw std::runtime_error("nginx could not be started: " + process_.Describe());
      // Waits for as long as nginx gets on with its start.
      if (process_.WaitUntil([&] { return Accepts(); })) return;
      last_error = process_.Describe() + "\n" + ReadFile(prefix_ / "error.log");
      Stop();
    }
    throw std::runtime_error("nginx did not start: " + last_error);
  }

  void Stop() { process_.Stop(); }

  uint16_t port() const { return port_; }
  // "127.0.0.1:<port>" followed by the path.
  std::string HostAndPath(const std::string& path) const { return "127.0.0.1:" + std::to_string(port_) + path; }

  // The requests of the access log, in the order served.
  std::vector<Request> Log() const {
    std::vector<Request> out;
    std::istringstream in(ReadFile(prefix_ / "access.log"));
    std::string line;
    while (std::getline(in, line)) {
      // method uri status bytes "range"
      std::istringstream l(line);
      Request r;
      l >> r.method >> r.uri >> r.status >> r.bytes;
      std::string rest;
      std::getline(l, rest);
      const size_t a = rest.find('"'), b = rest.rfind('"');
      r.range = a != std::string::npos && b > a ? rest.substr(a + 1, b - a - 1) : std::string();
      out.push_back(r);
    }
    return out;
  }
  std::string ErrorLog() const { return ReadFile(prefix_ / "error.log"); }

 private:
  static std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }

  bool Accepts() const {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port_);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(s);
    return ok;
  }

  void WriteConfig() {
    const std::string p = prefix_.path().string();
    std::ofstream c(prefix_ / "nginx.conf");
    c << "daemon off;\n"
         "master_process off;\n"
         "pid "
      << p << "/nginx.pid;\n"
      << "error_log " << p << "/error.log info;\n"
      << "events { worker_connections 64; }\n"
         "http {\n"
         "  log_format velta '$request_method $uri $status $body_bytes_sent \"$http_range\"';\n"
         "  access_log "
      << p << "/access.log velta;\n"
      << "  client_body_temp_path " << p << "/body;\n"
      << "  proxy_temp_path " << p << "/proxy;\n"
      << "  fastcgi_temp_path " << p << "/fastcgi;\n"
      << "  uwsgi_temp_path " << p << "/uwsgi;\n"
      << "  scgi_temp_path " << p << "/scgi;\n"
      << "  default_type application/octet-stream;\n"
         "  sendfile on;\n"
         "  keepalive_timeout 5;\n"
         "  server {\n"
         "    listen 127.0.0.1:"
      << port_ << ";\n"
      << "    root " << docroot_.string() << ";\n"
      << "    location / { }\n"
      << extra_ << "\n"
      << "  }\n"
         "}\n";
  }

  velta::testing::TempDir prefix_;
  std::filesystem::path docroot_;
  std::string extra_;
  uint16_t port_ = 0;
  velta::testing::Child process_;
};

}  // namespace velta::update::testing

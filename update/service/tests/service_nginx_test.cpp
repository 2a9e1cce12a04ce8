// The real Veltasvc against nginx: each test starts nginx on a free loopback
// port with a configuration of its own, serving the update site's files from
// disk, and stops it at its end.
#include <gtest/gtest.h>
#include <unistd.h>

#include "update/service/tests/nginx_server.h"
#include "update/service/tests/service_e2e.h"
#include "update/service/tests/service_scenarios.h"

namespace velta::update {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace testing::e2e;
using testing::NginxServer;
using testing::ReadText;
using testing::UpdateSite;
namespace scenarios = testing::scenarios;

// An installation and an update site that nginx serves.
struct NginxSite {
  explicit NginxSite(std::string extra = {}) : site(inst.env.dir() / "site"), nginx(site.Www(), std::move(extra)) {
    nginx.Start();
    site.UseAddress(nginx.HostAndPath("/update"));
  }
  scenarios::RequestLog Log() const {
    return [this] {
      std::vector<scenarios::SeenRequest> out;
      for (const auto& r : nginx.Log()) {
        out.push_back({r.method, r.uri, r.range == "-" ? std::string() : r.range});
      }
      return out;
    };
  }
  Installation inst;
  UpdateSite site;
  NginxServer nginx;
};

TEST(ServiceWithNginx, UpdateOf203Files) {
  NginxSite s;
  scenarios::UpdateOf203Files(s.inst, s.site);
  EXPECT_GE(s.Log()().size(), 203u);
}

TEST(ServiceWithNginx, AStoppedDownloadResumesWithARangeRequest) {
  // nginx hands out the large file slowly, so that the service is stopped
  // in the middle of it.
  NginxSite s("    location = /update/Velta/big.bin.zlf { limit_rate 300k; }");
  std::string big(1500000, '\0');
  uint64_t x = 88172645463325252ull;
  for (char& ch : big) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    ch = static_cast<char>(x);
  }
  s.site.AddFile("small.txt", "small");
  s.site.AddFile("big.bin", big);
  s.site.Publish();
  const fs::path part = s.inst.Download() / "Velta" / "big.bin.zlf.part";
  {
    Service svc(s.inst);
    Client c;
    c.Configure(s.site);
    c.Send(ipcStartFileCheck);
    ASSERT_TRUE(Client::Has(c.UntilProgressing(ipcUpdateDownloadable), ipcUpdateDownloadable));
    ASSERT_TRUE(WaitWhileServiceWorks([&] {
      std::error_code ec;
      const auto size = fs::file_size(part, ec);
      return !ec && size >= 300000;
    }));
    EXPECT_EQ(svc.Stop(), 0);
  }
  const auto before = fs::file_size(part);
  ASSERT_LT(before, big.size());
  Client c;
  Service again(s.inst);
  ASSERT_TRUE(Client::Has(c.UntilProgressing(ipcUpdateInstallable), ipcUpdateInstallable));
  c.Send(ipcStartInstall);
  ASSERT_TRUE(Client::Has(c.UntilProgressing(ipcInstallDone), ipcInstallDone));
  EXPECT_EQ(ReadText(s.inst.install / "big.bin"), big);
  // The access log shows the range the resumed transfer asked for.
  bool ranged = false;
  for (const auto& r : s.nginx.Log()) {
    if (r.uri == "/update/Velta/big.bin.zlf" && r.method == "GET" && r.status == 206 &&
        r.range.rfind("bytes=", 0) == 0 && r.range != "bytes=0-") {
      ranged = true;
    }
  }
  EXPECT_TRUE(ranged) << s.nginx.ErrorLog();
}

TEST(ServiceWithNginx, WithAKeyAnUnsignedUpdateChangesNothing) {
  for (const bool signed_right : {false, true}) {
    SCOPED_TRACE(signed_right ? "signed by the key" : "signed by another key");
    NginxSite s;
    scenarios::UnsignedUpdateChangesNothing(s.inst, s.site, signed_right);
  }
}

TEST(ServiceWithNginx, AFailedDownloadLeavesNothingToInstall) {
  NginxSite s;
  scenarios::FailedDownloadInstallsNothing(s.inst, s.site, s.Log());
}

TEST(ServiceWithNginx, AFullFileSystemRollsTheInstallBack) {
  NginxSite s;
  scenarios::FullFileSystemRollsBack(s.inst, s.site);
}

TEST(ServiceWithNginx, AnOversizedAnswerStopsTheDownload) {
  NginxSite s;
  scenarios::OversizedBodyStopsTheDownload(s.inst, s.site, [&](const std::string& path, uint64_t size) {
    // A sparse file: large on the wire, nothing on the disk.
    const fs::path file = s.site.Www() / path.substr(1);
    std::error_code ec;
    fs::remove(file, ec);
    std::ofstream(file, std::ios::binary).close();
    fs::resize_file(file, size);
  });
}

}  // namespace
}  // namespace velta::update

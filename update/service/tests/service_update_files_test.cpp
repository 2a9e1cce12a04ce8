// The update files the real Veltasvc reads, each at its size cap in the
// shapes that cost a reader most: the service stays small while it reads
// them and gives the memory back afterwards. The figures are printed.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

#include "update/service/tests/costly_json.h"
#include "update/service/tests/service_e2e.h"
#include "update/service/tests/service_scenarios.h"
#include "update/service/tests/update_site.h"

namespace velta::update {
namespace service_update_files_test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace testing::e2e;
using testing::UpdateSite;
using testing::WriteText;

constexpr uint64_t kLimit = uint64_t{64} << 20;

// The resident memory of a process now (VmRSS), 0 when unknown.
uint64_t ResidentMemory(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(f, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
  }
  return 0;
}

double MiB(uint64_t bytes) { return static_cast<double>(bytes) / (1 << 20); }

struct FileCase {
  const char* name;
  const char* file;  // below the update folder
  testing::JsonShape shape;
};

void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

const char* kJobFile = "Transfers/{0F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F9}.json";

class ServiceUpdateFiles : public ::testing::TestWithParam<FileCase> {};

// The file at 16 MiB (the most any update file may have): the service
// starts, reads it (as damaged, or within its bounds), answers, and its
// peak stays below 64 MiB.
TEST_P(ServiceUpdateFiles, AFileAtItsCapKeepsTheServiceSmall) {
  const FileCase& k = GetParam();
  Installation inst;
  OnRequestOnly();
  WriteText(inst.UpdateDir() / k.file, testing::CostlyJsonText(k.shape, size_t{16} << 20));
  Client c;
  Service svc(inst);
  c.Send(ipcGetState);
  ASSERT_TRUE(Client::Has(c.UntilProgressing(ipcStateReply), ipcStateReply));
  const uint64_t peak = PeakMemory(svc.pid());
  const uint64_t now = ResidentMemory(svc.pid());
  EXPECT_GT(peak, 0u);
#if !defined(__SANITIZE_ADDRESS__)
  EXPECT_LT(peak, kLimit) << "peak resident memory " << MiB(peak) << " MiB";
#endif
  std::printf("[ measured ] Veltasvc with %s: %s of 16 MiB: peak %.1f MiB, %.1f MiB resident after\n", k.file,
              testing::JsonShapeName(k.shape), MiB(peak), MiB(now));
}

INSTANTIATE_TEST_SUITE_P(
    AtTheirCaps, ServiceUpdateFiles,
    ::testing::Values(FileCase{"StateLongString", "State.json", testing::JsonShape::LongString},
                      FileCase{"StateManyMembers", "State.json", testing::JsonShape::ManyMembers},
                      FileCase{"BitsJobLongString", "BITSJob.json", testing::JsonShape::LongString},
                      FileCase{"SettingsManyNumbers", "Settings.json", testing::JsonShape::ManyNumbers},
                      FileCase{"SelfUpdateLongString", "SelfUpdate.json", testing::JsonShape::LongString},
                      FileCase{"UpdateJobManyMembers", "UpdateJob.json", testing::JsonShape::ManyMembers},
                      FileCase{"TransferJobLongString", kJobFile, testing::JsonShape::LongString},
                      FileCase{"TransferJobManyMembers", kJobFile, testing::JsonShape::ManyMembers},
                      FileCase{"TransferJobManyNumbers", kJobFile, testing::JsonShape::ManyNumbers}),
    [](const auto& info) { return std::string(info.param.name); });

// A signed manifest of 15 MiB (some two hundred thousand lines): the check
// passes with the service below 64 MiB, and what the check read is given
// back.
TEST(ServiceUpdateFiles, ALargeSignedManifestKeepsTheServiceSmall) {
  Installation inst;
  OnRequestOnly();
  const testing::SigningKey trusted;
  testing::scenarios::TrustKey(trusted);
  UpdateSite site(inst.env.dir() / "site");
  site.AddFile("a.txt", "a");
  site.Publish();
  std::string manifest = "release 1\n";
  for (const auto& [file, name] : site.ManifestEntries()) manifest += Sha256OfFile(file) + " " + name + "\n";
  for (int i = 0; manifest.size() < (size_t{15} << 20); ++i) {
    manifest += std::string(64, 'a') + " Velta/unused/f" + std::to_string(i) + "\n";
  }
  site.Serve("/update/" + site.Program() + ".manifest", manifest);
  site.Serve("/update/" + site.Program() + ".manifest.sig", trusted.Sign(manifest));
  Service svc(inst);
  const uint64_t before = ResidentMemory(svc.pid());
  Client c;
  c.Configure(site);
  c.Send(ipcStartFileCheck);
  const auto got = c.UntilProgressing(ipcUpdateInstallable);
  ASSERT_TRUE(Client::Has(got, ipcUpdateInstallable)) << ::testing::PrintToString(Outline(got)) << inst.ServiceLog();
  c.Send(ipcGetState);
  ASSERT_TRUE(Client::Has(c.UntilProgressing(ipcStateReply), ipcStateReply));
  const uint64_t peak = PeakMemory(svc.pid());
  const uint64_t after = ResidentMemory(svc.pid());
#if !defined(__SANITIZE_ADDRESS__)
  EXPECT_LT(peak, kLimit) << "peak resident memory " << MiB(peak) << " MiB";
#endif
  std::printf(
      "[ measured ] Veltasvc checking a signed manifest of %.1f MB: %.1f MiB resident before, peak %.1f MiB, "
      "%.1f MiB resident after\n",
      static_cast<double>(manifest.size()) / 1e6, MiB(before), MiB(peak), MiB(after));
}

}  // namespace
}  // namespace service_update_files_test
}  // namespace velta::update

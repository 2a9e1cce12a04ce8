// The background transfer jobs the real Veltasvc finds at its start
// ("Update/Transfers/{GUID}.json", and "BITSJob.json" naming one): a job
// file may be damaged or planted, as the install journal may. A job whose
// files lie outside the download folder is refused and set aside: nothing
// it names is fetched, placed or deleted.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

#include "platform/number_format.h"
#include "update/service/tests/service_e2e.h"
#include "update/service/tests/update_site.h"

namespace velta::update {
namespace service_transfer_jobs_test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace testing::e2e;
using testing::ReadText;
using testing::UpdateSite;
using testing::WriteText;

constexpr const char* kGuid = "{0F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F9}";

// Where the job's local file points.
enum class Place {
  Outside,         // a folder outside the installation
  DotDot,          // below the download folder, then out by ".."
  LinkInDownload,  // through a link in the download folder to the outside
};

struct JobCase {
  const char* name;
  int state;  // the job's state in its file: 0 queued, 3 suspended, 8 cancelled
  Place place;
  bool bits_job;  // "BITSJob.json" names the job (a download kept at a stop)
};

void PrintTo(const JobCase& c, std::ostream* os) { *os << c.name; }

class ServiceTransferJobs : public ::testing::TestWithParam<JobCase> {};

// The outside file and its ".part" are as they were, the server was asked
// for nothing, and the job file is kept aside, named in the log.
TEST_P(ServiceTransferJobs, AJobNamingAFileOutsideTheDownloadFolderIsRefused) {
  const JobCase& k = GetParam();
  Installation inst;
  OnRequestOnly();
  UpdateSite site(inst.env.dir() / "site");
  site.Serve("/update/planted.bin", "planted content");
  const fs::path outside = inst.env.dir() / "outside";
  const fs::path victim = outside / "victim";
  WriteText(victim, "the original");
  WriteText(victim.string() + ".part", "a part of another program");
  fs::path local;
  switch (k.place) {
    case Place::Outside: local = victim; break;
    case Place::DotDot: {
      std::string text = inst.Download().string();
      for (int i = 0; i < 40; ++i) text += "/..";
      local = text + victim.string();
      break;
    }
    case Place::LinkInDownload:
      fs::create_directories(inst.Download());
      fs::create_directory_symlink(outside, inst.Download() / "Velta");
      local = inst.Download() / "Velta" / "victim";
      break;
  }
  nlohmann::json job = {{"GUID", kGuid},
                        {"DisplayName", "Velta Update - Download (planted)"},
                        {"Description", ""},
                        {"State", k.state},
                        {"Priority", 2},
                        {"MinimumRetryDelay", 600},
                        {"NoProgressTimeout", 1209600},
                        {"ProxyUsage", 1},
                        {"ProxyList", ""},
                        {"CreationTime", platform::NowDateTime()},
                        {"ModificationTime", platform::NowDateTime()},
                        {"ErrorCode", 0},
                        {"ErrorText", ""},
                        {"Files",
                         {{{"RemoteURL", "http://" + site.server.HostAndPath("/update/planted.bin")},
                           {"LocalName", local.string()},
                           {"BytesTotal", -1},
                           {"BytesTransferred", 0},
                           {"Done", false},
                           {"MaxBytes", -1}}}}};
  const fs::path transfers = inst.UpdateDir() / "Transfers";
  const fs::path job_file = transfers / (std::string(kGuid) + ".json");
  WriteText(job_file, job.dump(2));
  if (k.bits_job) WriteText(inst.UpdateDir() / "BITSJob.json", std::string("{\"JobGUID\":\"") + kGuid + "\"}");

  Service svc(inst);
  Client c;
  c.Send(ipcGetState);
  ASSERT_TRUE(Client::Has(c.UntilProgressing(ipcStateReply), ipcStateReply));
  EXPECT_TRUE(LogHas(inst, "\tTransfer job file refused: " + job_file.filename().string() +
                               " names a file outside the download folder ("));
  EXPECT_FALSE(fs::exists(job_file));
  EXPECT_TRUE(fs::exists(job_file.string() + ".refused"));
  EXPECT_EQ(ReadText(victim), "the original");
  EXPECT_EQ(ReadText(victim.string() + ".part"), "a part of another program");
  EXPECT_TRUE(site.server.Log().empty()) << "the server was asked for " << site.server.Log()[0].path;
  EXPECT_FALSE(inst.ServiceLog().find("\tPrevious job resumed") != std::string::npos);
  // No transfer goes on.
  c.Send(ipcGetStatus);
  const auto got = c.UntilProgressing(ipcStatus);
  ASSERT_TRUE(Client::Has(got, ipcStatus));
  EXPECT_EQ(got.back().Data, std::vector<uint8_t>{usIdle});
}

INSTANTIATE_TEST_SUITE_P(PlantedJobs, ServiceTransferJobs,
                         ::testing::Values(JobCase{"cancelled", 8, Place::Outside, false},
                                           JobCase{"queued", 0, Place::Outside, false},
                                           JobCase{"suspended and kept at a stop", 3, Place::Outside, true},
                                           JobCase{"queued out by dots", 0, Place::DotDot, false},
                                           JobCase{"queued through a link", 0, Place::LinkInDownload, false}),
                         [](const auto& info) {
                           std::string n = info.param.name;
                           for (char& ch : n) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return n;
                         });

// A file check whose direct transfer fails goes through the engine, which
// takes only files below the download folder: the scripts and the licence
// terms are fetched there, and the terms are unpacked into the shared
// folder.
TEST(ServiceTransferJobs, AFileCheckThroughTheEngineFetchesTheLicenceTerms) {
  Installation inst;
  OnRequestOnly();
  UpdateSite site(inst.env.dir() / "site");
  site.AddFile("a.txt", "a");
  site.Publish();
  {
    const auto bytes = testing::ReadBytes(site.Www() / "update" / "VT.zml");
    testing::HttpTestServer::Resource r;
    r.body.assign(bytes.begin(), bytes.end());
    r.fail_first = 1;  // the direct transfer's first request
    site.server.Add("/update/VT.zml", r);
  }
  Service svc(inst);
  Client c;
  c.Configure(site);
  c.Send(ipcStartFileCheck);
  const auto got = c.UntilProgressing(ipcFileCheckDone);
  ASSERT_TRUE(Client::Has(got, ipcFileCheckDone)) << ::testing::PrintToString(Outline(got)) << inst.ServiceLog();
  EXPECT_TRUE(Client::Has(got, ipcLicenceChanged));
  EXPECT_TRUE(LogHas(inst, "\tDirect Download failed: "));
  EXPECT_EQ(ReadText(inst.Shared() / "License_enUK.rtf"), "{\\rtf1 terms}");
  EXPECT_FALSE(fs::exists(inst.Shared() / "License_enUK_rtf.zlf"));
  EXPECT_FALSE(LogHas(inst, "\tCould not add the files to the BITS job", 0ms));
}

}  // namespace
}  // namespace service_transfer_jobs_test
}  // namespace velta::update

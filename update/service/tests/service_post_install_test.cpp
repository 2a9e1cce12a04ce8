// The post-install modules of the real Veltasvc: a module held by a folder
// entry or by a root entry of the script acts on that folder, as one held by
// a file entry acts on the file.
#include <gtest/gtest.h>

#include <string>

#include "platform/keystore.h"
#include "platform/text.h"
#include "update/service/tests/script_builder.h"
#include "update/service/tests/service_e2e.h"
#include "update/service/tests/update_site.h"
#include "update/shared/update_names.h"
#include "update/shared/update_registry.h"

namespace velta::update {
namespace service_post_install_test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace testing::e2e;
using testing::ReadText;
using testing::SubDir;
using testing::UpdateSite;

// The entry of the script's folder tree that holds the module.
enum class Holder { File, Folder, Root };

struct ModuleCase {
  const char* name;
  Holder holder;
  bool command;  // an administrator's command ("ModuleCommand") notes what it is given
};

void PrintTo(const ModuleCase& c, std::ostream* os) { *os << c.name; }

class ServicePostInstall : public ::testing::TestWithParam<ModuleCase> {};

// With the default settings and with a command: the install ends done, its
// files are in place, and the command was given the file or the folder.
TEST_P(ServicePostInstall, AModuleOnAFileAFolderOrTheRootActsOnIt) {
  const ModuleCase& k = GetParam();
  Installation inst;
  OnRequestOnly();
  const fs::path ran = inst.env.dir() / "modules.log";
  if (k.command) {
    LogModulesTo(ran);
  }
  UpdateSite site(inst.env.dir() / "site");
  site.AddFile("server.so", "the server");
  auto& lib = SubDir(site.Root(), u"lib");
  site.AddFileTo(lib, "Velta/lib/", "inner.so", "inner");
  dlcommon::TStructInfoItem* holder = nullptr;
  fs::path acted_on;
  switch (k.holder) {
    case Holder::File:
      holder = site.Root()[0];
      acted_on = inst.install / "server.so";
      break;
    case Holder::Folder:
      holder = site.Root()[1];
      acted_on = inst.install / "lib";
      break;
    case Holder::Root:
      holder = site.Script()[0];
      acted_on = inst.install;
      break;
  }
  holder->EnsureExecModule().Items().Add()->Name = u"RegCOMServer";
  site.Publish();
  Service svc(inst);
  Client c;
  c.Configure(site);
  c.Send(ipcStartFileCheck);
  auto got = c.UntilProgressing(ipcUpdateInstallable);
  ASSERT_TRUE(Client::Has(got, ipcUpdateInstallable)) << ::testing::PrintToString(Outline(got));
  c.Send(ipcStartInstall);
  got = c.UntilProgressing(ipcInstallDone);
  EXPECT_TRUE(Client::Has(got, ipcInstallDone)) << ::testing::PrintToString(Outline(got)) << inst.ServiceLog();
  EXPECT_FALSE(Client::Has(got, ipcErrorInstall));
  EXPECT_EQ(ReadText(inst.install / "server.so"), "the server");
  EXPECT_EQ(ReadText(inst.install / "lib" / "inner.so"), "inner");
  EXPECT_EQ(fs::exists(ran) ? ReadText(ran) : "", k.command ? acted_on.string() + "\n" : "");
  EXPECT_TRUE(LogHas(inst, "\t0/0 OK: RegCOMServer (" + acted_on.string() + ")"));
}

INSTANTIATE_TEST_SUITE_P(Holders, ServicePostInstall,
                         ::testing::Values(ModuleCase{"file", Holder::File, false},
                                           ModuleCase{"folder", Holder::Folder, false},
                                           ModuleCase{"root", Holder::Root, false},
                                           ModuleCase{"file with a command", Holder::File, true},
                                           ModuleCase{"folder with a command", Holder::Folder, true},
                                           ModuleCase{"root with a command", Holder::Root, true}),
                         [](const auto& info) {
                           std::string n = info.param.name;
                           for (char& ch : n) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return n;
                         });

}  // namespace
}  // namespace service_post_install_test
}  // namespace velta::update

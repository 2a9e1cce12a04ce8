// The folders the real Veltasvc writes (its download folder, its log folder,
// its update folder and the folders of the installation) are held as
// folders: a link found where one of them should be, whether it was there
// before the service started or swapped in at the service's first change in
// that folder, is refused, and nothing behind it is touched.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "platform/service_host.h"
#include "update/service/tests/kill_point.h"
#include "update/service/tests/script_builder.h"
#include "update/service/tests/service_e2e.h"
#include "update/service/tests/update_site.h"

namespace velta::update {
namespace service_paths_test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace testing::e2e;
using testing::KillPoint;
using testing::ReadText;
using testing::SubDir;
using testing::UpdateSite;
using testing::WriteText;

fs::path WithoutSlash(fs::path p) {
  while (!p.empty() && !p.has_filename() && p != p.root_path()) p = p.parent_path();
  return p;
}

// What a folder holds, with the kind, mode and content of each entry, read
// without following links.
struct Entry {
  char kind = '?';  // f file, d folder, l link
  unsigned mode = 0;
  std::string content;
  bool operator==(const Entry&) const = default;
};
using Snapshot = std::map<std::string, Entry>;

void PrintTo(const Entry& e, std::ostream* os) {
  *os << e.kind << " " << std::oct << e.mode << std::dec << " " << e.content;
}

// How the folder changed: entries removed, added and changed, and its mode.
std::string Changes(const Snapshot& before, const Snapshot& after) {
  int removed = 0, added = 0, changed = 0;
  for (const auto& [name, e] : before) {
    if (name == ".") continue;
    const auto it = after.find(name);
    if (it == after.end()) {
      ++removed;
    } else if (!(it->second == e)) {
      ++changed;
    }
  }
  for (const auto& [name, e] : after) added += name != "." && before.count(name) == 0;
  char mode[16] = "gone";
  if (after.count(".") != 0) std::snprintf(mode, sizeof mode, "%o", after.at(".").mode);
  return "of " + std::to_string(before.size() - 1) + " entries " + std::to_string(removed) + " removed, " +
         std::to_string(changed) + " changed, " + std::to_string(added) + " added; mode " + mode;
}

Snapshot Take(const fs::path& folder) {
  Snapshot s;
  struct stat st {};
  if (::lstat(folder.c_str(), &st) == 0) s["."] = Entry{'d', st.st_mode & 07777u, {}};
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (::lstat(it->path().c_str(), &st) != 0) continue;
    Entry e;
    e.mode = st.st_mode & 07777u;
    if (S_ISLNK(st.st_mode)) {
      e.kind = 'l';
      e.content = fs::read_symlink(it->path(), ec).string();
    } else if (S_ISDIR(st.st_mode)) {
      e.kind = 'd';
    } else {
      e.kind = 'f';
      e.content = ReadText(it->path());
    }
    s[it->path().lexically_relative(folder).string()] = e;
  }
  return s;
}

// A folder of someone else's that a link points to: files named as the
// service names its own, and one of no concern to the service.
void FillTarget(const fs::path& t) {
  for (const char* n :
       {"unrelated.txt", "KRM.Update.Service.log", "KRM.Update.log", "VT.xml", "VT.zml", "a.txt", "a.txt.zlf", "b.txt",
        "b.txt.zlf", "State.json", "Settings.json", "UpdateJob.json", "InstallJournal.json", "InstallJournal.copy.json",
        "License_enUK.rtf", "License_enUK_rtf.zlf", "BITSJob.json", "SelfUpdate.json"}) {
    WriteText(t / n, std::string("someone else's ") + n);
  }
  for (const char* n : {"Velta/a.txt.zlf", "Velta/sub/b.txt.zlf", "sub/b.txt", "Update/State.json", "Transfers/x.json",
                        "DownloadTemp/VT.zml", "Logs/KRM.Update.log"}) {
    WriteText(t / n, std::string("someone else's ") + n);
  }
  ::chmod(t.c_str(), 0755);
}

// The folders the service writes, each named by where it lies; a link in
// place of one of the service's own folders keeps the service from
// starting, one deeper down is refused when the service gets there (a
// folder of the installation already by the check, which finds that the
// folder resolves outside the installation).
struct Folder {
  const char* name;
  std::function<fs::path(const Installation&)> path;
  bool own;
  bool installation = false;
};

const Folder kFolders[] = {
    {"download folder", [](const Installation& i) { return WithoutSlash(i.Download()); }, true},
    {"download folder of the program", [](const Installation& i) { return WithoutSlash(i.Download()) / "Velta"; },
     false},
    {"download sub-folder", [](const Installation& i) { return WithoutSlash(i.Download()) / "Velta" / "sub"; }, false},
    {"log folder", [](const Installation&) { return WithoutSlash(PathFromText(UpdatePaths().LogDir)); }, true},
    {"shared folder", [](const Installation& i) { return WithoutSlash(i.Shared()); }, true},
    {"update folder", [](const Installation& i) { return WithoutSlash(i.UpdateDir()); }, true},
    {"transfer jobs folder", [](const Installation& i) { return WithoutSlash(i.UpdateDir()) / "Transfers"; }, true},
    {"shared application-data folder",
     [](const Installation&) { return WithoutSlash(PathFromText(UpdatePaths().CommonAppDataCustomerDir)); }, true},
    {"installation sub-folder", [](const Installation& i) { return i.install / "sub"; }, false, true},
};

enum class When { BeforeStart, AtFirstChange };

struct LinkCase {
  size_t folder;
  When when;
};

void PrintTo(const LinkCase& c, std::ostream* os) {
  *os << kFolders[c.folder].name << (c.when == When::BeforeStart ? ", before the start" : ", at the first change");
}

// Collects messages until one of the types arrives, for as long as the
// service gets on (see WorkWatch): every message it sends counts.
std::vector<TIPCMessage> UntilOneOf(Client& c, std::initializer_list<int32_t> types) {
  std::vector<TIPCMessage> got;
  WorkWatch watch = ServiceWatch(30s);
  for (;;) {
    std::vector<TIPCMessage> part = c.Until(-1, 200ms);
    if (!part.empty()) watch.Heard();
    for (auto& m : part) got.push_back(std::move(m));
    for (const auto& m : got) {
      for (int32_t t : types) {
        if (m.MessageType == t) return got;
      }
    }
    if (!watch.GetsOn()) return got;
  }
}

class ServicePathLinks : public ::testing::TestWithParam<LinkCase> {};

// An ordinary check and install with the link in place: the folder the
// link points to keeps every file, its content and its mode.
TEST_P(ServicePathLinks, ALinkInPlaceOfAFolderOfTheServiceTouchesNothingBehindIt) {
  const LinkCase& k = GetParam();
  Installation inst;
  OnRequestOnly();
  UpdateSite site(inst.env.dir() / "site");
  site.AddFile("a.txt", "new a");
  site.AddFileTo(SubDir(site.Root(), u"sub"), "Velta/sub/", "b.txt", "new b");
  site.Publish();
  WriteText(inst.install / "a.txt", "old a");
  const fs::path folder = kFolders[k.folder].path(inst);
  const fs::path target = inst.env.dir() / "someone else's";
  FillTarget(target);
  const Snapshot before = Take(target);
  const fs::path link = inst.env.dir() / "the link";
  std::optional<KillPoint> swap;
  if (k.when == When::BeforeStart) {
    fs::create_directories(folder.parent_path());
    fs::remove_all(folder);
    fs::create_directory_symlink(target, folder);
  } else {
    fs::create_directory_symlink(target, link);
    swap.emplace("rename,create", folder.string() + "/*", 1, std::nullopt, std::make_pair(link, folder));
  }
  const fs::path errors = inst.env.dir() / "service.err";
  velta::testing::Child service({VELTA_SERVICE_PROGRAM, "--foreground", "--root", inst.env.root().string()},
                                {.output_file = errors});
  swap.reset();
  ASSERT_TRUE(service.Started()) << service.Describe();
  const bool ready = service.WaitUntil([] { return fs::exists(platform::ServiceReadyMarker("Veltasvc")); }, 20s);
  const bool ended = !ready && service.end().has_value();
  ASSERT_TRUE(ready || ended) << "the service neither became ready nor ended: " << service.Describe();
  std::vector<TIPCMessage> heard;
  if (!ended) {
    Client c;
    c.Configure(site);
    c.Send(ipcStartFileCheck);
    heard = UntilOneOf(c, {ipcUpdateInstallable, ipcErrorFileCheck, ipcNoUpdateDownloadable, ipcErrorDownload});
    if (Client::Has(heard, ipcUpdateInstallable)) {
      c.Send(ipcStartInstall);
      for (auto& m : UntilOneOf(c, {ipcInstallDone, ipcErrorInstall})) heard.push_back(std::move(m));
    }
    service.Stop();
  }
  fs::remove(platform::ServiceReadyMarker("Veltasvc"));
  const Snapshot after = Take(target);
  EXPECT_EQ(after, before) << Changes(before, after) << "\n"
                           << ::testing::PrintToString(Outline(heard)) << "\n"
                           << inst.ServiceLog().substr(0, 6000);
  // The link is where it was put (the folder behind the service's back).
  EXPECT_TRUE(fs::is_symlink(folder)) << "the link was not put in place or was removed";
  if (k.when == When::AtFirstChange) {
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(link))) << "the service's folder was not swapped out";
    return;
  }
  // Refused with a message that names the link: one of the service's own
  // folders before the start (the service does not start), one deeper down
  // when the service gets there.
  EXPECT_EQ(ended, kFolders[k.folder].own);
  const std::string said = ReadText(errors) + inst.ServiceLog();
  const std::string message = kFolders[k.folder].installation
                                  ? "\tFolder outside its root: " + folder.string() + "/"
                                  : "\tRefused: " + folder.string() +
                                        " is a link where a folder of the update system should be; nothing behind it "
                                        "is touched";
  EXPECT_NE(said.find(message), std::string::npos) << said.substr(0, 6000);
}

std::vector<LinkCase> AllCases() {
  std::vector<LinkCase> cases;
  for (size_t f = 0; f < std::size(kFolders); ++f) {
    for (When w : {When::BeforeStart, When::AtFirstChange}) cases.push_back({f, w});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Folders, ServicePathLinks, ::testing::ValuesIn(AllCases()), [](const auto& info) {
  std::string n = std::string(kFolders[info.param.folder].name) +
                  (info.param.when == When::BeforeStart ? "_before_start" : "_at_first_change");
  for (char& ch : n) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  return n;
});

}  // namespace
}  // namespace service_paths_test
}  // namespace velta::update

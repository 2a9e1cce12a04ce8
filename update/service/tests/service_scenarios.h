// Update scenarios that run against the real Veltasvc with either web
// server: the project's loopback server or nginx. Each takes a prepared
// installation and site whose address names the server in use, and a reader
// of the server's requests.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "update/service/tests/script_builder.h"
#include "update/service/tests/service_e2e.h"
#include "update/service/tests/signing_key.h"
#include "update/service/update_signature.h"

namespace velta::update::testing::scenarios {

using namespace e2e;

// One request the server saw.
struct SeenRequest {
  std::string method;
  std::string path;
  std::string range;  // the Range header, empty when none
};
using RequestLog = std::function<std::vector<SeenRequest>()>;

inline int CountGets(const RequestLog& log, const std::string& path) {
  int n = 0;
  for (const auto& r : log()) n += r.method == "GET" && r.path == path;
  return n;
}

// An Ed25519 key pair that signs manifests.
using KeyPair = SigningKey;

inline void TrustKey(const KeyPair& k) {
  platform::KeyStore::Open(RootKey::Machine)
      .WriteString(kUpdateOptionsKey, u"UpdatePublicKey", platform::Utf8ToUtf16(k.PublicPem()));
}

// The manifest of everything the site serves (after Publish), signed.
inline void PublishManifest(UpdateSite& site, const KeyPair& signer, uint32_t release = 1) {
  std::string manifest = "release " + std::to_string(release) + "\n";
  for (const auto& [file, name] : site.ManifestEntries()) {
    manifest += Sha256OfFile(file) + " " + name + "\n";
  }
  site.Serve("/update/" + site.Program() + ".manifest", manifest);
  site.Serve("/update/" + site.Program() + ".manifest.sig", signer.Sign(manifest));
}

// A check, the download and the install; false when any step failed.
inline bool CheckDownloadInstall(Client& c, const UpdateSite& site) {
  c.Configure(site);
  c.Send(ipcStartFileCheck);
  if (!Client::Has(c.UntilProgressing(ipcUpdateInstallable), ipcUpdateInstallable)) return false;
  c.Send(ipcStartInstall);
  return Client::Has(c.UntilProgressing(ipcInstallDone), ipcInstallDone);
}

// An update of 203 files: a program, a library, a new data file and 200
// documents in a folder that does not exist yet; installed byte for byte.
inline void UpdateOf203Files(Installation& inst, UpdateSite& site) {
  const std::string program = kElf + "the new program";
  const std::string library = kElf + std::string(5000, 'L');
  site.AddFile("Veltaplan", program);
  site.AddFile("Platecalc.so", library);
  site.AddFile("Duebel_neu.db", std::string(3000, 'D'));
  auto& docs = SubDir(site.Root(), u"Dokumente");
  std::vector<std::string> texts;
  for (int i = 0; i < 200; ++i) {
    std::string text = "document " + std::to_string(i) + "\n";
    for (int k = 0; k < 50 + i; ++k) text += static_cast<char>('a' + (k * 7 + i) % 26);
    texts.push_back(text);
    site.AddFileTo(docs, "Velta/Dokumente/", "doc" + std::to_string(1000 + i) + ".txt", text);
  }
  site.Publish();
  WriteText(inst.install / "Veltaplan", kElf + "the old program");
  Service svc(inst);
  Client c;
  ASSERT_TRUE(CheckDownloadInstall(c, site));
  EXPECT_EQ(ReadText(inst.install / "Veltaplan"), program);
  EXPECT_EQ(ReadText(inst.install / "Platecalc.so"), library);
  EXPECT_EQ(ReadText(inst.install / "Duebel_neu.db"), std::string(3000, 'D'));
  for (int i = 0; i < 200; ++i) {
    EXPECT_EQ(ReadText(inst.install / "Dokumente" / ("doc" + std::to_string(1000 + i) + ".txt")),
              texts[static_cast<size_t>(i)]);
  }
  size_t files = 0;
  for (const auto& e : fs::recursive_directory_iterator(inst.install)) {
    if (e.is_regular_file()) ++files;
    EXPECT_EQ(e.path().filename().string().find(".old-"), std::string::npos) << e.path();
  }
  EXPECT_EQ(files, 203u);
  struct stat st {};
  ASSERT_EQ(::stat((inst.install / "Veltaplan").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0111, 0111u);
  EXPECT_FALSE(fs::exists(inst.Download()));
}

// With a key set, an update whose manifest another key signed changes
// nothing on the machine: its deletions do not run, its licence terms are
// not unpacked, no folder is made. Signed by the key, the same update runs.
inline void UnsignedUpdateChangesNothing(Installation& inst, UpdateSite& site, bool signed_right) {
  const KeyPair trusted, other;
  TrustKey(trusted);
  site.AddFile("one.txt", "one");
  auto& loop = SubDir(site.Root(), u"loop");
  site.AddFileTo(loop, "Velta/loop/", "inner.txt", "inner");
  // Deletions: a program of the install folder and the shared "Daten" folder.
  dlcommon::TStructInfoItem* gone = site.Root().Add();
  gone->Name = u"Veltastart";
  gone->DeleteMe = true;
  gone->EnsureFileInfo().PName = u"Veltastart.zlf";
  auto& shared = RootDir(site.Script(), u"[CommonFilesDir]", u"Common");
  auto& velta_shared = SubDir(shared, u"Velta Shared");
  dlcommon::TStructInfoItem* daten = velta_shared.Add();
  daten->Name = u"Daten";
  daten->SetIsDirectory(true);
  daten->DeleteMe = true;
  site.Publish();
  PublishManifest(site, signed_right ? trusted : other);
  WriteText(inst.install / "Veltastart", "start centre");
  WriteText(inst.Shared() / "Daten" / "Duebel.db", "catalogue");
  RegWriteBool(RootKey::User, kVeltaKey, kLicenseReadValue, true);

  Service svc(inst);
  Client c;
  c.Configure(site);
  c.Send(ipcStartFileCheck);
  if (!signed_right) {
    const auto got = c.UntilProgressing(ipcErrorFileCheck);
    ASSERT_TRUE(Client::Has(got, ipcErrorFileCheck)) << ::testing::PrintToString(Types(got));
    EXPECT_FALSE(Client::Has(got, ipcLicenceChanged));
    EXPECT_EQ(ReadText(inst.install / "Veltastart"), "start centre");
    EXPECT_EQ(ReadText(inst.Shared() / "Daten" / "Duebel.db"), "catalogue");
    EXPECT_FALSE(fs::exists(inst.Shared() / "License_enUK.rtf"));
    EXPECT_FALSE(fs::exists(inst.Shared() / "License_enUK_rtf.zlf"));
    EXPECT_FALSE(fs::exists(inst.install / "loop"));
    bool read = false;
    EXPECT_TRUE(RegReadBool(RootKey::User, kVeltaKey, kLicenseReadValue, read));
    EXPECT_TRUE(read);
    EXPECT_TRUE(LogHas(inst, "\tManifest of VT refused: the signature does not match"));
    // And the service is free for the next check.
    c.Send(ipcStartFileCheck);
    EXPECT_TRUE(Client::Has(c.UntilProgressing(ipcErrorFileCheck), ipcErrorFileCheck));
    return;
  }
  ASSERT_TRUE(Client::Has(c.UntilProgressing(ipcUpdateInstallable), ipcUpdateInstallable));
  EXPECT_EQ(ReadText(inst.Shared() / "License_enUK.rtf"), "{\\rtf1 terms}");
  // The check makes no folder and deletes nothing; the install does both.
  EXPECT_EQ(ReadText(inst.install / "Veltastart"), "start centre");
  EXPECT_EQ(ReadText(inst.Shared() / "Daten" / "Duebel.db"), "catalogue");
  EXPECT_FALSE(fs::exists(inst.install / "loop"));
  c.Send(ipcStartInstall);
  ASSERT_TRUE(Client::Has(c.UntilProgressing(ipcInstallDone), ipcInstallDone));
  EXPECT_EQ(ReadText(inst.install / "loop" / "inner.txt"), "inner");
  EXPECT_FALSE(fs::exists(fs::symlink_status(inst.install / "Veltastart")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(inst.Shared() / "Daten")));
  for (const fs::path& folder : {inst.install, inst.Shared()}) {
    for (const auto& e : fs::directory_iterator(folder)) {
      EXPECT_EQ(e.path().filename().string().find(".old-"), std::string::npos) << e.path();
    }
  }
}

// A server that keeps serving a damaged container: the download is given up
// after the rounds the manager allows, and an install afterwards is an
// error that installs nothing and records nothing.
inline void FailedDownloadInstallsNothing(Installation& inst, UpdateSite& site, const RequestLog& log) {
  site.AddFile("good.txt", "good");
  site.AddFile("bad.txt", "damaged on the server");
  auto& loop = SubDir(site.Root(), u"loop");
  site.AddFileTo(loop, "Velta/loop/", "inner.txt", "inner");
  site.Publish();
  {
    auto bytes = ReadBytes(site.Work() / "bad.txt.zlf");
    for (size_t i = kPackedHeaderSize; i < bytes.size(); ++i) bytes[i] ^= 0x5A;
    site.Serve("/update/Velta/bad.txt.zlf", std::string(bytes.begin(), bytes.end()));
  }
  Service svc(inst);
  Client c;
  c.Configure(site);
  c.Send(ipcStartFileCheck);
  // Four rounds of check and download: the wait lasts as long as the service
  // gets on.
  auto got = c.UntilProgressing(ipcErrorDownload);
  ASSERT_TRUE(Client::Has(got, ipcErrorDownload)) << ::testing::PrintToString(Types(got));
  // Above three rounds with files missing the download is given up.
  int checks = 0;
  for (const auto& m : got) checks += m.MessageType == ipcFileCheckDone;
  EXPECT_EQ(checks, 4);
  EXPECT_EQ(CountGets(log, "/update/Velta/bad.txt.zlf"), 4);
  EXPECT_FALSE(fs::exists(inst.install / "loop")) << "the checks make no folder";

  c.Send(ipcStartInstall);
  got = c.UntilProgressing(ipcErrorInstall);
  EXPECT_TRUE(Client::Has(got, ipcErrorInstall)) << ::testing::PrintToString(Types(got));
  EXPECT_FALSE(Client::Has(got, ipcInstallDone));
  EXPECT_FALSE(fs::exists(inst.install / "good.txt"));
  c.Send(ipcGetState);
  got = c.UntilProgressing(ipcStateReply);
  ASSERT_TRUE(Client::Has(got, ipcStateReply));
  const auto state = ParseJson(Client::Text(got.back()));
  ASSERT_TRUE(state);
  EXPECT_EQ(state->value("fCanInstall", true), false);
  EXPECT_EQ(state->value("fCanDownload", true), false);
  double installed = 0;
  EXPECT_FALSE(RegReadDateTime(RootKey::Machine, kVeltaKey, kLastUpdateInstalledValue, installed));
}

// The install folder lies on a full file system: the install fails as a
// whole, every replaced file is put back, and the download is kept.
inline void FullFileSystemRollsBack(Installation& inst, UpdateSite& site) {
  std::map<std::string, std::string> old;
  for (const char* n : {"b.txt", "c.txt", "d.txt", "e.txt"}) {
    old[n] = std::string("old ") + n;
    site.AddFile(n, std::string("new ") + n + std::string(2000, '+'));
  }
  // Sorted first, installed last: four files are in place when it fails. It
  // packs small, so its download fits where its unpacked form does not.
  old["a_big.bin"] = "old a_big.bin";
  site.AddFile("a_big.bin", std::string(1 << 20, '\0'));
  site.Publish();
  Service svc(inst, /*start=*/false);
  const SmallFolder how = svc.StartWithSmallFolder(inst.install, 256 * 1024, old);
  ASSERT_NE(how, SmallFolder::None);
  const fs::path view = svc.FolderView();
  Client c;
  c.Configure(site);
  c.Send(ipcStartFileCheck);
  ASSERT_TRUE(Client::Has(c.UntilProgressing(ipcUpdateInstallable), ipcUpdateInstallable));
  c.Send(ipcStartInstall);
  const auto got = c.UntilProgressing(ipcErrorInstall);
  ASSERT_TRUE(Client::Has(got, ipcErrorInstall)) << ::testing::PrintToString(Types(got));
  EXPECT_FALSE(Client::Has(got, ipcInstallDone));
  for (const auto& [name, content] : old) EXPECT_EQ(ReadText(view / name), content) << name;
  size_t entries = 0;
  for (const auto& e : fs::directory_iterator(view)) {
    ++entries;
    EXPECT_EQ(old.count(e.path().filename().string()), 1u) << "left over: " << e.path();
  }
  EXPECT_EQ(entries, old.size());
  if (how == SmallFolder::OwnFileSystem) {
    EXPECT_TRUE(LogHas(inst, "\tInstallDownload Error: STG_E_MEDIUMFULL (No space left on device), "));
  } else {
    EXPECT_TRUE(LogHas(inst, "\tInstallDownload Error: STG_E_WRITEFAULT (File too large), "));
  }
  EXPECT_TRUE(LogHas(inst, "\tInstall rolled back: 4 of 4 placed files put back as they were"));
  // The downloads stay for the next install.
  for (const auto& [name, content] : old) {
    EXPECT_TRUE(fs::exists(inst.Download() / "Velta" / (name + ".zlf"))) << name;
  }
}

// A server that answers with far more than the script says the file packs
// to: the download stops at the size and ends with the download error.
inline void OversizedBodyStopsTheDownload(Installation& inst, UpdateSite& site,
                                          const std::function<void(const std::string&, uint64_t)>& serve_large) {
  site.AddFile("small.txt", "small");
  site.AddFile("large.dat", std::string(300000, 'x'));
  site.Publish();
  const uint64_t cap = ReadBytes(site.Work() / "large.dat.zlf").size();
  serve_large("/update/Velta/large.dat.zlf", uint64_t{256} << 20);
  Service svc(inst);
  Client c;
  c.Configure(site);
  c.Send(ipcStartFileCheck);
  const auto got = c.UntilProgressing(ipcErrorDownload);
  ASSERT_TRUE(Client::Has(got, ipcErrorDownload)) << ::testing::PrintToString(Types(got));
  EXPECT_FALSE(Client::Has(got, ipcUpdateInstallable));
  for (const auto& e : fs::recursive_directory_iterator(inst.env.dir())) {
    if (e.path().filename().string().rfind("large.dat.zlf", 0) == 0 && e.is_regular_file() &&
        e.path().string().find("/site/") == std::string::npos) {
      EXPECT_LE(e.file_size(), cap) << e.path();
    }
  }
  EXPECT_TRUE(LogHas(inst, "The server sent more bytes than the file may have"));
}

}  // namespace velta::update::testing::scenarios

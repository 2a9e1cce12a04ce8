// An update server for the service tests: the loopback HTTP server serving
// one program's update script, the licence terms and the program files, all
// packed with the container code, described in the script exactly as the
// containers' headers say. Every file served is also written below Www(), so
// that another web server (nginx) can serve the same site from there.
#pragma once

#include <sys/stat.h>
#include <sys/time.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Tools/DLCommon/script_types.h"
#include "platform/files.h"
#include "update/service/testing/http_test_server.h"
#include "update/service/tests/service_env.h"
#include "update/service/zlib_container.h"

namespace velta::update::testing {

class UpdateSite {
 public:
  // work: a folder for the site's files.
  explicit UpdateSite(std::filesystem::path work, std::string program = "VT")
      : work_(std::move(work)), program_(std::move(program)) {
    std::filesystem::create_directories(work_ / "src");
    server.Start();
    auto* r = static_cast<dlcommon::TMainStructInfoItem*>(script_.Add());
    r->SpecialDir = u"[VeltaDir]";
    r->Name = u"Velta";
    r->SetIsDirectory(true);
    root_ = &r->EnsureDir().Items();
  }

  HttpTestServer server;

  std::string Program() const { return program_; }
  // The job's server address (the loopback server's, unless another server
  // serves the site).
  std::string Address() const { return address_.empty() ? server.HostAndPath("/update") : address_; }
  void UseAddress(std::string host_and_path) { address_ = std::move(host_and_path); }
  // The folder that mirrors the served files ("<Www>/update/...").
  std::filesystem::path Www() const { return work_ / "www"; }

  // Serves bytes under a path (both by the loopback server and below Www).
  void Serve(const std::string& path, const std::string& bytes) {
    server.AddFile(path, bytes);
    WriteBytes(Www() / path.substr(1), std::vector<uint8_t>(bytes.begin(), bytes.end()));
  }

  // The script's root folder "[VeltaDir]" and the script itself, for
  // entries the tests add by hand.
  dlcommon::TStructInfoCollection& Root() { return *root_; }
  dlcommon::TMainStructInfoCollection& Script() { return script_; }

  // A file of the install folder: packed, served and described. mtime in
  // Unix seconds (even, as the container keeps two-second steps).
  void AddFile(const std::string& name, const std::string& content, bool read_only = false,
               std::time_t mtime = 1700000000) {
    AddFileTo(*root_, "Velta/", name, content, read_only, mtime);
  }

  // The same in a collection of the script (a sub-folder's entries) whose
  // files the server has under `url_folder` (ending with "/").
  void AddFileTo(dlcommon::TStructInfoCollection& into, const std::string& url_folder, const std::string& name,
                 const std::string& content, bool read_only = false, std::time_t mtime = 1700000000) {
    const std::filesystem::path src = work_ / "src" / name;
    WriteBytes(src, std::vector<uint8_t>(content.begin(), content.end()));
    const struct timeval tv[2] = {{mtime, 0}, {mtime, 0}};
    ::utimes(src.c_str(), tv);
    ::chmod(src.c_str(), read_only ? 0444 : 0644);
    const std::filesystem::path packed = Pack(src, work_ / (name + ".zlf"));
    const std::vector<uint8_t> bytes = ReadBytes(packed);
    const TZPackedFileInfo h = *ParsePackedFileInfo(bytes);
    dlcommon::TStructInfoItem* i = into.Add();
    i->Name = platform::Utf8ToUtf16(name);
    i->Attr = h.Attr;
    dlcommon::TFile& f = i->EnsureFileInfo();
    f.FreeOSDep();
    f.PName = platform::Utf8ToUtf16(name + ".zlf");
    f.Size = h.Size;
    f.CRC = h.CRC;
    f.PSize = h.PackedSize;
    f.PCRC = h.PackedCRC;
    f.Time = h.Date;
    f.MajorNumber = h.MajorNumber;
    f.MinorNumber = h.MinorNumber;
    f.ReleaseNumber = h.ReleaseNumber;
    f.BuildNumber = h.BuildNumber;
    f.CompareMode = dlcommon::fcmCheckSum;
    Serve("/update/" + url_folder + name + ".zlf", std::string(bytes.begin(), bytes.end()));
    packed_.push_back(work_ / (name + ".zlf"));
    packed_urls_.push_back(url_folder + name + ".zlf");
  }

  // The packed program files and their names below "/update/".
  const std::vector<std::filesystem::path>& PackedFiles() const { return packed_; }
  const std::vector<std::string>& PackedNames() const { return packed_urls_; }
  const std::filesystem::path& Work() const { return work_; }

  // The script and the licence terms go on the server.
  void Publish(const std::string& licence_packed = "License_enUK_rtf.zlf",
               const std::string& licence_text = "{\\rtf1 terms}") {
    PublishScriptText(script_.SaveToText(), licence_packed, licence_text);
  }

  // The same with a script text as given (which need not be a script).
  void PublishScriptText(const std::string& text, const std::string& licence_packed = "License_enUK_rtf.zlf",
                         const std::string& licence_text = "{\\rtf1 terms}") {
    const std::filesystem::path xml = work_ / (program_ + ".xml");
    WriteBytes(xml, std::vector<uint8_t>(text.begin(), text.end()));
    const auto zml = ReadBytes(Pack(xml, work_ / (program_ + ".zml")));
    Serve("/update/" + program_ + ".zml", std::string(zml.begin(), zml.end()));
    const std::filesystem::path lic = work_ / "License_enUK.rtf";
    WriteBytes(lic, std::vector<uint8_t>(licence_text.begin(), licence_text.end()));
    const auto z = ReadBytes(Pack(lic, work_ / licence_packed));
    Serve("/update/" + licence_packed, std::string(z.begin(), z.end()));
    licence_packed_ = licence_packed;
  }

  // The manifest lines of what the site serves: every packed program file,
  // the packed script and the packed licence terms ("<sha256> <name>").
  std::vector<std::pair<std::filesystem::path, std::string>> ManifestEntries() const {
    std::vector<std::pair<std::filesystem::path, std::string>> e;
    for (size_t i = 0; i < packed_.size(); ++i) e.emplace_back(packed_[i], packed_urls_[i]);
    e.emplace_back(work_ / (program_ + ".zml"), program_ + ".zml");
    e.emplace_back(work_ / licence_packed_, licence_packed_);
    return e;
  }

 private:
  std::filesystem::path work_;
  std::string program_;
  dlcommon::TMainStructInfoCollection script_;
  dlcommon::TStructInfoCollection* root_ = nullptr;
  std::vector<std::filesystem::path> packed_;
  std::vector<std::string> packed_urls_;
  std::string licence_packed_ = "License_enUK_rtf.zlf";
  std::string address_;
};

}  // namespace velta::update::testing

// Unpacking a 50 MB container, and reducing a script of 10,000 file entries
// against a machine tree (half of the files present and current, half to be
// downloaded).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "platform/files.h"
#include "platform/keystore.h"
#include "platform/testing/temp_dir.h"
#include "platform/text.h"
#include "update/service/program_collection.h"
#include "update/service/zlib_container.h"
#include "update/shared/update_names.h"
#include "update/shared/update_paths.h"
#include "update/shared/update_registry.h"
#include "update/shared/update_trace.h"

namespace {

namespace fs = std::filesystem;
using namespace velta::update;

// Generating and packing the data happen once before the timed loop; an iteration covers only the
// unpacking, each time to the same output path.
void BM_Unpack50MB(benchmark::State& state) {
  velta::testing::TempDir tmp;
  // Text-like content: words from a small vocabulary, as program files and
  // data compress.
  std::string data;
  data.reserve(50u << 20);
  // The fixed seed gives the same words, and so the same input, on every run.
  std::mt19937 rng(1);
  const char* words[] = {"anchor ", "plate ", "concrete ", "0x4F3A ", "\x01\x02\x03\x04 ",
                         "Velta ",  "load ",  "edge ",     "\n",      "tension "};
  while (data.size() < (50u << 20)) data += words[rng() % 10];
  // The loop stops at the first word that reaches the target and can overshoot by up to 8 bytes
  // (the longest word has 9), so the text is cut to exactly 52,428,800 bytes.
  data.resize(50u << 20);
  velta::platform::WriteFileAtomic(tmp / "data.bin", data);
  TZlibHandler pack;
  pack.Input = tmp / "data.bin";
  pack.Output = tmp / "data.zlf";
  if (pack.Compress() != zrOK) {
    state.SkipWithError("packing failed");
    return;
  }
  fs::create_directories(tmp / "out");
  for (auto _ : state) {
    TZlibHandler z;
    z.Input = tmp / "data.zlf";
    z.Output = tmp / "out" / "data.bin";
    fs::path written;
    if (z.UnCompress(written) != zrOK) state.SkipWithError("unpacking failed");
  }
  // Throughput counts unpacked bytes, not the bytes read from the container.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
  state.counters["packed_MB"] = static_cast<double>(fs::file_size(tmp / "data.zlf")) / (1 << 20);
}
// The unpacker syncs the file it writes: the time is the wall time, and the
// throughput is bytes per real second (the CPU time leaves the waits out).
BENCHMARK(BM_Unpack50MB)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

// Builds 100 folders of 100 entries each and writes only the even-numbered files to disk, so 5,000
// are present and 5,000 are absent. Only Reduce is timed.
void BM_Reduce10000(benchmark::State& state) {
  velta::testing::TempDir tmp;
  velta::testing::ScopedEnv root("VELTA_ROOT", (tmp / "root").string());
  velta::testing::ScopedEnv cfg("XDG_CONFIG_HOME", (tmp / "cfg").string());
  // Discards trace text, so that writing it does not count towards the measured time.
  SetTraceSink([](std::string_view) {});
  // The install directory is stored after the environment overrides and before the paths are
  // initialised; install is taken from the paths only after both steps.
  velta::platform::KeyStore::Open(RootKey::Machine)
      .WriteString(kVeltaKey, kInstallDirValue, TextFromPath(tmp / "root" / "bin"));
  InitUpdatePaths(UpdatePaths(), u"srv.example/update");
  const fs::path install = PathFromText(UpdatePaths().ProgramFilesCustomerDir);

  TCalcStreamCRC crc;
  TZlibHandler zip;
  TDLProgramCollection c(crc, zip);
  c.IPAddress = u"srv.example/update";
  TDLProgramItem* p = c.Add();
  p->SetName(u"Velta");
  // The cast is unchecked: it relies on this list creating its entries as TMainStructInfoItem.
  auto* r = static_cast<velta::dlcommon::TMainStructInfoItem*>(p->Items().Add());
  r->SpecialDir = u"[VeltaDir]";
  r->Name = u"Velta";
  r->SetIsDirectory(true);
  auto& top = r->EnsureDir().Items();
  for (int d = 0; d < 100; ++d) {
    auto* folder = top.Add();
    // The letter repeats after 26 folders, but the appended number keeps names unique: 0 gives
    // folderA0 and 26 gives folderA26.
    folder->Name = u"folder" + std::u16string(1, u'A' + d % 26) + velta::platform::Utf8ToUtf16(std::to_string(d));
    folder->SetIsDirectory(true);
    auto& items = folder->EnsureDir().Items();
    const fs::path local = install / velta::platform::Utf16ToUtf8(folder->Name);
    fs::create_directories(local);
    for (int f = 0; f < 100; ++f) {
      const std::string name = "file" + std::to_string(f) + ".dat";
      // The name and folder number make each file's content different; file0.dat in folder 0 has
      // 32 characters of text plus 400 of filler, 432 bytes.
      const std::string content = "content of " + name + " in folder " + std::to_string(d) + std::string(400, 'x');
      if (f % 2 == 0) velta::platform::WriteFileAtomic(local / name, content);
      auto* e = items.Add();
      e->Name = velta::platform::Utf8ToUtf16(name);
      e->Attr = 0x20;
      auto& fi = e->EnsureFileInfo();
      fi.FreeOSDep();
      fi.PName = e->Name + u".zlf";
      // Size and CRC are computed from the same string that was written to disk, which is what
      // makes the even-numbered files count as current.
      fi.Size = static_cast<int32_t>(content.size());
      fi.PSize = 200;
      fi.CRC = static_cast<int32_t>(StreamCRC({reinterpret_cast<const uint8_t*>(content.data()), content.size()}));
    }
  }
  // Merge has to come before Clear, while the entries built above are still in the collection. The
  // pointers and references into it (p, r, top) must not be used after Clear.
  c.Merge();
  c.Clear();
  for (auto _ : state) {
    // Every iteration reduces the same merged collection again; nothing is rebuilt in between.
    if (!c.Reduce()) state.SkipWithError("reduction failed");
  }
  state.counters["entries"] = c.CountReduce();
  SetTraceSink({});
}
// Without UseRealTime the three seconds are counted in CPU time, unlike the unpacking case.
BENCHMARK(BM_Reduce10000)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

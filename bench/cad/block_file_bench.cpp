// Hostile block files read by NewItemFromXMLFile: many minimal entities
// (a 54 MB file of 3 million), many polyline vertices, and one large bitmap
// named in 30 spellings by the brushes of a 4 kB file. Reports the time to
// the block read or refused and the process's peak memory ("peak_MB"; run
// one case per process for a figure of that case alone) and whether the
// file was refused ("refused").
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "bench/peak_memory.h"
#include "cad/document/cad_document.h"
#include "cad/entities/block_list.h"
#include "cad/gl/texture_image.h"
#include "platform/files.h"

namespace {

namespace fs = std::filesystem;
using namespace velta;
using namespace velta::cad;

double PeakMegabytes() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;
}

fs::path Folder() {
  std::string tmpl = (fs::temp_directory_path() / "velta_block_bench_XXXXXX").string();
  if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("no temporary folder");
  return tmpl;
}

void Write(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

std::string Block(const std::string& entities) {
  return "<block><str name=\"FBlockName\" value=\"B\"/><entitylist name=\"FEntityList\">" + entities +
         "</entitylist></block>";
}

std::string ManyEntities(const fs::path&) {
  std::string e;
  for (int i = 0; i < 3000000; ++i) e += "<entity kind=\"1\"/>";
  return Block(e);
}

std::string ManyVertices(const fs::path&) {
  std::string v;
  for (int i = 0; i < 2000000; ++i) v += "<zqvertex/>";
  return Block("<entity kind=\"12\"><cadlist name=\"VertexList\">" + v + "</cadlist></entity>");
}

// A bitmap of the largest size and 30 names of it.
std::string OneBitmapManyNames(const fs::path& dir) {
  const int side = gl::TextureImage::kMaxSide;
  const gl::TextureImage big(side, side, std::vector<uint8_t>(static_cast<size_t>(side) * side * 4, 128));
  platform::WriteFileAtomic(dir / "big.bmp", gl::WriteBitmap(big));
  std::string e;
  std::string name = (dir / "big.bmp").string();
  for (int i = 0; i < 30; ++i) {
    e += "<entity kind=\"1\"><str name=\"FPrivateBrush\" value=\"" + name + "\"/></entity>";
    name = (dir / ".").string() + "/" + name.substr(dir.string().size() + 1);
  }
  return Block(e);
}

const struct {
  const char* what;
  std::function<std::string(const fs::path&)> make;
} kFiles[] = {
    {"3 million entities", ManyEntities},
    {"2 million polyline vertices", ManyVertices},
    {"a 64 MB bitmap named 30 ways", OneBitmapManyNames},
};

void BlockFileRead(benchmark::State& state) {
  const auto& c = kFiles[state.range(0)];
  state.SetLabel(c.what);
  const fs::path dir = Folder();
  Write(dir / "block.xml", c.make(dir));
  bool refused = false;
  for (auto _ : state) {
    TCAD_Document doc;
    doc.New(true);
    try {
      benchmark::DoNotOptimize(doc.Blockliste()->NewItemFromXMLFile(dir / "block.xml"));
    } catch (const std::exception&) {
      refused = true;
    }
  }
  state.counters["refused"] = refused ? 1 : 0;
  state.counters["peak_MB"] = PeakMegabytes();
  std::error_code ec;
  fs::remove_all(dir, ec);
}
BENCHMARK(BlockFileRead)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(1);

// A block file whose block (without a name) holds n inserts of the block
// without a name: each insert closes a circle and is refused. Reports the
// time to read the file and to measure the block twice (time and peak
// memory, bench/peak_memory.h), at three sizes.
void BM_SelfInsertingBlock(benchmark::State& state) {
  const fs::path dir = Folder();
  std::string e;
  for (int64_t i = 0; i < state.range(0); ++i) e += "<entity kind=\"9\"/>";
  Write(dir / "block.xml", "<block><entitylist name=\"FEntityList\">" + e + "</entitylist></block>");
  velta::bench::PeakMemory peak;
  bool measured = true;
  for (auto _ : state) {
    TCAD_Document doc;
    doc.New(true);
    TCAD_Block* b = doc.Blockliste()->NewItemFromXMLFile(dir / "block.xml");
    for (int round = 0; round < 2; ++round) {
      geo::TPoint3D emax{-1e300, -1e300, -1e300}, emin{1e300, 1e300, 1e300};
      measured = b != nullptr && !b->EntityList().max_min_extents(emax, emin) && measured;
    }
  }
  if (!measured) state.SkipWithError("not read, or measured");
  peak.Report(state);
  std::error_code ec;
  fs::remove_all(dir, ec);
}
BENCHMARK(BM_SelfInsertingBlock)->Arg(4000)->Arg(12000)->Arg(36000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

// The decoder of pictures from outside on honest pictures and on hostile
// ones, each decode's processor time (of the thread) against the work its
// bytes count: the nanoseconds a unit on each of the decoder's paths, from
// which the budget and the net are set (imaging/picture_work.h,
// imaging/picture_decoder.h). Run as
//   build/bench/imaging/bench_picture_decoder
// which reports for each picture the median of 5 decodes: its time, its
// counted work ("Mwork", millions of units), the nanoseconds a unit
// ("ns_unit") and whether it was shown ("shown", 1) or refused (its fault in
// "fault": 2 too large, 3 too many scans, 4 too much work, 5 stopped by the
// net). With "--qt", also the decodes of Qt's own readers of the same
// pictures ("qt/..."), for comparison.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "imaging/picture_decoder.h"
#include "imaging/testing/progressive_jpeg.h"
#include "imaging/testing/test_pictures.h"

namespace {

using namespace velta::imaging;
using namespace velta::imaging::testing;

QByteArray Encoded(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter(&buffer, format).write(image);
  return bytes;
}

// A photograph's likeness without JPEG: gradients and a little noise.
QImage Smooth(int width, int height) {
  QImage image = Noise(width, height);
  for (int y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      const int n = static_cast<int>(line[x] & 15);
      line[x] = qRgb(x * 200 / width + n, y * 200 / height + n, ((x / 40) ^ (y / 40)) % 200 + n);
    }
  }
  return image;
}

struct Case {
  std::string name;
  std::function<QByteArray()> make;
};

std::vector<Case> Cases() {
  const auto grey4096 = [] { return ProgressiveGreyJpeg(4096, 4096); };
  return {
      // Honest.
      {"honest/jpeg_photo_4000x3000_progressive", [] { return ColourPhotoJpeg(4000, 3000, true); }},
      {"honest/jpeg_photo_4000x3000_sequential", [] { return ColourPhotoJpeg(4000, 3000, false); }},
      {"honest/jpeg_photo_8000x5000_progressive", [] { return ColourPhotoJpeg(8000, 5000, true); }},
      {"honest/jpeg_grey_4096x4096_progressive", grey4096},
      {"honest/png_8000x5000_smooth", [] { return HandPng(Smooth(8000, 5000), false); }},
      {"honest/png_8000x5000_noise", [] { return HandPng(Noise(8000, 5000), false); }},
      {"honest/png_8000x5000_by_qt", [] { return Encoded(Smooth(8000, 5000), "png"); }},
      {"honest/png_4000x3000_interlaced_noise", [] { return HandPng(Noise(4000, 3000), true); }},
      {"honest/png_4000x3000_interlaced_smooth", [] { return HandPng(Smooth(4000, 3000), true); }},
      {"honest/png_2000x2000_16_bits",
       [] { return Encoded(Smooth(2000, 2000).convertToFormat(QImage::Format_RGBA64), "png"); }},
      {"honest/bmp_4000x3000_rle8", [] { return Rle8Bmp(4000, 3000); }},
      {"honest/bmp_4000x3000_rle8_deltas", [] { return Rle8Bmp(4000, 3000, true); }},
      {"honest/bmp_4000x3000_top_down_8", [] { return TopDownBmp(Smooth(4000, 3000), 8); }},
      {"honest/bmp_4000x3000_top_down_24", [] { return TopDownBmp(Smooth(4000, 3000), 24); }},
      {"honest/bmp_4000x3000_top_down_32", [] { return TopDownBmp(Smooth(4000, 3000), 32); }},
      {"honest/bmp_6000x6000_24", [] { return Encoded(Smooth(6000, 6000), "bmp"); }},
      {"honest/gif_4000x3000", [] { return Gif(Smooth(4000, 3000)); }},
      // Hostile.
      {"hostile/jpeg_26_repeated_scans", [=] { return WithLastScanRepeated(grey4096(), 26); }},
      {"hostile/jpeg_1000_repeated_scans", [=] { return WithLastScanRepeated(grey4096(), 1000); }},
      {"hostile/jpeg_60000_repeated_scans", [=] { return WithLastScanRepeated(grey4096(), 60000); }},
      {"hostile/jpeg_1000_scans_behind_empty_comment",
       [=] { return WithBytesBeforeScan(WithLastScanRepeated(grey4096(), 1000), 0, QByteArray("\xFF\xFE\0\0", 4)); }},
      {"hostile/jpeg_26_repeated_dc_scans_6000x6000",
       [] { return WithScanRepeated(ProgressiveGreyJpeg(6000, 6000), 0, 26); }},
      {"hostile/jpeg_26_repeated_refinements_6000x6000",
       [] { return WithLastScanRepeated(ProgressiveGreyJpeg(6000, 6000), 26); }},
      {"hostile/jpeg_16x65000_32_scans", [] { return WithLastScanRepeated(ProgressiveGreyJpeg(16, 65000), 26); }},
      {"hostile/png_1x1000000", [] { return HandPng(Noise(1, 1'000'000), false); }},
      {"hostile/png_1x1000000_interlaced", [] { return HandPng(Noise(1, 1'000'000), true); }},
      {"hostile/bmp_1x1000000", [] { return Encoded(Noise(1, 1'000'000), "bmp"); }},
      {"hostile/gif_1x60000", [] { return Gif(Noise(1, 60'000)); }},
      {"hostile/jpeg_500000_empty_comments",
       [] {
         QByteArray comments;
         for (int k = 0; k < 500'000; ++k) comments += QByteArray("\xFF\xFE\0\x02", 4);
         return WithBytesBeforeScan(ProgressiveGreyJpeg(64, 64), 0, comments);
       }},
      {"hostile/jpeg_500000_restarts_in_data",
       [] {
         QByteArray restarts;
         for (int k = 0; k < 500'000; ++k) restarts += QByteArray("\xFF\xD0", 2);
         return WithBytesBeforeScan(ProgressiveGreyJpeg(64, 64), 3, restarts);
       }},
      {"hostile/png_150000_empty_chunks",
       [] {
         const QByteArray chunk = PngChunk("tlKr", {});
         QByteArray chunks;
         for (int k = 0; k < 150'000; ++k) chunks += chunk;
         return HandPng(QImage(16, 16, QImage::Format_RGB32), false, {chunks});
       }},
      {"hostile/png_150000_text_chunks",
       [] {
         const QByteArray chunk = PngChunk("tEXt", QByteArray("a\0b", 3));
         QByteArray chunks;
         for (int k = 0; k < 150'000; ++k) chunks += chunk;
         return HandPng(QImage(16, 16, QImage::Format_RGB32), false, {chunks});
       }},
      {"hostile/gif_16x16_100000_frames", [] { return GifOfEmptyFrames(16, 16, 100000); }},
      {"hostile/gif_16x16_500000_comments",
       [] {
         QByteArray gif = Gif(QImage(16, 16, QImage::Format_RGB32));
         QByteArray comments;
         for (int k = 0; k < 500'000; ++k) comments += QByteArray("\x21\xFE\x01a\0", 5);
         return gif.left(13 + 768) + comments + gif.mid(13 + 768);
       }},
      {"hostile/png_declares_100000x100000",
       [] {
         QByteArray png = HandPng(QImage(1, 1, QImage::Format_RGB32), false);
         png.replace(16, 8, QByteArray("\x00\x01\x86\xa0\x00\x01\x86\xa0", 8));
         return png;
       }},
      {"hostile/png_6000x6000_interlaced_flat",
       [] {
         QImage flat(6000, 6000, QImage::Format_RGB32);
         flat.fill(Qt::blue);
         return HandPng(flat, true);
       }},
      {"hostile/png_250_compressed_texts",
       [] {
         std::vector<QByteArray> texts(250, PngCompressedText(8'000'000));
         return HandPng(QImage(16, 16, QImage::Format_RGB32), false, texts);
       }},
      {"hostile/apng_100_frames", [] { return AnimatedPng(Noise(500, 500), 100); }},
      {"hostile/gif_declares_65535x65535", [] { return GifOfEmptyFrames(65535, 65535, 1); }},
      {"hostile/gif_6000x6000_100000_frames", [] { return GifOfEmptyFrames(6000, 6000, 100000); }},
  };
}

const QByteArray& Picture(const Case& c) {
  static std::map<std::string, QByteArray> made;
  auto it = made.find(c.name);
  if (it == made.end()) it = made.emplace(c.name, c.make()).first;
  return it->second;
}

void Decode(benchmark::State& state, const Case& c) {
  const QByteArray& bytes = Picture(c);
  TDecodedPicture p;
  for (auto _ : state) {
    p = DecodePicture(bytes);
    state.SetIterationTime(std::chrono::duration<double>(p.cpu).count());
  }
  state.counters["MB"] = static_cast<double>(bytes.size()) / 1e6;
  state.counters["Mwork"] = static_cast<double>(p.work) / 1e6;
  state.counters["ns_unit"] = p.work ? static_cast<double>(p.cpu.count()) / static_cast<double>(p.work) : 0;
  state.counters["shown"] = p.Decoded() ? 1 : 0;
  state.counters["fault"] = static_cast<double>(p.fault);
}

void ByQt(benchmark::State& state, const Case& c) {
  const QByteArray& bytes = Picture(c);
  for (auto _ : state) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAllocationLimit(0);
    benchmark::DoNotOptimize(reader.read());
  }
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QGuiApplication app(argc, argv);
  bool qt = false;
  for (int k = 1; k < argc; ++k) qt = qt || std::string(argv[k]) == "--qt";
  for (const Case& c : Cases()) {
    benchmark::RegisterBenchmark(("decode/" + c.name).c_str(), Decode, c)
        ->UseManualTime()
        ->Iterations(1)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true)
        ->Unit(benchmark::kMillisecond);
    if (qt) {
      benchmark::RegisterBenchmark(("qt/" + c.name).c_str(), ByQt, c)
          ->Iterations(1)
          ->Repetitions(5)
          ->ReportAggregatesOnly(true)
          ->Unit(benchmark::kMillisecond);
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

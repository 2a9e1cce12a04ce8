// The decoder of pictures from outside on honest pictures, on hostile ones
// and on the worst well-formed picture of each of its paths ("worst/..."),
// each decode's processor time (of the thread) against the work its bytes
// count: the nanoseconds a unit on each path, from which the weights of the
// count are set and against which the bound of a unit
// (kMostNanosecondsPerUnit, imaging/picture_work.h) and the net
// (imaging/picture_decoder.h) stand. Run as
//   taskset -c 3 build/bench/imaging/bench_picture_decoder
// which reports for each picture the median of 5 decodes: its time, its
// counted work ("Mwork", millions of units), the nanoseconds a unit
// ("ns_unit") and whether it was shown ("shown", 1) or refused (its fault in
// "fault": 2 too large, 3 too many scans, 4 too much work, 5 stopped by the
// net). With "--qt", also the decodes of Qt's own readers of the same
// pictures ("qt/..."), for comparison. With "--check", only the worst
// pictures, each decoded 5 times: a table of their median nanoseconds a
// unit against the bound (the README's table), and the exit code 1 where a
// family passes the bound or a worst picture is not shown. With "--budget",
// the worst picture of each family made as large as the budget admits (its
// work and its decoded size), and the hostile pictures that once decided by
// the clock (GIFs of codes past their frame, an arithmetic-coded JPEG of 61
// MB, a noise GIF of 124 kB), each decoded 5 times: their answers, which
// must be the same every time, and their processor time, which must not
// pass 1.5 s for a picture shown (exit code 1 otherwise). "--times N"
// decodes each picture N times instead of 5 (run beside busy processes, the
// answers of ten decodes).
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "imaging/picture_decoder.h"
#include "imaging/picture_work.h"
#include "imaging/testing/progressive_jpeg.h"
#include "imaging/testing/test_pictures.h"
#include "imaging/testing/worst_pictures.h"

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

// The worst well-formed picture of each path, each within the budget, large
// enough that what any decode costs besides is small beside it.
std::vector<Case> WorstCases() {
  const auto jpeg = [](bool arithmetic, bool progressive, int restart, int magnitude, int components = 3) {
    return [=] {
      JpegPlan s;
      // An arithmetic-coded picture counts most a pixel, one of 32 scans
      // more still.
      s.width = arithmetic ? (progressive ? 500 : 1000) : 2000;
      s.height = arithmetic ? (progressive ? 400 : 750) : 1500;
      s.components = components;
      s.arithmetic = arithmetic;
      s.progressive = progressive;
      s.restartInterval = restart;
      s.magnitude = magnitude;
      return MakeJpeg(s);
    };
  };
  return {
      {"worst/gif_long_strings", [] { return GifOfLongStrings(4000, 3000); }},
      {"worst/gif_one_pixel_codes", [] { return GifOfNoise(4000, 3000); }},
      {"worst/gif_one_pixel_codes_interlaced_transparent", [] { return GifOfNoise(4000, 3000, true, 7); }},
      {"worst/gif_clears_of_1_bit", [] { return GifOfClears(16, 16, 1'000'000, 0); }},
      {"worst/gif_clears_of_3_bits", [] { return GifOfClears(16, 16, 1'000'000, 2); }},
      {"worst/gif_1x1_on_6000x6000",
       [] {
         GifPlan s;
         s.screenWidth = s.screenHeight = 6000;
         s.width = s.height = 1;
         s.palette = {qRgb(1, 2, 3), qRgb(4, 5, 6)};
         s.indices = {1};
         s.firstCodeSize = 2;
         return MakeGif(s);
       }},
      {"worst/jpeg_huffman_largest_coefficients", jpeg(false, false, 0, 1023)},
      {"worst/jpeg_huffman_restart_every_unit", jpeg(false, false, 1, 1023)},
      {"worst/jpeg_huffman_32_scans_of_one_bit", jpeg(false, true, 0, 16383, 1)},
      {"worst/jpeg_huffman_32_scans_restart_every_unit", jpeg(false, true, 1, 16383, 1)},
      {"worst/jpeg_huffman_zero_coefficients", jpeg(false, false, 0, 0)},
      {"worst/jpeg_arithmetic_largest_coefficients", jpeg(true, false, 0, 16383)},
      {"worst/jpeg_arithmetic_restart_every_unit", jpeg(true, false, 1, 16383)},
      {"worst/jpeg_arithmetic_32_scans_of_one_bit", jpeg(true, true, 0, 16383, 1)},
      {"worst/jpeg_arithmetic_32_scans_restart_every_unit", jpeg(true, true, 1, 16383, 1)},
      {"worst/jpeg_arithmetic_zero_coefficients", jpeg(true, false, 0, 0)},
      {"worst/png_paeth_rgb", [] { return PngOfRandomRows(4000, 3000, 3, 4); }},
      {"worst/png_paeth_rgba", [] { return PngOfRandomRows(4000, 3000, 4, 4); }},
      {"worst/png_paeth_grey", [] { return PngOfRandomRows(4000, 3000, 1, 4); }},
      {"worst/png_paeth_grey_alpha", [] { return PngOfRandomRows(4000, 3000, 2, 4); }},
      {"worst/png_paeth_rgba_16_bits", [] { return PngOfRandomRows(2000, 1500, 4, 4, false, true); }},
      {"worst/png_paeth_grey_alpha_16_bits", [] { return PngOfRandomRows(2000, 1500, 2, 4, false, true); }},
      {"worst/png_paeth_rgb_interlaced", [] { return PngOfRandomRows(4000, 3000, 3, 4, true); }},
      {"worst/png_average_rgb", [] { return PngOfRandomRows(4000, 3000, 3, 3); }},
      {"worst/png_paeth_1x1000000", [] { return PngOfRandomRows(1, 1'000'000, 3, 4); }},
      {"worst/bmp_bit_fields_16", [] { return BmpOfNoise(4000, 3000, 16, true); }},
      {"worst/bmp_bit_fields_32", [] { return BmpOfNoise(4000, 3000, 32, true); }},
      {"worst/bmp_16", [] { return BmpOfNoise(4000, 3000, 16); }},
      {"worst/bmp_24", [] { return BmpOfNoise(4000, 3000, 24); }},
      {"worst/bmp_24_top_down", [] { return BmpOfNoise(4000, 3000, 24, false, true); }},
      {"worst/bmp_32_top_down", [] { return BmpOfNoise(4000, 3000, 32, false, true); }},
      {"worst/bmp_8", [] { return BmpOfNoise(4000, 3000, 8); }},
      {"worst/bmp_4", [] { return BmpOfNoise(4000, 3000, 4); }},
      {"worst/bmp_1", [] { return BmpOfNoise(4000, 3000, 1); }},
      {"worst/bmp_rle8_one_pixel_runs", [] { return BmpOfOnePixelRuns(4000, 3000, 8); }},
      {"worst/bmp_rle4_one_pixel_runs", [] { return BmpOfOnePixelRuns(4000, 3000, 4); }},
      {"worst/bmp_24_1x1000000", [] { return BmpOfNoise(1, 1'000'000, 24); }},
  };
}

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
      // Long strings past the frame's end, which Qt's reader expanded: 20 kB,
      // 2 MB and 60 MB (codes of 9 bits, each a string of some 280 pixels).
      {"hostile/gif_200x200_long_strings_20kB", [] { return GifOfLongStrings(200, 200, 17'500); }},
      {"hostile/gif_200x200_long_strings_2MB", [] { return GifOfLongStrings(200, 200, 1'777'000); }},
      {"hostile/gif_200x200_long_strings_60MB", [] { return GifOfLongStrings(200, 200, 53'333'000); }},
      {"hostile/gif_noise_124kB", [] { return GifOfNoise(300, 300); }},
      {"hostile/jpeg_arithmetic_4500x4500",
       [] {
         JpegPlan s;
         s.width = s.height = 4500;
         s.arithmetic = true;
         s.magnitude = 16383;
         return MakeJpeg(s);
       }},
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

// A picture decoded `times` times: the processor time of each decode
// (sorted) and whether every decode gave the same answer.
struct Decodes {
  TDecodedPicture last;
  std::vector<double> ns;
  bool same = true;
  int shown = 0;
  double Median() const { return ns[ns.size() / 2]; }
};
Decodes DecodeTimes(const QByteArray& bytes, int times) {
  Decodes d;
  for (int k = 0; k < times; ++k) {
    const TDecodedPicture p = DecodePicture(bytes);
    if (k > 0 && p.fault != d.last.fault) d.same = false;
    d.shown += p.Decoded() ? 1 : 0;
    d.ns.push_back(static_cast<double>(p.cpu.count()));
    d.last = p;
  }
  std::sort(d.ns.begin(), d.ns.end());
  return d;
}

// The check: each worst picture decoded `times` times; its median
// nanoseconds a unit against the bound.
int Check(int times) {
  std::printf("| path | Mwork | ms (median of %d) | ns a unit | bound |\n|---|---|---|---|---|\n", times);
  int failed = 0;
  for (const Case& c : WorstCases()) {
    const Decodes d = DecodeTimes(c.make(), times);
    const TDecodedPicture& p = d.last;
    const double perUnit = p.work ? d.Median() / static_cast<double>(p.work) : 0;
    const bool over = perUnit > kMostNanosecondsPerUnit || d.shown != times;
    failed += over ? 1 : 0;
    std::printf(
        "| %s | %.1f | %.1f | %.3f | %s%s |\n", c.name.substr(6).c_str(), static_cast<double>(p.work) / 1e6,
        d.Median() / 1e6, perUnit, over ? "PASSED " : "within ",
        d.shown == times ? "" : (" (shown " + std::to_string(d.shown) + " of " + std::to_string(times) + ")").c_str());
    std::fflush(stdout);
  }
  std::printf("%d of %zu paths over the bound of %.2f ns a unit\n", failed, WorstCases().size(),
              kMostNanosecondsPerUnit);
  return failed == 0 ? 0 : 1;
}

// The worst picture of each family, made by `make` at a scale of its base
// size (the area, or a GIF's clear codes, grows with its square).
struct ScaledCase {
  std::string name;
  std::function<QByteArray(double)> make;
};
std::vector<ScaledCase> ScaledCases() {
  const auto dims = [](int width, int height, double scale) {
    return std::pair{std::max(1, static_cast<int>(width * scale)), std::max(1, static_cast<int>(height * scale))};
  };
  const auto jpeg = [=](bool arithmetic, bool progressive, int restart, int components) {
    return [=](double scale) {
      JpegPlan s;
      std::tie(s.width, s.height) = dims(400, 300, scale);
      s.components = components;
      s.arithmetic = arithmetic;
      s.progressive = progressive;
      s.restartInterval = restart;
      s.magnitude = arithmetic || progressive ? 16383 : 1023;
      return MakeJpeg(s);
    };
  };
  const auto png = [=](int channels, bool interlaced) {
    return [=](double scale) {
      const auto [w, h] = dims(400, 300, scale);
      return PngOfRandomRows(w, h, channels, 4, interlaced);
    };
  };
  const auto bmp = [=](auto made) {
    return [=](double scale) {
      const auto [w, h] = dims(400, 300, scale);
      return made(w, h);
    };
  };
  return {
      {"gif_long_strings", bmp([](int w, int h) { return GifOfLongStrings(w, h); })},
      {"gif_one_pixel_codes", bmp([](int w, int h) { return GifOfNoise(w, h); })},
      {"gif_clears_of_1_bit",
       [](double scale) { return GifOfClears(16, 16, static_cast<int>(10'000 * scale * scale), 0); }},
      {"jpeg_huffman_largest_coefficients", jpeg(false, false, 0, 3)},
      {"jpeg_huffman_restart_every_unit", jpeg(false, false, 1, 3)},
      {"jpeg_huffman_32_scans_of_one_bit", jpeg(false, true, 0, 1)},
      {"jpeg_arithmetic_largest_coefficients", jpeg(true, false, 0, 3)},
      {"jpeg_arithmetic_restart_every_unit", jpeg(true, false, 1, 3)},
      {"png_paeth_rgb", png(3, false)},
      {"png_paeth_rgba", png(4, false)},
      {"png_paeth_grey_alpha", png(2, false)},
      {"png_paeth_rgb_interlaced", png(3, true)},
      {"bmp_bit_fields_16", bmp([](int w, int h) { return BmpOfNoise(w, h, 16, true); })},
      {"bmp_24_top_down", bmp([](int w, int h) { return BmpOfNoise(w, h, 24, false, true); })},
      {"bmp_rle8_one_pixel_runs", bmp([](int w, int h) { return BmpOfOnePixelRuns(w, h, 8); })},
      {"bmp_rle4_one_pixel_runs", bmp([](int w, int h) { return BmpOfOnePixelRuns(w, h, 4); })},
  };
}

// Its decoded size as the decoder counts it against the budget.
uint64_t DecodedBytesOf(const TPictureWork& w) {
  const uint64_t perPixel = std::max<uint64_t>(kPictureBytesPerPixel, static_cast<uint64_t>(w.bitsPerPixel + 7) / 8);
  return static_cast<uint64_t>(std::max(w.size.width(), 0)) * static_cast<uint64_t>(std::max(w.size.height(), 0)) *
         perPixel;
}

// The case made as large as the budget admits: within its work and its
// decoded size, within 3 % of the nearer.
QByteArray AtBudget(const ScaledCase& c) {
  const TPictureWork base = CountPictureWork(c.make(1));
  const double byWork = std::sqrt(0.99 * static_cast<double>(kDefaultPictureWork) / static_cast<double>(base.work));
  const double bySize =
      std::sqrt(0.99 * static_cast<double>(kDefaultPictureBytes) / static_cast<double>(DecodedBytesOf(base)));
  for (double scale = std::min(byWork, bySize);; scale *= 0.98) {
    QByteArray bytes = c.make(scale);
    const TPictureWork w = CountPictureWork(bytes);
    if (w.work <= kDefaultPictureWork && DecodedBytesOf(w) <= kDefaultPictureBytes) return bytes;
  }
}

// The pictures the clock once decided, by name.
std::vector<Case> DecidedOnceByTheClock() {
  std::vector<Case> out;
  for (const Case& c : Cases()) {
    if (c.name.find("long_strings") != std::string::npos || c.name == "hostile/gif_noise_124kB" ||
        c.name == "hostile/jpeg_arithmetic_4500x4500") {
      out.push_back(c);
    }
  }
  return out;
}

// The budget's check: no picture the budget admits takes more than 1.5 s
// of processor time, and each is shown or refused the same way every time.
int CheckBudget(int times) {
  constexpr double kMostNanoseconds = 1.5e9;
  std::printf("| picture | MB | Mwork | answer (%d decodes) | ms median | ms most | |\n|---|---|---|---|---|---|---|\n",
              times);
  int failed = 0;
  const auto row = [&](const std::string& name, const QByteArray& bytes, bool mustShow) {
    const Decodes d = DecodeTimes(bytes, times);
    const TDecodedPicture& p = d.last;
    const bool bad = !d.same || (d.shown > 0 && d.ns.back() > kMostNanoseconds) || (mustShow && d.shown != times);
    failed += bad ? 1 : 0;
    const std::string answer = d.same
                                   ? (p.Decoded() ? "shown" : PictureFaultText(p)) + (times > 1 ? ", every time" : "")
                                   : "shown " + std::to_string(d.shown) + " of " + std::to_string(times);
    std::printf("| %s | %.1f | %.1f | %s | %.1f | %.1f | %s |\n", name.c_str(), static_cast<double>(bytes.size()) / 1e6,
                static_cast<double>(p.work) / 1e6, answer.c_str(), d.Median() / 1e6, d.ns.back() / 1e6,
                bad ? "FAILED" : "ok");
    std::fflush(stdout);
  };
  for (const ScaledCase& c : ScaledCases()) {
    const QByteArray bytes = AtBudget(c);
    const TPictureWork w = CountPictureWork(bytes);
    row("at the budget: " + c.name + " " + std::to_string(w.size.width()) + " x " + std::to_string(w.size.height()),
        bytes, true);
  }
  for (const Case& c : DecidedOnceByTheClock()) row(c.name, c.make(), false);
  std::printf("%d pictures failed (answers differing, or shown after more than 1.5 s)\n", failed);
  return failed == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QGuiApplication app(argc, argv);
  bool qt = false, check = false, budget = false;
  int times = 5;
  for (int k = 1; k < argc; ++k) {
    const std::string a = argv[k];
    qt = qt || a == "--qt";
    check = check || a == "--check";
    budget = budget || a == "--budget";
    if (a == "--times" && k + 1 < argc) times = std::max(1, std::atoi(argv[++k]));
  }
  if (check) return Check(times);
  if (budget) return CheckBudget(times);
  std::vector<Case> cases = WorstCases();
  for (Case& c : Cases()) cases.push_back(std::move(c));
  for (const Case& c : cases) {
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

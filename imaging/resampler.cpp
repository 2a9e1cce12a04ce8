#include "imaging/resampler.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <vector>

namespace velta::imaging {

namespace {

double Sinc(double x) {
  if (x == 0) return 1.0;
  const double px = std::numbers::pi * x;
  return std::sin(px) / px;
}

struct TContributions {
  int first = 0;
  std::vector<double> weights;
  std::vector<float> fweights;  // the same, as the passes use them
};

// The source pixels and weights of every target pixel along one axis.
std::vector<TContributions> Contributions(int src, int dst, TResampleFilter f) {
  std::vector<TContributions> out(static_cast<size_t>(dst));
  const double scale = static_cast<double>(dst) / src;
  const double widen = scale < 1.0 ? 1.0 / scale : 1.0;
  const double support = ResampleSupport(f) * widen;
  for (int i = 0; i < dst; ++i) {
    const double centre = (i + 0.5) / scale - 0.5;
    int lo = static_cast<int>(std::floor(centre - support));
    int hi = static_cast<int>(std::ceil(centre + support));
    lo = std::max(lo, 0);
    hi = std::min(hi, src - 1);
    TContributions& c = out[static_cast<size_t>(i)];
    c.first = lo;
    double sum = 0;
    for (int j = lo; j <= hi; ++j) {
      const double w = ResampleKernel(f, (j - centre) / widen);
      c.weights.push_back(w);
      sum += w;
    }
    if (sum != 0) {
      for (double& w : c.weights) w /= sum;
    } else {
      // Nothing under the filter (cannot happen for these kernels): nearest.
      const int nearest = std::clamp(static_cast<int>(std::nearbyint(centre)), 0, src - 1);
      c.first = nearest;
      c.weights.assign(1, 1.0);
    }
  }
  for (TContributions& c : out) c.fweights.assign(c.weights.begin(), c.weights.end());
  return out;
}

// A channel value rounded half to even and kept in 0..255. Adding and taking
// away 1.5 * 2^52 rounds a double of this size to a whole number in the
// default rounding mode (to nearest, ties to even), as nearbyint does, without
// a call per channel.
int Channel(double v) {
  constexpr double kRound = 6755399441055744.0;
  const double c = std::clamp(v, 0.0, 255.0);
  return static_cast<int>((c + kRound) - kRound);
}

}  // namespace

double ResampleSupport(TResampleFilter f) {
  switch (f) {
    case TResampleFilter::Box: return 0.5;
    case TResampleFilter::Spline: return 2.0;
    case TResampleFilter::Lanczos3: return 3.0;
  }
  return 0.5;
}

double ResampleKernel(TResampleFilter f, double x) {
  x = std::fabs(x);
  switch (f) {
    case TResampleFilter::Box:
      // A pixel exactly on the edge counts half, as it lies under two.
      if (x < 0.5) return 1.0;
      return x == 0.5 ? 0.5 : 0.0;
    case TResampleFilter::Spline:
      if (x < 1.0) return (0.5 * x * x * x) - (x * x) + (2.0 / 3.0);
      if (x < 2.0) {
        const double t = 2.0 - x;
        return t * t * t / 6.0;
      }
      return 0.0;
    case TResampleFilter::Lanczos3:
      if (x < 3.0) return Sinc(x) * Sinc(x / 3.0);
      return 0.0;
  }
  return 0.0;
}

namespace {

// The picture as 32-bit words with alpha in the top byte (RGB32 has 0xFF
// there already, so it needs no copy).
QImage Argb32(const QImage& source) {
  if (source.format() == QImage::Format_ARGB32 || source.format() == QImage::Format_RGB32) return source;
  return source.convertToFormat(QImage::Format_ARGB32);
}

// sum / count rounded half to even.
int MeanHalfEven(uint32_t sum, uint32_t count) {
  const uint32_t q = sum / count, r = sum % count;
  return static_cast<int>(2 * r > count || (2 * r == count && (q & 1u)) ? q + 1 : q);
}

}  // namespace

QImage ShrinkByBoxAverage(const QImage& source, int factor) {
  if (source.isNull()) return {};
  if (factor < 2) return source;
  const QImage src = Argb32(source);
  const int sw = src.width(), sh = src.height();
  const int dw = (sw + factor - 1) / factor, dh = (sh + factor - 1) / factor;
  QImage out(dw, dh, QImage::Format_ARGB32);
  std::vector<uint32_t> sums(static_cast<size_t>(dw) * 4);
  // Whole blocks all share one count: their means come from a table made
  // once (a division per possible sum instead of four per pixel).
  const auto whole = static_cast<uint32_t>(factor) * static_cast<uint32_t>(factor);
  std::vector<uint8_t> mean(255 * whole + 1);
  for (uint32_t sum = 0; sum < mean.size(); ++sum) mean[sum] = static_cast<uint8_t>(MeanHalfEven(sum, whole));
  for (int ty = 0; ty < dh; ++ty) {
    std::fill(sums.begin(), sums.end(), 0u);
    const int y0 = ty * factor, y1 = std::min(sh, y0 + factor);
    for (int y = y0; y < y1; ++y) {
      const auto* line = reinterpret_cast<const QRgb*>(src.constScanLine(y));
      for (int tx = 0, x = 0; tx < dw; ++tx) {
        uint32_t* s = &sums[static_cast<size_t>(tx) * 4];
        for (const int end = std::min(sw, x + factor); x < end; ++x) {
          const QRgb p = line[x];
          s[0] += static_cast<uint32_t>(qAlpha(p));
          s[1] += static_cast<uint32_t>(qRed(p));
          s[2] += static_cast<uint32_t>(qGreen(p));
          s[3] += static_cast<uint32_t>(qBlue(p));
        }
      }
    }
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(ty));
    const auto rows = static_cast<uint32_t>(y1 - y0);
    for (int tx = 0; tx < dw; ++tx) {
      const int x0 = tx * factor;
      const uint32_t n = rows * static_cast<uint32_t>(std::min(sw, x0 + factor) - x0);
      const uint32_t* s = &sums[static_cast<size_t>(tx) * 4];
      line[tx] = n == whole ? qRgba(mean[s[1]], mean[s[2]], mean[s[3]], mean[s[0]])
                            : qRgba(MeanHalfEven(s[1], n), MeanHalfEven(s[2], n), MeanHalfEven(s[3], n),
                                    MeanHalfEven(s[0], n));
    }
  }
  return out;
}

namespace {

// The two passes of a separable filter over rows of four floats a pixel
// (the precision of a float is far beyond that of an 8-bit channel; four
// floats a pixel let the filter loops run on whole vectors). unpack(sy, u)
// writes source row sy into u, sw pixels; the horizontal pass filters each
// source row once. The vertical filter moves down the source rows, so only
// the rows under it are kept, in a ring as deep as the filter is tall; it
// adds a whole row at a time, each source row under the filter into the
// row's sums, in the same order as pixel by pixel. write(y, sums) gets the
// sums of output row y, dw pixels.
template <typename Unpack, typename Write>
void FilterRows(int sw, int dw, int dh, const std::vector<TContributions>& cx, const std::vector<TContributions>& cy,
                const Unpack& unpack, const Write& write) {
  constexpr size_t kChannels = 4;
  size_t window = 1;
  for (const TContributions& c : cy) window = std::max(window, c.weights.size());
  const size_t row = static_cast<size_t>(dw) * kChannels;
  std::vector<float> ring(window * row);
  std::vector<int> held(window, -1);
  std::vector<float> unpacked(static_cast<size_t>(sw) * kChannels);
  const auto filtered = [&](int sy) -> const float* {
    const size_t slot = static_cast<size_t>(sy) % window;
    float* m = &ring[slot * row];
    if (held[slot] == sy) return m;
    held[slot] = sy;
    unpack(sy, unpacked.data());
    float* out = m;
    for (int x = 0; x < dw; ++x, out += kChannels) {
      const TContributions& c = cx[static_cast<size_t>(x)];
      const float* u = &unpacked[static_cast<size_t>(c.first) * kChannels];
      float acc[kChannels] = {0, 0, 0, 0};
      for (const float w : c.fweights) {
        for (size_t ch = 0; ch < kChannels; ++ch) acc[ch] += w * u[ch];
        u += kChannels;
      }
      for (size_t ch = 0; ch < kChannels; ++ch) out[ch] = acc[ch];
    }
    return m;
  };
  std::vector<float> sums(row);
  for (int y = 0; y < dh; ++y) {
    const TContributions& c = cy[static_cast<size_t>(y)];
    std::fill(sums.begin(), sums.end(), 0.0f);
    for (size_t k = 0; k < c.fweights.size(); ++k) {
      const float w = c.fweights[k];
      const float* m = filtered(c.first + static_cast<int>(k));
      for (size_t i = 0; i < row; ++i) sums[i] += w * m[i];
    }
    write(y, sums.data());
  }
}

}  // namespace

QImage Resample(const QImage& source, QSize size, TResampleFilter filter) {
  if (source.isNull() || size.width() <= 0 || size.height() <= 0) return {};
  const QImage src = Argb32(source);
  const int sw = src.width();
  const int dw = size.width(), dh = size.height();
  QImage out(dw, dh, QImage::Format_ARGB32);
  FilterRows(
      sw, dw, dh, Contributions(sw, dw, filter), Contributions(src.height(), dh, filter),
      [&](int sy, float* unpacked) {
        const auto* line = reinterpret_cast<const QRgb*>(src.constScanLine(sy));
        for (int x = 0; x < sw; ++x) {
          float* u = &unpacked[static_cast<size_t>(x) * 4];
          u[0] = static_cast<float>(qAlpha(line[x]));
          u[1] = static_cast<float>(qRed(line[x]));
          u[2] = static_cast<float>(qGreen(line[x]));
          u[3] = static_cast<float>(qBlue(line[x]));
        }
      },
      [&](int y, const float* sums) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < dw; ++x) {
          const float* v = &sums[static_cast<size_t>(x) * 4];
          line[x] = qRgba(Channel(v[1]), Channel(v[2]), Channel(v[3]), Channel(v[0]));
        }
      });
  return out;
}

QImage ShrinkAndResampleRgb888(const QImage& source, int factor, QSize size, TResampleFilter filter) {
  if (source.isNull() || size.width() <= 0 || size.height() <= 0) return {};
  if (factor < 2) factor = 1;
  if (source.hasAlphaChannel()) {
    return Resample(ShrinkByBoxAverage(source, factor), size, filter).convertToFormat(QImage::Format_RGB888);
  }
  // Opaque: alpha is 255 before and after every step and is dropped at the
  // end; the colour channels are filtered each on its own, in the same order
  // of operations as there. (Rows keep four floats a pixel, alpha included,
  // as the steps do.)
  const QImage src = Argb32(source);
  const int sw = src.width(), sh = src.height();
  const int bw = (sw + factor - 1) / factor, bh = (sh + factor - 1) / factor;  // shrunk
  const int dw = size.width(), dh = size.height();
  const auto whole = static_cast<uint32_t>(factor) * static_cast<uint32_t>(factor);
  std::vector<uint8_t> mean;
  if (factor > 1) {
    mean.resize(255 * whole + 1);
    for (uint32_t sum = 0; sum < mean.size(); ++sum) mean[sum] = static_cast<uint8_t>(MeanHalfEven(sum, whole));
  }
  std::vector<uint32_t> sums3(static_cast<size_t>(bw) * 3);
  QImage out(dw, dh, QImage::Format_RGB888);
  FilterRows(
      bw, dw, dh, Contributions(bw, dw, filter), Contributions(bh, dh, filter),
      // Shrunk row by of the source, its channels as floats.
      [&](int by, float* unpacked) {
        if (factor == 1) {
          const auto* line = reinterpret_cast<const QRgb*>(src.constScanLine(by));
          for (int x = 0; x < sw; ++x) {
            float* u = &unpacked[static_cast<size_t>(x) * 4];
            u[0] = static_cast<float>(qRed(line[x]));
            u[1] = static_cast<float>(qGreen(line[x]));
            u[2] = static_cast<float>(qBlue(line[x]));
            u[3] = 255.0f;
          }
          return;
        }
        std::fill(sums3.begin(), sums3.end(), 0u);
        const int y0 = by * factor, y1 = std::min(sh, y0 + factor);
        for (int y = y0; y < y1; ++y) {
          const auto* line = reinterpret_cast<const QRgb*>(src.constScanLine(y));
          for (int tx = 0, x = 0; tx < bw; ++tx) {
            uint32_t* t = &sums3[static_cast<size_t>(tx) * 3];
            for (const int end = std::min(sw, x + factor); x < end; ++x) {
              const QRgb p = line[x];
              t[0] += static_cast<uint32_t>(qRed(p));
              t[1] += static_cast<uint32_t>(qGreen(p));
              t[2] += static_cast<uint32_t>(qBlue(p));
            }
          }
        }
        const auto rows = static_cast<uint32_t>(y1 - y0);
        for (int tx = 0; tx < bw; ++tx) {
          const int x0 = tx * factor;
          const uint32_t n = rows * static_cast<uint32_t>(std::min(sw, x0 + factor) - x0);
          const uint32_t* t = &sums3[static_cast<size_t>(tx) * 3];
          float* u = &unpacked[static_cast<size_t>(tx) * 4];
          for (size_t ch = 0; ch < 3; ++ch) {
            u[ch] = static_cast<float>(n == whole ? mean[t[ch]] : MeanHalfEven(t[ch], n));
          }
          u[3] = 255.0f;
        }
      },
      [&](int y, const float* sums) {
        uchar* line = out.scanLine(y);
        for (int x = 0; x < dw; ++x, line += 3) {
          const float* v = &sums[static_cast<size_t>(x) * 4];
          for (int ch = 0; ch < 3; ++ch) line[ch] = static_cast<uchar>(Channel(v[ch]));
        }
      });
  return out;
}

QSize FitIntoBox(QSize picture, QSize box) {
  const int pw = picture.width(), ph = picture.height();
  const int bw = box.width(), bh = box.height();
  if (pw <= 0 || ph <= 0 || bw <= 0 || bh <= 0) return {0, 0};
  auto round = [](double v) { return static_cast<int>(std::nearbyint(v)); };
  int w = 0, h = 0;
  if (ph > pw) {
    h = bh;
    w = round(static_cast<double>(pw) * bh / ph);
    if (w > bw) {
      w = bw;
      h = round(static_cast<double>(ph) * bw / pw);
    }
  } else {
    w = bw;
    h = round(static_cast<double>(ph) * bw / pw);
    if (h > bh) {
      h = bh;
      w = round(static_cast<double>(pw) * bh / ph);
    }
  }
  return {std::max(w, 1), std::max(h, 1)};
}

}  // namespace velta::imaging

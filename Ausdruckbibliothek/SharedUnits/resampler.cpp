/*
 * Resizes pictures in two passes, first along the rows and then down the columns, with a choice of
 * filter. For each axis a table of source pixels and normalised weights is worked out once from
 * the kernel and its support, then reused for every row or column. FitIntoBox stands apart: it
 * only computes a size that keeps the proportions and touches no pixels.
 */
#include "Ausdruckbibliothek/SharedUnits/resampler.h"

#include <algorithm>
#include <memory>
#include <cmath>
#include <numbers>
#include <vector>

namespace velta::print {

namespace {

// The limit at 0 is returned directly, since the quotient would be 0 / 0 there.
double Sinc(double x) {
  if (x == 0) return 1.0;
  const double px = std::numbers::pi * x;
  return std::sin(px) / px;
}

// weights[k] belongs to source pixel first + k, so the window is one unbroken run.
struct TContributions {
  int first = 0;
  std::vector<double> weights;
};

// The source pixels and weights of every target pixel along one axis.
std::vector<TContributions> Contributions(int src, int dst, TResampleFilter f) {
  // Example with Box, 4 pixels to 2: scale 0.5, widen 2, support 1. Target 0 has its centre at 0.5
  // and the window 0..2; the raw weights 1, 1, 0 become 0.5, 0.5, 0, the mean of the first two
  // pixels.
  std::vector<TContributions> out(static_cast<size_t>(dst));
  const double scale = static_cast<double>(dst) / src;
  // When shrinking, the kernel is stretched so that it spans the source pixels merged into one
  // target pixel; when enlarging it keeps its own width.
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
    // Dividing by the sum keeps an even area at its value, also at the borders, where the window
    // was cut off.
    if (sum != 0) {
      for (double& w : c.weights) w /= sum;
    } else {
      // Nothing under the filter (cannot happen for these kernels): nearest.
      const int nearest = std::clamp(static_cast<int>(std::nearbyint(centre)), 0, src - 1);
      c.first = nearest;
      c.weights.assign(1, 1.0);
    }
  }
  return out;
}

// Lanczos weights can be negative, so a sum may overshoot 0..255 beside a hard edge and has to be
// clamped.
int Channel(double v) { return std::clamp(static_cast<int>(std::nearbyint(v)), 0, 255); }

}  // namespace

// Half the width of the kernel in its own units. It must reach as far as ResampleKernel is
// non-zero, or Contributions would cut weights off.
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
      // This cubic B-spline gives 2/3 at 0 and 1/6 at 1, so it smooths even when the size does not
      // change.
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

QImage Resample(const QImage& source, QSize size, TResampleFilter filter) {
  if (source.isNull() || size.width() <= 0 || size.height() <= 0) return {};
  // The passes read scan lines as QRgb, which needs this 32-bit layout.
  const QImage src = source.convertToFormat(QImage::Format_ARGB32);
  const int sw = src.width(), sh = src.height();
  const int dw = size.width(), dh = size.height();
  const auto cx = Contributions(sw, dw, filter);
  const auto cy = Contributions(sh, dh, filter);

  // Horizontal pass into a buffer of doubles (4 channels), then vertical.
  // Every element is written by the first pass: no need to clear it first.
  const auto mid = std::make_unique_for_overwrite<double[]>(static_cast<size_t>(dw) * sh * 4);
  for (int y = 0; y < sh; ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(src.constScanLine(y));
    for (int x = 0; x < dw; ++x) {
      const TContributions& c = cx[static_cast<size_t>(x)];
      double a = 0, r = 0, g = 0, b = 0;
      for (size_t k = 0; k < c.weights.size(); ++k) {
        const QRgb p = line[c.first + static_cast<int>(k)];
        const double w = c.weights[k];
        a += w * qAlpha(p);
        r += w * qRed(p);
        g += w * qGreen(p);
        b += w * qBlue(p);
      }
      // Alpha comes first in the buffer, hence v[0] is the last argument of qRgba below.
      double* m = &mid[(static_cast<size_t>(y) * dw + x) * 4];
      m[0] = a;
      m[1] = r;
      m[2] = g;
      m[3] = b;
    }
  }
  QImage out(dw, dh, QImage::Format_ARGB32);
  for (int y = 0; y < dh; ++y) {
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    const TContributions& c = cy[static_cast<size_t>(y)];
    for (int x = 0; x < dw; ++x) {
      double v[4] = {0, 0, 0, 0};
      for (size_t k = 0; k < c.weights.size(); ++k) {
        const double* m = &mid[(static_cast<size_t>(c.first + static_cast<int>(k)) * dw + x) * 4];
        for (int ch = 0; ch < 4; ++ch) v[ch] += c.weights[k] * m[ch];
      }
      line[x] = qRgba(Channel(v[1]), Channel(v[2]), Channel(v[3]), Channel(v[0]));
    }
  }
  return out;
}

// Example: 400 x 300 into 200 x 100 first takes w = 200 and h = 150; that is too high, so h = 100
// and w = 133.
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
  // A very flat or narrow picture could round to 0; each side keeps at least one pixel.
  return {std::max(w, 1), std::max(h, 1)};
}

}  // namespace velta::print

// Picture resampling for the list, product and report pictures: a separable
// filter stretch over QImage with a box filter, a cubic B-spline and
// Lanczos-3. Each target pixel is the weighted mean of the source pixels
// under the filter, centred on the target pixel's centre mapped into the
// source; when shrinking, the filter is widened by the scale so that every
// source pixel contributes. Weights are normalised per target pixel, so a
// plain picture stays plain. Channels are clamped to 0..255 (Lanczos rings).
#pragma once

#include <QImage>
#include <QSize>

namespace velta::imaging {

enum class TResampleFilter { Box, Spline, Lanczos3 };

// The filter's weight at distance x (in source pixels at scale 1).
double ResampleKernel(TResampleFilter f, double x);
// The half-width of the filter at scale 1.
double ResampleSupport(TResampleFilter f);

// The picture stretched to the size (ARGB32); a null image for a null
// picture or an empty size.
QImage Resample(const QImage& src, QSize size, TResampleFilter filter);

// The picture shrunk by a whole factor: every target pixel is the exact mean
// (rounded half to even) of the factor x factor block of source pixels it
// stands for; at the right and bottom edges, of the pixels left. ARGB32; the
// picture itself for a factor below 2, a null image for a null picture.
QImage ShrinkByBoxAverage(const QImage& src, int factor);

// Resample(ShrinkByBoxAverage(src, factor), size, filter) as opaque 24-bit
// colour (RGB888): for a picture without alpha channel the same pixels as
// those steps followed by convertToFormat(RGB888), made row by row without
// the pictures between them (the first write to fresh memory costs as much
// as the filtering); a picture with alpha goes through those steps. A null
// image for a null picture or an empty size.
QImage ShrinkAndResampleRgb888(const QImage& src, int factor, QSize size, TResampleFilter filter);

// The size of a picture fitted into a box keeping its aspect ratio: a
// picture taller than wide is scaled to the box height and, when then wider
// than the box, to the box width instead; any other picture to the box width
// and, when then taller, to the box height. Rounded half to even; an empty
// picture or box gives the empty size.
QSize FitIntoBox(QSize picture, QSize box);

}  // namespace velta::imaging

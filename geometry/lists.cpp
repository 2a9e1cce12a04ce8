/*
 * Holds the growable point list, the vertex list with its binary form, and the eight corners of a
 * box. TPoint3DList manages its own capacity: FItems is as long as FCapacity, and just the first
 * FCount entries are points. TVertexList owns its vertices through unique pointers, so their
 * addresses survive a reallocation. Loading reads into temporary objects first and changes the
 * target afterwards, so a read that throws leaves the list as it was. Writers and readers must
 * keep the same field order and widths.
 */
#include "geometry/lists.h"

#include <algorithm>
#include <cmath>

#include "geometry/utilities.h"

namespace velta::geo {

namespace {
constexpr double kMinSeed = 2147483647.0;
constexpr double kMaxSeed = -2147483647.0;
constexpr uint8_t kVertexListTag = 95;
// Ten doubles and five 32-bit integers, 80 + 20 bytes; each handle character adds two more.
constexpr size_t kVertexRecordMin = 100;  // a record without handle text

// Smallest or largest coordinate, the search seeded with +-2147483647 so that
// an empty set yields the seed.
double Extreme(const TPoint3D* p, int32_t n, double TPoint3D::*field, bool min) {
  double r = min ? kMinSeed : kMaxSeed;
  for (int32_t i = 0; i < n; ++i) {
    const double v = p[i].*field;
    // Both comparisons are false for a value that is not a number, so such coordinates are passed
    // over.
    if (min ? v < r : v > r) r = v;
  }
  return r;
}
}  // namespace

// ------------------------------------------------------------- TPoint3DList

void TPoint3DList::Clear() {
  FItems.clear();
  FItems.shrink_to_fit();
  FCount = 0;
  FCapacity = 0;
}

// Steps of 4 up to a capacity of 8, of 16 up to 64, then a quarter of the current size. From empty
// the capacity runs 4, 8, 12, 28, 44, 60, 76, 95.
void TPoint3DList::Grow() {
  int32_t delta = 4;
  if (FCapacity > 64)
    delta = FCapacity / 4;
  else if (FCapacity > 8)
    delta = 16;
  FItems.resize(static_cast<size_t>(FCapacity) + delta);
  FCapacity = static_cast<int32_t>(FItems.size());
}

bool TPoint3DList::Add(const TPoint3D& item) {
  if (FCapacity < FCount + 1) Grow();
  FItems[FCount++] = item;
  return true;
}

void TPoint3DList::AddList(const TPoint3DList& list) {
  for (int32_t i = 0; i < list.FCount; ++i) Add(list.FItems[i]);
}

void TPoint3DList::AddList(const TPointList& list) {
  for (const TPoint3D& p : list) Add(p);
}

// An index equal to the count appends; beyond that, or below zero, the list stays unchanged.
bool TPoint3DList::Insert(int32_t index, const TPoint3D& item) {
  if (index < 0 || index > FCount) return false;
  // Adds a blank slot so that Add handles the growth and the count. The move must run backwards
  // because the ranges overlap: inserting at 1 into A, B, C shifts C first, then B.
  Add(TPoint3D{});
  std::move_backward(FItems.begin() + index, FItems.begin() + FCount - 1, FItems.begin() + FCount);
  FItems[index] = item;
  return true;
}

// The capacity stays as it is, and the freed slot past the new count keeps its old value, so code
// must stop at FCount and not at the vector's size.
bool TPoint3DList::Delete(int32_t index) {
  if (!ValidIndex(index, int64_t{FCount} - 1)) return false;
  std::move(FItems.begin() + index + 1, FItems.begin() + FCount, FItems.begin() + index);
  --FCount;
  return true;
}

// A refused index leaves p untouched, so the caller should give it a value beforehand.
void TPoint3DList::GetPoint(int32_t index, TPoint3D& p) const {
  if (ValidIndex(index, int64_t{FCount} - 1)) p = FItems[index];
}

void TPoint3DList::SetPoint(int32_t index, const TPoint3D& p) {
  if (ValidIndex(index, int64_t{FCount} - 1)) FItems[index] = p;
}

// Reserves room without changing the count. A value at or below the current capacity is ignored,
// so this never shrinks the list.
void TPoint3DList::SetCapacity(int32_t value) {
  if (value > FCapacity) {
    FItems.resize(static_cast<size_t>(value));
    FCapacity = value;
  }
}

void TPoint3DList::Assign(const TPoint3DList& source) {
  // Without this check Clear would wipe the points about to be copied.
  if (&source == this) return;
  Clear();
  FItems.assign(source.FItems.begin(), source.FItems.begin() + source.FCount);
  FCount = FCapacity = source.FCount;
}

// An empty list gives a default point, which can't be told from a stored one; check the count
// where that matters.
TPoint3D TPoint3DList::First() const { return FCount > 0 ? FItems[0] : TPoint3D{}; }
TPoint3D TPoint3DList::Last() const { return FCount > 0 ? FItems[FCount - 1] : TPoint3D{}; }

// The loop doesn't stop at a hit, so among equal points the last index is returned, or -1 if there
// is none.
int32_t TPoint3DList::IndexOf(const TPoint3D& value) const {
  int32_t found = -1;
  for (int32_t i = 0; i < FCount; ++i)
    if (PointsEqual(FItems[i], value, 1e-10)) found = i;
  return found;
}

double TPoint3DList::MinX() const { return Extreme(FItems.data(), FCount, &TPoint3D::x, true); }
double TPoint3DList::MinY() const { return Extreme(FItems.data(), FCount, &TPoint3D::y, true); }
double TPoint3DList::MinZ() const { return Extreme(FItems.data(), FCount, &TPoint3D::z, true); }
double TPoint3DList::MaxX() const { return Extreme(FItems.data(), FCount, &TPoint3D::x, false); }
double TPoint3DList::MaxY() const { return Extreme(FItems.data(), FCount, &TPoint3D::y, false); }
double TPoint3DList::MaxZ() const { return Extreme(FItems.data(), FCount, &TPoint3D::z, false); }

// The mean of the points, not the middle of their bounding box. An empty list divides by zero and
// gives no usable coordinates.
TPoint3D TPoint3DList::GetCenter() const {
  TPoint3D s{};
  for (int32_t i = 0; i < FCount; ++i) s = VectorAdd(s, FItems[i]);
  const double n = FCount;
  return {s.x / n, s.y / n, s.z / n};
}

// Compares each pair once, so the time grows with the square of the count. Fewer than two points
// give 0.
double TPoint3DList::MaxDistance() const {
  double best = 0;
  for (int32_t i = 0; i < FCount; ++i)
    for (int32_t j = i + 1; j < FCount; ++j) best = std::max(best, Distance3D(FItems[i], FItems[j]));
  return best;
}

void TPoint3DList::Move(const TPoint3D& vector) {
  for (int32_t i = 0; i < FCount; ++i) FItems[i] = VectorAdd(FItems[i], vector);
}

void TPoint3DList::Scale(double value) {
  for (int32_t i = 0; i < FCount; ++i) FItems[i] = VectorScale(FItems[i], value);
}

// Moves the points by a fixed distance away from the centre instead of scaling them: (0,0) and
// (4,0) with delta 1 become (-1,0) and (5,0). The centre is taken once beforehand, since it would
// drift as points move.
void TPoint3DList::GrowFromCenter(double delta) {
  const TPoint3D c = GetCenter();
  for (int32_t i = 0; i < FCount; ++i)
    FItems[i] = VectorAdd(FItems[i], VectorScale(VectorNormalize(VectorSubtract(FItems[i], c)), delta));
}

void TPoint3DList::Transform(const Matrix& m) {
  for (int32_t i = 0; i < FCount; ++i) FItems[i] = TransformPoint(FItems[i], m);
}

void TPoint3DList::Untransform(const Matrix& m) {
  // The inverse is the same for every point; it is computed once.
  Matrix inv = m;
  InvertMatrix(inv);
  for (int32_t i = 0; i < FCount; ++i) FItems[i] = TransformPoint(FItems[i], inv);
}

void TPoint3DList::Rotate(const TPoint3D& center, const TPoint3D& axis, double angle_deg) {
  // The same element is passed as input and as output, so RotatePointAroundAxis has to allow that.
  // The OCS conversions below depend on the same thing.
  for (int32_t i = 0; i < FCount; ++i) RotatePointAroundAxis(FItems[i], center, axis, FItems[i], angle_deg);
}

void TPoint3DList::FromOcsToWcs(const TPoint3D& ocs_axis) {
  for (int32_t i = 0; i < FCount; ++i) OcsToWcs(ocs_axis, FItems[i], FItems[i]);
}

void TPoint3DList::FromWcsToOcs(const TPoint3D& ocs_axis) {
  for (int32_t i = 0; i < FCount; ++i) WcsToOcs(ocs_axis, FItems[i], FItems[i]);
}

TPointList TPoint3DList::ToPointList() const { return TPointList(FItems.begin(), FItems.begin() + FCount); }

TPointList TPoint3DList::ToPointList(int32_t start, int32_t count) const {
  TPointList r;
  for (int64_t k = 0; k < count; ++k) {
    // Added in 64 bits so that a large start can't overflow. Positions outside the list are
    // skipped: start -1 and count 3 yield the points 0 and 1.
    const int64_t i = int64_t{start} + k;
    if (i >= 0 && i < FCount) r.push_back(FItems[static_cast<size_t>(i)]);
  }
  return r;
}

TPointList2D TPoint3DList::ToPointList2D() const {
  TPointList2D r;
  r.reserve(static_cast<size_t>(FCount));
  for (int32_t i = 0; i < FCount; ++i) r.push_back({FItems[i].x, FItems[i].y});
  return r;
}

// Replaces the stream's content from position 0: a 32-bit count, then 24 bytes a point, so two
// points take 52 bytes. The factor is applied to the written values and is not stored, so
// LoadFromSream returns scaled coordinates.
void TPoint3DList::SaveToStream(MemoryStream& stream, double factor) const {
  stream.SetSize(4 + 24 * static_cast<size_t>(FCount));
  stream.Seek(0);
  stream.WriteI32(FCount);
  for (int32_t i = 0; i < FCount; ++i) {
    stream.WriteF64(FItems[i].x * factor);
    stream.WriteF64(FItems[i].y * factor);
    stream.WriteF64(FItems[i].z * factor);
  }
}

void TPoint3DList::LoadFromSream(MemoryStream& stream) {
  stream.Seek(0);
  const int32_t n = stream.ReadI32();
  // Asked before the capacity is set, so the count from the stream is checked against 24 bytes a
  // point before memory is reserved for it.
  stream.NeedItems(n, 24);
  TPoint3DList tmp;
  tmp.SetCapacity(n);
  for (int32_t i = 0; i < n; ++i) {
    TPoint3D p;
    p.x = stream.ReadF64();
    p.y = stream.ReadF64();
    p.z = stream.ReadF64();
    tmp.Add(p);
  }
  // The storage keeps the length the growth rule gives when the points are
  // added one by one to a cleared list.
  Clear();
  for (int32_t i = 0; i < n; ++i) Add(tmp.FItems[i]);
}

// ---------------------------------------------------------------- TZQVertex

void TZQVertex::SaveTo_MemoryStream(MemoryStream& s) const {
  s.WriteF64(FP.x);
  s.WriteF64(FP.y);
  s.WriteF64(FP.z);
  s.WriteI32(static_cast<int32_t>(FHandle.size()));
  for (char16_t c : FHandle) s.WriteU16(static_cast<uint16_t>(c));
  s.WriteF64(FStartwidth);
  s.WriteF64(FEndwidth);
  s.WriteF64(FBulge);
  s.WriteF64(FTangente);
  s.WriteF64(FExtrusion.x);
  s.WriteF64(FExtrusion.y);
  s.WriteF64(FExtrusion.z);
  s.WriteI32(FFlag70);
  s.WriteI32(FFlag71);
  s.WriteI32(FFlag72);
  s.WriteI32(FFlag73);
}

// Fills a copy and assigns it at the end. If a read fails, the vertex keeps its old values, the
// stream goes back to where the record began, and the error is passed on.
void TZQVertex::LoadFrom_MemoryStream(MemoryStream& s) {
  const size_t start = s.Position();
  try {
    TZQVertex v = *this;  // FFlag74 keeps its value
    v.FP.x = s.ReadF64();
    v.FP.y = s.ReadF64();
    v.FP.z = s.ReadF64();
    const int32_t n = s.ReadI32();
    s.NeedItems(n, 2);
    v.FHandle.assign(static_cast<size_t>(n), u'\0');
    for (int32_t i = 0; i < n; ++i) v.FHandle[i] = static_cast<char16_t>(s.ReadU16());
    v.FStartwidth = s.ReadF64();
    v.FEndwidth = s.ReadF64();
    v.FBulge = s.ReadF64();
    v.FTangente = s.ReadF64();
    v.FExtrusion.x = s.ReadF64();
    v.FExtrusion.y = s.ReadF64();
    v.FExtrusion.z = s.ReadF64();
    v.FFlag70 = s.ReadI32();
    v.FFlag71 = s.ReadI32();
    v.FFlag72 = s.ReadI32();
    v.FFlag73 = s.ReadI32();
    *this = std::move(v);
  } catch (const platform::ByteReadError&) {
    s.Seek(start);
    throw;
  }
}

// -------------------------------------------------------------- TVertexList

TZQVertex* TVertexList::NewItem() {
  auto v = std::make_unique<TZQVertex>();
  v->FExtrusion = ZAxis3D;
  FItems.push_back(std::move(v));
  return FItems.back().get();
}

bool TVertexList::AddPoint(const TPoint3D& p, double bulge) {
  TZQVertex* v = NewItem();
  v->FP = p;
  v->FBulge = bulge;
  return true;
}

// Takes the vertex over in either case: when the index or the pointer is refused, the vertex is
// destroyed on return.
bool TVertexList::Insert(int32_t index, std::unique_ptr<TZQVertex> vertex) {
  if (!vertex || index < 0 || index > Count()) return false;
  FItems.insert(FItems.begin() + index, std::move(vertex));
  return true;
}

// A null source just empties the list. Otherwise new vertices are created and filled, so the two
// lists share no vertex objects.
void TVertexList::Assign(const TVertexList* source) {
  FItems.clear();
  if (source == nullptr || source == this) return;
  for (const auto& v : source->FItems) NewItem()->assign(*v);
}

void TVertexList::Move(const TPoint3D& vector) {
  for (auto& v : FItems) v->FP = VectorAdd(v->FP, vector);
}

void TVertexList::Rotate(double angle_deg) {
  const double t = angle_deg * Pi / 180;
  // Row vectors turn by minus the angle whose sine and cosine are given.
  const Matrix m = RotationMatrixZ(std::sin(-t), std::cos(-t));
  for (auto& v : FItems) v->FP = TransformPoint(v->FP, m);
}

void TVertexList::FromOcsToWcs(const TPoint3D& ocs_axis) {
  for (auto& v : FItems) OcsToWcs(ocs_axis, v->FP, v->FP);
}

void TVertexList::FromWcsToOcs(const TPoint3D& ocs_axis) {
  for (auto& v : FItems) WcsToOcs(ocs_axis, v->FP, v->FP);
}

TPointList TVertexList::ToPointList() const {
  TPointList r;
  r.reserve(FItems.size());
  for (const auto& v : FItems) r.push_back(v->FP);
  return r;
}

TBulgelist TVertexList::ToBulgeList() const {
  TBulgelist r;
  r.reserve(FItems.size());
  for (const auto& v : FItems) r.push_back(v->FBulge);
  return r;
}

int32_t TVertexList::GetSaveSize() const {
  // One tag byte and the 32-bit count, which are written for an empty list too.
  if (FItems.empty()) return 5;
  return 5 + Count() * FItems.front()->GetSaveSize();
}

void TVertexList::SaveTo_MemoryStream(MemoryStream& s) const {
  s.WriteU8(kVertexListTag);
  s.WriteI32(Count());
  for (const auto& v : FItems) v->SaveTo_MemoryStream(s);
}

// Appends to the vertices already present; it doesn't clear the list. They are collected in a
// local vector first, so a failure in the middle adds none of them and returns the stream to the
// tag.
void TVertexList::LoadFrom_MemoryStream(MemoryStream& s) {
  const size_t start = s.Position();
  try {
    s.ReadU8();  // tag, not checked
    const int32_t n = s.ReadI32();
    std::vector<std::unique_ptr<TZQVertex>> read;
    if (n > 0) {
      // Handle lengths aren't known yet, so the check uses the smallest possible record. It comes
      // before reserve, which would otherwise act on an unchecked count.
      s.NeedItems(n, kVertexRecordMin);
      read.reserve(static_cast<size_t>(n));
      for (int32_t i = 0; i < n; ++i) {
        auto v = std::make_unique<TZQVertex>();
        v->LoadFrom_MemoryStream(s);
        read.push_back(std::move(v));
      }
    }
    for (auto& v : read) FItems.push_back(std::move(v));
  } catch (const platform::ByteReadError&) {
    s.Seek(start);
    throw;
  }
}

// -------------------------------------------------------------- TCubePoints

void TCubePoints::Initialize(const TPoint3D& emin, const TPoint3D& emax) {
  const TPointList c = CubeCornerPoints(emin, emax);
  // FPoints takes eight corners, so CubeCornerPoints must not return more than that.
  std::copy(c.begin(), c.end(), FPoints.begin());
}

double TCubePoints::MinX() const { return Extreme(FPoints.data(), 8, &TPoint3D::x, true); }
double TCubePoints::MinY() const { return Extreme(FPoints.data(), 8, &TPoint3D::y, true); }
double TCubePoints::MinZ() const { return Extreme(FPoints.data(), 8, &TPoint3D::z, true); }
double TCubePoints::MaxX() const { return Extreme(FPoints.data(), 8, &TPoint3D::x, false); }
double TCubePoints::MaxY() const { return Extreme(FPoints.data(), 8, &TPoint3D::y, false); }
double TCubePoints::MaxZ() const { return Extreme(FPoints.data(), 8, &TPoint3D::z, false); }

// Moves the corners themselves, so after a rotation the Min and Max functions give the
// axis-parallel box around the turned cube.
void TCubePoints::Transform(const Matrix& m) {
  for (TPoint3D& p : FPoints) p = TransformPointAffine(m, p);
}

}  // namespace velta::geo

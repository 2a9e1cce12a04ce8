// Growable point list, polyline vertex list and box corners, with their
// stream records. Their XML form lives in the geometry XML target
// (geometry/xml/list_xml.h), so that the lists need no XML library.
#pragma once

#include <array>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "geometry/memory_stream.h"
#include "geometry/types.h"

namespace velta::geo {

// Base of the two lists: an identifier and a parent identifier.
class TCAD_List {
 public:
  TCAD_List() = default;
  virtual ~TCAD_List() = default;

  int32_t ID() const { return FID; }
  void SetID(int32_t v) { FID = v; }
  int32_t ParentID() const { return FParentID; }
  void SetParentID(int32_t v) { FParentID = v; }

  static bool ValidIndex(int64_t index, int64_t max_index) { return index >= 0 && index <= max_index; }

 protected:
  int32_t FID = 0;
  int32_t FParentID = 0;
};

// The general point list. Storage grows geometrically and never shrinks
// except through Clear.
class TPoint3DList : public TCAD_List {
 public:
  void Clear();
  bool Add(const TPoint3D& item);
  void AddList(const TPoint3DList& list);
  void AddList(const TPointList& list);
  // 0 <= index <= Count; false otherwise (nothing changes).
  bool Insert(int32_t index, const TPoint3D& item);
  bool Delete(int32_t index);
  // Outside 0..Count-1 p is left untouched / nothing is stored.
  void GetPoint(int32_t index, TPoint3D& p) const;
  void SetPoint(int32_t index, const TPoint3D& p);
  // Element access for callers that know the index is valid; std::out_of_range
  // outside 0..Count-1.
  const TPoint3D& operator[](int32_t index) const {
    if (index < 0 || index >= FCount) throw std::out_of_range("point list index out of range");
    return FItems[static_cast<size_t>(index)];
  }

  int32_t Count() const { return FCount; }
  int32_t Capacity() const { return FCapacity; }
  // Only grows.
  void SetCapacity(int32_t value);
  void Assign(const TPoint3DList& source);
  // (0, 0, 0) for an empty list.
  TPoint3D First() const;
  TPoint3D Last() const;
  // The last index of a point equal within 1e-10; -1 when none.
  int32_t IndexOf(const TPoint3D& value) const;
  // An empty list yields 2147483647 for the minima and -2147483647 for the
  // maxima.
  double MinX() const;
  double MinY() const;
  double MinZ() const;
  double MaxX() const;
  double MaxY() const;
  double MaxZ() const;
  // Mean of the points; NaN for an empty list.
  TPoint3D GetCenter() const;
  double MaxDistance() const;
  void Move(const TPoint3D& vector);
  void Scale(double value);
  void GrowFromCenter(double delta);
  void Transform(const Matrix& m);
  void Untransform(const Matrix& m);
  void Rotate(const TPoint3D& center, const TPoint3D& axis, double angle_deg);
  void FromOcsToWcs(const TPoint3D& ocs_axis);
  void FromWcsToOcs(const TPoint3D& ocs_axis);
  TPointList ToPointList() const;
  // Points start .. start + count - 1; the part of the range outside the
  // list is left out.
  TPointList ToPointList(int32_t start, int32_t count) const;
  TPointList2D ToPointList2D() const;

  // Stream record: i32 count, then x, y, z (each times factor) as f64. The
  // stream is sized to the record and written from position 0.
  void SaveToStream(MemoryStream& stream, double factor) const;
  // Reads the record from position 0 (no factor). A truncated or damaged
  // record raises platform::ByteReadError and leaves the list unchanged.
  void LoadFromSream(MemoryStream& stream);

 private:
  void Grow();
  int32_t FCount = 0;
  int32_t FCapacity = 0;
  std::vector<TPoint3D> FItems;
};

// A polyline vertex.
class TZQVertex {
 public:
  TPoint3D FP{};
  std::u16string FHandle;
  double FStartwidth = 0;
  double FEndwidth = 0;
  // Tangent of a quarter of the included angle of the segment that starts
  // here, positive counter-clockwise; 0 for a straight segment.
  double FBulge = 0;
  double FTangente = 0;
  TPoint3D FExtrusion{};
  int32_t FFlag70 = 0, FFlag71 = 0, FFlag72 = 0, FFlag73 = 0, FFlag74 = 0;

  void assign(const TZQVertex& source) { *this = source; }
  // Stream record at the stream's position: 100 + 2 n bytes (FFlag74 is not
  // part of it).
  void SaveTo_MemoryStream(MemoryStream& stream) const;
  // Raises platform::ByteReadError for a truncated record; the vertex is then unchanged.
  void LoadFrom_MemoryStream(MemoryStream& stream);
  int32_t GetSaveSize() const { return 84 + static_cast<int32_t>(FHandle.size()); }
};

// Owning list of polyline vertices.
class TVertexList : public TCAD_List {
 public:
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  TZQVertex* Items(int32_t index) const { return FItems.at(static_cast<size_t>(index)).get(); }
  void Clear() { FItems.clear(); }
  // Appends a vertex at the origin with extrusion (0, 0, 1).
  TZQVertex* NewItem();
  bool AddPoint(const TPoint3D& p, double bulge);
  // The list takes ownership; false (and the vertex is freed) for an index
  // outside 0..Count.
  bool Insert(int32_t index, std::unique_ptr<TZQVertex> vertex);
  void Assign(const TVertexList* source);
  void Move(const TPoint3D& vector);
  // Turns every position counter-clockwise (seen from +Z) by the angle about
  // the origin.
  void Rotate(double angle_deg);
  void FromOcsToWcs(const TPoint3D& ocs_axis);
  void FromWcsToOcs(const TPoint3D& ocs_axis);
  TPointList ToPointList() const;
  TBulgelist ToBulgeList() const;
  int32_t GetSaveSize() const;
  // Tag byte 95, i32 count, the vertex records.
  void SaveTo_MemoryStream(MemoryStream& stream) const;
  // Appends the stored vertices to those already in the list. A truncated or
  // damaged record raises platform::ByteReadError and appends nothing.
  void LoadFrom_MemoryStream(MemoryStream& stream);

 private:
  std::vector<std::unique_ptr<TZQVertex>> FItems;
};

// The eight corners of a box.
class TCubePoints {
 public:
  // Corners x fastest, then y, then z.
  void Initialize(const TPoint3D& emin, const TPoint3D& emax);
  // Index 0..7; std::out_of_range otherwise.
  TPoint3D GetCorner(int32_t index) const { return FPoints.at(static_cast<size_t>(index)); }
  double MinX() const;
  double MinY() const;
  double MinZ() const;
  double MaxX() const;
  double MaxY() const;
  double MaxZ() const;
  // Every corner through TransformPointAffine (no homogeneous division).
  void Transform(const Matrix& m);

 private:
  std::array<TPoint3D, 8> FPoints{};
};

}  // namespace velta::geo

/*
 * Exercises the geometry containers through their public calls: a point list, a vertex list and
 * the eight corners of a box. Growth, insertion, extents and transforms are checked first, then
 * the binary records. The stream tests build the expected bytes by hand with two small helpers, or
 * save a list and load it into one that already holds an item. That shows whether loading replaces
 * or appends, and whether a failed load leaves the target as it was. Each test builds its own
 * lists and streams, so they can run in any order.
 */
#include "geometry/lists.h"

#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "geometry/utilities.h"

namespace velta::geo {
namespace lists_test {
namespace {

// Copies the double in the host's own byte order, so the byte comparisons expect a little-endian
// host, as the hand-written integers 1, 0, 0, 0 do.
std::vector<uint8_t> F64(double v) {
  std::vector<uint8_t> b(8);
  std::memcpy(b.data(), &v, 8);
  return b;
}
void Append(std::vector<uint8_t>& to, const std::vector<uint8_t>& b) { to.insert(to.end(), b.begin(), b.end()); }

TEST(Point3DList, GrowthSequence) {
  TPoint3DList l;
  std::vector<int32_t> seen;
  // Capacity is recorded only when it changes. It rises by 4 up to 12, by 16 up to 76, then by 19,
  // a quarter of 76. The 95th point just fills the last step.
  for (int i = 0; i < 95; ++i) {
    l.Add({double(i), 0, 0});
    if (seen.empty() || seen.back() != l.Capacity()) seen.push_back(l.Capacity());
  }
  EXPECT_EQ(seen, (std::vector<int32_t>{4, 8, 12, 28, 44, 60, 76, 95}));
  TPoint3DList ten;
  for (int i = 0; i < 10; ++i) ten.Add({});
  TPoint3DList copy;
  // Assign sizes the copy to the 10 points, not to the source's capacity of 12. The next Add
  // therefore grows from 10 by 16 to 26, and a request for 5, below the 11 points held, changes
  // nothing.
  copy.Assign(ten);
  EXPECT_EQ(copy.Capacity(), 10);
  copy.Add({});
  EXPECT_EQ(copy.Capacity(), 26);
  copy.SetCapacity(5);
  EXPECT_EQ(copy.Capacity(), 26);
}

TEST(Point3DList, InsertDeleteAndIndexOf) {
  TPoint3DList l;
  for (int i = 0; i < 6; ++i) l.Add({double(i), 0, 0});
  // Indices 2 and 5 now hold the same point. The expected 5 fixes which duplicate is found, and
  // the 1e-11 offsets show that the search uses a tolerance.
  l.SetPoint(5, {2, 0, 0});
  EXPECT_EQ(l.IndexOf({2 + 1e-11, -1e-11, 0}), 5);
  EXPECT_EQ(l.IndexOf({9, 0, 0}), -1);
  // Inserting at Count() appends; one past that or a negative index is refused. The count of 7
  // shows that refused calls add nothing.
  EXPECT_TRUE(l.Insert(l.Count(), {7, 0, 0}));
  EXPECT_EQ(l.Last(), (TPoint3D{7, 0, 0}));
  EXPECT_FALSE(l.Insert(l.Count() + 1, {8, 0, 0}));
  EXPECT_FALSE(l.Insert(-1, {8, 0, 0}));
  EXPECT_EQ(l.Count(), 7);
  EXPECT_TRUE(l.Insert(1, {9, 9, 9}));
  TPoint3D p{};
  l.GetPoint(1, p);
  EXPECT_EQ(p, (TPoint3D{9, 9, 9}));
  l.GetPoint(2, p);
  EXPECT_EQ(p, (TPoint3D{1, 0, 0}));
  EXPECT_FALSE(l.Delete(-1));
  EXPECT_FALSE(l.Delete(l.Count()));
  EXPECT_TRUE(l.Delete(1));
  l.GetPoint(1, p);
  EXPECT_EQ(p, (TPoint3D{1, 0, 0}));
  // An index out of range leaves the output argument untouched, so p is preset to a value that
  // would reveal a write.
  p = {5, 5, 5};
  l.GetPoint(100, p);
  EXPECT_EQ(p, (TPoint3D{5, 5, 5}));
}

TEST(Point3DList, EmptyExtentsKeepTheirSentinels) {
  TPoint3DList l;
  EXPECT_EQ(l.MinX(), 2147483647.0);
  EXPECT_EQ(l.MinZ(), 2147483647.0);
  EXPECT_EQ(l.MaxX(), -2147483647.0);
  EXPECT_EQ(l.MaxY(), -2147483647.0);
  EXPECT_EQ(l.First(), (TPoint3D{}));
  EXPECT_TRUE(std::isnan(l.GetCenter().x));
  EXPECT_EQ(l.MaxDistance(), 0);
}

TEST(Point3DList, RangesAndGeometry) {
  TPoint3DList l;
  for (int i = 0; i < 5; ++i) l.Add({double(i), 0, 0});
  // The second argument is a number of points, not an end index: (0, 0) gives none, and (3, 5)
  // gives only points 3 and 4.
  EXPECT_EQ(l.ToPointList(1, 3), (TPointList{{1, 0, 0}, {2, 0, 0}, {3, 0, 0}}));
  EXPECT_TRUE(l.ToPointList(0, 0).empty());
  EXPECT_EQ(l.ToPointList(3, 5).size(), 2u);  // the part beyond the list is left out
  EXPECT_EQ(l[4], (TPoint3D{4, 0, 0}));
  EXPECT_THROW(l[5], std::out_of_range);  // spare storage is not a point
  EXPECT_EQ(l.MaxDistance(), 4);
  EXPECT_EQ(l.GetCenter(), (TPoint3D{2, 0, 0}));
  // Each end moves one unit away from the centre at x = 2, so 0..4 becomes -1..5. Undoing a
  // translation of +1 then gives -2..4, and the quarter turn carries x = 4 to y = 4.
  l.GrowFromCenter(1);
  EXPECT_EQ(l.MinX(), -1);
  EXPECT_EQ(l.MaxX(), 5);
  l.Untransform(TranslationMatrix({1, 0, 0}));
  EXPECT_EQ(l.MaxX(), 4);
  l.Rotate({0, 0, 0}, {0, 0, 1}, 90);
  EXPECT_NEAR(l.MaxY(), 4, 1e-12);
}

TEST(Point3DList, StreamRecordBytes) {
  TPoint3DList l;
  l.Add({1, 2, 3});
  MemoryStream s;
  // Saving must discard these 45 older bytes. The record is only 28 bytes long, 4 for the count
  // and 24 for the point, so any leftover tail would fail the comparison.
  s.Write("garbage-that-gets-cut-off-here-and-more-bytes", 45);
  l.SaveToStream(s, 1);
  std::vector<uint8_t> expect{1, 0, 0, 0};
  Append(expect, F64(1));
  Append(expect, F64(2));
  Append(expect, F64(3));
  EXPECT_EQ(s.Bytes(), expect);
}

TEST(Point3DList, StreamFactorOnSaveOnly) {
  TPoint3DList l;
  l.Add({1, -2, 0.5});
  l.Add({0, 0, 7});
  MemoryStream s;
  l.SaveToStream(s, 1000);
  TPoint3DList r;
  r.Add({42, 42, 42});
  // No Seek is needed between saving and loading here, unlike with the vertex list. Loading
  // replaces the point already held and applies no factor, so 0.5 saved with 1000 comes back as
  // 500.
  r.LoadFromSream(s);
  ASSERT_EQ(r.Count(), 2);
  EXPECT_EQ(r[0], (TPoint3D{1000, -2000, 500}));
  EXPECT_EQ(r[1], (TPoint3D{0, 0, 7000}));
}

TEST(Point3DList, TruncatedStreamFailsAndKeepsList) {
  TPoint3DList l;
  for (int i = 0; i < 3; ++i) l.Add({double(i), 0, 0});
  MemoryStream s;
  l.SaveToStream(s, 1);
  // The sizes cut the stream before the count, inside it, after two of three points, and one byte
  // before the end.
  struct Case {
    size_t size;
  } cases[] = {{0}, {3}, {4 + 24 * 2}, {4 + 24 * 3 - 1}};
  for (const auto& c : cases) {
    MemoryStream t(std::vector<uint8_t>(s.Bytes().begin(), s.Bytes().begin() + c.size));
    TPoint3DList r;
    r.Add({9, 9, 9});
    EXPECT_THROW(r.LoadFromSream(t), platform::ByteReadError) << c.size;
    ASSERT_EQ(r.Count(), 1);
    EXPECT_EQ(r[0], (TPoint3D{9, 9, 9}));
  }
  // a huge or negative count is refused before anything is reserved
  for (int32_t bad : {0x7fffffff, -1}) {
    MemoryStream t;
    t.WriteI32(bad);
    TPoint3DList r;
    EXPECT_THROW(r.LoadFromSream(t), platform::ByteReadError);
  }
}

TEST(VertexList, NewItemAndRotateCounterClockwise) {
  TVertexList l;
  // NewItem presets the extrusion to the Z axis, while a vertex made directly, as inserted further
  // down, has a zero extrusion.
  TZQVertex* v = l.NewItem();
  EXPECT_EQ(v->FExtrusion, ZAxis3D);
  EXPECT_EQ(v->FP, (TPoint3D{}));
  EXPECT_TRUE(l.AddPoint({1, 0, 2}, 0.5));
  l.Rotate(90);
  EXPECT_NEAR(l.Items(1)->FP.x, 0, 1e-12);
  EXPECT_NEAR(l.Items(1)->FP.y, 1, 1e-12);
  EXPECT_EQ(l.Items(1)->FP.z, 2);
  l.Rotate(-45);
  EXPECT_NEAR(l.Items(1)->FP.x, std::sqrt(0.5), 1e-12);
  EXPECT_NEAR(l.Items(1)->FP.y, std::sqrt(0.5), 1e-12);
  EXPECT_EQ(l.ToBulgeList(), (TBulgelist{0, 0.5}));
  l.Move({1, 1, 1});
  EXPECT_EQ(l.ToPointList()[0], (TPoint3D{1, 1, 1}));
  EXPECT_FALSE(l.Insert(5, std::make_unique<TZQVertex>()));
  EXPECT_TRUE(l.Insert(0, std::make_unique<TZQVertex>()));
  EXPECT_EQ(l.Items(0)->FExtrusion, (TPoint3D{}));
  TVertexList copy;
  copy.Assign(&l);
  EXPECT_EQ(copy.Count(), 3);
  EXPECT_EQ(copy.Items(2)->FBulge, 0.5);
  copy.Assign(nullptr);
  EXPECT_EQ(copy.Count(), 0);
}

// The accented letter needs a nonzero byte above ASCII, -2 tests the sign, and 0x01020304 exposes
// the byte order.
TZQVertex SampleVertex() {
  TZQVertex v;
  v.FP = {1, 2, 3};
  v.FHandle = u"A\u00e9";
  v.FStartwidth = 0.25;
  v.FEndwidth = 0.5;
  v.FBulge = -1;
  v.FTangente = 2;
  v.FExtrusion = {0, 0, 1};
  v.FFlag70 = 1;
  v.FFlag71 = -2;
  v.FFlag72 = 3;
  v.FFlag73 = 0x01020304;
  v.FFlag74 = 77;
  return v;
}

TEST(VertexList, StreamRecordBytes) {
  TVertexList l;
  l.NewItem()->assign(SampleVertex());
  MemoryStream s;
  l.SaveTo_MemoryStream(s);
  // The record starts with the tag 0x5F and a 32-bit count. Each vertex then has its point, the
  // handle length in UTF-16 units, the handle, seven doubles and four flags; FFlag74 is not
  // written.
  std::vector<uint8_t> e{0x5F, 1, 0, 0, 0};
  Append(e, F64(1));
  Append(e, F64(2));
  Append(e, F64(3));
  Append(e, {2, 0, 0, 0, 'A', 0, 0xE9, 0});
  for (double d : {0.25, 0.5, -1.0, 2.0, 0.0, 0.0, 1.0}) Append(e, F64(d));
  Append(e, {1, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 3, 0, 0, 0, 4, 3, 2, 1});
  EXPECT_EQ(s.Bytes(), e);
  // Per vertex 24 + 4 + 56 + 16 = 100 fixed bytes, plus two for each handle character.
  EXPECT_EQ(s.Bytes().size(), 5u + 100 + 2 * 2);
  EXPECT_EQ(l.GetSaveSize(), 5 + 86);
  TVertexList empty;
  EXPECT_EQ(empty.GetSaveSize(), 5);
}

TEST(VertexList, StreamRoundTripAppendsAndKeepsFlag74) {
  TVertexList src;
  src.NewItem()->assign(SampleVertex());
  src.AddPoint({5, 6, 7}, 0.3);
  MemoryStream s;
  src.SaveTo_MemoryStream(s);
  // Loading starts at the current position, so the stream must be rewound after saving.
  s.Seek(0);
  TVertexList dst;
  dst.AddPoint({-1, -1, -1}, 0);
  dst.LoadFrom_MemoryStream(s);
  ASSERT_EQ(dst.Count(), 3);
  const TZQVertex& a = *dst.Items(1);
  TZQVertex expect = SampleVertex();
  expect.FFlag74 = 0;  // not stored: a new vertex keeps its own
  EXPECT_EQ(a.FP, expect.FP);
  EXPECT_EQ(a.FHandle, expect.FHandle);
  EXPECT_EQ(a.FStartwidth, expect.FStartwidth);
  EXPECT_EQ(a.FEndwidth, expect.FEndwidth);
  EXPECT_EQ(a.FBulge, expect.FBulge);
  EXPECT_EQ(a.FTangente, expect.FTangente);
  EXPECT_EQ(a.FExtrusion, expect.FExtrusion);
  EXPECT_EQ(a.FFlag73, expect.FFlag73);
  EXPECT_EQ(a.FFlag74, 0);
  EXPECT_EQ(dst.Items(2)->FBulge, 0.3);
  EXPECT_EQ(s.Remaining(), 0u);
}

TEST(VertexList, TruncatedOrDamagedStreamFailsAndAppendsNothing) {
  TVertexList src;
  src.NewItem()->assign(SampleVertex());
  src.AddPoint({5, 6, 7}, 0.3);
  MemoryStream s;
  src.SaveTo_MemoryStream(s);
  const std::vector<uint8_t>& all = s.Bytes();
  // The cuts fall in the header, right after it, inside the first vertex, and one byte before the
  // end. In the last case the first vertex is complete, yet it must not be appended either.
  for (size_t cut : {size_t{0}, size_t{3}, size_t{5}, size_t{40}, all.size() - 1}) {
    MemoryStream t(std::vector<uint8_t>(all.begin(), all.begin() + cut));
    TVertexList dst;
    dst.AddPoint({1, 1, 1}, 0);
    EXPECT_THROW(dst.LoadFrom_MemoryStream(t), platform::ByteReadError) << cut;
    EXPECT_EQ(dst.Count(), 1);
    EXPECT_EQ(t.Position(), 0u);
  }
  // a handle length beyond the data
  std::vector<uint8_t> bad(all);
  // Byte 29 is the low byte of the first handle length, after the 5-byte header and the 24-byte
  // point. Length 2 becomes 0x7F0000FF.
  bad[5 + 24] = 0xFF;
  bad[5 + 24 + 3] = 0x7F;
  MemoryStream t(bad);
  TVertexList dst;
  EXPECT_THROW(dst.LoadFrom_MemoryStream(t), platform::ByteReadError);
  EXPECT_EQ(dst.Count(), 0);
  // a vertex count beyond the data
  MemoryStream c;
  c.WriteU8(95);
  c.WriteI32(1000000);
  c.Seek(0);
  EXPECT_THROW(dst.LoadFrom_MemoryStream(c), platform::ByteReadError);
  // zero and negative counts read nothing
  MemoryStream z;
  z.WriteU8(95);
  z.WriteI32(-3);
  z.Seek(0);
  dst.LoadFrom_MemoryStream(z);
  EXPECT_EQ(dst.Count(), 0);
}

TEST(CubePoints, CornersExtremesAndAffineTransform) {
  TCubePoints c;
  EXPECT_EQ(c.GetCorner(7), (TPoint3D{}));
  c.Initialize({-1, -2, -3}, {1, 2, 3});
  EXPECT_EQ(c.GetCorner(1), (TPoint3D{1, -2, -3}));
  EXPECT_EQ(c.MinY(), -2);
  EXPECT_EQ(c.MaxZ(), 3);
  // This matrix also sets the weight to 2, so a division would bring MaxX back to 1.
  c.Transform(ScaleMatrixUniform(2));  // no homogeneous division
  EXPECT_EQ(c.MaxX(), 2);
  EXPECT_THROW(c.GetCorner(8), std::out_of_range);
}

}  // namespace
}  // namespace lists_test
}  // namespace velta::geo

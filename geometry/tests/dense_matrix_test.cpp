/*
 * Checks a dense matrix of doubles on small cases with known results. Cells are addressed as
 * column, then row, both counted from 1, so the helpers turn row-wise literals into a matrix and
 * read results back as flat vectors that can be compared whole. The solvers, the inversions and
 * the Cholesky split leave their working or final values in the receiver, which is why tests copy
 * the input and check the result against the original. Several failure tests start from known
 * content and expect both the error and the old content.
 */
#include "geometry/dense_matrix.h"

#include <cmath>
#include <cstring>
#include <map>

#include <gtest/gtest.h>

#include "platform/testing/temp_dir.h"

namespace velta::geo {
namespace dense_matrix_test {
namespace {

// Rows given top to bottom.
TMatrix FromRows(std::initializer_list<std::initializer_list<double>> rows) {
  // The list needs at least one row, since the width is taken from the first one. The constructor
  // takes columns before rows.
  const int32_t nr = static_cast<int32_t>(rows.size());
  const int32_t nc = static_cast<int32_t>(rows.begin()->size());
  TMatrix m(nc, nr);
  int32_t y = 1;
  for (const auto& r : rows) {
    int32_t x = 1;
    for (double v : r) m.SetItem(x++, y, v);
    ++y;
  }
  return m;
}
// Builds a one-column matrix, the shape the solvers take as right-hand side and return as
// solution.
TMatrix Vec(std::initializer_list<double> v) {
  TMatrix m(1, static_cast<int32_t>(v.size()));
  int32_t i = 1;
  for (double e : v) m.SetItem(1, i++, e);
  return m;
}
std::vector<double> Col(const TMatrix& m) {
  std::vector<double> r;
  for (int32_t i = 1; i <= m.RowCount(); ++i) r.push_back(m.GetItem(1, i));
  return r;
}
std::vector<double> RowMajor(const TMatrix& m) {
  std::vector<double> r;
  for (int32_t y = 1; y <= m.RowCount(); ++y)
    for (int32_t x = 1; x <= m.ColCount(); ++x) r.push_back(m.GetItem(x, y));
  return r;
}
void ExpectNear(const std::vector<double>& a, const std::vector<double>& b, double tol) {
  // A failed ASSERT leaves only this helper, not the calling test, but it keeps the loop from
  // indexing past the end of b.
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], b[i], tol) << i;
}

TEST(DenseMatrix, ShapeAndAddressing) {
  TMatrix m(3, 2);
  EXPECT_EQ(m.ColCount(), 3);
  EXPECT_EQ(m.RowCount(), 2);
  // Column 4 does not exist: a read outside the matrix gives 0, and the two writes below, to
  // column 0 and row 3, change nothing.
  EXPECT_EQ(m.GetItem(4, 1), 0);
  m.SetItem(0, 1, 5);
  m.SetItem(3, 3, 5);
  EXPECT_EQ(RowMajor(m), (std::vector<double>(6, 0)));
  m.FillMatrix(2);
  EXPECT_EQ(RowMajor(m), (std::vector<double>{1, 2, 3, 4, 5, 6}));
  // t starts as 2 columns by 3 rows, so the copy has to take over the shape as well as the six
  // values.
  TMatrix t(2, 3);
  t.CopyFromMatrix(m);
  EXPECT_EQ(t.ColCount(), 3);
  EXPECT_EQ(t.RowCount(), 2);
  EXPECT_EQ(RowMajor(t), RowMajor(m));
  // The first argument picks the pattern: 2 counts up row by row, 3 counts down from the number of
  // cells, 1 gives the identity.
  TMatrix two(2, 2);
  two.FillMatrix(2);
  EXPECT_EQ(RowMajor(two), (std::vector<double>{1, 2, 3, 4}));
  two.FillMatrix(3);
  EXPECT_EQ(RowMajor(two), (std::vector<double>{4, 3, 2, 1}));
  two.FillMatrix(1);
  EXPECT_EQ(RowMajor(two), (std::vector<double>{1, 0, 0, 1}));
  std::mt19937 rng(7);
  TMatrix r(3, 3);
  r.FillMatrix(4, &rng);
  for (double v : RowMajor(r)) EXPECT_TRUE(v >= 0 && v <= 8 && v == std::floor(v));
}

TEST(DenseMatrix, RowAndColumnEditing) {
  TMatrix m(1, 5);
  for (int i = 1; i <= 5; ++i) m.SetItem(1, i, i);
  TMatrix a = m;
  // Both bounds are included: rows 2 and 3 go. A length of 3 would have left 1 and 5.
  a.DeleteRows(2, 3);
  EXPECT_EQ(Col(a), (std::vector<double>{1, 4, 5}));
  a = m;
  // Bounds in reverse order are swapped and cut to the matrix: 9, 4 removes rows 4 and 5.
  a.DeleteRows(9, 4);
  EXPECT_EQ(Col(a), (std::vector<double>{1, 2, 3}));
  a = m;
  a.DeleteRows(6, 7);
  EXPECT_EQ(a.RowCount(), 5);
  // The new zero row takes position 2 and the old rows from 2 on move down.
  a.InsertRow(2);
  EXPECT_EQ(Col(a), (std::vector<double>{1, 0, 2, 3, 4, 5}));
  a.InsertRow(7);  // beyond the rows: nothing
  EXPECT_EQ(a.RowCount(), 6);
  a.DeleteRow(1);
  a.AddRow();
  EXPECT_EQ(Col(a), (std::vector<double>{0, 2, 3, 4, 5, 0}));
  a.InsertCol(a.ColCount() + 1);  // appends, unlike InsertRow
  EXPECT_EQ(a.ColCount(), 2);
  a.InsertCol(4);
  EXPECT_EQ(a.ColCount(), 2);
  a.SetItem(2, 2, 9);
  a.ExchangeCols(1, 2);
  EXPECT_EQ(a.GetItem(1, 2), 9);
  a.ExchangeRows(2, 3);
  EXPECT_EQ(a.GetItem(1, 3), 9);
  a.Exchange(1, 3, 2, 1);
  EXPECT_EQ(a.GetItem(2, 1), 9);
  a.DeleteCols(1, 1);
  EXPECT_EQ(a.ColCount(), 1);
  // Deleting column 1 moved the 9 to column 1, row 1. Reading 0 there shows that the value comes
  // before the row number.
  a.FillRow(0, 1);
  EXPECT_EQ(a.GetItem(1, 1), 0);
}

TEST(DenseMatrix, ArithmeticAndBlocks) {
  TMatrix a = FromRows({{1, 2}, {3, 4}});
  TMatrix b = FromRows({{1, 1}, {1, 1}});
  a.AddMatrix(b);
  EXPECT_EQ(RowMajor(a), (std::vector<double>{2, 3, 4, 5}));
  a.SubMatrix(b);
  a.MulMatrixPerDouble(2);
  a.DivMatrixPerDouble(4);
  EXPECT_EQ(RowMajor(a), (std::vector<double>{0.5, 1, 1.5, 2}));
  EXPECT_THROW(a.AddMatrix(TMatrix(3, 2)), EMathError);
  try {
    a.SubMatrix(TMatrix(1, 1));
  } catch (const EMathError& e) {
    EXPECT_STREQ(e.what(), "Appliyng Matrix Not Same Size");
  }
  try {
    a.DivMatrixPerDouble(0);
    FAIL();
  } catch (const EDivByZero& e) {
    EXPECT_STREQ(e.what(), "Evaluting Can't Complete Because Deviding By Zero");
  }
  TMatrix p;
  p.MulMatrix(FromRows({{1, 2, 3}, {4, 5, 6}}), FromRows({{1, 0}, {0, 1}, {1, 1}}));
  EXPECT_EQ(p.ColCount(), 2);
  EXPECT_EQ(p.RowCount(), 2);
  EXPECT_EQ(RowMajor(p), (std::vector<double>{4, 5, 10, 11}));
  // unfit sizes: an error to the caller, the target keeps its content
  TMatrix s(2, 3), t(2, 3);
  try {
    p.MulMatrix(s, t);
    FAIL();
  } catch (const EMathError& e) {
    EXPECT_STREQ(e.what(), "Diese Matrizen können nicht multipliziert werden");
  }
  EXPECT_EQ(RowMajor(p), (std::vector<double>{4, 5, 10, 11}));

  TMatrix big(4, 4);
  big.FillMatrix(2);
  TMatrix part;
  // The corners are given as column, row, column, row: columns 2 to 3 of rows 3 and 4 hold 10, 11,
  // 14, 15.
  big.TakeMatrixPart(2, 3, 3, 4, part);
  EXPECT_EQ(RowMajor(part), (std::vector<double>{10, 11, 14, 15}));
  EXPECT_THROW(big.TakeMatrixPart(2, 3, 5, 4, part), std::out_of_range);
  TMatrix into(3, 3);
  big.TakePartsOfMatrixPart(1, 1, 2, 2, 2, 2, 0, 0, into);
  EXPECT_EQ(RowMajor(into), (std::vector<double>{0, 0, 0, 0, 1, 2, 0, 5, 6}));
  into.PlaceMatrixPart(part, 3, 3);  // clipped to the matrix
  EXPECT_EQ(into.GetItem(3, 3), 10);
  // The sums are 1 + 10, 2 + 11, 5 + 14 and 10 + 15; the last cell already holds the 10 placed
  // above.
  into.AddAndPlaceMatrixPart(part, 2, 2);
  EXPECT_EQ(RowMajor(into), (std::vector<double>{0, 0, 0, 0, 11, 13, 0, 19, 25}));
}

TEST(DenseMatrix, PivotSolverTable) {
  struct Case {
    TMatrix a;
    TMatrix b;
    std::vector<double> x;
  } cases[] = {
      {FromRows({{0, 1}, {1, 1}}), Vec({2, 3}), {1, 2}},
      {FromRows({{2, 1}, {1, 3}}), Vec({3, 5}), {0.8, 1.4}},
      {FromRows({{1, 2, 3}, {0, 1, 4}, {5, 6, 0}}), Vec({14, 14, 17}), {1, 2, 3}},
      {FromRows({{4}}), Vec({2}), {0.5}},
      // a tridiagonal spline system
      {FromRows({{4, 1, 0, 0}, {1, 4, 1, 0}, {0, 1, 4, 1}, {0, 0, 1, 4}}), Vec({6, 12, 18, 19}), {1, 2, 3, 4}},
  };
  for (auto& c : cases) {
    // The solver overwrites its receiver, so it works on a copy and c.a stays available for the
    // product that must give b again.
    TMatrix a = c.a, x;
    a.DreieckSolve_WithPivot(c.b, x);
    ExpectNear(Col(x), c.x, 1e-12);
    TMatrix check;
    check.MulMatrix(c.a, x);
    ExpectNear(Col(check), Col(c.b), 1e-12);
  }
  // the receiver is left factorised: (2 1; 1 3) -> U (2 1; 0 2.5), L factor 0.5
  TMatrix a = FromRows({{2, 1}, {1, 3}}), x;
  a.DreieckSolve_WithPivot(Vec({3, 5}), x);
  // Row 2 loses 0.5 times row 1, so 3 - 0.5 * 1 = 2.5; the factor 0.5 is kept in the cell that
  // elimination would make zero.
  EXPECT_EQ(RowMajor(a), (std::vector<double>{2, 1, 0.5, 2.5}));
}

TEST(DenseMatrix, SolverWithoutPivoting) {
  TMatrix a = FromRows({{2, 1}, {1, 3}}), x;
  a.DreieckSolve(Vec({3, 5}), x);
  ExpectNear(Col(x), {0.8, 1.4}, 1e-15);
  TMatrix needs_exchange = FromRows({{0, 1}, {1, 1}});
  // A zero in the first diagonal cell stops the solver that works without row exchange, although
  // the system has a solution; the matrix must come back unchanged.
  EXPECT_THROW(needs_exchange.DreieckSolve(Vec({2, 3}), x), ESingularMatrix);
  EXPECT_EQ(RowMajor(needs_exchange), (std::vector<double>{0, 1, 1, 1}));
}

TEST(DenseMatrix, SingularSystemsAreErrors) {
  // The 42 stands for an earlier result; failed solves must not overwrite x.
  TMatrix x = Vec({42});
  // zeros below and on the diagonal at pivot 1
  TMatrix first = FromRows({{0, 1}, {0, 2}});
  try {
    first.DreieckSolve_WithPivot(Vec({1, 2}), x);
    FAIL();
  } catch (const ESingularMatrix& e) {
    EXPECT_EQ(e.Pivot(), 1);
    EXPECT_STREQ(e.what(), "Null-Wert in der Matrixdiagonalen");
  }
  // only the last pivot vanishes: formerly a result of infinities
  TMatrix last = FromRows({{1, 2}, {2, 4}});
  try {
    // Eliminating column 1 leaves 0 as the second pivot, so the failure shows only after
    // elimination has begun; the receiver must still read as before.
    last.DreieckSolve_WithPivot(Vec({1, 2}), x);
    FAIL();
  } catch (const ESingularMatrix& e) {
    EXPECT_EQ(e.Pivot(), 2);
  }
  EXPECT_EQ(RowMajor(last), (std::vector<double>{1, 2, 2, 4}));
  EXPECT_EQ(Col(x), (std::vector<double>{42}));
  TMatrix not_square(2, 3);
  try {
    not_square.DreieckSolve_WithPivot(Vec({1, 2, 3}), x);
    FAIL();
  } catch (const EMathError& e) {
    EXPECT_STREQ(e.what(), "Matrix Not Square.");
  }
  TMatrix sq(2, 2);
  sq.FillMatrix(1);
  EXPECT_THROW(sq.DreieckSolve_WithPivot(Vec({1, 2, 3}), x), EMathError);
}

TEST(DenseMatrix, InversionsTable) {
  const TMatrix cases[] = {
      FromRows({{2, 1}, {1, 3}}),
      FromRows({{4, 7, 2}, {3, 6, 1}, {2, 5, 3}}),
      FromRows({{1, 2, 0, 1}, {0, 1, 3, 0}, {2, 0, 1, 1}, {1, 1, 1, 2}}),
  };
  for (const TMatrix& m : cases) {
    const int32_t n = m.RowCount();
    TMatrix id(n, n);
    id.FillMatrix(1);
    for (int way = 0; way < 2; ++way) {
      TMatrix inv = m;
      if (way == 0)
        inv.InvertMatrix();
      else
        inv.InvertMatrix_LongWay();
      TMatrix prod;
      prod.MulMatrix(m, inv);
      ExpectNear(RowMajor(prod), RowMajor(id), 1e-12);
    }
  }
  // only the long way pivots
  TMatrix swap = FromRows({{0, 1}, {1, 0}});
  swap.InvertMatrix_LongWay();
  EXPECT_EQ(RowMajor(swap), (std::vector<double>{0, 1, 1, 0}));
  TMatrix zero_pivot = FromRows({{0, 1}, {1, 0}});
  EXPECT_THROW(zero_pivot.InvertMatrix(), ESingularMatrix);
}

TEST(DenseMatrix, SingularInverseIsAnErrorNotAHalfResult) {
  TMatrix m = FromRows({{1, 2, 3}, {2, 4, 6}, {1, 0, 1}});
  const std::vector<double> before = RowMajor(m);
  try {
    // Column 2 still finds the pivot 0 - 2 = -2 in row 3, so the work is well under way when
    // column 3 fails, and the old content must be there all the same.
    m.InvertMatrix_LongWay();
    FAIL();
  } catch (const ESingularMatrix& e) {
    EXPECT_EQ(e.Pivot(), 3);  // rows 1 and 2 are dependent; column 3 runs out
  }
  EXPECT_EQ(RowMajor(m), before);
}

TEST(DenseMatrix, Cholesky) {
  const TMatrix spd = FromRows({{4, 2, 0}, {2, 5, 1}, {0, 1, 3}});
  const TMatrix b = Vec({6, 8, 4});  // x = (1, 1, 1)
  TMatrix a = spd, x;
  // The split gives 2 in the first diagonal cell (root of 4) and 2 / 2 = 1 beside it; a is left
  // holding the factor.
  a.CholeskySolve(&b, x);
  ExpectNear(Col(x), {1, 1, 1}, 1e-12);
  EXPECT_NEAR(a.GetItem(1, 1), 2, 1e-15);
  EXPECT_NEAR(a.GetItem(1, 2), 1, 1e-15);  // L below the diagonal
  EXPECT_NEAR(a.GetItem(2, 1), 1, 1e-15);  // and its transpose above
  TMatrix p = spd, y;
  // Preparation has to run first; Execution then solves from the stored factor, and a null
  // right-hand side leaves the solution alone.
  p.CholeskyPreparation();
  p.CholeskyExecution(&b, y);
  ExpectNear(Col(y), {1, 1, 1}, 1e-12);
  TMatrix untouched = Vec({5});
  p.CholeskyExecution(nullptr, untouched);
  EXPECT_EQ(Col(untouched), (std::vector<double>{5}));
  TMatrix indefinite = FromRows({{1, 2}, {2, 1}});
  try {
    // After column 1 the second diagonal cell is 1 - 2 * 2 = -3, which has no real root.
    indefinite.CholeskyPreparation();
    FAIL();
  } catch (const EMathError& e) {
    EXPECT_STREQ(e.what(), "Die Matrix ist singulär und kann nicht zerlegt werden");
  }
  TMatrix zero(2, 2);
  EXPECT_THROW(zero.CholeskySolve(nullptr, y), EMathError);
}

TEST(DenseMatrix, DeterminantsTable) {
  struct Case {
    TMatrix m;
    double det;
  } cases[] = {
      {FromRows({{1, 2}, {3, 4}}), -2},
      {FromRows({{0, 1}, {0, 2}}), 0},
      {FromRows({{1, 0}, {2, 0}}), 0},
      {FromRows({{0, 1}, {1, 0}}), -1},
      {FromRows({{2, 0, 0}, {0, 3, 0}, {0, 0, 4}}), 24},
      {FromRows({{0, 0, 1}, {0, 2, 3}, {4, 5, 6}}), -8},
      {FromRows({{1, 0, 0}, {0, 0, 1}, {0, 0, 1}}), 0},
      // column 1 is zero and the exchanged column has a zero on the diagonal
      // but not below it: formerly 5 / 0 and a determinant of NaN
      {FromRows({{0, 0, 1}, {0, 5, 2}, {0, 0, 3}}), 0},
      {FromRows({{5}}), 5},
  };
  for (auto& c : cases) {
    // Both routines run on the same object, one after the other, so the first must not spoil the
    // matrix for the second. For the -8 case one exchange brings 4, 2, 1 to the diagonal and flips
    // the sign.
    EXPECT_NEAR(static_cast<double>(c.m.GetDeterminante()), c.det, 1e-12);
    EXPECT_NEAR(static_cast<double>(c.m.GetDeterminate_2()), c.det, 1e-12);
  }
  TMatrix swapped = FromRows({{0, 1}, {1, 0}});
  swapped.GetDeterminante();
  EXPECT_TRUE(swapped.ReverseBit());
}

TEST(DenseMatrix, StreamBytes) {
  TMatrix m(1, 1);
  m.SetItem(1, 1, 1.0);
  MemoryStream s;
  m.SaveToStream(s);
  // Eight header bytes are followed by the column and row counts as four-byte little-endian
  // integers and the cell as an eight-byte double, 1.0 here.
  const std::vector<uint8_t> expect{0x03, 'Q', 'R', 'T', 0x52, 0x25, 0x01, 0x01, 0x01, 0, 0,    0,
                                    0x01, 0,   0,   0,   0,    0,    0,    0,    0,    0, 0xF0, 0x3F};
  EXPECT_EQ(s.Bytes(), expect);
  // row by row
  TMatrix r(2, 2);
  r.FillMatrix(2);
  MemoryStream s2;
  r.SaveToStream(s2);
  double second;
  // The cells begin at byte 16, so byte 24 is the second one: 2 when stored by rows, 3 if stored
  // by columns.
  std::memcpy(&second, s2.Bytes().data() + 24, 8);
  EXPECT_EQ(second, 2);
  s2.Seek(0);
  TMatrix back;
  back.LoadFromStream(s2);
  EXPECT_EQ(RowMajor(back), RowMajor(r));
}

TEST(DenseMatrix, DamagedStreamsFailAndKeepTheMatrix) {
  TMatrix m(2, 2);
  m.FillMatrix(2);
  MemoryStream good;
  m.SaveToStream(good);
  struct Case {
    size_t offset;
    uint8_t value;
    const char* text;
  } cases[] = {
      {0, 4, "Wrong signature of matrix"},
      {2, 'X', "Wrong signature of matrix"},
      {4, 0x53, "Wrong header of matrix"},
      {6, 0x02, "Version of file not supported"},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> bytes = good.Bytes();
    bytes[c.offset] = c.value;
    MemoryStream s(bytes);
    TMatrix target(1, 1);
    try {
      target.LoadFromStream(s);
      FAIL() << c.text;
    } catch (const EMatrixFormatError& e) {
      EXPECT_STREQ(e.what(), c.text);
    }
    EXPECT_EQ(target.ColCount(), 1);
  }
  // The cuts fall inside the signature, between the two counts, just before the cells and inside
  // the last cell.
  for (size_t cut : {size_t{3}, size_t{12}, size_t{16}, good.Size() - 1}) {
    MemoryStream s(std::vector<uint8_t>(good.Bytes().begin(), good.Bytes().begin() + cut));
    TMatrix target(1, 1);
    EXPECT_THROW(target.LoadFromStream(s), platform::ByteReadError) << cut;
    EXPECT_EQ(target.ColCount(), 1);
  }
  // sizes far beyond the data are refused before anything is allocated
  std::vector<uint8_t> huge(good.Bytes().begin(), good.Bytes().begin() + 16);
  huge[8] = huge[9] = huge[10] = 0xFF, huge[11] = 0x7F;
  huge[12] = huge[13] = huge[14] = 0xFF, huge[15] = 0x7F;
  MemoryStream s(huge);
  TMatrix target;
  EXPECT_THROW(target.LoadFromStream(s), platform::ByteReadError);
  // no elements, but a huge column count
  huge[12] = huge[13] = huge[14] = huge[15] = 0;
  // With 0 rows the cell count is 0 and no cell data is due, so the column count itself has to be
  // checked.
  MemoryStream no_rows(huge);
  EXPECT_THROW(target.LoadFromStream(no_rows), platform::ByteReadError);
  // a small empty matrix keeps its shape
  TMatrix empty_rows(3, 0);
  MemoryStream e;
  empty_rows.SaveToStream(e);
  e.Seek(0);
  target.LoadFromStream(e);
  EXPECT_EQ(target.ColCount(), 3);
  EXPECT_EQ(target.RowCount(), 0);
}

TEST(DenseMatrix, FileRoundTrip) {
  velta::testing::TempDir dir;
  TMatrix m(3, 2);
  m.FillMatrix(3);
  m.SaveToFile(dir.path() / "m.bin");
  TMatrix r;
  r.LoadFromFile(dir.path() / "m.bin");
  EXPECT_EQ(RowMajor(r), RowMajor(m));
}

TEST(DenseMatrix, GridText) {
  struct Grid : MatrixGrid {
    int32_t cols = 0, rows = 0;
    std::map<std::pair<int32_t, int32_t>, std::u16string> cells;
    void SetColCount(int32_t n) override { cols = n; }
    void SetRowCount(int32_t n) override { rows = n; }
    void SetCell(int32_t c, int32_t r, const std::u16string& t) override { cells[{c, r}] = t; }
  } grid;
  TMatrix m(2, 1);
  m.SetItem(1, 1, 1.0 / 3);
  m.SetItem(2, 1, -2.5);
  // The offsets are zero-based grid positions: cell (1,1) goes to column 1, row 2, and the grid
  // grows to 2 + 1 columns and 1 + 2 rows. The comma is the decimal separator.
  m.FillGridWithMatrix(&grid, 1, 2, u',');
  EXPECT_EQ(grid.cols, 3);
  EXPECT_EQ(grid.rows, 3);
  EXPECT_EQ((grid.cells[{1, 2}]), u"0,33333000");
  EXPECT_EQ((grid.cells[{2, 2}]), u"-2,50000000");
  m.FillGridWithMatrix(nullptr, 0, 0, u'.');
}

}  // namespace
}  // namespace dense_matrix_test
}  // namespace velta::geo

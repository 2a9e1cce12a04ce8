/*
 * Keeps a matrix as a vector of column vectors and offers editing, arithmetic, solvers, inversion,
 * determinants, storage and display on it. Acol and Arow must match the shape of AItems after each
 * edit, because At indexes without a check while GetItem and SetItem test the range first. Solvers
 * and inversions work on a local copy and move it over the receiver once the factors or the
 * inverse are complete. CholeskyExecution needs the factor that CholeskyPreparation left in the
 * receiver; CholeskySolve does both steps. Loading follows the same pattern: the stream fills a
 * temporary matrix, which replaces the receiver at the end.
 */
#include "geometry/dense_matrix.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

#include "platform/files.h"

namespace velta::geo {

namespace {
constexpr char kNotSquare[] = "Matrix Not Square.";
constexpr char kNotSameSize[] = "Appliyng Matrix Not Same Size";
constexpr char kCholeskySingular[] = "Die Matrix ist singulär und kann nicht zerlegt werden";
constexpr char kCannotMultiply[] = "Diese Matrizen können nicht multipliziert werden";
constexpr char kTakeOutOfBounds[] = "index out of bounds in TMatrix.TakeMatrixPart";
constexpr uint16_t kHeader = 9554;
constexpr uint16_t kVersion = 257;
// Limit for the one remaining dimension of a matrix without elements, 65536. The element count is
// 0 there, so it says nothing about a huge column or row count.
constexpr int32_t kMaxEmptyDimension = 1 << 16;
}  // namespace

double TMatrix::GetItem(int32_t x, int32_t y) const { return Inside(x, y) ? At(x, y) : 0; }

void TMatrix::SetItem(int32_t x, int32_t y, double value) {
  if (Inside(x, y)) At(x, y) = value;
}

// Negative sizes become 0 and old elements are dropped. With 0 columns Arow is still kept, so a
// later AddCOl creates a column of that height.
void TMatrix::RecreateMatrix(int32_t x, int32_t y) {
  Acol = std::max(x, 0);
  Arow = std::max(y, 0);
  AItems.assign(static_cast<size_t>(Acol), std::vector<double>(static_cast<size_t>(Arow), 0.0));
}

// Takes over size and elements but leaves FReverseBit alone, unlike a plain assignment.
void TMatrix::CopyFromMatrix(const TMatrix& z) {
  if (&z == this) return;
  Acol = z.Acol;
  Arow = z.Arow;
  AItems = z.AItems;
}

void TMatrix::AddRow() {
  for (auto& col : AItems) col.push_back(0);
  ++Arow;
}

void TMatrix::InsertRow(int32_t y) {
  if (y < 1 || y > Arow) return;
  for (auto& col : AItems) col.insert(col.begin() + (y - 1), 0.0);
  ++Arow;
}

void TMatrix::DeleteRow(int32_t y) {
  if (y < 1 || y > Arow) return;
  for (auto& col : AItems) col.erase(col.begin() + (y - 1));
  --Arow;
}

void TMatrix::DeleteRows(int32_t start, int32_t end) {
  // The bounds may come in either order and are clipped to the matrix. With 5 rows, DeleteRows(4,
  // 9) becomes 4..5 and leaves 3 rows; a range wholly below 1 ends with end < start and changes
  // nothing.
  if (end < start) std::swap(start, end);
  if (start > Arow) return;
  start = std::max(start, 1);
  end = std::min(end, Arow);
  if (end < start) return;
  for (auto& col : AItems) col.erase(col.begin() + (start - 1), col.begin() + end);
  Arow -= end - start + 1;
}

void TMatrix::AddCOl() {
  AItems.emplace_back(static_cast<size_t>(Arow), 0.0);
  ++Acol;
}

void TMatrix::InsertCol(int32_t x) {
  // Position Acol + 1 is accepted and appends a column. InsertRow has no such case: it ignores
  // Arow + 1.
  if (x == Acol + 1) {
    AddCOl();
    return;
  }
  if (x < 1 || x > Acol) return;
  AItems.insert(AItems.begin() + (x - 1), std::vector<double>(static_cast<size_t>(Arow), 0.0));
  ++Acol;
}

void TMatrix::DeleteCol(int32_t x) {
  if (x < 1 || x > Acol) return;
  AItems.erase(AItems.begin() + (x - 1));
  --Acol;
}

void TMatrix::DeleteCols(int32_t start, int32_t end) {
  if (end < start) std::swap(start, end);
  if (start > Acol) return;
  start = std::max(start, 1);
  end = std::min(end, Acol);
  if (end < start) return;
  AItems.erase(AItems.begin() + (start - 1), AItems.begin() + end);
  Acol -= end - start + 1;
}

void TMatrix::Exchange(int32_t x, int32_t y, int32_t x2, int32_t y2) {
  if (Inside(x, y) && Inside(x2, y2)) std::swap(At(x, y), At(x2, y2));
}

void TMatrix::ExchangeCols(int32_t x1, int32_t x2) {
  if (x1 < 1 || x1 > Acol || x2 < 1 || x2 > Acol) return;
  // Swapping two column vectors exchanges their buffers, not their elements; ExchangeRows has to
  // visit each column instead.
  std::swap(AItems[x1 - 1], AItems[x2 - 1]);
}

void TMatrix::ExchangeRows(int32_t y1, int32_t y2) {
  if (y1 < 1 || y1 > Arow || y2 < 1 || y2 > Arow) return;
  for (auto& col : AItems) std::swap(col[y1 - 1], col[y2 - 1]);
}

void TMatrix::FillMatrixWithValue(double z) {
  for (auto& col : AItems) std::fill(col.begin(), col.end(), z);
}

void TMatrix::FillMatrix(int32_t mode, std::mt19937* rng) {
  const double total = static_cast<double>(Acol) * Arow;
  double k = 0;
  thread_local std::mt19937 own_rng{std::random_device{}()};
  std::mt19937& gen = rng ? *rng : own_rng;
  // Rows form the outer loop so that the counting modes run along a row, although storage is by
  // column. For 2 columns and 3 rows, mode 2 gives 1 2, 3 4, 5 6 and mode 3 gives 6 5, 4 3, 2 1.
  for (int32_t y = 1; y <= Arow; ++y)
    for (int32_t x = 1; x <= Acol; ++x) {
      switch (mode) {
        case 0: At(x, y) = 0; break;
        case 1: At(x, y) = (x == y) ? 1 : 0; break;
        case 2: At(x, y) = ++k; break;
        case 3: At(x, y) = total - k++; break;
        case 4:
        case 5: {
          // The upper bound cannot be negative, since this point is reached only when the matrix
          // has at least one element.
          std::uniform_int_distribution<int64_t> d(0, static_cast<int64_t>(total) - 1);
          At(x, y) = static_cast<double>(d(gen));
          break;
        }
        // An unknown mode returns at the first element, so the matrix keeps its values.
        default: return;
      }
    }
}

void TMatrix::FillRow(int32_t mode, int32_t row) {
  if (mode != 0 || row < 1 || row > Arow) return;
  for (auto& col : AItems) col[row - 1] = 0;
}

void TMatrix::AddMatrix(const TMatrix& m) {
  if (m.Acol != Acol || m.Arow != Arow) throw EMathError(kNotSameSize);
  for (int32_t x = 1; x <= Acol; ++x)
    for (int32_t y = 1; y <= Arow; ++y) At(x, y) += m.At(x, y);
}

void TMatrix::SubMatrix(const TMatrix& m) {
  if (m.Acol != Acol || m.Arow != Arow) throw EMathError(kNotSameSize);
  for (int32_t x = 1; x <= Acol; ++x)
    for (int32_t y = 1; y <= Arow; ++y) At(x, y) -= m.At(x, y);
}

void TMatrix::MulMatrixPerDouble(double z) {
  for (auto& col : AItems)
    for (double& e : col) e *= z;
}

void TMatrix::DivMatrixPerDouble(double z) {
  // EDivByZero does not derive from EMathError, so a handler for EMathError does not catch it. The
  // test comes before the loop, so no element has changed yet.
  if (z == 0) throw EDivByZero("Evaluting Can't Complete Because Deviding By Zero");
  for (auto& col : AItems)
    for (double& e : col) e /= z;
}

void TMatrix::MulMatrix(const TMatrix& s, const TMatrix& t) {
  if (s.Acol != t.Arow) throw EMathError(kCannotMultiply);
  // The product is built apart from the receiver, so s or t may be this matrix. A 3-column, 2-row
  // s times a 4-column, 3-row t gives 4 columns and 2 rows.
  TMatrix r(t.Acol, s.Arow);
  for (int32_t row = 1; row <= s.Arow; ++row)
    for (int32_t c = 1; c <= t.Acol; ++c) {
      double sum = 0;
      for (int32_t k = 1; k <= s.Acol; ++k) sum += s.At(k, row) * t.At(c, k);
      r.At(c, row) = sum;
    }
  *this = std::move(r);
}

void TMatrix::TakeMatrixPart(int32_t x, int32_t y, int32_t x1, int32_t y1, TMatrix& a) const {
  // Both corners belong to the block, so the smallest block is 1 x 1 and reversed corners are
  // rejected rather than swapped.
  if (x < 1 || x1 < x || x1 > Acol || y < 1 || y1 < y || y1 > Arow) throw std::out_of_range(kTakeOutOfBounds);
  TMatrix part(x1 - x + 1, y1 - y + 1);
  for (int32_t c = x; c <= x1; ++c)
    for (int32_t r = y; r <= y1; ++r) part.At(c - x + 1, r - y + 1) = At(c, r);
  if (&a == this) {
    *const_cast<TMatrix*>(this) = std::move(part);
    return;
  }
  a.CopyFromMatrix(part);
}

void TMatrix::TakePartsOfMatrixPart(int32_t x, int32_t y, int32_t x1, int32_t y1, int32_t v, int32_t w, int32_t /*v1*/,
                                    int32_t /*w1*/, TMatrix& a) const {
  // a is not resized: source positions outside this matrix read as 0, and target positions outside
  // a are dropped. With x = 3 and v = 2, column 3 lands in column 2 and column 4 in column 3.
  const TMatrix src = *this;  // a may be this matrix
  for (int32_t c = x; c <= x1; ++c)
    for (int32_t r = y; r <= y1; ++r) a.SetItem(v + c - x, w + r - y, src.GetItem(c, r));
}

void TMatrix::PlaceMatrixPart(const TMatrix& a, int32_t x, int32_t y) {
  // The copy allows a to be this matrix; without it, cells already overwritten would be read again
  // as source. Parts that stick out past the edge are dropped by SetItem.
  const TMatrix src = a;
  for (int32_t c = 1; c <= src.Acol; ++c)
    for (int32_t r = 1; r <= src.Arow; ++r) SetItem(x + c - 1, y + r - 1, src.At(c, r));
}

void TMatrix::AddAndPlaceMatrixPart(const TMatrix& a, int32_t x, int32_t y) {
  const TMatrix src = a;
  for (int32_t c = 1; c <= src.Acol; ++c)
    for (int32_t r = 1; r <= src.Arow; ++r)
      if (Inside(x + c - 1, y + r - 1)) At(x + c - 1, y + r - 1) += src.At(c, r);
}

void TMatrix::CheckSquare(const TMatrix* v1) const {
  // Only the row count of v1 is compared. The solvers read its column 1, so v1 must have at least
  // that column.
  if (Acol != Arow || (v1 != nullptr && v1->Arow != Arow)) throw EMathError(kNotSquare);
}

namespace {

// Forward substitution with the unit lower triangle, back substitution with
// the upper triangle of an LU factorisation held in a.
void LuSubstitute(const TMatrix& a, const std::vector<double>& b, TMatrix& loes_v) {
  const int32_t n = a.RowCount();
  // Slot 0 stays unused so that the indexes match the 1-based matrix.
  std::vector<double> y(static_cast<size_t>(n) + 1);
  for (int32_t j = 1; j <= n; ++j) {
    double s = b[j];
    for (int32_t c = 1; c < j; ++c) s -= a.GetItem(c, j) * y[c];
    y[j] = s;
  }
  loes_v.RecreateMatrix(1, n);
  // Runs from the last unknown upwards, because row k needs the solution values k + 1 to n. The
  // division relies on the callers having rejected zero pivots.
  for (int32_t k = n; k >= 1; --k) {
    double s = y[k];
    for (int32_t c = k + 1; c <= n; ++c) s -= a.GetItem(c, k) * loes_v.GetItem(1, c);
    loes_v.SetItem(1, k, s / a.GetItem(k, k));
  }
}

// One step of LU elimination below pivot k, which must not be zero. The multiplier f is stored in
// the cell it would have cleared, so both triangles share one matrix. Rows (2, 1) and (4, 5) give
// f = 2, and the second row becomes (2, 3).
void Eliminate(TMatrix& a, int32_t k) {
  const int32_t n = a.RowCount();
  const double p = a.GetItem(k, k);
  for (int32_t j = k + 1; j <= n; ++j) {
    const double f = a.GetItem(k, j) / p;
    a.SetItem(k, j, f);
    for (int32_t c = k + 1; c <= n; ++c) a.SetItem(c, j, a.GetItem(c, j) - f * a.GetItem(c, k));
  }
}

}  // namespace

void TMatrix::DreieckSolve(const TMatrix& v1, TMatrix& loes_v) {
  CheckSquare(&v1);
  const int32_t n = Arow;
  TMatrix a = *this;
  for (int32_t k = 1; k <= n; ++k) {
    // The test is exact and there is no row exchange, so an invertible matrix with a zero in this
    // place is refused too. The last pivot is included because back substitution divides by it.
    if (a.At(k, k) == 0) throw ESingularMatrix(k);
    if (k < n) Eliminate(a, k);
  }
  // The right-hand side is copied before loes_v is recreated, so v1 and loes_v may be the same
  // matrix.
  std::vector<double> b(static_cast<size_t>(n) + 1);
  for (int32_t j = 1; j <= n; ++j) b[j] = v1.At(1, j);
  *this = std::move(a);
  LuSubstitute(*this, b, loes_v);
}

void TMatrix::DreieckSolve_WithPivot(const TMatrix& v1, TMatrix& loes_v) {
  CheckSquare(&v1);
  const int32_t n = Arow;
  TMatrix a = *this;
  // perm[j] is the original row now standing at position j. It is local, so the factors left in
  // the receiver belong to the exchanged rows and do not record their order.
  std::vector<int32_t> perm(static_cast<size_t>(n) + 1);
  for (int32_t i = 1; i <= n; ++i) perm[i] = i;
  for (int32_t k = 1; k <= n; ++k) {
    if (k < n) {
      int32_t r = k;
      for (int32_t j = k + 1; j <= n; ++j)
        if (std::fabs(a.At(k, j)) > std::fabs(a.At(k, r))) r = j;
      if (r != k) {
        // Exchanges whole rows, including the multipliers already stored to the left of column k;
        // they must move with their row for the forward substitution to fit perm.
        a.ExchangeRows(k, r);
        std::swap(perm[k], perm[r]);
      }
    }
    // The last pivot is tested as well: a singular matrix is an error, not a
    // result of infinities.
    if (a.At(k, k) == 0) throw ESingularMatrix(k);
    if (k < n) Eliminate(a, k);
  }
  std::vector<double> b(static_cast<size_t>(n) + 1);
  for (int32_t j = 1; j <= n; ++j) b[j] = v1.At(1, perm[j]);
  *this = std::move(a);
  LuSubstitute(*this, b, loes_v);
}

// Factors a symmetric positive definite matrix into L times its transpose. Only the diagonal and
// the lower triangle are read as input; the upper one is overwritten with the mirror of L. Rows
// (4, 2) and (2, 5) give the diagonal 2, 2 and 1 in both other cells.
void TMatrix::CholeskyPreparation() {
  CheckSquare(nullptr);
  const int32_t n = Arow;
  TMatrix a = *this;
  // Which computed factor entries are not zero; products with a zero entry
  // are left out of the sums.
  std::vector<std::vector<char>> nz(static_cast<size_t>(n) + 1, std::vector<char>(static_cast<size_t>(n) + 1, 0));
  for (int32_t i = 1; i <= n; ++i) {
    double d = 0;
    for (int32_t c = 1; c < i; ++c)
      if (nz[i][c]) d += a.At(c, i) * a.At(c, i);
    // Also refuses matrices that are invertible but not positive definite. The error is a plain
    // EMathError without a pivot number, not ESingularMatrix.
    if (a.At(i, i) - d < 1e-8) throw EMathError(kCholeskySingular);
    a.At(i, i) = std::sqrt(a.At(i, i) - d);
    nz[i][i] = std::fabs(a.At(i, i)) > 1e-12;
    for (int32_t j = i + 1; j <= n; ++j) {
      double s = a.At(i, j);
      for (int32_t c = 1; c < i; ++c)
        if (nz[j][c] && nz[i][c]) s -= a.At(c, j) * a.At(c, i);
      const double v = s / a.At(i, i);
      a.At(i, j) = v;
      a.At(j, i) = v;
      // Entries up to 1e-12 in size count as zero in later sums, although their value stays in the
      // factor.
      nz[j][i] = std::fabs(v) > 1e-12;
    }
  }
  *this = std::move(a);
}

// Forward substitution reads L below the diagonal, back substitution its mirror above, so both
// halves must be filled. The factor is not changed and can serve many right-hand sides. A null v1
// returns with loes_v untouched.
void TMatrix::CholeskyExecution(const TMatrix* v1, TMatrix& loes_v) const {
  if (v1 == nullptr) return;
  CheckSquare(v1);
  const int32_t n = Arow;
  std::vector<double> y(static_cast<size_t>(n) + 1);
  for (int32_t j = 1; j <= n; ++j) {
    double s = v1->At(1, j);
    for (int32_t c = 1; c < j; ++c) s -= At(c, j) * y[c];
    y[j] = s / At(j, j);
  }
  loes_v.RecreateMatrix(1, n);
  for (int32_t k = n; k >= 1; --k) {
    double s = y[k];
    for (int32_t c = k + 1; c <= n; ++c) s -= At(c, k) * loes_v.At(1, c);
    loes_v.At(1, k) = s / At(k, k);
  }
}

void TMatrix::CholeskySolve(const TMatrix* v1, TMatrix& loes_v) {
  // v1 may be null: then only the squareness is checked, the receiver is still factored, and
  // CholeskyExecution returns at once.
  CheckSquare(v1);
  const int32_t n = Arow;
  TMatrix a = *this;
  for (int32_t i = 1; i <= n; ++i) {
    double d = 0;
    for (int32_t c = 1; c < i; ++c) d += a.At(c, i) * a.At(c, i);
    const double aii = a.At(i, i);
    // Nothing has been subtracted yet for the first pivot, so its value is tested directly. Later
    // pivots must exceed the sum d by at least about the same 1e-8.
    if (i == 1) {
      if (aii < 1e-8 || std::isnan(aii)) throw EMathError(kCholeskySingular);
    } else if (d > aii || std::fabs(d - aii) < 1e-8) {
      throw EMathError(kCholeskySingular);
    }
    a.At(i, i) = std::sqrt(aii - d);
    for (int32_t j = i + 1; j <= n; ++j) {
      double s = a.At(i, j);
      for (int32_t c = 1; c < i; ++c) s -= a.At(c, j) * a.At(c, i);
      const double v = s / a.At(i, i);
      a.At(i, j) = v;
      a.At(j, i) = v;
    }
  }
  *this = std::move(a);
  CholeskyExecution(v1, loes_v);
}

// Gauss-Jordan inversion within one n x n array: each step replaces column p of the matrix by a
// column of the growing inverse. Pivots are taken in diagonal order without exchanges, so rows (0,
// 1) and (1, 0) raise the error although an inverse exists; InvertMatrix_LongWay handles that
// case.
void TMatrix::InvertMatrix() {
  CheckSquare(nullptr);
  const int32_t n = Arow;
  TMatrix a = *this;
  for (int32_t p = 1; p <= n; ++p) {
    if (a.At(p, p) == 0) throw ESingularMatrix(p);
    const double q = 1 / a.At(p, p);
    for (int32_t s = 1; s <= n; ++s) {
      if (s == p || a.At(p, s) == 0) continue;
      // The factor already contains q, so the update below must use row p unscaled. That is why
      // row p is multiplied by q only after all other rows are done.
      a.At(p, s) = -a.At(p, s) * q;
      for (int32_t c = 1; c <= n; ++c)
        if (c != p && a.At(c, p) != 0) a.At(c, s) += a.At(p, s) * a.At(c, p);
    }
    a.At(p, p) = q;
    for (int32_t c = 1; c <= n; ++c)
      if (c != p && a.At(c, p) != 0) a.At(c, p) *= q;
  }
  *this = std::move(a);
}

void TMatrix::InvertMatrix_LongWay() {
  CheckSquare(nullptr);
  const int32_t n = Arow;
  TMatrix a = *this;
  // Appends the identity matrix as columns n + 1 to 2n; the row operations turn it into the
  // inverse.
  for (int32_t i = 1; i <= n; ++i) {
    a.AddCOl();
    a.At(n + i, i) = 1;
  }
  for (int32_t k = 1; k <= n; ++k) {
    int32_t r = k;
    for (int32_t j = k + 1; j <= n; ++j)
      if (std::fabs(a.At(k, j)) > std::fabs(a.At(k, r))) r = j;
    // A zero pivot column means a singular matrix: an error, not a half
    // finished inverse.
    if (a.At(k, r) == 0) throw ESingularMatrix(k);
    const double q = 1 / a.At(k, r);
    // The exchange starts at column k, because a(k, r) must receive the old diagonal value as the
    // multiplier for row r. Columns further left are not read again.
    if (r != k)
      for (int32_t c = k; c <= 2 * n; ++c) std::swap(a.At(c, k), a.At(c, r));
    // Column k itself is neither scaled nor cleared: the diagonal counts as 1 from here on, and
    // the back substitution reads only cells right of it.
    for (int32_t c = k + 1; c <= 2 * n; ++c) a.At(c, k) *= q;
    for (int32_t j = k + 1; j <= n; ++j)
      for (int32_t c = k + 1; c <= 2 * n; ++c) a.At(c, j) -= a.At(k, j) * a.At(c, k);
  }
  for (int32_t c = n + 1; c <= 2 * n; ++c)
    for (int32_t j = n - 1; j >= 1; --j) {
      double s = a.At(c, j);
      for (int32_t m = j + 1; m <= n; ++m) s -= a.At(c, m) * a.At(m, j);
      a.At(c, j) = s;
    }
  TMatrix inv;
  a.TakeMatrixPart(n + 1, 1, 2 * n, n, inv);
  *this = std::move(inv);
}

// Eliminates on a long double copy, so the elements stay as they are, but FReverseBit is rewritten
// and tells whether the number of exchanges was odd. An empty matrix gives 1.
long double TMatrix::GetDeterminante() {
  FReverseBit = false;
  CheckSquare(nullptr);
  std::vector<std::vector<long double>> a(static_cast<size_t>(Acol) + 1,
                                          std::vector<long double>(static_cast<size_t>(Arow) + 1));
  for (int32_t x = 1; x <= Acol; ++x)
    for (int32_t y = 1; y <= Arow; ++y) a[x][y] = At(x, y);
  const int32_t n = Arow;
  if (n >= 2) {
    for (int32_t k = 1; k <= n - 1; ++k) {
      // A zero pivot is replaced by the first lower row with a nonzero entry in column k. If there
      // is none, columns k and k + 1 change places; either exchange flips the sign.
      if (a[k][k] == 0) {
        int32_t j = k + 1;
        while (j <= n && a[k][j] == 0) ++j;
        if (j <= n) {
          for (int32_t c = 1; c <= n; ++c) std::swap(a[c][k], a[c][j]);
        } else {
          std::swap(a[k], a[k + 1]);
        }
        FReverseBit = !FReverseBit;
      }
      // Column k may still be zero from row k down: the determinant is then 0
      // and nothing is eliminated (no 0/0).
      if (a[k][k] == 0) continue;
      for (int32_t j = k + 1; j <= n; ++j) {
        const long double f = a[k][j] / a[k][k];
        for (int32_t c = k; c <= n; ++c) a[c][j] -= f * a[c][k];
      }
    }
  }
  long double det = 1;
  for (int32_t c = 1; c <= n; ++c) det *= a[c][c];
  return FReverseBit ? -det : det;
}

// Pivots by exchanging columns, not rows, and leaves FReverseBit alone because the sign is kept in
// result.
long double TMatrix::GetDeterminate_2() const {
  CheckSquare(nullptr);
  const int32_t n = Arow;
  if (n == 0) return 1;
  std::vector<std::vector<long double>> a(static_cast<size_t>(n) + 1,
                                          std::vector<long double>(static_cast<size_t>(n) + 1));
  for (int32_t x = 1; x <= n; ++x)
    for (int32_t y = 1; y <= n; ++y) a[x][y] = At(x, y);
  long double result = 1;
  for (int32_t k = 1; k <= n - 1; ++k) {
    long double best = 0;
    int32_t piv = k;
    for (int32_t j = k; j <= n; ++j) {
      long double s = 0;
      for (int32_t r = k; r <= n; ++r) s += std::fabs(a[j][r]);
      if (s == 0) continue;
      // Measures how much of a column's remaining absolute sum lies in row k, so a column with
      // large numbers is not preferred for its scale. Remaining columns (1, 3) and (2, 2) score
      // 0.25 and 0.5, and the second wins.
      const long double ratio = std::fabs(a[j][k]) / s;
      // The small margin keeps the earlier column on a near tie and avoids needless exchanges.
      if (ratio > best + 1e-15L) {
        best = ratio;
        piv = j;
      }
    }
    if (best <= 1e-15L) return 0;
    if (piv != k) {
      std::swap(a[k], a[piv]);
      result = -result;
    }
    const long double p = a[k][k];
    if (std::fabs(p) < 1e-15L) return 0;
    for (int32_t j = k + 1; j <= n; ++j) {
      a[j][k] /= p;
      for (int32_t r = k + 1; r <= n; ++r) a[j][r] -= a[j][k] * a[k][r];
    }
    result *= p;
  }
  return result * a[n][n];
}

// Writes 16 bytes of signature, header, version and sizes, then 8 bytes per element, row by row.
// LoadFromStream depends on this exact order; 2 columns and 3 rows take 64 bytes.
void TMatrix::SaveToStream(MemoryStream& s) const {
  s.WriteU8(3);
  s.Write("QRT", 3);
  s.WriteU16(kHeader);
  s.WriteU16(kVersion);
  s.WriteI32(Acol);
  s.WriteI32(Arow);
  for (int32_t y = 1; y <= Arow; ++y)
    for (int32_t x = 1; x <= Acol; ++x) s.WriteF64(At(x, y));
}

void TMatrix::LoadFromStream(MemoryStream& s) {
  // Remembered so that a failed load puts the stream back where it began.
  const size_t start = s.Position();
  try {
    char sig[4];
    s.Read(sig, 4);
    if (sig[0] != 3 || sig[1] != 'Q' || sig[2] != 'R' || sig[3] != 'T')
      throw EMatrixFormatError("Wrong signature of matrix");
    if (s.ReadU16() != kHeader) throw EMatrixFormatError("Wrong header of matrix");
    if (s.ReadU16() != kVersion) throw EMatrixFormatError("Version of file not supported");
    const int32_t cols = s.ReadI32();
    const int32_t rows = s.ReadI32();
    if (cols < 0 || rows < 0) throw platform::ByteReadError("negative matrix size in the stream");
    // The product is formed in 64 bits: 65536 x 65536 would overflow int32_t. The check stands
    // before the matrix is allocated from these counts.
    s.NeedItems(static_cast<int64_t>(cols) * rows, 8);
    // A matrix without elements still keeps its other dimension (its empty
    // columns); a damaged count there would reserve memory for nothing.
    if ((cols == 0 || rows == 0) && std::max(cols, rows) > kMaxEmptyDimension)
      throw platform::ByteReadError("matrix size in the stream is not plausible");
    TMatrix m(cols, rows);
    for (int32_t y = 1; y <= rows; ++y)
      for (int32_t x = 1; x <= cols; ++x) m.At(x, y) = s.ReadF64();
    *this = std::move(m);
  } catch (...) {
    s.Seek(start);
    throw;
  }
}

void TMatrix::SaveToFile(const std::filesystem::path& file) const {
  MemoryStream s;
  SaveToStream(s);
  platform::WriteFileAtomic(file, std::span<const uint8_t>(s.Bytes()));
}

void TMatrix::LoadFromFile(const std::filesystem::path& file) {
  MemoryStream s(platform::ReadFileBytes(file, uint64_t{1} << 31));
  LoadFromStream(s);
}

std::u16string FormatFixed(double value, int precision, int decimals, char16_t sep) {
  if (!std::isfinite(value)) return std::isnan(value) ? u"NAN" : (value > 0 ? u"INF" : u"-INF");
  char buf[512];
  // Rounds to the significant digits first; the fixed output below then starts from the rounded
  // number. With 5 digits and 8 decimals, 123.456 becomes 1.2346e+02 and then 123.46000000.
  auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, precision - 1);
  std::string sci(buf, r.ptr);
  const int exp = std::stoi(sci.substr(sci.find('e') + 1));
  std::string out;
  // The exponent is the one after rounding, so with 5 digits 99999.6 becomes 1.0000E+05, while
  // 12345.6 still prints as 12346.00000000.
  if (exp >= precision) {
    out = sci;  // scientific: d.dddde+xx
    for (char& c : out)
      if (c == 'e') c = 'E';
  } else {
    double rounded = 0;
    std::from_chars(sci.data(), sci.data() + sci.size(), rounded);
    r = std::to_chars(buf, buf + sizeof buf, rounded, std::chars_format::fixed, decimals);
    out.assign(buf, r.ptr);
  }
  std::u16string u;
  for (char c : out) u += (c == '.') ? sep : static_cast<char16_t>(c);
  return u;
}

void TMatrix::FillGridWithMatrix(MatrixGrid* grid, int32_t x, int32_t y, char16_t sep) const {
  if (grid == nullptr) return;
  // x and y count the leading grid columns and rows left free; their cells are not written here.
  grid->SetColCount(Acol + x);
  grid->SetRowCount(Arow + y);
  for (int32_t c = 1; c <= Acol; ++c)
    for (int32_t r = 1; r <= Arow; ++r) grid->SetCell(c - 1 + x, r - 1 + y, FormatFixed(At(c, r), 5, 8, sep));
}

}  // namespace velta::geo

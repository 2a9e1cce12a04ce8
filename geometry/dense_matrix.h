// General dense matrix of doubles with 1-based addressing: element (x, y) is
// column x, row y. Solvers, inversions and determinants, and a small binary
// stream format.
#pragma once

#include <cstdint>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "geometry/memory_stream.h"

namespace velta::geo {

// Arithmetic errors of the matrix, with the texts the system shows.
class EMathError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
// A pivot of a solver or an inversion is zero: the matrix is singular (or,
// for the solvers without pivoting, needs a row exchange). Pivot() is the
// 1-based pivot number. The receiver is left unchanged.
class ESingularMatrix : public EMathError {
 public:
  explicit ESingularMatrix(int32_t pivot) : EMathError("Null-Wert in der Matrixdiagonalen"), pivot_(pivot) {}
  int32_t Pivot() const { return pivot_; }

 private:
  int32_t pivot_;
};
class EDivByZero : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
// A matrix stream or file that is not in the matrix format.
class EMatrixFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The grid a matrix can be shown in (the user interface supplies it).
class MatrixGrid {
 public:
  virtual ~MatrixGrid() = default;
  virtual void SetColCount(int32_t n) = 0;
  virtual void SetRowCount(int32_t n) = 0;
  virtual void SetCell(int32_t col, int32_t row, const std::u16string& text) = 0;
};

class TMatrix {
 public:
  TMatrix() = default;
  TMatrix(int32_t cols, int32_t rows) { RecreateMatrix(cols, rows); }

  int32_t ColCount() const { return Acol; }
  int32_t RowCount() const { return Arow; }
  bool ReverseBit() const { return FReverseBit; }

  // 0 outside the matrix / ignored outside the matrix.
  double GetItem(int32_t x, int32_t y) const;
  void SetItem(int32_t x, int32_t y, double value);

  void RecreateMatrix(int32_t x, int32_t y);
  void CopyFromMatrix(const TMatrix& z);
  void AddRow();
  void InsertRow(int32_t y);
  void DeleteRow(int32_t y);
  void DeleteRows(int32_t start, int32_t end);
  void AddCOl();
  void InsertCol(int32_t x);
  void DeleteCol(int32_t x);
  void DeleteCols(int32_t start, int32_t end);
  // Positions outside the matrix are ignored.
  void Exchange(int32_t x, int32_t y, int32_t x2, int32_t y2);
  void ExchangeCols(int32_t x1, int32_t x2);
  void ExchangeRows(int32_t y1, int32_t y2);
  void FillMatrixWithValue(double z);
  // 0 zeros, 1 identity, 2 counting 1, 2, 3... row by row, 3 counting down,
  // 4 and 5 random integers 0 .. cols*rows-1 (from rng, or a per-thread
  // generator when none is given).
  void FillMatrix(int32_t mode, std::mt19937* rng = nullptr);
  void FillRow(int32_t mode, int32_t row);

  void AddMatrix(const TMatrix& m);
  void SubMatrix(const TMatrix& m);
  void MulMatrixPerDouble(double z);
  void DivMatrixPerDouble(double z);
  // this := s x t; EMathError when s's column count differs from t's row
  // count (this matrix then stays as it was).
  void MulMatrix(const TMatrix& s, const TMatrix& t);
  // a := block of columns x..x1, rows y..y1; std::out_of_range outside.
  void TakeMatrixPart(int32_t x, int32_t y, int32_t x1, int32_t y1, TMatrix& a) const;
  void TakePartsOfMatrixPart(int32_t x, int32_t y, int32_t x1, int32_t y1, int32_t v, int32_t w, int32_t v1, int32_t w1,
                             TMatrix& a) const;
  void PlaceMatrixPart(const TMatrix& a, int32_t x, int32_t y);
  void AddAndPlaceMatrixPart(const TMatrix& a, int32_t x, int32_t y);

  // Solvers: the receiver (n x n) is replaced by its factors, v1 is an n x 1
  // right-hand side, loes_v becomes the n x 1 solution. A zero pivot raises
  // ESingularMatrix and leaves the receiver as it was.
  void DreieckSolve(const TMatrix& v1, TMatrix& loes_v);
  void DreieckSolve_WithPivot(const TMatrix& v1, TMatrix& loes_v);
  void CholeskyPreparation();
  void CholeskyExecution(const TMatrix* v1, TMatrix& loes_v) const;
  void CholeskySolve(const TMatrix* v1, TMatrix& loes_v);
  // In-place inversions; a singular matrix raises ESingularMatrix and the
  // receiver stays as it was.
  void InvertMatrix();
  void InvertMatrix_LongWay();
  long double GetDeterminante();
  long double GetDeterminate_2() const;

  void SaveToStream(MemoryStream& stream) const;
  // Raises EMatrixFormatError for a wrong signature, header or version and
  // platform::ByteReadError for sizes that the stream does not hold; the matrix is
  // unchanged then.
  void LoadFromStream(MemoryStream& stream);
  void SaveToFile(const std::filesystem::path& file) const;
  void LoadFromFile(const std::filesystem::path& file);
  // Column count + x and row count + y; element (c, r) in cell (c-1+x, r-1+y)
  // in fixed notation with 8 decimals (5 significant digits).
  void FillGridWithMatrix(MatrixGrid* grid, int32_t x, int32_t y, char16_t decimal_separator) const;

 private:
  double& At(int32_t x, int32_t y) { return AItems[x - 1][y - 1]; }
  double At(int32_t x, int32_t y) const { return AItems[x - 1][y - 1]; }
  void CheckSquare(const TMatrix* v1) const;
  bool Inside(int32_t x, int32_t y) const { return x >= 1 && x <= Acol && y >= 1 && y <= Arow; }

  int32_t Acol = 0;
  int32_t Arow = 0;
  std::vector<std::vector<double>> AItems;  // column by column
  bool FReverseBit = false;
};

// Fixed notation with `decimals` decimals after rounding to `precision`
// significant digits; scientific when the integer part is longer than that.
std::u16string FormatFixed(double value, int precision, int decimals, char16_t decimal_separator);

}  // namespace velta::geo

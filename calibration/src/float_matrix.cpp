/*
 * Keeps a heap buffer of floats together with its dimensions, and replaces the buffer whole
 * whenever the size or contents are set or a product is formed. New storage is allocated before
 * the old is freed, so a failed allocation leaves the matrix as it was.
 */
#include "mensura/calibration/float_matrix.h"

#include <algorithm>

FloatMatrix::FloatMatrix(const FloatMatrix& other) { *this = other; }

FloatMatrix& FloatMatrix::operator=(const FloatMatrix& other) {
  if (this == &other) return *this;
  if (other.m_pData)
    SetData(other.m_nRows, other.m_nCols, other.m_pData);
  else
    Release();
  return *this;
}

FloatMatrix::~FloatMatrix() { Release(); }

// Resetting the pointer and sizes makes a repeated call harmless and lets GetAt and SetAt detect
// the empty state.
void FloatMatrix::Release() {
  delete[] m_pData;
  m_pData = nullptr;
  m_nRows = m_nCols = 0;
}

int FloatMatrix::Create(int rows, int cols) {
  if (rows <= 0 || cols <= 0) return 0;
  float* data = new float[static_cast<size_t>(rows) * static_cast<size_t>(cols)];
  Release();
  m_pData = data;
  m_nRows = rows;
  m_nCols = cols;
  return 1;
}

int FloatMatrix::SetData(int rows, int cols, const float* src) {
  if (!src || rows <= 0 || cols <= 0) return 0;
  // Widening before multiplying avoids int overflow, for instance with 50000 x 50000.
  const size_t n = static_cast<size_t>(rows) * static_cast<size_t>(cols);
  float* data = new float[n];
  // The copy is made before Release, so src may point into this matrix's own storage.
  std::copy(src, src + n, data);
  Release();
  m_pData = data;
  m_nRows = rows;
  m_nCols = cols;
  return 1;
}

float FloatMatrix::GetAt(int r, int c) const {
  if (!m_pData || r < 0 || c < 0 || r >= m_nRows || c >= m_nCols) return 0.0f;
  // Row-major offset: in a 3 x 3 matrix, (1, 2) is element 1 * 3 + 2 = 5.
  return m_pData[r * m_nCols + c];
}

void FloatMatrix::SetAt(int r, int c, float v) {
  if (!m_pData || r < 0 || c < 0 || r >= m_nRows || c >= m_nCols) return;
  m_pData[r * m_nCols + c] = v;
}

int FloatMatrix::Multiply(const FloatMatrix& other) {
  const int n = m_nRows;
  if (!m_pData || !other.m_pData || n != m_nCols || other.m_nRows != n || other.m_nCols != n) return 0;
  // The product goes to a new buffer, so that a.Multiply(a) reads unchanged values.
  float* product = new float[static_cast<size_t>(n) * static_cast<size_t>(n)];
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      float sum = 0.0f;
      for (int k = 0; k < n; ++k) sum += m_pData[i * n + k] * other.m_pData[k * n + j];
      product[i * n + j] = sum;
    }
  }
  delete[] m_pData;
  m_pData = product;
  return 1;
}

// A small row-major matrix of floats, used for the 3 x 3 homogeneous
// transforms of the calibration set. The object owns its storage.
#pragma once

class FloatMatrix {
 public:
  FloatMatrix() = default;
  FloatMatrix(const FloatMatrix& other);
  FloatMatrix& operator=(const FloatMatrix& other);
  ~FloatMatrix();

  // rows x cols floats, contents undefined until written; 0 for a size <= 0.
  int Create(int rows, int cols);
  // A copy of rows x cols floats from src; 0 when src is null or a size is <= 0.
  int SetData(int rows, int cols, const float* src);
  // The element at (r, c); 0.0 when there is no storage or (r, c) lies outside.
  float GetAt(int r, int c) const;
  // Writes (r, c) when it lies inside the storage; otherwise nothing happens.
  void SetAt(int r, int c, float v);
  // this := this x other, summing in single precision in index order. Both
  // must be square and of one size; otherwise returns 0 and changes nothing.
  int Multiply(const FloatMatrix& other);

  int GetRows() const { return m_nRows; }
  int GetCols() const { return m_nCols; }
  const float* GetData() const { return m_pData; }
  float* GetData() { return m_pData; }

 private:
  void Release();

  int m_nRows = 0;
  int m_nCols = 0;
  float* m_pData = nullptr;
};

// CArchive: a buffered binary stream over a CFile, for storing or for loading.
//
// Every value is little-endian. A bool is one byte. A string is stored in the
// counted form: its length in one byte when below 255; otherwise 0xFF and a
// 16-bit length when below 0xFFFE; otherwise 0xFF, 0xFFFF and a 32-bit length;
// then the bytes without a terminator. (The 16-bit value 0xFFFE after 0xFF
// announces a wide-character string, which this port does not read.)
//
// Loading past the end, or data that cannot be what was stored, raises
// CArchiveException. Nothing is allocated from a stored count before the
// bytes it announces have actually been read.
#pragma once

#include <bit>
#include <cstring>
#include <vector>

#include "file.h"
#include "object.h"

class CArchive {
 public:
  enum Mode { store = 0, load = 1 };

  CArchive(CFile* file, UINT mode, int bufSize = 4096);
  // Flushes a storing archive. Errors raised while flushing here are dropped:
  // call Close() to see them.
  ~CArchive();
  CArchive(const CArchive&) = delete;
  CArchive& operator=(const CArchive&) = delete;

  bool IsStoring() const { return m_nMode == store; }
  bool IsLoading() const { return m_nMode == load; }
  CFile* GetFile() const { return m_pFile; }

  // Raw bytes. Read returns how many were read (fewer only at the end of the file).
  UINT Read(void* buf, UINT count);
  void Write(const void* buf, UINT count);
  void Flush();
  // Flushes and detaches from the file; the file stays open.
  void Close();

  // Objects with their class name and schema; ReadObject recreates the object
  // by its class name (the caller owns it). A null pointer round-trips as null.
  void WriteObject(const CObject* obj);
  // Raises badClass for an unknown class or one not derived from expected
  // (when given), badSchema when the stored schema is not the class's.
  CObject* ReadObject(const CRuntimeClass* expected);

  void WriteString(const CString& s);
  CString ReadCountedString();

  // Storing.
  CArchive& operator<<(bool v) {
    BYTE b = v ? 1 : 0;
    return Put(b);
  }
  CArchive& operator<<(char v) { return Put(v); }
  CArchive& operator<<(signed char v) { return Put(v); }
  CArchive& operator<<(BYTE v) { return Put(v); }
  CArchive& operator<<(SHORT v) { return Put(v); }
  CArchive& operator<<(WORD v) { return Put(v); }
  CArchive& operator<<(int v) { return Put(v); }
  CArchive& operator<<(unsigned int v) { return Put(v); }
  CArchive& operator<<(long v) { return Put(static_cast<LONGLONG>(v)); }
  CArchive& operator<<(unsigned long v) { return Put(static_cast<ULONGLONG>(v)); }
  CArchive& operator<<(long long v) { return Put(v); }
  CArchive& operator<<(unsigned long long v) { return Put(v); }
  CArchive& operator<<(float v) { return Put(v); }
  CArchive& operator<<(double v) { return Put(v); }
  CArchive& operator<<(const CString& s) {
    WriteString(s);
    return *this;
  }
  CArchive& operator<<(const char* s) {
    WriteString(CString(s));
    return *this;
  }
  CArchive& operator<<(const POINT& p) { return *this << p.x << p.y; }
  CArchive& operator<<(const SIZE& s) { return *this << s.cx << s.cy; }
  CArchive& operator<<(const RECT& r) { return *this << r.left << r.top << r.right << r.bottom; }
  CArchive& operator<<(const CObject* obj) {
    WriteObject(obj);
    return *this;
  }

  // Loading.
  CArchive& operator>>(bool& v) {
    BYTE b;
    Get(b);
    v = b != 0;
    return *this;
  }
  CArchive& operator>>(char& v) { return Get(v); }
  CArchive& operator>>(signed char& v) { return Get(v); }
  CArchive& operator>>(BYTE& v) { return Get(v); }
  CArchive& operator>>(SHORT& v) { return Get(v); }
  CArchive& operator>>(WORD& v) { return Get(v); }
  CArchive& operator>>(int& v) { return Get(v); }
  CArchive& operator>>(unsigned int& v) { return Get(v); }
  CArchive& operator>>(long& v) {
    LONGLONG t;
    Get(t);
    v = static_cast<long>(t);
    return *this;
  }
  CArchive& operator>>(unsigned long& v) {
    ULONGLONG t;
    Get(t);
    v = static_cast<unsigned long>(t);
    return *this;
  }
  CArchive& operator>>(long long& v) { return Get(v); }
  CArchive& operator>>(unsigned long long& v) { return Get(v); }
  CArchive& operator>>(float& v) { return Get(v); }
  CArchive& operator>>(double& v) { return Get(v); }
  CArchive& operator>>(CString& s) {
    s = ReadCountedString();
    return *this;
  }
  CArchive& operator>>(POINT& p) { return *this >> p.x >> p.y; }
  CArchive& operator>>(SIZE& s) { return *this >> s.cx >> s.cy; }
  CArchive& operator>>(RECT& r) { return *this >> r.left >> r.top >> r.right >> r.bottom; }

  // Reads exactly count bytes or raises endOfFile.
  void ReadExact(void* buf, UINT count);

 private:
  static_assert(std::endian::native == std::endian::little || std::endian::native == std::endian::big);

  template <class T>
  CArchive& Put(T v) {
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &v, sizeof(T));
    if constexpr (std::endian::native == std::endian::big) Reverse(bytes, sizeof(T));
    Write(bytes, sizeof(T));
    return *this;
  }
  template <class T>
  CArchive& Get(T& v) {
    unsigned char bytes[sizeof(T)];
    ReadExact(bytes, sizeof(T));
    if constexpr (std::endian::native == std::endian::big) Reverse(bytes, sizeof(T));
    std::memcpy(&v, bytes, sizeof(T));
    return *this;
  }
  static void Reverse(unsigned char* p, size_t n);
  void RequireLoading() const;
  void RequireStoring() const;
  [[noreturn]] void Fail(int cause, const char* detail) const;

  CFile* m_pFile;
  UINT m_nMode;
  std::vector<unsigned char> m_buffer;
  size_t m_nCur = 0;  // next byte in the buffer
  size_t m_nMax = 0;  // loading: bytes valid in the buffer
};

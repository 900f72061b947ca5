// CString: a narrow string in UTF-8, the code page of this port.
// Lengths and positions count bytes, as the narrow strings of the original did.
#pragma once

#include <cstdarg>
#include <string>
#include <string_view>

#include "types.h"

class CString {
 public:
  CString() = default;
  CString(const char* s) : m_str(s ? s : "") {}  // NOLINT: implicit like a C string
  CString(const char* s, int n) : m_str(s ? std::string(s, static_cast<size_t>(n < 0 ? 0 : n)) : std::string()) {}
  CString(const std::string& s) : m_str(s) {}        // NOLINT
  CString(std::string&& s) : m_str(std::move(s)) {}  // NOLINT
  CString(std::string_view s) : m_str(s) {}          // NOLINT
  CString(char c, int n = 1) : m_str(static_cast<size_t>(n < 0 ? 0 : n), c) {}

  int GetLength() const { return static_cast<int>(m_str.size()); }
  bool IsEmpty() const { return m_str.empty(); }
  void Empty() { m_str.clear(); }
  char GetAt(int i) const { return m_str.at(static_cast<size_t>(i)); }
  void SetAt(int i, char c) { m_str.at(static_cast<size_t>(i)) = c; }
  char operator[](int i) const { return GetAt(i); }

  operator const char*() const { return m_str.c_str(); }  // NOLINT: LPCTSTR conversion
  const char* GetString() const { return m_str.c_str(); }
  const std::string& str() const { return m_str; }

  // Formats like printf; the result replaces the contents.
  void Format(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  void FormatV(const char* fmt, va_list args);
  void AppendFormat(const char* fmt, ...) __attribute__((format(printf, 2, 3)));

  // A writable buffer of at least minLength bytes; ReleaseBuffer(-1) takes the
  // length up to the first NUL.
  char* GetBuffer(int minLength = 0);
  void ReleaseBuffer(int newLength = -1);
  char* GetBufferSetLength(int length);

  CString Left(int n) const;
  CString Right(int n) const;
  CString Mid(int first) const;
  CString Mid(int first, int count) const;
  int Find(char c, int start = 0) const;
  int Find(const char* s, int start = 0) const;
  int ReverseFind(char c) const;
  int Replace(const char* from, const char* to);
  int Compare(const char* s) const { return m_str.compare(s ? s : ""); }
  int CompareNoCase(const char* s) const;
  CString& MakeUpper();
  CString& MakeLower();
  CString& Trim();
  CString& TrimLeft();
  CString& TrimRight();

  CString& operator=(const char* s) {
    m_str = s ? s : "";
    return *this;
  }
  CString& operator+=(const CString& s) {
    m_str += s.m_str;
    return *this;
  }
  CString& operator+=(const char* s) {
    if (s) m_str += s;
    return *this;
  }
  CString& operator+=(char c) {
    m_str += c;
    return *this;
  }

  friend CString operator+(const CString& a, const CString& b) { return CString(a.m_str + b.m_str); }
  friend CString operator+(const CString& a, const char* b) { return CString(a.m_str + (b ? b : "")); }
  friend CString operator+(const char* a, const CString& b) { return CString((a ? a : "") + b.m_str); }
  friend CString operator+(const CString& a, char c) { return CString(a.m_str + c); }
  friend bool operator==(const CString& a, const CString& b) { return a.m_str == b.m_str; }
  friend bool operator==(const CString& a, const char* b) { return a.m_str == (b ? b : ""); }
  friend bool operator<(const CString& a, const CString& b) { return a.m_str < b.m_str; }

 private:
  std::string m_str;
};

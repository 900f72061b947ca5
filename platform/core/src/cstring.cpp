/*
 * A byte string kept in m_str, with int lengths and positions that count bytes, not characters.
 * The slicing methods clamp their arguments to the string, while the searches answer -1 for a
 * start they cannot use. Case changes and trimming work in place and return the string, so calls
 * can be chained; they know ASCII only and do not depend on the locale. Code that writes through
 * GetBuffer() must call ReleaseBuffer() afterwards to set the true length.
 */
#include "mensura/platform/cstring.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

void CString::FormatV(const char* fmt, va_list args) {
  va_list copy;
  va_copy(copy, args);
  // The first pass only measures, on a copy, because vsnprintf uses up the list it is given. The
  // text is built in a separate string, so the arguments may point into this one.
  const int n = std::vsnprintf(nullptr, 0, fmt, copy);
  va_end(copy);
  if (n < 0) {
    m_str.clear();
    return;
  }
  std::string out(static_cast<size_t>(n) + 1, '\0');
  std::vsnprintf(out.data(), out.size(), fmt, args);
  out.resize(static_cast<size_t>(n));
  m_str = std::move(out);
}

void CString::Format(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  FormatV(fmt, args);
  va_end(args);
}

void CString::AppendFormat(const char* fmt, ...) {
  CString tail;
  va_list args;
  va_start(args, fmt);
  tail.FormatV(fmt, args);
  va_end(args);
  m_str += tail.m_str;
}

char* CString::GetBuffer(int minLength) {
  // Grows with zero bytes and never shrinks: "ab" with minLength 5 gets length 5, and
  // ReleaseBuffer(-1) then cuts at the first zero byte.
  if (minLength > GetLength()) m_str.resize(static_cast<size_t>(minLength));
  // Keep room for a terminator written by C-style callers at [minLength].
  m_str.reserve(m_str.size() + 1);
  return m_str.data();
}

void CString::ReleaseBuffer(int newLength) {
  if (newLength < 0) {
    m_str.resize(std::strlen(m_str.c_str()));
  } else {
    m_str.resize(std::min(static_cast<size_t>(newLength), m_str.size()));
  }
}

char* CString::GetBufferSetLength(int length) {
  m_str.resize(static_cast<size_t>(std::max(length, 0)));
  return m_str.data();
}

CString CString::Left(int n) const {
  return CString(m_str.substr(0, static_cast<size_t>(std::clamp(n, 0, GetLength()))));
}

CString CString::Right(int n) const {
  n = std::clamp(n, 0, GetLength());
  return CString(m_str.substr(m_str.size() - static_cast<size_t>(n)));
}

CString CString::Mid(int first) const { return Mid(first, GetLength()); }

CString CString::Mid(int first, int count) const {
  first = std::clamp(first, 0, GetLength());
  // "abcdef" with first 4 and count 10 is cut to count 2 and gives "ef".
  count = std::clamp(count, 0, GetLength() - first);
  return CString(m_str.substr(static_cast<size_t>(first), static_cast<size_t>(count)));
}

int CString::Find(char c, int start) const {
  if (start < 0 || start >= GetLength()) return -1;
  const size_t p = m_str.find(c, static_cast<size_t>(start));
  return p == std::string::npos ? -1 : static_cast<int>(p);
}

int CString::Find(const char* s, int start) const {
  // Unlike in the search for one character, start may equal the length, where an empty s still
  // matches.
  if (!s || start < 0 || start > GetLength()) return -1;
  const size_t p = m_str.find(s, static_cast<size_t>(start));
  return p == std::string::npos ? -1 : static_cast<int>(p);
}

int CString::ReverseFind(char c) const {
  const size_t p = m_str.rfind(c);
  return p == std::string::npos ? -1 : static_cast<int>(p);
}

int CString::Replace(const char* from, const char* to) {
  if (!from || !*from) return 0;
  const std::string f(from), t(to ? to : "");
  int count = 0;
  // The search resumes behind the inserted text, so replacing "a" by "aa" in "aba" ends after 2
  // replacements with "aabaa".
  for (size_t p = m_str.find(f); p != std::string::npos; p = m_str.find(f, p + t.size())) {
    m_str.replace(p, f.size(), t);
    ++count;
  }
  return count;
}

namespace {
unsigned char Lower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c; }
unsigned char Upper(unsigned char c) { return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 32) : c; }
bool IsSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
}  // namespace

// ASCII letters only: bytes of multi-byte UTF-8 characters compare as they are.
int CString::CompareNoCase(const char* s) const {
  const unsigned char* a = reinterpret_cast<const unsigned char*>(m_str.c_str());
  const unsigned char* b = reinterpret_cast<const unsigned char*>(s ? s : "");
  // Ends at the first difference or at the common terminator. The terminator is below every other
  // byte, so a prefix sorts first.
  for (;; ++a, ++b) {
    const int d = Lower(*a) - Lower(*b);
    if (d != 0 || !*a) return d < 0 ? -1 : (d > 0 ? 1 : 0);
  }
}

CString& CString::MakeUpper() {
  for (char& c : m_str) c = static_cast<char>(Upper(static_cast<unsigned char>(c)));
  return *this;
}

CString& CString::MakeLower() {
  for (char& c : m_str) c = static_cast<char>(Lower(static_cast<unsigned char>(c)));
  return *this;
}

CString& CString::TrimLeft() {
  size_t i = 0;
  while (i < m_str.size() && IsSpace(static_cast<unsigned char>(m_str[i]))) ++i;
  m_str.erase(0, i);
  return *this;
}

CString& CString::TrimRight() {
  size_t n = m_str.size();
  while (n > 0 && IsSpace(static_cast<unsigned char>(m_str[n - 1]))) --n;
  m_str.resize(n);
  return *this;
}

// The right end goes first, so TrimLeft() has fewer bytes to move.
CString& CString::Trim() { return TrimRight().TrimLeft(); }

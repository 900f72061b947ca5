/*
 * Reads and writes a compact binary stream of values, strings and objects through one buffer on
 * top of a CFile. While storing, m_nCur counts the bytes waiting in the buffer; while loading, the
 * bytes from m_nCur to m_nMax are read but not yet handed out. Strings carry a length prefix, and
 * objects carry a tag, a schema number and a class name, from which ReadObject() finds the class
 * and lets the new object read itself. The file is borrowed: Close() ends the archive but leaves
 * the file open.
 */
#include "mensura/platform/archive.h"

#include <algorithm>
#include <string>

namespace {
constexpr WORD kNullTag = 0x0000;
constexpr WORD kNewObjectTag = 0xFFFF;
constexpr WORD kWideStringMarker = 0xFFFE;
// Strings arrive in pieces of this size, so a corrupt length costs at most
// what the file actually holds.
constexpr size_t kStringChunk = 64 * 1024;
}  // namespace

// Any mode other than load means store, and a bufSize below 512, negative ones included, becomes
// 512.
CArchive::CArchive(CFile* file, UINT mode, int bufSize)
    : m_pFile(file), m_nMode(mode == load ? load : store), m_buffer(static_cast<size_t>(std::max(bufSize, 512))) {}

// Writes out the waiting bytes but, unlike Close(), does not move a loading file back over its
// read-ahead.
CArchive::~CArchive() {
  if (m_pFile && IsStoring()) {
    try {
      Flush();
    } catch (const CException&) {
      // Close() reports write errors; a destructor must not throw.
    }
  }
}

void CArchive::Fail(int cause, const char* detail) const {
  AfxThrowArchiveException(cause, m_pFile ? m_pFile->GetFilePath() : CString(), detail);
}

void CArchive::RequireLoading() const {
  if (!m_pFile) Fail(CArchiveException::genericException, "archive is closed");
  if (!IsLoading()) Fail(CArchiveException::writeOnly, nullptr);
}

void CArchive::RequireStoring() const {
  if (!m_pFile) Fail(CArchiveException::genericException, "archive is closed");
  if (!IsStoring()) Fail(CArchiveException::readOnly, nullptr);
}

void CArchive::Reverse(unsigned char* p, size_t n) { std::reverse(p, p + n); }

void CArchive::Write(const void* buf, UINT count) {
  RequireStoring();
  const auto* src = static_cast<const unsigned char*>(buf);
  // A block at least as large as the buffer goes straight to the file, after a flush that keeps
  // the bytes in order.
  if (count >= m_buffer.size()) {
    Flush();
    m_pFile->Write(src, count);
    return;
  }
  if (m_nCur + count > m_buffer.size()) Flush();
  std::memcpy(m_buffer.data() + m_nCur, src, count);
  m_nCur += count;
}

void CArchive::Flush() {
  if (!m_pFile || !IsStoring() || m_nCur == 0) return;
  const size_t n = m_nCur;
  // The count is cleared before the write, so a write that throws is not repeated by the
  // destructor.
  m_nCur = 0;
  m_pFile->Write(m_buffer.data(), static_cast<UINT>(n));
}

void CArchive::Close() {
  if (!m_pFile) return;
  if (IsStoring()) {
    Flush();
    m_pFile->Flush();
  } else if (m_nCur < m_nMax) {
    // Give back what was read ahead, so the file stands right after the archive.
    m_pFile->Seek(-static_cast<LONGLONG>(m_nMax - m_nCur), CFile::current);
  }
  m_nCur = m_nMax = 0;
  m_pFile = nullptr;
}

// Returns fewer bytes than asked only at the end of the file. With 100 bytes left in a 512-byte
// buffer, a request for 1000 copies the 100, then reads the other 900 straight into buf.
UINT CArchive::Read(void* buf, UINT count) {
  RequireLoading();
  auto* dst = static_cast<unsigned char*>(buf);
  UINT done = 0;
  while (done < count) {
    if (m_nCur == m_nMax) {
      const UINT want = count - done;
      if (want >= m_buffer.size()) {
        // Large reads bypass the buffer.
        const UINT n = m_pFile->Read(dst + done, want);
        done += n;
        if (n == 0) break;
        continue;
      }
      m_nCur = 0;
      m_nMax = m_pFile->Read(m_buffer.data(), static_cast<UINT>(m_buffer.size()));
      if (m_nMax == 0) break;
    }
    const size_t n = std::min<size_t>(count - done, m_nMax - m_nCur);
    std::memcpy(dst + done, m_buffer.data() + m_nCur, n);
    m_nCur += n;
    done += static_cast<UINT>(n);
  }
  return done;
}

void CArchive::ReadExact(void* buf, UINT count) {
  if (Read(buf, count) != count) Fail(CArchiveException::endOfFile, nullptr);
}

void CArchive::WriteString(const CString& s) {
  const size_t len = static_cast<size_t>(s.GetLength());
  // Lengths up to 254 take one byte; 255 to 65533 take 0xFF and a word; longer ones take 0xFF,
  // 0xFFFF and a double word. 65534 must skip the word form because ReadCountedString() takes
  // 0xFFFE for the wide-string marker.
  if (len < 0xFF) {
    *this << static_cast<BYTE>(len);
  } else if (len < kWideStringMarker) {
    *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(len);
  } else if (len < 0xFFFFFFFFu) {
    *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(0xFFFF) << static_cast<DWORD>(len);
  } else {
    Fail(CArchiveException::genericException, "string too long for the archive");
  }
  Write(s.GetString(), static_cast<UINT>(len));
}

CString CArchive::ReadCountedString() {
  BYTE b = 0;
  *this >> b;
  size_t len = b;
  if (b == 0xFF) {
    WORD w = 0;
    *this >> w;
    if (w == kWideStringMarker) Fail(CArchiveException::badIndex, "wide-character string");
    len = w;
    if (w == 0xFFFF) {
      DWORD d = 0;
      *this >> d;
      if (d == 0xFFFFFFFFu) Fail(CArchiveException::badIndex, "string length out of range");
      len = d;
    }
  }
  std::string out;
  while (out.size() < len) {
    const size_t piece = std::min(kStringChunk, len - out.size());
    const size_t at = out.size();
    out.resize(at + piece);
    ReadExact(out.data() + at, static_cast<UINT>(piece));
  }
  return CString(std::move(out));
}

// No table of written objects is kept, so an object written twice is read back as two separate
// objects.
void CArchive::WriteObject(const CObject* obj) {
  if (!obj) {
    *this << kNullTag;
    return;
  }
  const CRuntimeClass* cls = obj->GetRuntimeClass();
  if (cls->m_wSchema == CRuntimeClass::kNotSerializable) Fail(CArchiveException::badClass, cls->m_lpszClassName);
  *this << kNewObjectTag << static_cast<WORD>(cls->m_wSchema);
  WriteString(cls->m_lpszClassName);
  const_cast<CObject*>(obj)->Serialize(*this);
}

// The caller owns the result, which is null for a null tag whatever class was expected. Name, base
// class and schema are all checked before the object is created.
CObject* CArchive::ReadObject(const CRuntimeClass* expected) {
  WORD tag = 0;
  *this >> tag;
  if (tag == kNullTag) return nullptr;
  if (tag != kNewObjectTag) Fail(CArchiveException::badIndex, "bad object tag");
  WORD schema = 0;
  *this >> schema;
  BYTE first = 0;
  // Class names are short, so they always use the one-byte length form;
  // anything longer is refused before it is read.
  *this >> first;
  if (first == 0xFF) Fail(CArchiveException::badClass, "class name too long");
  std::string name(first, '\0');
  ReadExact(name.data(), first);
  const CRuntimeClass* cls = CRuntimeClass::FromName(name.c_str());
  if (!cls) Fail(CArchiveException::badClass, name.c_str());
  if (expected && !cls->IsDerivedFrom(expected)) Fail(CArchiveException::badClass, name.c_str());
  if (cls->m_wSchema == CRuntimeClass::kNotSerializable || cls->m_wSchema != schema)
    Fail(CArchiveException::badSchema, name.c_str());
  CObject* obj = cls->CreateObject();
  if (!obj) Fail(CArchiveException::badClass, name.c_str());
  try {
    obj->Serialize(*this);
  } catch (...) {
    // The half-read object has no other owner yet.
    delete obj;
    throw;
  }
  return obj;
}

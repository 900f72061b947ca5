/*
 * Gives files on disk and blocks of memory the same read, write and seek interface. CFile drives a
 * C stream and turns its failures into CFileException, with errno saved before a further call can
 * change it. Without an open stream, reading, writing and positioning throw invalidFile, while
 * Flush() and Close() do nothing. CMemFile works on the bytes in m_data with its own position and
 * grows them as needed.
 */
#include "mensura/platform/file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

CFile::CFile(const char* path, UINT flags) {
  CFileException error;
  if (!Open(path, flags, &error)) throw error;
}

// A failure to write the last bytes goes unreported here; call Close() first to learn of it.
CFile::~CFile() {
  if (m_file) std::fclose(m_file);
}

BOOL CFile::Open(const char* path, UINT flags, CFileException* error) {
  if (m_file) Close();
  m_strFileName = path ? path : "";
  if (!path || !*path) {
    if (error) *error = CFileException(CFileException::badPath, 0, m_strFileName);
    return FALSE;
  }
  const UINT access = flags & 0x3;
  const bool create = (flags & modeCreate) != 0;
  const bool truncate = create && !(flags & modeNoTruncate);
  const char* mode = "rb";
  if (access == modeWrite || access == modeReadWrite) {
    if (truncate) {
      mode = access == modeWrite ? "wb" : "w+b";
    } else {
      // "wb" would empty the file and "ab" would force each write to the end, so keeping the
      // contents takes "r+b", even for write-only access. It needs an existing file.
      mode = "r+b";
      if (create) {
        // Create the file if it is missing, keep it if it is there.
        if (std::FILE* f = std::fopen(path, "ab")) std::fclose(f);
      }
    }
  }
  m_file = std::fopen(path, mode);
  if (!m_file) {
    const int err = errno;
    if (error) *error = CFileException(CFileException::OsErrorToException(err), err, m_strFileName);
    return FALSE;
  }
  return TRUE;
}

UINT CFile::Read(void* buf, UINT count) {
  if (!m_file) AfxThrowFileException(CFileException::invalidFile, 0, m_strFileName);
  if (count == 0) return 0;
  const size_t n = std::fread(buf, 1, count, m_file);
  // A short count without an error is the end of the file and is returned as it is. The error mark
  // is cleared so that the next read does not report it again.
  if (n < count && std::ferror(m_file)) {
    const int err = errno;
    std::clearerr(m_file);
    AfxThrowFileException(CFileException::OsErrorToException(err), err, m_strFileName);
  }
  return static_cast<UINT>(n);
}

// After reading from a file open for both, call Seek() before writing, and the same the other way
// round; C streams require it.
void CFile::Write(const void* buf, UINT count) {
  if (!m_file) AfxThrowFileException(CFileException::invalidFile, 0, m_strFileName);
  if (count == 0) return;
  if (std::fwrite(buf, 1, count, m_file) != count) {
    const int err = errno;
    std::clearerr(m_file);
    AfxThrowFileException(err == ENOSPC ? CFileException::diskFull : CFileException::OsErrorToException(err), err,
                          m_strFileName);
  }
}

ULONGLONG CFile::Seek(LONGLONG offset, UINT from) {
  if (!m_file) AfxThrowFileException(CFileException::invalidFile, 0, m_strFileName);
  const int whence = from == current ? SEEK_CUR : (from == end ? SEEK_END : SEEK_SET);
  if (fseeko(m_file, static_cast<off_t>(offset), whence) != 0) {
    const int err = errno;
    AfxThrowFileException(CFileException::badSeek, err, m_strFileName);
  }
  return GetPosition();
}

ULONGLONG CFile::GetPosition() const {
  if (!m_file) AfxThrowFileException(CFileException::invalidFile, 0, m_strFileName);
  const off_t p = ftello(m_file);
  if (p < 0) AfxThrowFileException(CFileException::badSeek, errno, m_strFileName);
  return static_cast<ULONGLONG>(p);
}

// Moves the stream to its end and back, so the position is kept; a stream without positions gives
// 0.
ULONGLONG CFile::GetLength() const {
  if (!m_file) AfxThrowFileException(CFileException::invalidFile, 0, m_strFileName);
  const off_t here = ftello(m_file);
  fseeko(m_file, 0, SEEK_END);
  const off_t len = ftello(m_file);
  fseeko(m_file, here, SEEK_SET);
  return len < 0 ? 0 : static_cast<ULONGLONG>(len);
}

void CFile::Flush() {
  if (m_file && std::fflush(m_file) != 0) {
    const int err = errno;
    AfxThrowFileException(CFileException::OsErrorToException(err), err, m_strFileName);
  }
}

void CFile::Close() {
  if (!m_file) return;
  std::FILE* f = m_file;
  // fclose() ends the stream even when it fails, so m_file is cleared first and the destructor
  // cannot close it twice.
  m_file = nullptr;
  if (std::fclose(f) != 0) {
    const int err = errno;
    AfxThrowFileException(CFileException::OsErrorToException(err), err, m_strFileName);
  }
}

// --- CMemFile

CMemFile::CMemFile(UINT growBytes) { m_data.reserve(growBytes); }

CMemFile::CMemFile(const BYTE* data, UINT size) : m_data(data, data + size) {}

BOOL CMemFile::Open(const char*, UINT, CFileException* error) {
  if (error) *error = CFileException(CFileException::genericException);
  return FALSE;
}

UINT CMemFile::Read(void* buf, UINT count) {
  // Seek() may have gone past the end, where the plain subtraction would wrap round.
  const size_t avail = m_nPosition < m_data.size() ? m_data.size() - m_nPosition : 0;
  const size_t n = std::min<size_t>(count, avail);
  if (n) std::memcpy(buf, m_data.data() + m_nPosition, n);
  m_nPosition += n;
  return static_cast<UINT>(n);
}

void CMemFile::Write(const void* buf, UINT count) {
  if (count == 0) return;
  const size_t endPos = m_nPosition + count;
  // Fills a gap with zeros: 2 bytes written at position 10 of a 4-byte file make it 12 bytes long,
  // with bytes 4 to 9 zero.
  if (endPos > m_data.size()) m_data.resize(endPos);
  std::memcpy(m_data.data() + m_nPosition, buf, count);
  m_nPosition = endPos;
}

ULONGLONG CMemFile::Seek(LONGLONG offset, UINT from) {
  LONGLONG base = 0;
  if (from == current) base = static_cast<LONGLONG>(m_nPosition);
  if (from == end) base = static_cast<LONGLONG>(m_data.size());
  const LONGLONG pos = base + offset;
  if (pos < 0) AfxThrowFileException(CFileException::badSeek);
  m_nPosition = static_cast<size_t>(pos);
  return m_nPosition;
}

/*
 * Builds the texts of exceptions and translates system error numbers into causes. The GetMessage()
 * methods look up the text for m_cause and add details and the file name; GetErrorMessage() and
 * what() hand that text on to callers in C form. The AfxThrow functions at the end are the common
 * way to raise these exceptions, used by the archive and file code.
 */
#include "mensura/platform/exception.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

BOOL CException::GetErrorMessage(char* buf, UINT maxLen, UINT* helpContext) const {
  if (helpContext) *helpContext = 0;
  if (!buf || maxLen == 0) return FALSE;
  const CString msg = GetMessage();
  // One byte is kept for the terminator: with maxLen 8, "disk full" becomes "disk fu".
  const size_t n = std::min(static_cast<size_t>(msg.GetLength()), static_cast<size_t>(maxLen - 1));
  std::memcpy(buf, msg.GetString(), n);
  buf[n] = '\0';
  return TRUE;
}

const char* CException::what() const noexcept {
  try {
    // Kept in the object so that the returned pointer outlives the call; a later what() replaces
    // the text.
    m_what = GetMessage().str();
  } catch (...) {
    return "exception";
  }
  return m_what.c_str();
}

namespace {
CString WithFile(const char* text, const CString& file, const CString& detail) {
  // Gives, for example, "file error (detail): a.dat"; empty parts are left out with their
  // punctuation.
  CString s(text);
  if (!detail.IsEmpty()) s += CString(" (") + detail + ")";
  if (!file.IsEmpty()) s += CString(": ") + file;
  return s;
}
}  // namespace

CString CArchiveException::GetMessage() const {
  // Indexed by m_cause: the texts must follow the order of the cause values, badSchema last.
  static const char* const kTexts[] = {
      "no archive error",
      "archive error",
      "archive is read-only",
      "unexpected end of archive",
      "archive is write-only",
      "archive has a bad format",
      "archive holds an unknown or unexpected class",
      "archive holds an unsupported schema",
  };
  const char* text = (m_cause >= 0 && m_cause <= badSchema) ? kTexts[m_cause] : "archive error";
  return WithFile(text, m_strFileName, m_strDetail);
}

CString CFileException::GetMessage() const {
  static const char* const kTexts[] = {
      "no file error",       "file error",    "file not found",      "bad path",
      "too many open files", "access denied", "invalid file",        "cannot remove the current directory",
      "directory full",      "seek failed",   "hardware I/O error",  "sharing violation",
      "lock violation",      "disk full",     "end of file reached",
  };
  CString text = (m_cause >= 0 && m_cause <= endOfFile) ? kTexts[m_cause] : "file error";
  if (m_lOsError != 0) text += CString(" (") + std::strerror(m_lOsError) + ")";
  return WithFile(text, m_strFileName, CString());
}

int CFileException::OsErrorToException(int err) {
  switch (err) {
    case 0:
      return none;
    case ENOENT:
      return fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return badPath;
    case EMFILE:
    case ENFILE:
      return tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
      return accessDenied;
    case EISDIR:
      return invalidFile;
    case ESPIPE:
      return badSeek;
    case EIO:
      return hardIO;
    case ENOSPC:
      return diskFull;
    default:
      return genericException;
  }
}

void AfxThrowArchiveException(int cause, const CString& fileName, const CString& detail) {
  throw CArchiveException(cause, fileName, detail);
}
void AfxThrowFileException(int cause, int osError, const CString& fileName) {
  throw CFileException(cause, osError, fileName);
}
void AfxThrowMemoryException() { throw CMemoryException(); }

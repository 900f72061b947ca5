// The framework's exceptions. They are thrown by value and caught by reference;
// the system's own code throws none of them itself except through the archive
// and file classes.
#pragma once

#include <exception>

#include "cstring.h"

class CException : public std::exception {
 public:
  ~CException() override = default;
  // Copies a readable description into buf (always NUL-terminated when maxLen > 0).
  virtual BOOL GetErrorMessage(char* buf, UINT maxLen, UINT* helpContext = nullptr) const;
  virtual CString GetMessage() const { return "unknown error"; }
  const char* what() const noexcept override;
  // Kept for code written against heap-allocated exceptions; thrown-by-value
  // exceptions need no deletion.
  void Delete() {}

 private:
  mutable std::string m_what;
};

class CMemoryException : public CException {
 public:
  CString GetMessage() const override { return "out of memory"; }
};

class CArchiveException : public CException {
 public:
  enum {
    none,
    genericException,
    readOnly,
    endOfFile,
    writeOnly,
    badIndex,
    badClass,
    badSchema,
  };
  explicit CArchiveException(int cause = none, const CString& fileName = CString(), const CString& detail = CString())
      : m_cause(cause), m_strFileName(fileName), m_strDetail(detail) {}
  CString GetMessage() const override;

  int m_cause;
  CString m_strFileName;
  CString m_strDetail;  // what exactly was wrong, for the message
};

class CFileException : public CException {
 public:
  enum {
    none,
    genericException,
    fileNotFound,
    badPath,
    tooManyOpenFiles,
    accessDenied,
    invalidFile,
    removeCurrentDir,
    directoryFull,
    badSeek,
    hardIO,
    sharingViolation,
    lockViolation,
    diskFull,
    endOfFile,
  };
  explicit CFileException(int cause = none, int osError = 0, const CString& fileName = CString())
      : m_cause(cause), m_lOsError(osError), m_strFileName(fileName) {}
  CString GetMessage() const override;
  // Maps an errno value to a cause.
  static int OsErrorToException(int err);

  int m_cause;
  int m_lOsError;
  CString m_strFileName;
};

[[noreturn]] void AfxThrowArchiveException(int cause, const CString& fileName = CString(),
                                           const CString& detail = CString());
[[noreturn]] void AfxThrowFileException(int cause, int osError = 0, const CString& fileName = CString());
[[noreturn]] void AfxThrowMemoryException();

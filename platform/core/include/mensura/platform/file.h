// CFile (a file on disk) and CMemFile (a growable block of memory).
// Errors raise CFileException; a read at the end returns fewer bytes.
#pragma once

#include <cstdio>
#include <vector>

#include "exception.h"
#include "object.h"

class CFile : public CObject {
 public:
  enum OpenFlags : UINT {
    modeRead = 0x0000,
    modeWrite = 0x0001,
    modeReadWrite = 0x0002,
    shareCompat = 0x0000,
    shareExclusive = 0x0010,
    shareDenyWrite = 0x0020,
    shareDenyRead = 0x0030,
    shareDenyNone = 0x0040,
    modeNoInherit = 0x0080,
    modeCreate = 0x1000,
    modeNoTruncate = 0x2000,
    typeText = 0x4000,
    typeBinary = 0x8000,
  };
  enum SeekPosition { begin = 0, current = 1, end = 2 };

  CFile() = default;
  // Opens or raises CFileException.
  CFile(const char* path, UINT flags);
  ~CFile() override;
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;

  // Opens the file; on failure returns FALSE and fills *error when given.
  virtual BOOL Open(const char* path, UINT flags, CFileException* error = nullptr);
  virtual UINT Read(void* buf, UINT count);
  virtual void Write(const void* buf, UINT count);
  virtual ULONGLONG Seek(LONGLONG offset, UINT from);
  virtual ULONGLONG GetPosition() const;
  virtual ULONGLONG GetLength() const;
  virtual void Flush();
  virtual void Close();
  void SeekToBegin() { Seek(0, begin); }
  ULONGLONG SeekToEnd() { return Seek(0, end); }
  const CString& GetFilePath() const { return m_strFileName; }
  bool IsOpen() const { return m_file != nullptr; }

 protected:
  CString m_strFileName;

 private:
  std::FILE* m_file = nullptr;
};

class CMemFile : public CFile {
 public:
  explicit CMemFile(UINT growBytes = 1024);
  // A file whose contents start as a copy of data.
  CMemFile(const BYTE* data, UINT size);

  BOOL Open(const char*, UINT, CFileException* error = nullptr) override;
  UINT Read(void* buf, UINT count) override;
  void Write(const void* buf, UINT count) override;
  ULONGLONG Seek(LONGLONG offset, UINT from) override;
  ULONGLONG GetPosition() const override { return m_nPosition; }
  ULONGLONG GetLength() const override { return m_data.size(); }
  void Flush() override {}
  void Close() override {}

  // The whole contents.
  const std::vector<BYTE>& GetData() const { return m_data; }
  void SetData(std::vector<BYTE> data) {
    m_data = std::move(data);
    m_nPosition = 0;
  }

 private:
  std::vector<BYTE> m_data;
  size_t m_nPosition = 0;
};

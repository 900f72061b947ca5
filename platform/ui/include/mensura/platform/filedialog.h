// The standard file-open and file-save dialog.
#pragma once

#include <mensura/platform/cstring.h>

#include "wnd.h"

constexpr DWORD OFN_READONLY = 0x00000001;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
constexpr DWORD OFN_ALLOWMULTISELECT = 0x00000200;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
constexpr DWORD OFN_EXPLORER = 0x00080000;

class CFileDialog {
 public:
  // lpszDefExt: appended (with a dot) to a typed name without an extension.
  // lpszFileName: the initial name (may hold wildcards, like "*.BMP").
  // lpszFilter: "label|patterns|label|patterns||", patterns separated by ';'.
  //   Patterns match file names without regard to case, so "*.BMP" also
  //   offers target.bmp. An empty filter offers every file.
  // Open dialogs accept only existing files with OFN_FILEMUSTEXIST; save
  // dialogs ask before overwriting with OFN_OVERWRITEPROMPT.
  explicit CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt = nullptr, LPCTSTR lpszFileName = nullptr,
                       DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCTSTR lpszFilter = nullptr,
                       CWnd* pParentWnd = nullptr, DWORD dwSize = 0, BOOL bVistaStyle = TRUE);
  virtual ~CFileDialog() = default;

  // IDOK when a file was chosen, IDCANCEL otherwise.
  virtual INT_PTR DoModal();

  // The chosen file: full path, name with extension, extension without the
  // dot, name without extension, folder. Empty before a confirmed DoModal.
  CString GetPathName() const;
  CString GetFileName() const;
  CString GetFileExt() const;
  CString GetFileTitle() const;
  CString GetFolderPath() const;

 private:
  BOOL m_bOpen;
  CString m_strDefExt;
  CString m_strFileName;
  DWORD m_dwFlags;
  CString m_strFilter;
  CWnd* m_pParentWnd;
  CString m_strPathName;
};

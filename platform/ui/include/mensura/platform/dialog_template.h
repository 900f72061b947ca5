// Dialog templates in their text form, as resources/ keeps them.
//
//   DIALOG 355, 0, 0, 463, 218
//   STYLE DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
//   EXSTYLE WS_EX_STATICEDGE
//   CAPTION "标定设置"
//   FONT 9, "MS Shell Dlg"
//   CONTROL "确定", 1003, "Button", BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, 390, 177, 35, 14
//   CONTROL "", 1021, "SysListView32", LVS_REPORT | WS_BORDER, 219, 26, 205, 128, WS_EX_CLIENTEDGE
//
// One statement a line; '#' starts a comment line. Positions and sizes are in
// dialog units (x: a quarter of the dialog font's average character width,
// y: an eighth of its height). Styles are '|'-joined names or numbers
// (decimal or 0x hex); a control is always WS_CHILD | WS_VISIBLE unless a
// term is "NOT WS_VISIBLE". Texts are UTF-8 in double quotes ("" for a quote).
#pragma once

#include <mensura/platform/cstring.h>

#include <string>
#include <string_view>
#include <vector>

#include "messages.h"

namespace mensura::ui {

struct DialogItemTemplate {
  CString text;
  int id = 0;
  CString className;  // Button, Edit, Static, SysListView32
  DWORD style = 0;
  DWORD exStyle = 0;
  int x = 0, y = 0, cx = 0, cy = 0;
};

struct DialogTemplate {
  int id = 0;
  DWORD style = 0;
  DWORD exStyle = 0;
  int x = 0, y = 0, cx = 0, cy = 0;
  CString caption;
  int pointSize = 8;
  CString faceName = "MS Shell Dlg";
  std::vector<DialogItemTemplate> items;
};

// At most this many controls; a template with more is refused.
constexpr std::size_t kMaxDialogItems = 1024;

// Parses the text form. On error returns false and says where and what in
// *error ("line 7: unknown style name 'BS_FOO'"); *out is then unspecified.
bool ParseDialogTemplate(std::string_view text, DialogTemplate* out, std::string* error);

}  // namespace mensura::ui

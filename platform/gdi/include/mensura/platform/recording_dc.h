// CRecordingDC: a device context that keeps every drawing call.
//
// Each call appends a DrawRecord with its logical arguments and the state it
// ran under, so a test can say "this object drew a line from (12, 12) to
// (109, 59) with a 3-wide pen". State queries (LPtoDP, GetClipBox, text
// extents ...) answer as on any context. Memory contexts made compatible with
// a recording context append to the same list, marked with their own number.
// Attaching an image (gdi_qt.h) makes the context paint as well.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "mensura/platform/dc.h"

// The state a drawing call ran under.
struct DrawState {
  LOGPEN pen;
  LOGBRUSH brush;
  LOGFONT font;
  int rop2;
  int bkMode;
  COLORREF bkColor;
  COLORREF textColor;
  UINT textAlign;
  int mapMode;
  CPoint windowOrg;
  CSize windowExt;
  CPoint viewportOrg;
  CSize viewportExt;
  int graphicsMode;
  XFORM world;
  int stretchMode;
  CPoint brushOrg;
  CPoint position;  // current position before the call
  CRect clipBox;    // GetClipBox, logical units
};

// One drawing call. args hold the call's integer arguments in order:
//   MoveTo, LineTo, SetPixel: x, y (LineTo starts at state.position)
//   Rectangle, Ellipse, FillRect, DrawFocusRect: left, top, right, bottom
//   RoundRect: left, top, right, bottom, width, height
//   Arc: left, top, right, bottom, xStart, yStart, xEnd, yEnd
//   Polygon: the count; the vertices are in points
//   DrawText: left, top, right, bottom (flags: the format)
//   ExtTextOut: x, y and, with a rectangle, left, top, right, bottom (flags: the options)
//   TextOut: x, y
//   BitBlt: x, y, width, height, xSrc, ySrc, source dc number (flags: the operation)
//   StretchDIBits: xDest, yDest, destWidth, destHeight, xSrc, ySrc, srcWidth,
//     srcHeight, biWidth, biHeight, biBitCount, usage (flags: the operation)
struct DrawRecord {
  std::string name;
  std::vector<int> args;
  std::vector<CPoint> points;
  std::string text;  // DrawText, ExtTextOut, TextOut
  UINT flags = 0;
  COLORREF color = 0;    // SetPixel
  LOGBRUSH fillBrush{};  // FillRect
  int dc = 0;            // 0 the recording context, 1, 2 ... its compatible memory contexts
  DrawState state{};

  // For LineTo: the segment's end points.
  CPoint From() const { return state.position; }
  CPoint To() const;
};

class CRecordingDC : public CDC {
 public:
  // deviceSize: the device's size in pixels, which bounds the clip box.
  explicit CRecordingDC(CSize deviceSize = CSize(1920, 1080));
  ~CRecordingDC() override;

  // Whether the context reports an attribute context (m_hAttribDC); TRUE by
  // default, as on every screen and memory context.
  void SetHasAttributeContext(bool has);

  const std::vector<DrawRecord>& Records() const;
  void ClearRecords();

  // Matchers
  std::vector<const DrawRecord*> Find(std::string_view name) const;
  int Count(std::string_view name) const;
  // The first record of that name whose args start with args, or null.
  const DrawRecord* FindCall(std::string_view name, std::initializer_list<int> args) const;
  bool HasCall(std::string_view name, std::initializer_list<int> args) const { return FindCall(name, args) != nullptr; }
  // The first LineTo from `from` to `to`, or null.
  const DrawRecord* FindLine(POINT from, POINT to) const;
  bool HasLine(POINT from, POINT to) const { return FindLine(from, to) != nullptr; }
  // The first LineTo ending at `to`, or null.
  const DrawRecord* FindLineTo(POINT to) const;
  // One line per record ("LineTo (12,12)->(109,59) pen 6/3/0x0000ff ..."), for failure messages.
  std::string Dump() const;
  using CDC::Dump;  // the object's Dump to a dump context stays callable
};

std::string Describe(const DrawRecord& record);

/*
 * Keeps a list of drawing calls, each with a copy of the drawing state it was made under, and lets
 * a caller search that list or print it as text. MakeRecord takes the snapshot, Append moves it
 * into the context's log, and the searches walk the log in call order through Records(). A context
 * without a log takes no records and reads as an empty list. The searches return pointers into the
 * log's vector, so a later append or ClearRecords() can leave them dangling.
 */
#include "mensura/platform/recording_dc.h"

#include <algorithm>
#include <cstdio>

#include "dc_impl.h"
#include "recording.h"

using namespace mensura::gdi::detail;

namespace mensura::gdi::detail {

// Pen, brush, font and self are followed without a check, so all four must be set before a call is
// recorded. Points and text are not filled in here.
DrawRecord MakeRecord(const DcImpl& dc, const char* name, std::vector<int> args) {
  DrawRecord r;
  r.name = name;
  r.args = std::move(args);
  r.dc = dc.dcNumber;
  DrawState& s = r.state;
  s.pen = dc.pen->pen;
  s.brush = dc.brush->brush;
  s.font = dc.font->font;
  s.rop2 = dc.rop2;
  s.bkMode = dc.bkMode;
  s.bkColor = dc.bkColor;
  s.textColor = dc.textColor;
  s.textAlign = dc.textAlign;
  s.mapMode = dc.mapMode;
  s.windowOrg = dc.windowOrg;
  s.windowExt = dc.windowExt;
  s.viewportOrg = dc.viewportOrg;
  s.viewportExt = dc.viewportExt;
  s.graphicsMode = dc.graphicsMode;
  s.world = dc.world;
  s.stretchMode = dc.stretchMode;
  s.brushOrg = dc.brushOrg;
  s.position = dc.position;
  dc.self->GetClipBox(&s.clipBox);
  return r;
}

// Without a log the result is false and the record is not moved from, so the caller still holds
// it.
bool Append(DcImpl& dc, DrawRecord&& record) {
  if (!dc.log) return false;
  dc.log->records.push_back(std::move(record));
  return true;
}

}  // namespace mensura::gdi::detail

// The size check keeps a record with fewer than two arguments from being read past its end.
CPoint DrawRecord::To() const { return args.size() >= 2 ? CPoint(args[0], args[1]) : CPoint(); }

CRecordingDC::CRecordingDC(CSize deviceSize) {
  DcImpl& d = DcAccess::Of(*this);
  d.log = std::make_shared<RecordLog>();
  // A negative side becomes 0, so (-5, 300) gives a size of 0 by 300.
  d.recordSize = QSize(std::max(0, deviceSize.cx), std::max(0, deviceSize.cy));
  // The handle is this object's own address, not one from the window system. The cast to CDC*
  // comes first so that the value is the address of the CDC part.
  m_hDC = m_hAttribDC = reinterpret_cast<HDC>(static_cast<CDC*>(this));
}

CRecordingDC::~CRecordingDC() = default;

void CRecordingDC::SetHasAttributeContext(bool has) { m_hAttribDC = has ? m_hDC : nullptr; }

const std::vector<DrawRecord>& CRecordingDC::Records() const {
  // Static because a reference to it is returned and must outlive the call.
  static const std::vector<DrawRecord> kNone;
  return DcAccess::Of(*this).log ? DcAccess::Of(*this).log->records : kNone;
}

void CRecordingDC::ClearRecords() {
  if (DcAccess::Of(*this).log) DcAccess::Of(*this).log->records.clear();
}

std::vector<const DrawRecord*> CRecordingDC::Find(std::string_view name) const {
  std::vector<const DrawRecord*> out;
  for (const DrawRecord& r : Records())
    if (r.name == name) out.push_back(&r);
  return out;
}

int CRecordingDC::Count(std::string_view name) const {
  return static_cast<int>(
      std::count_if(Records().begin(), Records().end(), [&](const DrawRecord& r) { return r.name == name; }));
}

// The given arguments need only match the start of the recorded ones: {10, 20} finds a call with
// 10, 20, 30, 40, and an empty list finds the first call of that name. The size check must come
// before std::equal, which reads as many recorded arguments as were given.
const DrawRecord* CRecordingDC::FindCall(std::string_view name, std::initializer_list<int> args) const {
  for (const DrawRecord& r : Records()) {
    if (r.name != name || r.args.size() < args.size()) continue;
    if (std::equal(args.begin(), args.end(), r.args.begin())) return &r;
  }
  return nullptr;
}

const DrawRecord* CRecordingDC::FindLine(POINT from, POINT to) const {
  for (const DrawRecord& r : Records())
    if (r.name == "LineTo" && r.From() == from && r.To() == to) return &r;
  return nullptr;
}

const DrawRecord* CRecordingDC::FindLineTo(POINT to) const {
  for (const DrawRecord& r : Records())
    if (r.name == "LineTo" && r.To() == to) return &r;
  return nullptr;
}

std::string Describe(const DrawRecord& r) {
  std::string s = r.name;
  if (r.dc != 0) s += " [dc " + std::to_string(r.dc) + "]";
  if (r.name == "LineTo") {
    s += " (" + std::to_string(r.From().x) + "," + std::to_string(r.From().y) + ")->";
    s += "(" + std::to_string(r.To().x) + "," + std::to_string(r.To().y) + ")";
  } else {
    s += " (";
    for (size_t i = 0; i < r.args.size(); ++i) {
      if (i) s += ',';
      s += std::to_string(r.args[i]);
    }
    s += ")";
  }
  for (const CPoint& p : r.points) {
    s += ' ';
    s += std::to_string(p.x);
    s += ':';
    s += std::to_string(p.y);
  }
  if (!r.text.empty()) s += " \"" + r.text + "\"";
  char buf[160];
  // Colours appear as stored COLORREF values with red in the lowest byte, so pure red reads
  // 0x0000ff.
  std::snprintf(buf, sizeof buf, " pen %u/%d/0x%06x brush %u/0x%06x rop %d", r.state.pen.lopnStyle,
                r.state.pen.lopnWidth.x, r.state.pen.lopnColor, r.state.brush.lbStyle, r.state.brush.lbColor,
                r.state.rop2);
  s += buf;
  // Extents alone do not bring this part out; the map mode or an origin must differ from its
  // default.
  if (r.state.mapMode != MM_TEXT || r.state.viewportOrg != CPoint(0, 0) || r.state.windowOrg != CPoint(0, 0)) {
    std::snprintf(buf, sizeof buf, " map %d win %d,%d ext %d,%d vp %d,%d ext %d,%d", r.state.mapMode,
                  r.state.windowOrg.x, r.state.windowOrg.y, r.state.windowExt.cx, r.state.windowExt.cy,
                  r.state.viewportOrg.x, r.state.viewportOrg.y, r.state.viewportExt.cx, r.state.viewportExt.cy);
    s += buf;
  }
  const XFORM& w = r.state.world;
  // The comparison is exact, so a matrix a rounding error away from identity is printed, though
  // four digits may show it as 1 0 0 1 0 0.
  if (!(w.eM11 == 1 && w.eM12 == 0 && w.eM21 == 0 && w.eM22 == 1 && w.eDx == 0 && w.eDy == 0)) {
    std::snprintf(buf, sizeof buf, " xform %.4g %.4g %.4g %.4g %.4g %.4g", w.eM11, w.eM12, w.eM21, w.eM22, w.eDx,
                  w.eDy);
    s += buf;
  }
  return s;
}

std::string CRecordingDC::Dump() const {
  std::string s;
  for (const DrawRecord& r : Records()) s += Describe(r) + "\n";
  return s;
}

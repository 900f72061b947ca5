// The document archive from arbitrary bytes: the document's own fields, then
// graphic objects of any kind one after the other, as the view's documents
// store them. Every object loaded is drawn with its tracker at zooms from the
// wheel's smallest to its largest, turned or not, hit-tested (at points and by
// rubber bands), moved and stored again; what is stored loads back. A corrupt
// archive may only raise CArchiveException.
//
// With MENSURA_FUZZ_SEEDS=DIR set, the target writes its seeds instead: a
// document and one object of every kind, stored by their own Serialize.
#include <mensura/korvocommon.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_seeds.h"

namespace {

const bool kOffscreen = [] {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  return true;
}();

constexpr double kZooms[] = {0.15, 0.5, 1.0, 3.0, 9.85};

void Exercise(CGraphicsObj& obj, CDC& dc) {
  for (double zoom : kZooms) {
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowExt(1000, 1000);
    dc.SetViewportExt(static_cast<int>(1000 * zoom), static_cast<int>(1000 * zoom));
    obj.Draw(&dc);
    obj.DrawTracker(&dc, 1, zoom);
  }
  const CRect frame = obj.m_position;
  for (const CPoint& p : {frame.TopLeft(), frame.BottomRight(), frame.CenterPoint()}) {
    obj.Intersects(CRect(p.x, p.y, p.x + 1, p.y + 1));
    obj.HitTest(p, nullptr, TRUE);
  }
  // Rubber bands over the whole object and over its top-left quarter.
  obj.Intersects(frame);
  obj.Intersects(CRect(frame.TopLeft(), frame.CenterPoint()));
  CRect moved = frame;
  moved.OffsetRect(7, -3);
  obj.MoveTo(moved, nullptr);
  CMemFile out;
  {
    CArchive ar(&out, CArchive::store);
    ar << &obj;
    ar.Close();
  }
  const std::vector<BYTE>& bytes = out.GetData();
  CMemFile in(bytes.data(), static_cast<UINT>(bytes.size()));
  CArchive ar(&in, CArchive::load);
  std::unique_ptr<CObject> again(ar.ReadObject(RUNTIME_CLASS(CGraphicsObj)));  // must load
}

void WriteSeed(const std::string& path, CGraphicsObj* obj) {
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    CGraphicsDoc doc;
    doc.Serialize(ar);
    ar << obj;
    ar.Close();
  }
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(file.GetData().data()), static_cast<std::streamsize>(file.GetData().size()));
}

void WriteSeeds(const std::string& dir) {
  const CRect r(20, 30, 140, 90);
  int n = 0;
  for (int type :
       {GO_RECT, GO_ELLIPSE, GO_ROUNDRECT, GO_LINE, GO_HVLINE, GO_MARKLINES, GO_ROTRECT, GO_RAKE, GO_CROSS}) {
    CDrawRect rect(r);
    rect.m_type = type;
    rect.m_angle = type == GO_ROTRECT || type == GO_RAKE ? 0.5 : 0;
    WriteSeed(dir + "/seed" + std::to_string(n++), &rect);
  }
  CDrawPoly poly(r);
  for (const POINT& p : {POINT{20, 30}, POINT{140, 40}, POINT{90, 90}}) poly.AddPoint(p, nullptr);
  WriteSeed(dir + "/seed" + std::to_string(n++), &poly);
  CDrawText text(r);
  text.SetText("标定 text", nullptr);
  WriteSeed(dir + "/seed" + std::to_string(n++), &text);
  CDrawCircle circle(r, 12, 0.3, 2.5);
  WriteSeed(dir + "/seed" + std::to_string(n++), &circle);
  // Marks as tall as an archive allows, whose rubber band once took minutes.
  for (int type : {GO_ELLIPSE, GO_ROUNDRECT}) {
    CDrawRect tall(CRect(0, 0, 40000, 1 << 28));
    tall.m_type = type;
    WriteSeed(dir + "/seed" + std::to_string(n++), &tall);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  mensura::test::WriteSeedsWhenAsked(WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CDC dc;
  CBitmap bitmap;
  dc.CreateCompatibleDC(nullptr);
  bitmap.CreateCompatibleBitmap(&dc, 160, 120);
  dc.SelectObject(&bitmap);
  dc.SetGraphicsMode(GM_ADVANCED);
  CMemFile file(data, static_cast<UINT>(size));
  CArchive ar(&file, CArchive::load);
  try {
    CGraphicsDoc doc;
    doc.Serialize(ar);
    // Objects until the archive ends (which raises endOfFile).
    for (int i = 0; i < 8; ++i) {
      std::unique_ptr<CObject> obj(ar.ReadObject(RUNTIME_CLASS(CGraphicsObj)));
      if (obj) Exercise(*static_cast<CGraphicsObj*>(obj.get()), dc);
    }
  } catch (const CArchiveException&) {
  }
  return 0;
}

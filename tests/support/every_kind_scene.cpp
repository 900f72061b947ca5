// The scene of every kind of mark (every_kind_scene.h).
#include "every_kind_scene.h"

#include <mensura/korvocommon/draw_rect.h>
#include <mensura/korvocommon/draw_text.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace mensura::test {

// The column is i % 20 and the row i / 20, with integer steps of a twentieth of the width and a
// tenth of the height. On a 2000 x 1000 image both steps are 100, so mark 27 falls in column 7,
// row 1 and spans (740, 140) to (860, 230). The size is fixed whatever the image, so here
// neighbours in a row overlap by 20 pixels.
CRect GridRect(int i, CSize imageSize) {
  const int x = (i % 20) * (imageSize.cx / 20) + 40;
  const int y = (i / 20) * (imageSize.cy / 10) + 40;
  return CRect(x, y, x + 120, y + 90);
}

// Built on the first call and kept until the program ends, so the reference stays valid for every
// caller.
const CBinaryMask& RingMask() {
  static const CBinaryMask mask = [] {
    std::vector<BYTE> bytes(40 * 40);
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x) {
        const int d2 = (x - 20) * (x - 20) + (y - 20) * (y - 20);
        // Squared distances are compared with 196 and 324, which avoids a root: (20, 5) gives 225
        // and is set, (20, 10) gives 100 and is not.
        bytes[static_cast<size_t>(y) * 40 + x] = d2 >= 14 * 14 && d2 <= 18 * 18 ? 1 : 0;
      }
    return CBinaryMask(0, 0, bytes.data(), 40, 40);
  }();
  return mask;
}

int AddEveryKind(CGraphicsView& v, CSize imageSize, int count) {
  const float resultXs[] = {10.5f, 40.5f, 70.5f, 100.5f};
  int made = 0;
  for (int i = 0; i < count && i < 200; ++i) {
    const CRect r = GridRect(i, imageSize);
    const CPoint c = r.CenterPoint();
    // Green runs from 0 to 200 in six steps. As 6 and 13 kinds share no factor, a pairing of kind
    // and colour first repeats after 78 marks.
    const COLORREF colour = RGB(255, 40 * (i % 6), 0);
    CGraphicsObj* obj = nullptr;
    switch (i % kKinds) {
      case kRectangle:
        obj = v.DisplayRectangle(r, colour, TRUE, RGB(255, 255, 0), FALSE);
        break;
      case kEllipse:
        obj = v.DisplayEllipse(c.x, c.y, 60, 45, 0.3, colour);
        break;
      case kLine:
        obj = v.DisplayLine(r.left, r.top, r.right, r.bottom, colour);
        break;
      case kMarkLines: {
        obj = v.DisplayMarkLines(r.left, r.bottom, r.right, r.top, colour);
        // The three points lie on the rising diagonal to within a pixel: 30 across is 22.5 up at a
        // slope of 90 / 120, and -0.64 is about -atan(0.75).
        const float xs[] = {static_cast<float>(r.left + 30), static_cast<float>(r.left + 60),
                            static_cast<float>(r.left + 90)};
        const float ys[] = {static_cast<float>(r.bottom - 22), static_cast<float>(r.bottom - 45),
                            static_cast<float>(r.bottom - 67)};
        obj->SetMarkerLines(3, xs, ys, -0.64);
        break;
      }
      case kRotRect:
        obj = v.DisplayRotRect(r, colour);
        obj->m_angle = 0.2;
        break;
      case kRake:
      case kRakeMarks: {
        obj = i % kKinds == kRake ? v.DisplayRake(r, colour) : v.DisplayRakeMarks(r, colour);
        obj->SetResultRowCount(1);
        const float ys[] = {static_cast<float>(c.y), static_cast<float>(c.y), static_cast<float>(c.y),
                            static_cast<float>(c.y)};
        float xs[4];
        for (int k = 0; k < 4; ++k) xs[k] = static_cast<float>(r.left) + resultXs[k];
        obj->SetResultRow(0, xs, ys, 4);
        break;
      }
      case kCross:
        obj = v.DisplayCross(c.x, c.y, 45, colour);
        break;
      case kRoundRect: {
        CDrawRect* rr = AddRectObject(&v, r, GO_ROUNDRECT);
        rr->m_roundness = CPoint(30, 30);
        obj = rr;
        break;
      }
      case kPolygon: {
        POINT points[6];
        // The offsets reach 60 and 45 from the centre, so the polygon just fills its grid
        // rectangle.
        for (int k = 0; k < 6; ++k) points[k] = POINT{c.x + kPolygon6[k].x, c.y + kPolygon6[k].y};
        obj = v.DisplayPolygon(points, 6, colour, c.x, c.y, 0.0, 1.0);
        break;
      }
      case kText:
        obj = v.DisplayText(CString("Mark ") + CString(std::to_string(i).c_str()), r, colour, FALSE);
        break;
      case kMask:
        obj = v.DisplayBinaryArray(&RingMask(), colour, c.x, c.y, 0.0);
        break;
      case kRingSector:
        obj = v.DisplayCircle(c.x, c.y, 45, 12, 0.2, 2.6, colour);
        break;
      default:
        break;
    }
    if (obj == nullptr) continue;
    ++made;
    // Marks 0, 40, 80, 120 and 160 are of kinds 0 to 4, so the selection covers five different
    // kinds.
    if (i % 40 == 0) v.SelectGraphic(obj, TRUE);
  }
  return made;
}

int AddOtherKinds(CGraphicsView& v, CSize imageSize) {
  const CPoint c(imageSize.cx / 2, imageSize.cy / 2);
  int made = 0;
  // Top and bottom are equal, which makes the shape a horizontal line.
  made += AddRectObject(&v, CRect(c.x - 80, c.y + 60, c.x + 80, c.y + 60), GO_HVLINE) != nullptr;
  made += AddRectObject(&v, CRect(c.x - 50, c.y - 30, c.x + 50, c.y + 30), GO_ELLIPSE) != nullptr;
  made += v.DisplayRectangle(CRect(10, 10, 90, 50), RGB(0, 0, 255), TRUE, RGB(200, 200, 255), TRUE) != nullptr;
  made += v.DisplayText("标定 overlay", CRect(100, 10, 260, 40), RGB(0, 128, 0), TRUE) != nullptr;
  const CBinaryMask& ring = RingMask();
  const BYTE* const* rows = nullptr;
  int h = 0, w = 0, sx = 0, sy = 0;
  ring.GetBinaryArray(rows, h, w, sx, sy);
  std::vector<BYTE> bytes;
  // The mask hands out row pointers, while the region is built from one contiguous block, so the
  // rows are joined first.
  for (int y = 0; y < h; ++y) bytes.insert(bytes.end(), rows[y], rows[y] + w);
  const CExtRegion region(c.x - w / 2, c.y - 100, bytes.data(), w, h);
  made += v.DisplayRegionContour(&region, RGB(0, 255, 0)) != nullptr;
  return made;
}

}  // namespace mensura::test
